/*
 * Checks the bookkeeping of interview playback without any audio device: the tests feed byte
 * counts and frame positions to a ledger and compare the events and cursors it gives back. Audio
 * is booked by append, which raises the queued bytes and the scheduled cursor; confirmations and
 * render positions then report a response as started and, once its final chunk is in and played,
 * completed. Interrupt and stop end responses early and work out how many milliseconds were heard.
 * Calls carry a generation, set by begin, and those of another generation are refused or change
 * nothing. Positions are in 24 kHz mono frames of two bytes, so 24 frames make a millisecond.
 */
#include "l10n/app_translator.h"
#include "mock_interview_playback_ledger.h"
#include "test_environment.h"

namespace {

using Kind = MockInterviewPlaybackEventKind;
using Events = QList<MockInterviewPlaybackEvent>;

// The length defaults to 0 because started events carry none, however much has been confirmed by
// then.
MockInterviewPlaybackEvent ev(Kind kind, const QString &id, qint64 ms = 0)
{
    return {kind, id, ms};
}

// Bytes for a number of 24 kHz frames.
constexpr qint64 bytes(qint64 frames)
{
    return frames * 2;
}

} // namespace

class MockInterviewPlaybackLedgerTest : public QObject {
    Q_OBJECT
    AppTranslator translator{nullptr}; // the messages the application receives, in Chinese

    // A ledger in generation 1, which is why the tests pass 1 to confirmations and 2 or 7 when
    // they want another generation.
    MockInterviewPlaybackLedger fresh()
    {
        MockInterviewPlaybackLedger ledger;
        ledger.begin(1);
        return ledger;
    }

private slots:
    void playedMilliseconds_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<qint64>("ms");
        // 11 / 24 is 0.46 and gives 0, while 12 / 24 is exactly one half and gives 1.
        QTest::newRow("11 frames round down") << qint64(11) << qint64(0);
        QTest::newRow("12 frames, half, round up") << qint64(12) << qint64(1);
        QTest::newRow("one second") << qint64(24'000) << qint64(1000);
        QTest::newRow("two seconds") << qint64(48'000) << qint64(2000);
        QTest::newRow("negative counts as none") << qint64(-500) << qint64(0);
    }
    void playedMilliseconds()
    {
        QFETCH(qint64, frames);
        QFETCH(qint64, ms);
        QCOMPARE(MockInterviewPlaybackLedger::playedMS(frames), ms);
    }

    // Each refusal names its rule, and leaves the ledger as it was.
    void appendRefusals_data()
    {
        QTest::addColumn<QStringList>("before"); // "id:bytes:final" appends made first
        QTest::addColumn<qint64>("generation");  // 0: none given
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("byteCount");
        QTest::addColumn<bool>("isFinal");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("old generation") << QStringList{} << qint64(7) << "a" << qint64(4) << false
                                        << "stale_generation" << "请求属于已结束的音频 generation。";
        QTest::newRow("blank id") << QStringList{} << qint64(1) << " \n\t" << qint64(4) << false
                                  << "invalid_response_id" << "responseId 不能为空。";
        QTest::newRow("odd bytes") << QStringList{} << qint64(0) << "a" << qint64(3) << false
                                   << "invalid_pcm" << "PCM 必须是偶数字节的 S16LE 数据。";
        // The count is even and the chunk final, so only its sign can be the reason for the
        // refusal.
        QTest::newRow("negative bytes") << QStringList{} << qint64(0) << "a" << qint64(-2) << true
                                        << "invalid_pcm" << "PCM 必须是偶数字节的 S16LE 数据。";
        // Response "a" is open here, so what is refused is the missing final flag and not an
        // unknown response.
        QTest::newRow("empty, not final") << QStringList{"a:4:0"} << qint64(0) << "a" << qint64(0) << false
                                          << "invalid_pcm" << "空 PCM 只能作为已有 response 的最终 marker。";
        // Final this time, yet there is no response it could close.
        QTest::newRow("new response from empty PCM") << QStringList{} << qint64(0) << "a" << qint64(0) << true
                                                     << "invalid_pcm" << "新的 response 不能从空 PCM 开始。";
        QTest::newRow("interleaved") << QStringList{"a:4:0"} << qint64(0) << "b" << qint64(4) << false
                                     << "response_mismatch" << "前一个 response 尚未收到 isFinal，不能交错写入。";
        // The first "a" is closed but not played; its id stays taken all the same.
        QTest::newRow("id used in the generation") << QStringList{"a:4:1"} << qint64(0) << "a" << qint64(4) << false
                                                   << "response_mismatch" << "同一 generation 内 responseId 必须唯一。";
        // 120 s * 24,000 frames * 2 bytes is 5,760,000 bytes. 5,759,996 + 6 is 5,760,002, two
        // bytes over.
        QTest::newRow("over 120 s") << QStringList{"a:5759996:0"} << qint64(0) << "a" << qint64(6) << false
                                    << "queue_full" << "播放队列已达到 120 秒硬上限。";
    }
    void appendRefusals()
    {
        QFETCH(QStringList, before);
        QFETCH(qint64, generation);
        QFETCH(QString, id);
        QFETCH(qint64, byteCount);
        QFETCH(bool, isFinal);
        QFETCH(QString, code);
        QFETCH(QString, message);
        MockInterviewPlaybackLedger ledger = fresh();
        for (const QString &op : before) {
            const QStringList p = op.split(':');
            ledger.append(std::nullopt, p[0], p[1].toLongLong(), p[2] == "1");
        }
        // Taken after the preparing appends and compared after the refusal, so a chunk that was
        // booked before being refused would show up in either number.
        const qint64 queued = ledger.queuedBytes();
        const qint64 scheduled = ledger.scheduledFrameCursor();
        try {
            ledger.append(generation ? std::optional<qint64>(generation) : std::nullopt, id, byteCount, isFinal);
            // Reached only if append did not throw.
            QFAIL("accepted");
        } catch (const MockInterviewAudioFailure &failure) {
            QCOMPARE(failure.code(), code);
            QCOMPARE(failure.message(), message);
        }
        QCOMPARE(ledger.queuedBytes(), queued);
        QCOMPARE(ledger.scheduledFrameCursor(), scheduled);
    }

    void firstChunkOpensAResponse()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        const auto result = ledger.append(1, "a", 4, false);
        QCOMPARE(result.queuedBytes, 4);
        QVERIFY(result.events.isEmpty());
        QVERIFY(!result.ignored);
        // Four bytes are two frames.
        QCOMPARE(ledger.scheduledFrameCursor(), 2);
        QCOMPARE(ledger.appendResponseID(), QString("a"));
    }

    void queueLimitIsInclusive()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "a", 5'759'996, false);
        // Exactly 120 s is still accepted; the limit refuses only what goes beyond it.
        QCOMPARE(ledger.append(std::nullopt, "a", 4, false).queuedBytes, 5'760'000);
    }

    // A full queue refuses a new response's first chunk without opening the response, so
    // another response may come next; once played audio has made room, either goes in.
    void fullQueueLeavesNoResponseOpen_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("the refused chunk again") << "b";
        QTest::newRow("another response") << "c";
    }
    void fullQueueLeavesNoResponseOpen()
    {
        QFETCH(QString, next);
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "a", 5'760'000, true);
        QVERIFY_THROWS_EXCEPTION(MockInterviewAudioFailure, ledger.append(std::nullopt, "b", 4800, false));
        // "a" was final, so no response is open for appending, and the refused "b" must not have
        // become one.
        QVERIFY(!ledger.appendResponseID());
        // 2400 played frames free 4800 bytes, exactly the size of the refused chunk, so the next
        // append fills the queue to its limit again.
        ledger.confirmPlayedBack("a", 2400, 1);
        QCOMPARE(ledger.append(std::nullopt, next, 4800, false).queuedBytes, 5'760'000);
        QCOMPARE(ledger.appendResponseID(), next);
    }

    // A refused later chunk of an open response leaves that response open for the retry.
    void fullQueueKeepsAnOpenResponseOpen()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "a", 5'759'996, false);
        QVERIFY_THROWS_EXCEPTION(MockInterviewAudioFailure, ledger.append(std::nullopt, "a", 6, false));
        QCOMPARE(ledger.appendResponseID(), QString("a"));
        ledger.confirmPlayedBack("a", 2400, 1);
        // 5,759,996 - 4800 + 6 = 5,755,202: the refused attempt has left no bytes behind.
        QCOMPARE(ledger.append(std::nullopt, "a", 6, true).queuedBytes, 5'755'202);
    }

    void confirmationsFreeTheQueueUpToWhatArrived()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "a", bytes(3000), false);
        QCOMPARE(ledger.confirmPlayedBack("a", 1000, 1), Events{ev(Kind::started, "a")});
        QCOMPARE(ledger.queuedBytes(), bytes(2000));
        // Confirmed in full while still open: started once, not completed.
        QVERIFY(ledger.confirmPlayedBack("a", 5000, 1).isEmpty());
        QCOMPARE(ledger.queuedBytes(), 0);
        // The final marker then completes it, with the length it had.
        const auto closing = ledger.append(std::nullopt, "a", 0, true);
        // All audio was already confirmed, so the empty final chunk completes the response at
        // once: 3000 / 24 = 125 ms, not the larger number of frames confirmed.
        QCOMPARE(closing.events, Events{ev(Kind::completed, "a", 125)});
        QVERIFY(!ledger.appendResponseID());
    }

    void completionCarriesTheReceivedLength()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "a", bytes(48'000), true);
        // The id is trimmed before it is looked up, and one confirmation can both start and
        // complete a response. The extra parentheses below keep the commas in the braces from
        // splitting the macro's arguments.
        QCOMPARE(ledger.confirmPlayedBack(" a ", 48'000, 1),
                 (Events{ev(Kind::started, "a"), ev(Kind::completed, "a", 2000)}));
        ledger.append(std::nullopt, "b", bytes(12), true);
        // 12 frames round up to 1 ms, the same rounding as in playedMilliseconds.
        QCOMPARE(ledger.confirmPlayedBack("b", 12, 1).last(), ev(Kind::completed, "b", 1));
    }

    void renderedCursorStaysWithinWhatWasScheduled()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "a", bytes(1000), false);
        // Only 1000 frames are scheduled, so a render position of 5000 is cut to that.
        QCOMPARE(ledger.markRendered(5000, 1), Events{ev(Kind::started, "a")});
        QCOMPARE(ledger.renderedFrameCursor(), 1000);
        // The cursor does not move backwards, and the response has been reported as started
        // already.
        QVERIFY(ledger.markRendered(-10, 1).isEmpty());
        QCOMPARE(ledger.renderedFrameCursor(), 1000);
        QVERIFY(ledger.markRendered(10, 2).isEmpty()); // another generation changes nothing
    }

    // The worked example: rendered inside the response minus what is still in the output.
    void interruptReportsWhatWasHeard()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "before", bytes(24'000), true);
        ledger.confirmPlayedBack("before", 24'000, 1);
        ledger.append(std::nullopt, "t", bytes(36'000), false);
        ledger.confirmPlayedBack("t", 10'000, 1);
        // "t" begins at frame 24,000, after "before". Of the 48,000 rendered frames 24,000 belong
        // to it, and 2,400 of those are still in the output: 21,600 frames, or 900 ms. That is
        // more than the 10,000 confirmed, so it is the value reported.
        const Events events = ledger.interrupt(std::nullopt, QString("t"), 48'000, 2'400);
        QCOMPARE(events, Events{ev(Kind::interrupted, "t", 900)});
        QCOMPARE(ledger.queuedBytes(), 0);
        // 60,000 frames were scheduled. The part never rendered is dropped, so the next response
        // would be booked from 48,000.
        QCOMPARE(ledger.scheduledFrameCursor(), 48'000);
    }

    void interruptWithoutIdEndsEveryActiveResponse()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "first", bytes(24'000), true);
        ledger.append(std::nullopt, "second", bytes(24'000), false);
        // 12,000 frames rendered into "first", 2,400 of them still on their way out.
        const Events events = ledger.interrupt(std::nullopt, std::nullopt, 12'000, 2'400);
        // "first" was heard for 12,000 - 2,400 = 9,600 frames, or 400 ms, and its started event
        // comes first because nothing had reported it yet. "second" begins at 24,000, beyond the
        // render position, so it is stopped with 0 ms and not interrupted.
        QCOMPARE(events, (Events{ev(Kind::started, "first"), ev(Kind::interrupted, "first", 400),
                                 ev(Kind::stopped, "second", 0)}));
        // Later audio of both is ignored and books nothing.
        for (const QString id : {"first", "second"}) {
            const auto late = ledger.append(std::nullopt, id, 4, false);
            QVERIFY(late.ignored);
            QCOMPARE(late.queuedBytes, 0);
        }
        QCOMPARE(ledger.scheduledFrameCursor(), 12'000);
    }

    void interruptNeverGoesBelowConfirmed()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "a", bytes(24'000), false);
        ledger.confirmPlayedBack("a", 4'800, 1);
        // The position less the output delay would be negative here, but 4,800 frames are
        // confirmed as played, so 200 ms is the least that can be reported.
        const Events events = ledger.interrupt(1, QString("a"), 0, 24'000);
        QCOMPARE(events.last(), ev(Kind::interrupted, "a", 200));
    }

    void interruptRefusals_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        // "second" is queued behind "first", and only the response now playing can be named.
        QTest::newRow("names the second response") << true << "second" << "responseId 与当前播放 response 不一致。";
        QTest::newRow("blank id while playing") << true << "  " << "responseId 与当前播放 response 不一致。";
        QTest::newRow("names one when none plays") << false << "first" << "当前没有可打断的 response。";
    }
    void interruptRefusals()
    {
        QFETCH(bool, active);
        QFETCH(QString, id);
        QFETCH(QString, message);
        MockInterviewPlaybackLedger ledger = fresh();
        // With active false this response is confirmed in full below and so completed, which
        // leaves nothing to interrupt. Otherwise it stays the current one, with "second" waiting
        // behind it.
        ledger.append(std::nullopt, "first", bytes(100), true);
        if (active)
            ledger.append(std::nullopt, "second", bytes(100), false);
        else
            ledger.confirmPlayedBack("first", 100, 1);
        const qint64 queued = ledger.queuedBytes();
        try {
            ledger.interrupt(std::nullopt, id, 50, 0);
            QFAIL("accepted");
        } catch (const MockInterviewAudioFailure &failure) {
            QCOMPARE(failure.code(), QString("response_mismatch"));
            QCOMPARE(failure.message(), message);
        }
        QCOMPARE(ledger.queuedBytes(), queued);
        // Nothing ended: the first response still plays out.
        if (active)
            QCOMPARE(ledger.confirmPlayedBack("first", 100, 1).last().kind, Kind::completed);
    }

    void interruptWithNothingActive()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        // A generation that is not the current one is refused even when nothing plays.
        QVERIFY_THROWS_EXCEPTION(MockInterviewAudioFailure, ledger.interrupt(3, std::nullopt, 0, 0));
        // With nothing active a blank id counts as none given and the call does nothing, whereas a
        // blank id during playback is refused, as in interruptRefusals.
        QVERIFY(ledger.interrupt(std::nullopt, QString(" "), 10, 0).isEmpty());
        QCOMPARE(ledger.queuedBytes(), 0);
    }

    void stopEndsActiveResponsesOfItsGenerationOnly()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "a", bytes(24'000), false);
        // Stopping another generation gives no events and, unlike append or interrupt, does not
        // throw.
        QVERIFY(ledger.stop(2, 24'000, 0).isEmpty());
        QCOMPARE(ledger.queuedBytes(), bytes(24'000));
        // 6,000 rendered frames less 1,200 still in the output are 4,800, or 200 ms. The start had
        // not been reported, so it comes first.
        QCOMPARE(ledger.stop(1, 6'000, 1'200),
                 (Events{ev(Kind::started, "a"), ev(Kind::stopped, "a", 200)}));
        QCOMPARE(ledger.queuedBytes(), 0);
        QVERIFY(!ledger.appendResponseID());
    }

    void idsAreUniquePerGeneration()
    {
        MockInterviewPlaybackLedger ledger = fresh();
        ledger.append(std::nullopt, "a", 4, true);
        ledger.confirmPlayedBack("a", 2, 1);
        // Playing "a" to its end does not free its id within the generation.
        QVERIFY_THROWS_EXCEPTION(MockInterviewAudioFailure, ledger.append(std::nullopt, "a", 4, false));
        // A new generation forgets the used ids, so "a" can be opened again, here also with the
        // spaces around it trimmed.
        ledger.begin(2);
        QCOMPARE(ledger.append(2, " a\n", 4, false).queuedBytes, 4);
        QCOMPARE(ledger.appendResponseID(), QString("a"));
    }
};

KESTROVA_TEST_MAIN(MockInterviewPlaybackLedgerTest)
#include "tst_mock_interview_playback_ledger.moc"
