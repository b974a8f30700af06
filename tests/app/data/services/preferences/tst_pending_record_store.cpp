#include "coro_wait.h"
#include "data/repositories/resume/resume_import_pending_store.h"
#include "data/repositories/resume_analysis/resume_analysis_pending_create_store.h"
#include "pending_store_fixture.h"
#include "test_environment.h"

#include <QtTest>

using testsupport::awaitTask;

namespace {

// Stores text under key and reads the owner's record through the kind's store: a format
// Error starting with error, the text still stored byte for byte, and the same on a second read.
template <typename Record>
void expectErrorAndKept(const QString &key, const QString &text,
                        const typename PendingRecordStore<Record>::Owner &owner, const QString &error)
{
    PendingStoreFixture<Record> f;
    QVERIFY(f.prefs->setString(key, text));
    const auto read = awaitTask(f.store.read(owner));
    const auto *format = read.template errorAs<FormatException>();
    QVERIFY2(format && format->message.startsWith(error),
             qPrintable(read.isOk() ? QStringLiteral("read as a record") : read.error().toString()));
    QCOMPARE(f.prefs->getString(key), std::optional<QString>(text));
    QVERIFY(awaitTask(f.store.read(owner)).isError());
}

} // namespace

class TestPendingRecordStore : public QObject {
    Q_OBJECT
private slots:
    // A record that does not read, or that names another account, is an Error and stays
    // stored byte for byte under the key earlier versions wrote, so nothing is lost.
    void corruptRecordIsAnErrorAndKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString importKey = QStringLiteral("RESUME_IMPORT_PENDING_V1_YWNjb3VudDp1c2VyLTQy"); // account:user-42
        const QString analysisKey = QStringLiteral("RESUME_ANALYSIS_PENDING_CREATE_42");
        QTest::newRow("resume import, not JSON")
            << "resumeImport" << importKey << "{\"version\":2," << "pending resume import is not JSON";
        QTest::newRow("resume import, another account")
            << "resumeImport" << importKey
            << R"({"version":2,"account_scope":"account:user-7","request_id":"r1","upload_ref":"upl-1",)"
               R"("phase":"awaiting_create","created_at":1700000000000,"expires_at":1700000900000,)"
               R"("payment_policy":"quota_only"})"
            << "pending resume import account mismatch";
        QTest::newRow("resume analysis, not JSON")
            << "resumeAnalysis" << analysisKey << "{resume_id:42" << "Pending create payload is not JSON";
        QTest::newRow("resume analysis, a broken rule")
            << "resumeAnalysis" << analysisKey
            << R"({"resume_id":42,"request_id":"r","display_tier":"deep","backend_tier_id":"good","points":-1,)"
               R"("baseline_attempt_ids":[]})"
            << "Invalid pending resume analysis create";
    }
    void corruptRecordIsAnErrorAndKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, error);
        if (kind == QLatin1String("resumeImport"))
            expectErrorAndKept<ResumeImportPendingRecord>(key, text, QStringLiteral("account:user-42"), error);
        else
            expectErrorAndKept<ResumeAnalysisPendingCreateRecord>(key, text, 42, error);
    }
};

KESTROVA_TEST_MAIN(TestPendingRecordStore)
#include "tst_pending_record_store.moc"
