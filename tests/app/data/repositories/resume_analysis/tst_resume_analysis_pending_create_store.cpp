/*
 * Checks how a pending resume analysis create is kept in preferences, one entry for each resume
 * id. One test writes a record through the store and compares the stored text, then reads and
 * clears it. The table test instead places raw JSON under the key and expects the read either to
 * succeed or to fail with a given message. A failed read must leave the entry where it is, and a
 * refused write must come back as an error.
 */
#include "coro_wait.h"
#include "data/repositories/resume_analysis/resume_analysis_pending_create_store.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "temp_preferences.h"
#include "pending_store_fixture.h"
#include "refusing_preferences_store.h"

#include <QtTest>

using testsupport::awaitTask;

namespace {

// The spaces around the request id are deliberate: they must survive storage untrimmed. The
// baseline ids are out of order so that sorting on write becomes visible.
ResumeAnalysisPendingCreateRecord sampleRecord()
{
    ResumeAnalysisPendingCreateRecord r;
    r.resumeId = 42;
    r.requestId = QStringLiteral(" 6f1c1f8e-3d2a-4b7e-9a41-0c5d2e7f8a90 ");
    r.displayTier = QStringLiteral("deep");
    r.backendTierId = QStringLiteral("good");
    r.points = 60;
    r.baselineAttemptIds = {9, 2, 5};
    return r;
}

struct Stores : PendingStoreFixture<ResumeAnalysisPendingCreateRecord> {
    using PendingStoreFixture::PendingStoreFixture;

    // Spells the key out apart from the store, so a changed key format breaks the tests. The entry
    // for resume 42 ends in _42.
    static QString key(qint64 resumeId) { return QStringLiteral("RESUME_ANALYSIS_PENDING_CREATE_%1").arg(resumeId); }
    // Stores text the store itself would not write. It returns void because a failing QVERIFY
    // returns without a value.
    void put(qint64 resumeId, const QByteArray &json) { QVERIFY(prefs->setString(key(resumeId), QString::fromUtf8(json))); }
};

// An error of another type gets a marker text that matches none of the expected messages, so the
// row fails and shows what really came back.
QString formatMessage(const result_detail::ErrorHolder &r)
{
    const auto *format = r.errorAs<FormatException>();
    return format ? format->message : QStringLiteral("<not a format error: %1>").arg(r.error().toString());
}

} // namespace

class TestResumeAnalysisPendingCreateStore : public QObject {
    Q_OBJECT
private slots:
    // Written with baseline ids 9, 2, 5: stored in the fixed member order with 2, 5, 9, and
    // read back equal in every field.
    void storedFormAndRoundTrip()
    {
        Stores s;
        QVERIFY(awaitTask(s.store.write(sampleRecord())).isOk());
        // An absent entry turns into an empty string here and fails the comparison with a readable
        // difference. Sorting the ids keeps the text the same for equal sets, whatever order the
        // set yields them in.
        QCOMPARE(s.prefs->getString(Stores::key(42)).value_or(QString()),
                 QStringLiteral(R"({"resume_id":42,"request_id":" 6f1c1f8e-3d2a-4b7e-9a41-0c5d2e7f8a90 ",)"
                                R"("display_tier":"deep","backend_tier_id":"good","points":60,)"
                                R"("baseline_attempt_ids":[2,5,9]})"));
        const auto read = awaitTask(s.store.read(42));
        QVERIFY(read.isOk() && read.value());
        QVERIFY(*read.value() == sampleRecord());

        QVERIFY(awaitTask(s.store.clear(42)).isOk());
        // After clearing, the read is Ok with an empty optional, so having nothing stored is not
        // an error.
        const auto afterClear = awaitTask(s.store.read(42));
        QVERIFY(afterClear.isOk() && !afterClear.value());
        QVERIFY(awaitTask(s.store.clear(43)).isOk()); // nothing stored: still Ok
    }

    void storedTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: reads
        // Arguments are pasted in as raw JSON, so a text needs its own quotes: "42" gives a number
        // and "\"42\"" a string. A null pointer leaves out resume_id or baseline_attempt_ids
        // altogether; the other members are always written.
        const auto rec = [](const char *resumeId, const char *requestId, const char *display, const char *points,
                            const char *baseline) {
            QByteArray out = "{";
            if (resumeId)
                out += QByteArray("\"resume_id\":") + resumeId + ",";
            out += QByteArray("\"request_id\":") + requestId + ",\"display_tier\":" + display
                   + ",\"backend_tier_id\":\"good\",\"points\":" + points;
            if (baseline)
                out += QByteArray(",\"baseline_attempt_ids\":") + baseline;
            return out + "}";
        };
        const QString invalid = QStringLiteral("Invalid pending resume analysis create");
        QTest::newRow("valid, empty baseline") << rec("42", "\"r\"", "\"deep\"", "0", "[]") << "";
        // Only a tier of no characters is refused, as the empty display tier row shows. The tier
        // is not trimmed first, unlike the blank check on the request id.
        QTest::newRow("a single-space display tier passes here") << rec("42", "\"r\"", "\" \"", "0", "[]") << "";
        QTest::newRow("duplicate ids collapse") << rec("42", "\"r\"", "\"deep\"", "0", "[3,3]") << "";
        QTest::newRow("extra keys ignored")
            << QByteArray(R"({"x":1,"resume_id":42,"request_id":"r","display_tier":"deep","backend_tier_id":"good","points":0,"baseline_attempt_ids":[]})")
            << "";
        QTest::newRow("resume id 0") << rec("0", "\"r\"", "\"deep\"", "0", "[]") << invalid;
        QTest::newRow("resume id -1") << rec("-1", "\"r\"", "\"deep\"", "0", "[]") << invalid;
        QTest::newRow("resume id 3.0") << rec("3.0", "\"r\"", "\"deep\"", "0", "[]") << invalid;
        QTest::newRow("resume id 3e0") << rec("3e0", "\"r\"", "\"deep\"", "0", "[]") << invalid;
        QTest::newRow("resume id text") << rec("\"42\"", "\"r\"", "\"deep\"", "0", "[]") << invalid;
        QTest::newRow("resume id missing") << rec(nullptr, "\"r\"", "\"deep\"", "0", "[]") << invalid;
        QTest::newRow("request id of spaces") << rec("42", "\"   \"", "\"deep\"", "0", "[]") << invalid;
        // The doubled backslashes leave JSON escapes for the parser to decode. The byte order mark
        // and the ideographic space both count as blank, so the id is as empty as one of plain
        // spaces.
        QTest::newRow("request id of U+FEFF and U+3000") << rec("42", "\"\\ufeff\\u3000\"", "\"deep\"", "0", "[]") << invalid;
        QTest::newRow("empty display tier") << rec("42", "\"r\"", "\"\"", "0", "[]") << invalid;
        // Points may be 0, as in the valid rows, but not negative.
        QTest::newRow("points -1") << rec("42", "\"r\"", "\"deep\"", "-1", "[]") << invalid;
        // Apart from the spelling of this number the row is like the valid ones, so it shows that
        // 3.0 is refused for its form although its value is whole.
        QTest::newRow("points 3.0") << rec("42", "\"r\"", "\"deep\"", "3.0", "[]") << invalid;
        // The member is required even when there are no ids; an empty array is how that is
        // written.
        QTest::newRow("no baseline") << rec("42", "\"r\"", "\"deep\"", "0", nullptr) << invalid;
        QTest::newRow("baseline not an array") << rec("42", "\"r\"", "\"deep\"", "0", "{}") << invalid;
        // One bad id rejects the whole record; the good 1 beside it is not kept.
        QTest::newRow("baseline with 0") << rec("42", "\"r\"", "\"deep\"", "0", "[1,0]") << invalid;
        QTest::newRow("baseline with -2") << rec("42", "\"r\"", "\"deep\"", "0", "[-2]") << invalid;
        QTest::newRow("baseline with 3.0") << rec("42", "\"r\"", "\"deep\"", "0", "[3.0]") << invalid;
        QTest::newRow("baseline with a text") << rec("42", "\"r\"", "\"deep\"", "0", "[\"3\"]") << invalid;
        QTest::newRow("baseline with null") << rec("42", "\"r\"", "\"deep\"", "0", "[null]") << invalid;
        QTest::newRow("baseline with a nested array") << rec("42", "\"r\"", "\"deep\"", "0", "[[1]]") << invalid;
        // Text that is not an object, or not JSON at all, has its own message, so it can be told
        // from an object with bad members.
        QTest::newRow("a JSON array") << QByteArray("[1,2]") << "Invalid pending create payload";
        QTest::newRow("not JSON") << QByteArray("{resume_id:42") << "Pending create payload is not JSON";
    }
    void storedTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        Stores s;
        s.put(42, json);
        const auto read = awaitTask(s.store.read(42));
        if (error.isEmpty()) {
            QVERIFY2(read.isOk(), qPrintable(read.isOk() ? QString() : read.error().toString()));
            QVERIFY(read.value());
            return;
        }
        QVERIFY(read.isError());
        // Compares only the beginning, so the message may carry further detail after the fixed
        // part.
        QVERIFY2(formatMessage(read).startsWith(error), qPrintable(formatMessage(read)));
        // A damaged entry stays until a caller clears it.
        QVERIFY(s.prefs->containsKey(Stores::key(42)));
    }

    void duplicateBaselineIdsReadAsASet()
    {
        Stores s;
        s.put(42, R"({"resume_id":42,"request_id":"r","display_tier":"deep","backend_tier_id":"good","points":0,"baseline_attempt_ids":[3,3,1]})");
        const auto read = awaitTask(s.store.read(42));
        QVERIFY(read.isOk() && read.value());
        // [3,3,1] becomes the set of 1 and 3. A repeated id is accepted and not treated as damage.
        QCOMPARE(read.value()->baselineAttemptIds, (QSet<qint64>{1, 3}));
    }

    // A write the preferences refused is an Error: the caller must not think it is saved.
    void refusedWriteIsAnError()
    {
        // Must outlive s, whose preferences store was given a path from it, so it is declared
        // first.
        TemporaryPreferences dir;
        Stores s(std::make_shared<RefusingStore>(dir.filePath()));
        const auto written = awaitTask(s.store.write(sampleRecord()));
        QVERIFY(written.isError());
        // The type separates a failed save from unreadable content, which the table test expects
        // as a FormatException.
        QVERIFY(written.errorAs<StorageException>());
    }
};

// Runs with a QCoreApplication and no GUI, which is enough because nothing here uses windows or
// fonts.
QTEST_GUILESS_MAIN(TestResumeAnalysisPendingCreateStore)
#include "tst_resume_analysis_pending_create_store.moc"
