/*
 * Checks that a pending resume import survives being written to preferences and that damaged or
 * inconsistent stored text is reported as an error. Records go in either through the store's own
 * write or as raw JSON placed under the expected key, and come back through the store's
 * asynchronous read, which awaitTask runs to its result. The raw route lets the decoder be tested
 * with text the store would not write itself. Key encoding, the exact JSON form and record
 * comparison are tested without a store.
 */
#include "data/repositories/resume/resume_import_pending_store.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "coro_wait.h"
#include "temp_preferences.h"
#include "test_environment.h"
#include "pending_store_fixture.h"
#include "refusing_preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Lets QVariant carry the record, which addColumn and QFETCH need in the write-then-read test. The
// macro has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(ResumeImportPendingRecord)

using testsupport::awaitTask;

namespace {

// The raw JSON rows below spell this same scope out by hand. If it changes without them, rows
// meant to decode fail on the account check instead.
const QString kScope = QStringLiteral("account:user-42");

// Phase, job id and payment fields keep their defaults, which the fixed-form test pins as
// awaiting_create, no job and quota_only. The expiry lies 900'000 above the creation time, because
// a record whose two times are equal is rejected.
ResumeImportPendingRecord sampleRecord()
{
    ResumeImportPendingRecord r;
    r.accountScope = kScope;
    r.requestId = QStringLiteral("6f1c1f8e-3d2a-4b7e-9a41-0c5d2e7f8a90");
    r.uploadRef = QStringLiteral("upl-1");
    r.createdAt = 1'700'000'000'000;
    r.expiresAt = 1'700'000'900'000;
    return r;
}

// The inherited constructors let a test pass its own preferences store, as the refused-write test
// does.
struct Stores : PendingStoreFixture<ResumeImportPendingRecord> {
    using PendingStoreFixture::PendingStoreFixture;

    // Builds the key separately from the store, so a change of prefix or encoding there shows up
    // as a failing test and not as silently lost records.
    QString key(const QString &scope) const { return QStringLiteral("RESUME_IMPORT_PENDING_V1_") + accountKey(scope); }
    // Goes around the store's write, so the text may be malformed or belong to another account. It
    // must return void, because a failing QVERIFY leaves the function without a value.
    void put(const QString &scope, const QByteArray &json) { QVERIFY(prefs->setString(key(scope), QString::fromUtf8(json))); }
};

// Format errors give their bare message, which the table compares exactly. Any other error type
// gives its full text, so an unexpected kind shows itself in the failed comparison.
QString errorText(const result_detail::ErrorHolder &r)
{
    const auto *format = r.errorAs<FormatException>();
    return format ? format->message : r.error().toString();
}

} // namespace

// As a Q_OBJECT class declared in a .cpp file, it needs its generated .moc included after it.
// QtTest runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus _data.
class TestResumeImportPendingStore : public QObject {
    Q_OBJECT
private slots:
    // The first three scopes are 9, 10 and 11 bytes long, which in padded Base64 would end in
    // none, two and one "=". The backslash in "?\?>" keeps the compiler from reading a trigraph,
    // and the last scope ends in one non-ASCII character of three UTF-8 bytes.
    void accountKeyIsUrlSafeWithoutPadding_data()
    {
        QTest::addColumn<QString>("scope");
        // Lengths 0..2 mod 3 give every padding case; "?>>" encodes to "+" and "/" in plain Base64.
        for (const char *s : {"account:a", "account:ab", "account:abc", "account:?\?>>~~", "account:\xe7\x94\xa8"})
            QTest::newRow(s) << QString::fromUtf8(s);
    }
    void accountKeyIsUrlSafeWithoutPadding()
    {
        QFETCH(QString, scope);
        const QString key = accountKey(scope);
        QVERIFY(!key.contains(QLatin1Char('=')) && !key.contains(QLatin1Char('+')) && !key.contains(QLatin1Char('/')));
        // Decoding back to the same bytes shows that leaving out the padding loses nothing, so two
        // scopes cannot share a key.
        QCOMPARE(QByteArray::fromBase64(key.toLatin1(), QByteArray::Base64UrlEncoding), scope.toUtf8());
    }

    void storedJsonHasTheFixedForm()
    {
        // Compares the whole text, so member order counts. Without a job or a price, those two
        // members are left out and not written as null.
        QCOMPARE(sampleRecord().toJson().toJson(),
                 QByteArray(R"({"version":2,"account_scope":"account:user-42","request_id":"6f1c1f8e-3d2a-4b7e-9a41-0c5d2e7f8a90",)"
                            R"("upload_ref":"upl-1","phase":"awaiting_create","created_at":1700000000000,)"
                            R"("expires_at":1700000900000,"payment_policy":"quota_only"})"));
        // accepted(7) supplies the job id, and the policy and price are then set by hand, so all
        // optional members appear. job_id belongs before payment_policy.
        ResumeImportPendingRecord paid = sampleRecord().accepted(7);
        paid.paymentPolicy = ResumeImportPaymentPolicy::quotaThenPoints;
        paid.expectedPointPrice = 30;
        QCOMPARE(paid.toJson().keys(),
                 (QStringList{"version", "account_scope", "request_id", "upload_ref", "phase", "created_at",
                              "expires_at", "job_id", "payment_policy", "expected_point_price"}));
    }

    void writeThenReadGivesTheSameRecord_data()
    {
        QTest::addColumn<ResumeImportPendingRecord>("record");
        QTest::newRow("awaiting create") << sampleRecord();
        // This is 2^53 + 1. A double would round it to 9007199254740992, so the row fails if the
        // id passes through floating point on the way out or back.
        ResumeImportPendingRecord paid = sampleRecord().accepted(9'007'199'254'740'993); // past 2^53
        paid.paymentPolicy = ResumeImportPaymentPolicy::quotaThenPoints;
        paid.expectedPointPrice = 12;
        QTest::newRow("accepted, paid, big job id") << paid;
    }
    void writeThenReadGivesTheSameRecord()
    {
        QFETCH(ResumeImportPendingRecord, record);
        Stores s;
        QVERIFY(awaitTask(s.store.write(record)).isOk());
        // The result has two layers: an error means the entry could not be read, while Ok with an
        // empty optional means nothing is stored. Both are checked before the record is
        // dereferenced.
        const auto read = awaitTask(s.store.read(kScope));
        QVERIFY(read.isOk());
        QVERIFY(read.value().has_value());
        QVERIFY(*read.value() == record);

        QVERIFY(awaitTask(s.store.clear(kScope)).isOk());
        // Looks in the preferences themselves, since a read that gives nothing would not prove
        // that the entry was removed.
        QVERIFY(!s.prefs->containsKey(s.key(kScope)));
        const auto afterClear = awaitTask(s.store.read(kScope));
        QVERIFY(afterClear.isOk() && !afterClear.value().has_value());
    }

    void storedTextsDecodeOrFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: decodes
        const QByteArray base = R"("account_scope":"account:user-42","request_id":"r1","upload_ref":"u1",)"
                                R"("created_at":100,"expires_at":200)";
        // Wraps the shared members and the row's own ones into one object. Rows that need another
        // scope, request id or time write the object out in full, because base already holds those
        // members.
        const auto v = [&](const char *rest) { return "{" + base + "," + QByteArray(rest) + "}"; };
        QTest::newRow("v1 without payment") << v(R"("version":1,"phase":"awaiting_create")") << "";
        QTest::newRow("v1 with payment")
            << v(R"("version":1,"phase":"awaiting_create","payment_policy":"quota_only")")
            << "legacy import cannot include payment";
        QTest::newRow("v3") << v(R"("version":3,"phase":"awaiting_create")") << "unsupported pending resume import version";
        // 2.0 equals 2 in value, so the decoder has to judge how the number is written, not only
        // what it amounts to.
        QTest::newRow("v2.0 is not an integer")
            << v(R"("version":2.0,"phase":"awaiting_create","payment_policy":"quota_only")")
            << "unsupported pending resume import version";
        QTest::newRow("v2 without policy") << v(R"("version":2,"phase":"awaiting_create")")
                                           << "invalid resume import payment policy";
        QTest::newRow("points, price 0")
            << v(R"("version":2,"phase":"awaiting_create","payment_policy":"quota_then_points","expected_point_price":0)")
            << "invalid resume import expected price";
        QTest::newRow("points, price 12.0")
            << v(R"("version":2,"phase":"awaiting_create","payment_policy":"quota_then_points","expected_point_price":12.0)")
            << "invalid resume import expected price";
        QTest::newRow("points, price 12")
            << v(R"("version":2,"phase":"awaiting_create","payment_policy":"quota_then_points","expected_point_price":12)")
            << "";
        // A price goes only with quota_then_points. Under quota_only the 5 is refused, while the
        // explicit null in the next row counts as no price.
        QTest::newRow("quota only, price 5")
            << v(R"("version":2,"phase":"awaiting_create","payment_policy":"quota_only","expected_point_price":5)")
            << "invalid resume import expected price";
        QTest::newRow("quota only, price null")
            << v(R"("version":2,"phase":"awaiting_create","payment_policy":"quota_only","expected_point_price":null)")
            << "";
        // The expiry must be later than the creation time; 100 and 100 is already refused.
        QTest::newRow("created equals expires")
            << QByteArray(R"({"version":1,"account_scope":"account:user-42","request_id":"r1","upload_ref":"u1",)"
                          R"("created_at":100,"expires_at":100,"phase":"awaiting_create"})")
            << "invalid pending resume import";
        QTest::newRow("request id with a slash")
            << QByteArray(R"({"version":1,"account_scope":"account:user-42","request_id":"r/1","upload_ref":"u1",)"
                          R"("created_at":100,"expires_at":200,"phase":"awaiting_create"})")
            << "invalid pending resume import";
        QTest::newRow("created_at 100.0")
            << QByteArray(R"({"version":1,"account_scope":"account:user-42","request_id":"r1","upload_ref":"u1",)"
                          R"("created_at":100.0,"expires_at":200,"phase":"awaiting_create"})")
            << "invalid pending resume import";
        QTest::newRow("unknown phase") << v(R"("version":1,"phase":"done")") << "invalid resume import phase: done";
        // Phase and job id must agree in both directions: accepted needs a job, and
        // awaiting_create must not have one.
        QTest::newRow("accepted without job") << v(R"("version":1,"phase":"accepted")")
                                              << "accepted import must include job id";
        QTest::newRow("awaiting create with job") << v(R"("version":1,"phase":"awaiting_create","job_id":7)")
                                                  << "only accepted imports can include job id";
        QTest::newRow("accepted, job 7") << v(R"("version":1,"phase":"accepted","job_id":7)") << "";
        QTest::newRow("not an object") << QByteArray("[1]") << "pending resume import must be an object";
        QTest::newRow("corrupt") << QByteArray("{\"version\":") << "pending resume import is not JSON";
        // The text is well formed but sits under the key of kScope while naming account:other, so
        // the read must compare the two scopes.
        QTest::newRow("another account")
            << QByteArray(R"({"version":1,"account_scope":"account:other","request_id":"r1","upload_ref":"u1",)"
                          R"("created_at":100,"expires_at":200,"phase":"awaiting_create"})")
            << "pending resume import account mismatch";
    }
    void storedTextsDecodeOrFail()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        Stores s;
        s.put(kScope, json);
        const auto read = awaitTask(s.store.read(kScope));
        if (error.isEmpty()) {
            // The conditional keeps errorText from asking an Ok result for its error, since
            // QVERIFY2 may evaluate its message even when the check passes.
            QVERIFY2(read.isOk(), qPrintable(read.isOk() ? QString() : errorText(read)));
            QVERIFY(read.value().has_value());
            // A price is present exactly when the policy is quotaThenPoints. The row with price 12
            // compares true with true, and the null price row false with false.
            QCOMPARE(read.value()->paymentPolicy == ResumeImportPaymentPolicy::quotaThenPoints,
                     read.value()->expectedPointPrice.has_value());
            return;
        }
        QVERIFY(read.isError());
        QCOMPARE(errorText(read), error);
        QVERIFY(s.prefs->containsKey(s.key(kScope))); // a record that does not read stays
    }

    void refusedWriteIsAnError()
    {
        // Declared before s so that it is destroyed after it; the refusing store was given a path
        // from it.
        TemporaryPreferences dir;
        Stores s(std::make_shared<RefusingStore>(dir.filePath()));
        // The same record is written without error in the round trip, so the failure here comes
        // from the refusing store and not from the data.
        QVERIFY(awaitTask(s.store.write(sampleRecord())).isError());
        QVERIFY(!s.prefs->containsKey(s.key(kScope)));
    }

    void sameRecordIgnoresPayment()
    {
        const ResumeImportPendingRecord a = sampleRecord();
        ResumeImportPendingRecord b = a;
        b.paymentPolicy = ResumeImportPaymentPolicy::quotaThenPoints;
        b.expectedPointPrice = 3;
        // The two differ in policy and price and still count as the same import. Accepting it,
        // which adds a job id, makes it a different one.
        QVERIFY(a.isSameRecord(b));
        QVERIFY(!a.isSameRecord(a.accepted(1)));
    }
};

KESTROVA_TEST_MAIN(TestResumeImportPendingStore)
#include "tst_resume_import_pending_store.moc"
