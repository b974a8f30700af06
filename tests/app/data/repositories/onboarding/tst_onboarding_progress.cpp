/*
 * Fixes the stored JSON form of an onboarding progress record and the rules for reading it.
 * Written records are compared with the exact text in the preferences, and JSON built by
 * recordWith is given to the parser and, through put, to the store. The two report a bad record
 * differently: the parser throws a FormatException with a message, while the store answers Ok
 * without a record and removes the key. readingRules checks both with the same row. Failed writes
 * come back as errors in the result.
 */
#include "coro_wait.h"
#include "data/repositories/onboarding/onboarding_progress.h"
#include "pending_store_fixture.h"
#include "refusing_preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using testsupport::awaitTask;

namespace {

const QString kScope = QStringLiteral("account:42");

struct Stores : PendingStoreFixture<OnboardingProgress> {
    using PendingStoreFixture::PendingStoreFixture;

    // "account:42" in URL-safe Base64 without "=".
    static QString key(const QString &suffix = QStringLiteral("YWNjb3VudDo0Mg"))
    {
        return QStringLiteral("ONBOARDING_PROGRESS_V1_") + suffix;
    }
    // Plants text under the key of account:42 whatever scope the JSON names, and without the
    // store's own checks.
    void put(const QByteArray &json) { QVERIFY(prefs->setString(key(), QString::fromUtf8(json))); }
    // Keeps a missing key apart from an empty entry, so the tests can check removal with has_value
    // or a plain test of the optional.
    std::optional<QString> stored() const { return prefs->getString(key()); }
};

// A valid stored record with the given members replaced ("null" or any JSON text).
QByteArray recordWith(const QMap<QString, QByteArray> &members)
{
    // Values are raw JSON text, so strings bring their own quotes and 7.0 stays 7.0. QMap sorts by
    // key, so the members come out alphabetically and not in the format's order: mock_session_id
    // precedes resume_file_name, yet the row with both bad expects the latter to be named.
    QMap<QString, QByteArray> m{{QStringLiteral("version"), "1"},
                                {QStringLiteral("account_scope"), R"("account:42")"},
                                {QStringLiteral("step"), R"("targetJob")"},
                                {QStringLiteral("started_at_ms"), "1700000000000"},
                                {QStringLiteral("resume_id"), "7"},
                                {QStringLiteral("jd_image_keys"), R"(["k1"])"},
                                {QStringLiteral("reported_events"), R"(["jd_analysis_ready:5"])"}};
    // insert replaces a default member of the same name and adds one that is not there yet.
    for (auto it = members.begin(); it != members.end(); ++it)
        m.insert(it.key(), it.value());
    QByteArray out = "{";
    for (auto it = m.begin(); it != m.end(); ++it) {
        // Only a zero-length value drops the member. The text null writes a null, and two quotes
        // write an empty string.
        if (it.value().isEmpty())
            continue; // left out
        // A size of 1 means only the brace has been written. Testing the output and not the
        // position keeps the commas right when the first member is left out.
        if (out.size() > 1)
            out += ',';
        out += '"' + it.key().toUtf8() + "\":" + it.value();
    }
    return out + '}';
}

// Gives an empty string when nothing is thrown, which matches the empty message of the rows that
// must read. Exceptions of other types are not caught here.
QString formatMessage(const std::function<void()> &read)
{
    try {
        read();
    } catch (const FormatException &e) {
        return e.message;
    }
    return QString();
}

} // namespace

class TestOnboardingProgress : public QObject {
    Q_OBJECT
private slots:
    // The stored form: 21 keys in the format's order, nulls written, and back to the same record.
    void freshRecordRoundTrips()
    {
        Stores s;
        // The start time does not fit in 32 bits, and the text below expects all its digits, so it
        // must be neither cut short nor written with an exponent.
        const OnboardingProgress fresh = OnboardingProgress::fresh(kScope, 1700000000123);
        QVERIFY(awaitTask(s.store.write(fresh)).isOk());
        QCOMPARE(*s.stored(),
                 QStringLiteral(R"({"version":1,"account_scope":"account:42","step":"importResume",)"
                                R"("started_at_ms":1700000000123,"resume_import_request_id":null,"resume_id":null,)"
                                R"("resume_file_name":null,"resume_analysis_request_id":null,)"
                                R"("resume_analysis_attempt_id":null,"jd_request_id":null,"jd_pending_request_id":null,)"
                                R"("jd_attempt_id":null,"jd_source":null,"jd_preset_label":null,"jd_text":null,)"
                                R"("jd_image_keys":[],"prep_request_id":null,"fit_attempt_id":null,)"
                                R"("mock_request_id":null,"mock_session_id":null,"reported_events":[]})"));
        QCOMPARE(QJsonDocument::fromJson(s.stored()->toUtf8()).object().size(), 21);
        const auto read = awaitTask(s.store.read(kScope));
        QVERIFY(read.isOk());
        QCOMPARE(*read.value(), fresh);

        // Every field set survives too.
        OnboardingProgress full = fresh;
        // The ids run from 7 to 11 and the request ids from r-1 to r-6 without a repeat, so a read
        // or write that mixes up two fields fails the comparison.
        full.step = OnboardingStep::ready;
        full.resumeImportRequestId = QStringLiteral("r-1");
        full.resumeId = 7;
        // The outer spaces must come back too: a name is stored as given, not trimmed.
        full.resumeFileName = QStringLiteral(" cv.pdf ");
        full.resumeAnalysisRequestId = QStringLiteral("r-2");
        full.resumeAnalysisAttemptId = 8;
        full.jdRequestId = QStringLiteral("r-3");
        full.jdPendingRequestId = QStringLiteral("r-4");
        full.jdAttemptId = 9;
        full.jdSource = OnboardingJdSource::mixed;
        full.jdPresetLabel = QStringLiteral("Backend");
        full.jdText = QStringLiteral("JD");
        full.jdImageKeys = {QStringLiteral("a"), QStringLiteral("b")};
        full.prepRequestId = QStringLiteral("r-5");
        full.fitAttemptId = 10;
        full.mockRequestId = QStringLiteral("r-6");
        full.mockSessionId = 11;
        full.reportedEvents = {QStringLiteral("jd_analysis_ready:9")};
        QVERIFY(awaitTask(s.store.write(full)).isOk());
        QCOMPARE(*awaitTask(s.store.read(kScope)).value(), full);
        QVERIFY(awaitTask(s.store.clear(kScope)).isOk());
        QVERIFY(!s.stored());
    }

    // Each rule of the format, with the message of the first one that fails.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message"); // empty: reads
        // Each row names only the members it changes; recordWith fills in the rest with valid
        // values. An empty message marks a record that must read.
        auto row = [](const char *name, QMap<QString, QByteArray> members, const char *message) {
            QTest::newRow(name) << recordWith(members) << QString::fromLatin1(message);
        };
        row("valid", {}, "");
        row("version 2", {{"version", "2"}}, "unsupported onboarding progress");
        row("version as text", {{"version", R"("1")"}}, "unsupported onboarding progress");
        row("blank scope", {{"account_scope", R"("  ")"}}, "invalid onboarding progress");
        row("unknown step", {{"step", R"("paywall")"}}, "invalid onboarding progress");
        row("start time with a fraction", {{"started_at_ms", "1.5"}}, "invalid onboarding progress");
        row("unknown jd source", {{"jd_source", R"("fax")"}}, "invalid onboarding progress jd_source");
        row("resume id 0", {{"resume_id", "0"}}, "invalid onboarding progress resume_id");
        // Refused for its notation although 7.0 is a whole number; the default record has a plain
        // 7 here and reads.
        row("resume id with a fraction", {{"resume_id", "7.0"}}, "invalid onboarding progress resume_id");
        row("blank request id", {{"jd_request_id", R"(" ")"}}, "invalid onboarding progress jd_request_id");
        // One blank entry spoils the whole record; the valid k1 before it is not kept on its own.
        row("blank image key", {{"jd_image_keys", R"(["k1","  "])"}}, "invalid onboarding progress jd_image_keys");
        row("events not a list", {{"reported_events", R"("x")"}}, "invalid onboarding progress reported_events");
        // The first bad field in the format's order is the one named.
        row("two bad fields", {{"mock_session_id", "-1"}, {"resume_file_name", R"("")"}},
            "invalid onboarding progress resume_file_name");
        // Null means no name and is accepted, while an empty string in the same field is an error,
        // as in the row with two bad fields.
        row("null file name", {{"resume_file_name", "null"}}, "");
        // The empty value leaves the member out altogether, so a record without the list still
        // reads.
        row("no reported events", {{"reported_events", ""}}, "");
        row("null image keys", {{"jd_image_keys", "null"}}, "");
        row("other keys ignored", {{"later_key", "true"}}, "");
    }
    void readingRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        // The parsed record is dropped, since only the exception or its absence matters here.
        QCOMPARE(formatMessage([&] { OnboardingProgress::fromJson(json); }), message);

        // Through the store: a record that does not read is no record, and its key is gone.
        Stores s;
        s.put(json);
        const auto read = awaitTask(s.store.read(kScope));
        QVERIFY(read.isOk());
        // The record and its key share one fate: both are there when the message is empty, and
        // both are gone otherwise.
        QCOMPARE(read.value().has_value(), message.isEmpty());
        QCOMPARE(s.stored().has_value(), message.isEmpty());
    }

    void valuesAreTakenAsStored()
    {
        // A blank scope is refused, but one with a leading space is kept with its space. fromJson
        // is given no account to compare with, so matching the owner is left to the store.
        const OnboardingProgress p = OnboardingProgress::fromJson(recordWith(
            {{"account_scope", R"(" account:42")"}, {"resume_file_name", R"(" cv.pdf")"}, {"jd_source", R"("preset")"}}));
        QCOMPARE(p.accountScope, QStringLiteral(" account:42"));
        QCOMPARE(p.resumeFileName, std::optional<QString>(QStringLiteral(" cv.pdf")));
        QCOMPARE(p.jdSource, std::optional(OnboardingJdSource::preset));
        QCOMPARE(p.step, OnboardingStep::targetJob);
        QCOMPARE(p.resumeId, std::optional<qint64>(7));
    }

    // A record under account A's key that names account B reads as none and is removed;
    // the other accounts' records stay.
    void foreignRecordIsRemoved()
    {
        Stores s;
        const OnboardingProgress other = OnboardingProgress::fresh(QStringLiteral("account:43"), 1);
        QVERIFY(awaitTask(s.store.write(other)).isOk());
        // A valid record of account:43, planted under the key of account:42. Only the mismatch
        // between key and content is wrong with it.
        s.put(recordWith({{"account_scope", R"("account:43")"}}));
        const auto read = awaitTask(s.store.read(kScope));
        QVERIFY(read.isOk());
        QVERIFY(!read.value());
        QVERIFY(!s.stored());
        // The record of account:43 under its own key must be untouched, so the removal went by key
        // and not by the scope named in the text.
        QCOMPARE(awaitTask(s.store.read(QStringLiteral("account:43"))).value(), std::optional(other));
    }

    // A record that breaks a rule is never stored; a store that refuses is an Error.
    void writeFailures()
    {
        Stores s;
        OnboardingProgress bad = OnboardingProgress::fresh(kScope, 1);
        // Zero is refused on reading as well, so storing it would produce an entry that the next
        // read throws away.
        bad.resumeId = 0;
        QVERIFY(awaitTask(s.store.write(bad)).isError());
        QVERIFY(!s.stored());

        // Opens the same file as s. The record written here is valid, so the error can only come
        // from the refusal.
        Stores refusing(std::make_shared<RefusingStore>(s.dir.filePath()));
        const auto refused = awaitTask(refusing.store.write(OnboardingProgress::fresh(kScope, 1)));
        QVERIFY(refused.isError());
        // Looks for the message inside the text and not for equality, which leaves room for what
        // toString may put around it.
        QVERIFY2(refused.error().toString().contains(QLatin1String("SharedPreferences rejected onboarding progress update")),
                 qPrintable(refused.error().toString()));
    }
};

QTEST_GUILESS_MAIN(TestOnboardingProgress)
#include "tst_onboarding_progress.moc"
