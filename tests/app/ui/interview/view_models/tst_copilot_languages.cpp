/*
 * Drives a copilot view model against a scripted service to check how the language catalogue, the
 * chosen speech and translation languages and the hotword list react to node switches, reloads and
 * user edits. A test first waits for the initial load, then changes what the service will answer
 * and triggers a reload or a setter. Answers arrive through the event loop, so results of
 * untracked work are polled, while awaited tasks are checked at once. Held answers and a held
 * session start let two operations overlap in a fixed order. The hotword tests cover normalising,
 * limits, saving and the refusal to generate without a resume.
 */
#include "copilot_fixture.h"

using LanguagesMode = InterviewRoutesState::LanguagesMode;
using HotwordsResult = Result<QList<InterviewHotword>>;

namespace {

// Node id first, region second, the order selectInterviewEdgeNode takes; the id alone keys the
// service's source codes.
const std::pair<QString, QString> kShanghai{QStringLiteral("edge-sh-1"), QStringLiteral("cn-shanghai")};

QStringList texts(const QList<InterviewHotword> &hotwords)
{
    QStringList out;
    for (const auto &h : hotwords)
        out << h.text;
    return out;
}

QStringList codes(const QList<InterviewLanguageOption> &options)
{
    QStringList out;
    for (const auto &o : options)
        out << o.code;
    return out;
}

} // namespace

class TestCopilotLanguages : public QObject {
    Q_OBJECT
private slots:
    // Moving to a node whose catalogue lacks the pair falls back with the right notice.
    void nodeSwitchFallsBackWithTheNotice()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        // Gives the switch something to lose: without a target set, the fallback below could not
        // be told from the initial state.
        c.vm->setTranslateToCode(QStringLiteral("en-US"));
        QCOMPARE(c.vm->sessionSettings().translateToCode, std::optional<QString>("en-US"));
        QCOMPARE(codes(c.vm->interviewTranslationTargets()), QStringList{"en-US"});

        // Must be in place before the switch, which triggers the catalogue request. The node keeps
        // zh-CN as a spoken language but not the pair to en-US, so speech stays and only
        // translation is turned off.
        c.h.service.nodeSourceCodes.insert(kShanghai.first, {QStringLiteral("zh-CN")});
        QVERIFY(c.vm->selectInterviewEdgeNode(kShanghai));
        QVERIFY(!c.vm->interviewLanguageCatalog()); // the old catalogue is not this node's
        QTRY_VERIFY(c.vm->interviewLanguageCatalog());
        QVERIFY(!c.vm->languageCatalogLoading());
        QCOMPARE(c.vm->sessionSettings().speechLanguageCode, QString("zh-CN"));
        QCOMPARE(c.vm->sessionSettings().translateToCode, std::nullopt);
        QCOMPARE(c.vm->languageNotice(), CopilotViewModel::translationOffByReloadNoticeText().text());
        QVERIFY(c.vm->canStartWithInterviewLanguages());

        // Back on the main server, which now lacks the spoken language: its default, and the
        // language-gone notice.
        c.h.service.nodeSourceCodes.insert(QStringLiteral("main"), {QStringLiteral("en-US")});
        // An empty optional selects the main server, whose entry in the service is keyed "main".
        QVERIFY(c.vm->selectInterviewEdgeNode(std::nullopt));
        QTRY_VERIFY(c.vm->interviewLanguageCatalog());
        QCOMPARE(c.vm->sessionSettings().speechLanguageCode, QString("en-US"));
        QCOMPARE(c.vm->languageNotice(), CopilotViewModel::speechLanguageGoneNoticeText().text());

        // The user's own choice: stored, and a target it does not allow is dropped.
        c.h.service.nodeSourceCodes.clear();
        // With the restrictions cleared, en-US is still offered as a spoken language, yet the
        // reload returns to zh-CN, because the earlier en-US was itself only a fallback.
        QVERIFY(awaitTask(c.vm->reloadInterviewLanguages()).isOk());
        QCOMPARE(c.vm->sessionSettings().speechLanguageCode, QString("zh-CN")); // neither chosen nor stored: the default
        // A choice made by the user also clears the notice left by an earlier fallback.
        c.vm->setInterviewSpeechLanguageCode(QStringLiteral("en-US"));
        QCOMPARE(c.vm->languageNotice(), QString());
        c.vm->setTranslateToCode(QStringLiteral("zh-CN"));
        QCOMPARE(c.vm->sessionSettings().translateToCode, std::optional<QString>("zh-CN"));
        c.vm->setTranslateToCode(QStringLiteral("fr-FR")); // not offered: ignored
        QCOMPARE(c.vm->sessionSettings().translateToCode, std::optional<QString>("zh-CN"));
        // Translating zh-CN into zh-CN is no offered pair, so the target chosen while en-US was
        // spoken has to go.
        c.vm->setInterviewSpeechLanguageCode(QStringLiteral("zh-CN"));
        QCOMPARE(c.vm->sessionSettings().translateToCode, std::nullopt);
        QCOMPARE(c.vm->languageNotice(), CopilotViewModel::translationOffBySpeechLanguageNoticeText().text());
        QCOMPARE(c.store->getString(InterviewSharedPreferencesRepository::kSpeechLanguageCodeKey),
                 std::optional<QString>("zh-CN"));
        // A code missing from the catalogue leaves the current choice as it is.
        c.vm->setInterviewSpeechLanguageCode(QStringLiteral("xx-XX"));
        QCOMPARE(c.vm->sessionSettings().speechLanguageCode, QString("zh-CN"));
    }

    // A catalogue that changes while a session is being opened must not alter the languages that
    // session starts with. The reload itself succeeds, but the view model keeps the old catalogue
    // and only marks it stale.
    void reloadDuringAStartMarksTheCatalogueStale()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        const auto before = c.vm->interviewLanguageCatalog();
        // Set before the start, so that the start suspends while opening the session and stays
        // there until the completion below.
        c.repository.hold = Completion::create();
        std::optional<Result<InterviewSessionStartOutcome>> started;
        // Runs the start without waiting for it. The callback writes to a local variable, which is
        // why the test waits for the result before it ends.
        detach(c.vm->startInterviewCopilotSession(), c.vm.get(), "start",
               [&](Result<InterviewSessionStartOutcome> r) { started = r; });
        QTRY_COMPARE(c.repository.sessionOpens, 1);
        c.h.service.nodeSourceCodes.insert(QStringLiteral("main"), {QStringLiteral("en-US")});
        QVERIFY(awaitTask(c.vm->reloadInterviewLanguages()).isOk());
        QVERIFY(c.vm->languageCatalogStale());
        QCOMPARE(c.vm->interviewLanguageCatalog(), before);
        QCOMPARE(c.vm->sessionSettings().speechLanguageCode, QString("zh-CN"));
        QVERIFY(!c.vm->languageCatalogLoading());
        c.repository.hold->complete();
        c.repository.hold.reset();
        QTRY_VERIFY(started.has_value());
    }

    // Two reloads overlap and the newer one is answered first; the late answer to the older must
    // not replace the catalogue.
    void anOvertakenReloadIsIgnored()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        c.h.service.languagesMode = LanguagesMode::Hold;
        std::optional<Result<void>> older, newer;
        detach(c.vm->reloadInterviewLanguages(), c.vm.get(), "older", [&](Result<void> r) { older = r; });
        detach(c.vm->reloadInterviewLanguages(), c.vm.get(), "newer", [&](Result<void> r) { newer = r; });
        QTRY_COMPARE(c.h.service.heldLanguages.size(), 2);
        // Each held answer carries a source code made from its serving number. If three catalogues
        // have been served, the older reload has x-r2 and the newer x-r3, so a lookup shows which
        // one was kept.
        const QString olderRevision = QStringLiteral("x-r%1").arg(c.h.service.languagesServed - 1);
        const QString newerRevision = QStringLiteral("x-r%1").arg(c.h.service.languagesServed);
        // Index 1 is the newer request. Releasing it first leaves the older at index 0, whether or
        // not the list shrinks.
        c.h.service.releaseLanguages(1);
        QTRY_VERIFY(newer.has_value());
        // The older request is still held here, so the loading mark belongs to the newest reload
        // alone.
        QVERIFY(!c.vm->languageCatalogLoading());
        c.h.service.releaseLanguages(0);
        // The overtaken caller still gets its result; only its catalogue is dropped.
        QTRY_VERIFY(older.has_value());
        QVERIFY(c.vm->interviewLanguageCatalog()->source(newerRevision));
        QVERIFY(!c.vm->interviewLanguageCatalog()->source(olderRevision));
    }

    void hotwordTextsAreNormalised_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("terms");
        // Terms are trimmed and compared without regard to case, and the first spelling wins: "
        // kafka " becomes a duplicate of "Kafka", and the blank entry disappears.
        QTest::newRow("case and blanks") << QStringList{"Kafka", " kafka ", "", " Redis"} << QStringList{"Kafka", "Redis"};
        QTest::newRow("inner space kept") << QStringList{"Spring Boot", "spring boot"} << QStringList{"Spring Boot"};
        QTest::newRow("white space only") << QStringList{" \t", "\n"} << QStringList{};
    }
    void hotwordTextsAreNormalised()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, terms);
        QCOMPARE(CopilotViewModel::normalizeHotwordTexts(input), terms);
    }

    void hotwordLimitsCountCodePoints_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QString>("error"); // empty: saved
        // This character lies outside the basic plane and takes two UTF-16 units, so 64 of them
        // have a QString size of 128. A limit based on size() would refuse the last row.
        const QString emoji = QString::fromUcs4(U"\U0001F680");
        QStringList many;
        // The terms are all different, so normalising cannot merge them and bring the count under
        // the limit.
        for (int i = 0; i < 201; ++i)
            many << QStringLiteral("t%1").arg(i);
        QTest::newRow("201 terms") << many << CopilotViewModel::tooManyHotwordsText();
        // Dropping t0 leaves t1 to t200, exactly at the limit.
        QTest::newRow("200 terms") << many.mid(1) << QString();
        QTest::newRow("65 code points") << QStringList{QString(65, QLatin1Char('k'))} << CopilotViewModel::hotwordTooLongText();
        QTest::newRow("64 emoji") << QStringList{emoji.repeated(64)} << QString();
    }
    void hotwordLimitsCountCodePoints()
    {
        QFETCH(QStringList, input);
        QFETCH(QString, error);
        Copilot c;
        QVERIFY(c.waitForLoad());
        // Taken from the service rather than the view model, to show that a refused list is never
        // sent.
        const QStringList before = c.h.service.hotwords;
        const HotwordsResult saved = awaitTask(c.vm->replaceInterviewHotwords(input));
        if (!error.isEmpty()) {
            QCOMPARE(saved.error().toString(), error);
            QCOMPARE(c.h.service.hotwords, before); // nothing reached the service
            return;
        }
        QVERIFY(saved.isOk());
        // The view model shows the normalised terms, not the raw input.
        QCOMPARE(texts(c.vm->interviewHotwords()), CopilotViewModel::normalizeHotwordTexts(input));
        QVERIFY(!c.vm->hotwordsSaving());
    }

    void hotwordsLoadAndGenerate()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        QCOMPARE(texts(c.vm->interviewHotwords()), (QStringList{"Kubernetes", "gRPC"}));
        // Without a resume there is nothing to generate from, so the call fails with its own text
        // and leaves the generating mark cleared.
        c.vm->setInterviewResume(std::nullopt);
        const auto generated = awaitTask(c.vm->generateInterviewHotwords());
        QCOMPARE(generated.error().toString(), CopilotViewModel::chooseResumeFirstText());
        QVERIFY(!c.vm->hotwordsGenerating());
        QCOMPARE(c.vm->hotwordsError(), QString()); // a refusal before the call is not a load error
    }
};

// Supplies a main with an event loop but no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCopilotLanguages)
#include "tst_copilot_languages.moc"
