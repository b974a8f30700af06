/*
 * Tests what the copilot view model sends, stores and reports around a live session. Setters and
 * instruction edits are followed along two paths: out through the session socket, read back as
 * JSON frames, and down to the preferences, read from the store or from the fixture's write log.
 * Instruction changes update memory first and are written in order, which the gated writes make
 * visible. The rest covers the typed question cooldown, repairs made while loading, diagnostics
 * ages and the interview length, all timed by the fake clock.
 */
#include "copilot_fixture.h"
#include "data/repositories/rating/user_rating_repository.h"

#include <QJsonObject>

using Instruction = InterviewAnswerInstruction;
using Failure = InterviewAnswerInstructionValidationFailure;

namespace {

// The settings frames the session socket received after the start's own, as JSON.
struct SettingsFrames {
    // Holds a reference, so the fixture must outlive this object. The frames are read afresh on
    // each call, so one instance also sees frames that arrive later.
    const Copilot &c;
    int skip = 0;
    QList<QJsonObject> all() const
    {
        QList<QJsonObject> out = c.h.framesWith(QStringLiteral("cut"));
        // Indexes used by the tests count from here, whereas waitForFrames counts the skipped
        // frames too: with skip 2, waiting for 3 means one new frame.
        return out.mid(skip);
    }
    int count() const { return int(all().size()); }
};

// Two calls with the same id and description give equal content, which the tests use to express an
// update that changes nothing.
Instruction named(const QString &id, const QString &description = QStringLiteral("Be brief."))
{
    return Instruction(QStringLiteral("Name ") + id, description, id);
}

QStringList ids(const QList<Instruction> &list)
{
    QStringList out;
    for (const auto &i : list)
        out << i.id();
    return out;
}

// No current instruction reads as "default", the same word the fixture's write log uses, so memory
// and writes can be compared directly.
QString currentId(const CopilotViewModel &vm)
{
    const auto &current = vm.sessionSettings().currentInterviewAnswerInstruction;
    return current ? current->id() : QStringLiteral("default");
}

Result<bool> await(QCoro::Task<Result<bool>> task) { return testsupport::awaitTask(std::move(task)); }

} // namespace

class TestCopilotInSession : public QObject {
    Q_OBJECT
private slots:
    // Each of the four frames leaves only when its value changes, and only on a live session.
    void settingsFramesLeaveOnlyOnChange()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        // Between sessions nothing leaves, but the value is kept for the next start.
        c.vm->setInterviewKnowledgeBaseEnabled(false);
        QVERIFY(!c.vm->knowledgeBaseEnabled());
        // Switched back on before the start, so the later call with true is a repeat and must send
        // nothing.
        c.vm->setInterviewKnowledgeBaseEnabled(true);
        QVERIFY(c.start().isOk());
        QVERIFY(c.h.waitForFrames(QStringLiteral("cut"), 2)); // the start's model tier and knowledge base
        SettingsFrames frames{c, 2};

        c.vm->setInterviewKnowledgeBaseEnabled(true);
        c.vm->setInterviewModelTier(c.vm->modelTierCatalog()->tierForId(QStringLiteral("speed")));
        QCOMPARE(c.vm->sendUserInputQuestion(QStringLiteral("Why Go?")).value(), true);
        // The question went last, so a frame wrongly sent by the two repeats would already be
        // counted when it arrives.
        QVERIFY(c.h.waitForFrames(QStringLiteral("cut"), 3));
        QCOMPARE(frames.count(), 1); // only the question: the switch and the tier did not change
        QCOMPARE(frames.all().at(0).value("question").toString(), QString("Why Go?"));
        // A missing key would read as undefined, not null, so this also shows that an unchanged
        // setting is present in the frame as an explicit null.
        QVERIFY(frames.all().at(0).value("knowledge_base").isNull());

        c.vm->setInterviewKnowledgeBaseEnabled(false);
        c.vm->setInterviewModelTier(c.vm->modelTierCatalog()->tierForId(QStringLiteral("quality")));
        // Two frames for two changes: 2 from the start, 1 question and these 2 make 5.
        QVERIFY(c.h.waitForFrames(QStringLiteral("cut"), 5));
        QCOMPARE(frames.all().at(1).value("knowledge_base"), QJsonValue(false));
        QCOMPARE(frames.all().at(2).value("model_tier").toString(), QString("quality"));
        QVERIFY(frames.all().at(2).value("knowledge_base").isNull());
        // The changes are also stored, so they outlast the session.
        QCOMPARE(c.store->getBool(InterviewSharedPreferencesRepository::kKnowledgeBaseEnabledKey), std::optional<bool>(false));
        QCOMPARE(c.store->getString(InterviewSharedPreferencesRepository::kModelTierKey), std::optional<QString>("quality"));

        // Answer instruction: the first one added becomes current and goes out; selecting it
        // again, or updating it with the same text, sends nothing; a new text goes out.
        QCOMPARE(await(c.vm->addInterviewAnswerInstruction(named("a"))).value(), true);
        // False means nothing changed, because the instruction is already current.
        QCOMPARE(await(c.vm->selectInterviewAnswerInstruction(named("a"))).value(), false);
        // True although the text is the same: the update is accepted, but no frame may follow from
        // it.
        QCOMPARE(await(c.vm->updateInterviewAnswerInstruction(named("a"), named("a"))).value(), true);
        QCOMPARE(await(c.vm->updateInterviewAnswerInstruction(named("a"), named("a", "Use STAR."))).value(), true);
        QCOMPARE(await(c.vm->selectInterviewAnswerInstruction(std::nullopt)).value(), true);
        QCOMPARE(await(c.vm->selectInterviewAnswerInstruction(std::nullopt)).value(), false);
        QVERIFY(c.h.waitForFrames(QStringLiteral("cut"), 8));
        // Waiting for 8 frames cannot show that no ninth follows, so a stray one gets a moment to
        // arrive.
        QTest::qWait(50);
        QStringList texts;
        // Skips the question, the switch and the tier. Clearing the instruction shows up as the
        // empty last text.
        for (const QJsonObject &f : frames.all().mid(3))
            texts << f.value("answer_instruction").toString();
        QCOMPARE(texts, (QStringList{"Be brief.", "Use STAR.", ""}));
    }

    // The cooldown lasts 5 seconds and the rest is rounded up to whole seconds: after 0.5 s, 4.5 s
    // remain and 5 is reported; after 4.2 s, 0.8 s remain and 1 is reported.
    void typedQuestionCooldown_data()
    {
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<int>("remaining"); // 0: sent
        QTest::newRow("0.5 s") << qint64(500) << 5;
        QTest::newRow("4.2 s") << qint64(4'200) << 1;
        QTest::newRow("5 s") << qint64(5'000) << 0;
    }
    void typedQuestionCooldown()
    {
        QFETCH(qint64, afterMs);
        QFETCH(int, remaining);
        Copilot c;
        QVERIFY(c.waitForLoad());
        const Result<bool> notLive = c.vm->sendUserInputQuestion(QStringLiteral("early"));
        // Without a live session the question is declined with false, not an error, and it starts
        // no cooldown, since the first real question goes through.
        QVERIFY(notLive.isOk() && !notLive.value());
        QVERIFY(c.start().isOk());
        QVERIFY(c.vm->sendUserInputQuestion(QStringLiteral("first")).value());
        c.h.clock.advance(afterMs);
        const Result<bool> second = c.vm->sendUserInputQuestion(QStringLiteral("second"));
        if (remaining == 0) {
            QVERIFY(second.isOk() && second.value());
            return;
        }
        QVERIFY(second.isError());
        const auto *cooldown = second.errorAs<CooldownActiveException>();
        QVERIFY(cooldown);
        QCOMPARE(cooldown->remainingSeconds, remaining);
        QCOMPARE(cooldown->toString(), QString("Cooldown active, please wait %1 seconds.").arg(remaining));
        // A new session starts without a cooldown.
        c.vm->resetInterview();
        // The clock has not moved since the refusal, so only the reset can have lifted the
        // cooldown.
        QVERIFY(c.vm->sendUserInputQuestion(QStringLiteral("third")).value());
    }

    void instructionListEdits()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        QCOMPARE(await(c.vm->addInterviewAnswerInstruction(named("a"))).value(), true);
        QCOMPARE(currentId(*c.vm), QString("a")); // added to an empty list: current
        QCOMPARE(await(c.vm->selectInterviewAnswerInstruction(std::nullopt)).value(), true);
        QCOMPARE(await(c.vm->addInterviewAnswerInstruction(named("b"))).value(), true);
        QCOMPARE(currentId(*c.vm), QString("default")); // a non-empty list keeps none
        QCOMPARE(await(c.vm->addInterviewAnswerInstruction(named("c"))).value(), true);
        // Ids must be unique in the list; the clash is reported as a validation error rather than
        // as false.
        QVERIFY(await(c.vm->addInterviewAnswerInstruction(named("b"))).errorAs<InterviewAnswerInstructionValidationException>()->failure == Failure::duplicateId);
        // An unknown instruction is ignored, leaving the default in effect.
        QCOMPARE(await(c.vm->selectInterviewAnswerInstruction(named("zzz"))).value(), false); // not listed
        QCOMPARE(await(c.vm->selectInterviewAnswerInstruction(named("c"))).value(), true);
        QCOMPARE(await(c.vm->removeInterviewAnswerInstruction(named("c"))).value(), true);
        QCOMPARE(currentId(*c.vm), QString("b")); // the last was current: the new last one
        QCOMPARE(await(c.vm->removeInterviewAnswerInstruction(named("a"))).value(), true);
        // Removing an entry that is not current leaves the choice alone.
        QCOMPARE(currentId(*c.vm), QString("b"));
        QCOMPARE(await(c.vm->removeInterviewAnswerInstruction(named("b"))).value(), true);
        QCOMPARE(currentId(*c.vm), QString("default")); // the only one
        // Already gone, so this reports false and the last write is still the one from the removal
        // before it.
        QCOMPARE(await(c.vm->removeInterviewAnswerInstruction(named("b"))).value(), false);
        QCOMPARE(c.preferences->writes.last(), QString("id:default"));
    }

    void instructionValidationCountsCodePoints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("failure"); // -1: accepted
        const QString han(QChar(0x4E2D));
        // One emoji is one code point but two UTF-16 units, so QString::size() would count it
        // twice. 32 of them have size 64 and must still pass the limit of 32.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("32 Han characters") << han.repeated(32) << "ok" << -1;
        QTest::newRow("33 Han characters") << han.repeated(33) << "ok" << int(Failure::nameTooLong);
        QTest::newRow("32 emoji") << emoji.repeated(32) << "ok" << -1;
        QTest::newRow("500 code points") << "n" << emoji.repeated(500) << -1;
        QTest::newRow("501 code points") << "n" << emoji.repeated(501) << int(Failure::descriptionTooLong);
        // Both fields are invalid here; the name is reported, so it is checked before the
        // description. White space alone counts as empty.
        QTest::newRow("blank name first") << "  " << "" << int(Failure::emptyName);
        QTest::newRow("empty description") << "n" << "   " << int(Failure::emptyDescription);
    }
    void instructionValidationCountsCodePoints()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(int, failure);
        Copilot c;
        QVERIFY(c.waitForLoad());
        const Result<bool> added = await(c.vm->addInterviewAnswerInstruction(Instruction(name, description)));
        if (failure < 0) {
            QVERIFY(added.isOk());
            QCOMPARE(c.vm->interviewAnswerInstructions().size(), 1);
            return;
        }
        QVERIFY(added.errorAs<InterviewAnswerInstructionValidationException>());
        QCOMPARE(int(added.errorAs<InterviewAnswerInstructionValidationException>()->failure), failure);
        QVERIFY(c.vm->interviewAnswerInstructions().isEmpty());
        // A rejected instruction is stopped before the queue of writes, so neither memory nor the
        // preferences see it.
        QVERIFY(c.preferences->writes.isEmpty());
    }

    // Slow writes never block the caller and land in the order of the changes; a failed
    // write rolls memory back only while no newer change came.
    void instructionWritesKeepOrderAndRollBack()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        // From here on the writes wait at the gate, standing in for a slow disk.
        c.preferences->gate = Completion::create();
        // Sized up front because the callbacks store into the elements by index when the tasks
        // finish.
        std::vector<std::optional<Result<bool>>> results(3);
        auto run = [&](int i, QCoro::Task<Result<bool>> task) {
            detach(std::move(task), c.vm.get(), "instruction change", [&results, i](Result<bool> r) { results[i] = r; });
        };
        run(0, c.vm->addInterviewAnswerInstruction(named("a")));
        run(1, c.vm->addInterviewAnswerInstruction(named("b")));
        run(2, c.vm->selectInterviewAnswerInstruction(named("b")));
        // Memory follows at once although nothing was written yet.
        QCOMPARE(ids(c.vm->interviewAnswerInstructions()), (QStringList{"a", "b"}));
        QCOMPARE(currentId(*c.vm), QString("b"));
        QVERIFY(c.preferences->writes.isEmpty());
        c.preferences->gate->complete();
        // The waiting writes hold their own pointer to the gate, so dropping this one only lets
        // later writes through directly.
        c.preferences->gate.reset();
        QTRY_VERIFY(results[2].has_value());
        // A change writes the list and then the id, as they stood when it was made. The second
        // pair therefore still says id:a, although memory had already moved on to b.
        QCOMPARE(c.preferences->writes,
                 (QStringList{"list:a", "id:a", "list:a,b", "id:a", "list:a,b", "id:b"}));

        // A failing id write: memory and the stored list and id go back.
        c.preferences->writes.clear();
        c.preferences->failIdWrites = true;
        // Removing b, the last and current entry, makes a current, so the write that fails is
        // id:a.
        const Result<bool> failed = await(c.vm->removeInterviewAnswerInstruction(named("b")));
        QVERIFY(failed.errorAs<StorageException>());
        QCOMPARE(ids(c.vm->interviewAnswerInstructions()), (QStringList{"a", "b"}));
        QCOMPARE(currentId(*c.vm), QString("b"));
        // The first pair is the attempt and the second the way back. The fixture logs a write
        // before failing it, so id:b appears although the flag is still set.
        QCOMPARE(c.preferences->writes, (QStringList{"list:a", "id:a", "list:a,b", "id:b"}));
        c.preferences->failIdWrites = false;
        QCOMPARE(await(c.vm->selectInterviewAnswerInstruction(named("a"))).value(), true); // the queue still runs

        // A failure overtaken by a newer change keeps the newer state.
        c.preferences->writes.clear();
        c.preferences->gate = Completion::create();
        // Only the first list write fails, which is the older change's; the newer one gets
        // through.
        c.preferences->listWriteFailures = 1;
        std::optional<Result<bool>> older, newer;
        detach(c.vm->removeInterviewAnswerInstruction(named("a")), c.vm.get(), "older change",
               [&older](Result<bool> r) { older = r; });
        detach(c.vm->addInterviewAnswerInstruction(named("c")), c.vm.get(), "newer change",
               [&newer](Result<bool> r) { newer = r; });
        // The field is cleared before the gate opens, so writes started by the resumed tasks do
        // not wait again.
        auto gate = c.preferences->gate;
        c.preferences->gate.reset();
        gate->complete();
        QTRY_VERIFY(older.has_value() && newer.has_value());
        QVERIFY(older->isError());
        QVERIFY(newer->isOk());
        // Rolling back the removal would have brought a back and lost c.
        QCOMPARE(ids(c.vm->interviewAnswerInstructions()), (QStringList{"b", "c"}));
        QCOMPARE(currentId(*c.vm), QString("b"));
    }

    void instructionLoaderChoosesAndRepairs_data()
    {
        QTest::addColumn<QString>("stored");   // "none": nothing stored; "" the default marker
        QTest::addColumn<QString>("current");  // the choice
        QTest::addColumn<QStringList>("writes");
        // Nothing stored and the default stored are different cases: the first picks the first
        // listed instruction and saves it, the second is a choice and is left alone.
        QTest::newRow("never chosen") << "none" << "a" << QStringList{"id:a"};
        QTest::newRow("default chosen") << "" << "default" << QStringList{};
        QTest::newRow("listed") << "b" << "b" << QStringList{};
        // A stored id that is no longer listed is replaced by the first entry, and the repair is
        // written back.
        QTest::newRow("gone") << "zzz" << "a" << QStringList{"id:a"};
    }
    void instructionLoaderChoosesAndRepairs()
    {
        QFETCH(QString, stored);
        QFETCH(QString, current);
        QFETCH(QStringList, writes);
        // The fixture clears its log after seeding, so the writes compared below come from the
        // loader alone.
        Copilot c(false, false, [&](InterviewSharedPreferencesRepository &p) {
            (void)testsupport::awaitTask(p.saveInterviewAnswerInstructions({named("a"), named("b")}));
            if (stored != QLatin1String("none"))
                (void)testsupport::awaitTask(p.saveCurrentInterviewAnswerInstructionId(
                    stored.isEmpty() ? std::nullopt : std::optional<QString>(stored)));
        });
        QVERIFY(c.waitForLoad());
        QVERIFY(c.vm->loadCommand()->succeeded());
        QCOMPARE(currentId(*c.vm), current);
        QCOMPARE(c.preferences->writes.filter("id:"), writes);
    }

    void loadersStoreDefaultsAndReplaceAGoneTier()
    {
        Copilot c(false, false, [](InterviewSharedPreferencesRepository &p) {
            (void)testsupport::awaitTask(p.saveModelTier(QStringLiteral("retired")));
        });
        QVERIFY(c.waitForLoad());
        using P = InterviewSharedPreferencesRepository;
        // None of these three was seeded, so the loader itself wrote the defaults to the store.
        QCOMPARE(c.store->getBool(P::kKnowledgeBaseEnabledKey), std::optional<bool>(true));
        QCOMPARE(c.store->getInt(P::kSilenceTimeoutKey), std::optional<qint64>(800));
        QCOMPARE(c.store->getBool(P::kAutoJumpKey), std::optional<bool>(false));
        // The seeded tier is not in the catalog, so it is replaced in the store as well as in
        // memory.
        QCOMPARE(c.store->getString(P::kModelTierKey), std::optional<QString>("speed"));
        QCOMPARE(c.vm->interviewModelTier().id, QString("speed"));
    }

    void diagnosticsPayloadAges()
    {
        Copilot c;
        InterviewSessionDiagnosticsSnapshot snapshot;
        const QJsonObject empty = c.vm->buildDiagnosticsPayload(snapshot).toJsonObject();
        for (const char *key : {"last_chunk_age_ms", "last_ws_send_age_ms", "last_microphone_packet_age_ms",
                                "last_microphone_health_event_age_ms"})
            QCOMPARE(empty.value(key).toInteger(), qint64(-1));
        QCOMPARE(empty.value("desktop_capture_mode").toString(), QString("advanced"));
        QCOMPARE(empty.value("desktop_expected_sources").toString(), QString("system,microphone"));
        QCOMPARE(empty.value("microphone_permission").toString(), QString("not_granted"));
        QCOMPARE(empty.value("recorder_state").toString(), QString("closed"));
        // Ages are measured against the fake clock, so a timestamp 1500 ms back gives exactly
        // 1500.
        snapshot.lastChunkAt = QDateTime::fromMSecsSinceEpoch(c.h.clock.nowMs() - 1'500);
        QCOMPARE(c.vm->buildDiagnosticsPayload(snapshot).toJsonObject().value("last_chunk_age_ms").toInteger(), qint64(1'500));
    }

    void interviewMinutesAndStoreReview_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("eligible");
        QTest::newRow("long") << 11 << true;
        QTest::newRow("short") << 3 << false;
    }
    void interviewMinutesAndStoreReview()
    {
        QFETCH(int, minutes);
        QFETCH(bool, eligible);
        Copilot c;
        UserRatingRepository ratings(nullptr, c.store);
        c.vm->setUserRatingRepository(&ratings);
        QVERIFY(c.waitForLoad());
        QVERIFY(c.start().isOk());
        // The extra half minute shows the rounding: the review session keeps it, 11 minutes giving
        // 690 seconds, while the stored count drops it and stays at 11.
        c.h.clock.advance(qint64(minutes) * 60'000 + 30'000);
        // The end dialog does not wait for the close; eligibility is there at once.
        auto closing = c.vm->closeConnection();
        const auto session = c.vm->takeStoreReviewEligibleSession();
        QCOMPARE(session.has_value(), eligible);
        if (eligible)
            QCOMPARE(std::chrono::duration_cast<std::chrono::seconds>(*session).count(), qint64(minutes) * 60 + 30);
        QVERIFY(!c.vm->takeStoreReviewEligibleSession()); // taken
        // The fake clock stands still unless moved, so time is pushed on before the close is
        // awaited, to let its timed steps run out.
        c.h.clock.advance(10'000);
        testsupport::awaitTask(std::move(closing));
        // Polled because the minutes may reach the store only after the close itself has finished.
        QTRY_COMPARE(c.store->getInt(UserRatingRepository::kInterviewMinutesKey), std::optional<qint64>(minutes));
    }
};

QTEST_GUILESS_MAIN(TestCopilotInSession)
#include "tst_copilot_in_session.moc"
