/*
 * Exercises a store of one pending record per account, working it from both ends: records go in
 * and out through the store, while the JSON text under the same preferences key is planted and
 * inspected directly. Stores joins the two ends, so a test can plant damaged text with put, read
 * it through the store and then see whether the key survived. RefusingStore takes the place of the
 * plain preferences where a change has to fail. The last test covers a separate setting, the
 * answer choice, whose calls are synchronous and need no awaitTask.
 */
#include "coro_wait.h"
#include "data/repositories/mock_interview/mock_interview_prep_pending_store.h"
#include "pending_store_fixture.h"
#include "refusing_preferences_store.h"

#include <QtTest>

using testsupport::awaitTask;

namespace {

const QString kScope = QStringLiteral("account:42");

// A valid record without a fit attempt. Its values are repeated as JSON text in
// storedFormAndRoundTrip_data, so the two must change together.
MockInterviewPrepPendingRecord sampleRecord()
{
    MockInterviewPrepPendingRecord r;
    r.accountScope = kScope;
    r.resumeAnalysisAttemptId = 21;
    r.jdAttemptId = 11;
    r.tier = QStringLiteral("good");
    r.requestId = QStringLiteral("6f1c1f8e-3d2a-4b7e-9a41-0c5d2e7f8a90");
    return r;
}

struct Stores : PendingStoreFixture<MockInterviewPrepPendingRecord> {
    using PendingStoreFixture::PendingStoreFixture;

    // "account:42" in URL-safe Base64 without "=".
    static QString key() { return QStringLiteral("MOCK_INTERVIEW_PREP_PENDING_V1_YWNjb3VudDo0Mg"); }
    // QVERIFY here returns from put only: after a failed set the calling test is marked failed but
    // still runs on.
    void put(const QByteArray &json) { QVERIFY(prefs->setString(key(), QString::fromUtf8(json))); }
    // An absent key and an empty entry both give an empty string, so tests of removal ask
    // containsKey instead.
    QString stored() const { return prefs->getString(key()).value_or(QString()); }
};

// An error of another kind gives a marker text that cannot equal an expected message, so a failing
// comparison prints what really came back.
QString formatMessage(const result_detail::ErrorHolder &r)
{
    const auto *format = r.errorAs<FormatException>();
    return format ? format->message : QStringLiteral("<not a format error: %1>").arg(r.error().toString());
}

} // namespace

class TestMockInterviewPrepPendingStore : public QObject {
    Q_OBJECT
private slots:
    void storedFormAndRoundTrip_data()
    {
        QTest::addColumn<bool>("withFit");
        QTest::addColumn<QString>("json");
        // Left without its closing brace so that each row can end it or add a member first. The
        // text is compared as a whole, so key order counts, and a missing fit attempt is left out
        // rather than written as null.
        const QString head = QStringLiteral(R"({"version":1,"account_scope":"account:42","resume_analysis_attempt_id":21,)"
                                            R"("jd_attempt_id":11,"tier":"good","request_id":"6f1c1f8e-3d2a-4b7e-9a41-0c5d2e7f8a90")");
        QTest::newRow("before ensure") << false << head + QStringLiteral("}");
        QTest::newRow("with the fit attempt") << true << head + QStringLiteral(R"(,"fit_attempt_id":901})");
    }
    void storedFormAndRoundTrip()
    {
        QFETCH(bool, withFit);
        QFETCH(QString, json);
        Stores s;
        const auto record = withFit ? sampleRecord().withFitAttemptId(901) : sampleRecord();
        QVERIFY(awaitTask(s.store.write(record)).isOk());
        QCOMPARE(s.stored(), json);
        const auto read = awaitTask(s.store.read(kScope));
        // A read gives a result around an optional: Ok without a value means no record. isOk comes
        // first so that value() is not asked of an error.
        QVERIFY(read.isOk() && read.value());
        QVERIFY(*read.value() == record);

        QVERIFY(awaitTask(s.store.clear(kScope)).isOk());
        QVERIFY(!s.prefs->containsKey(Stores::key()));
        QVERIFY(awaitTask(s.store.clear(kScope)).isOk()); // nothing stored: still Ok
    }

    // A damaged or foreign record never comes out of a read and never survives one.
    void unreadableRecordsAreRemoved_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The members that follow version and scope. The rows put their own start before it and
        // close the object, which lets a row break one rule while the rest stays valid.
        const QByteArray tail = R"("resume_analysis_attempt_id":21,"jd_attempt_id":11,"tier":"good","request_id":"r")";
        QTest::newRow("not JSON") << QByteArray("{version:1");
        QTest::newRow("an array") << QByteArray("[1]");
        QTest::newRow("version 2") << R"({"version":2,"account_scope":"account:42",)" + tail + "}";
        // Equal to 1 as a number but still refused, so the way the number is written matters and
        // not just its value.
        QTest::newRow("version 1.0") << R"({"version":1.0,"account_scope":"account:42",)" + tail + "}";
        QTest::newRow("no tier")
            << QByteArray(R"({"version":1,"account_scope":"account:42","resume_analysis_attempt_id":21,"jd_attempt_id":11,"request_id":"r"})");
        // replace edits in place, so it works on a copy and leaves tail intact for the rows after
        // it.
        QTest::newRow("tier outside the four") << R"({"version":1,"account_scope":"account:42",)"
                                                   + QByteArray(tail).replace("good", "deep") + "}";
        QTest::newRow("fit attempt 0") << R"({"version":1,"account_scope":"account:42",)" + tail + R"(,"fit_attempt_id":0})";
        QTest::newRow("request id with a slash") << R"({"version":1,"account_scope":"account:42",)"
                                                     + QByteArray(tail).replace("\"r\"", "\"a/b\"") + "}";
        QTest::newRow("blank scope") << R"({"version":1,"account_scope":" ",)" + tail + "}";
        // Nothing is wrong with this record except its owner: it names account:7 but is planted
        // under the key of account:42.
        QTest::newRow("another account's record") << R"({"version":1,"account_scope":"account:7",)" + tail + "}";
    }
    void unreadableRecordsAreRemoved()
    {
        QFETCH(QByteArray, json);
        Stores s;
        s.put(json);
        const auto read = awaitTask(s.store.read(kScope));
        QVERIFY2(read.isOk(), qPrintable(read.isOk() ? QString() : read.error().toString()));
        // Unreadable text is reported as Ok with no record, not as an error. The read itself has
        // removed the key by the time it returns.
        QVERIFY(!read.value());
        QVERIFY(!s.prefs->containsKey(Stores::key()));
    }

    void fitAttemptNullReadsAsAbsent()
    {
        Stores s;
        // Besides the null, the record carries a member the format does not know, and neither
        // stops the read.
        s.put(R"({"version":1,"account_scope":"account:42","resume_analysis_attempt_id":21,"jd_attempt_id":11,)"
              R"("tier":"free","request_id":"r","fit_attempt_id":null,"extra":true})");
        const auto read = awaitTask(s.store.read(kScope));
        QVERIFY(read.isOk() && read.value());
        QVERIFY(!read.value()->fitAttemptId);
        QVERIFY(awaitTask(s.store.write(*read.value())).isOk());
        // The planted text did contain the name, so its absence shows that the write replaced the
        // entry and dropped the null member.
        QVERIFY(!s.stored().contains(QLatin1String("fit_attempt_id")));
    }

    // A record that breaks a rule is refused and leaves the stored entry as it was.
    void brokenRecordIsNotStored_data()
    {
        QTest::addColumn<QString>("requestId");
        QTest::addColumn<QString>("tier");
        QTest::newRow("request id with a slash") << "a/b" << "good";
        QTest::newRow("blank request id") << "  " << "good";
        QTest::newRow("unknown tier") << "r" << "deep";
    }
    void brokenRecordIsNotStored()
    {
        QFETCH(QString, requestId);
        QFETCH(QString, tier);
        Stores s;
        // A valid record goes in first, so that there is an entry the refused write could have
        // damaged.
        QVERIFY(awaitTask(s.store.write(sampleRecord())).isOk());
        const QString before = s.stored();
        auto record = sampleRecord();
        record.requestId = requestId;
        record.tier = tier;
        const auto written = awaitTask(s.store.write(record));
        QVERIFY(written.isError());
        QCOMPARE(formatMessage(written), QStringLiteral("invalid pending mock interview prep"));
        QCOMPARE(s.stored(), before);
    }

    // The removal of a damaged record failing is the read's Error.
    void failedRemovalIsAnError()
    {
        TemporaryPreferences dir;
        {
            // The writer lives in its own block and is gone before the refusing store opens the
            // same file.
            PreferencesStore writer(dir.filePath());
            QVERIFY(writer.setString(Stores::key(), QStringLiteral("not json")));
        }
        Stores s(std::make_shared<RefusingStore>(dir.filePath()));
        // With a working store the same text would read as Ok without a record. Here the removal
        // is refused, and the caller has to learn that the entry is still there.
        QVERIFY(awaitTask(s.store.read(kScope)).isError());
        QVERIFY(awaitTask(s.store.write(sampleRecord())).isError());
    }

    void answerChoice()
    {
        TemporaryPreferences dir;
        PreferencesStore prefs(dir.filePath());
        SharedPreferencesMockInterviewAnswerChoiceStore store(&prefs);
        // The setting has three states: nothing chosen yet, false and true. A stored false must
        // therefore not read like a missing choice.
        QVERIFY(!store.readShowsAnswers());
        store.writeShowsAnswers(false);
        QCOMPARE(store.readShowsAnswers(), std::optional<bool>(false));
        store.writeShowsAnswers(true);
        QCOMPARE(store.readShowsAnswers(), std::optional<bool>(true));

        RefusingStore refusing(dir.filePath());
        SharedPreferencesMockInterviewAnswerChoiceStore refused(&refusing);
        // The write returns nothing, so the refusal shows only in the read after it: the file
        // still holds the true written above.
        refused.writeShowsAnswers(false); // ignored
        QCOMPARE(refused.readShowsAnswers(), std::optional<bool>(true));
    }
};

QTEST_GUILESS_MAIN(TestMockInterviewPrepPendingStore)
#include "tst_mock_interview_prep_pending_store.moc"
