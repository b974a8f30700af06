/*
 * Pins the text that records print through TextForm, character by character. One test feeds every
 * supported kind of member through the builder by hand. The other builds real records, calls their
 * toString and compares the result with a fixed text, so a changed field order, name or null form
 * is noticed.
 */
#include "data/services/api/model/interview_session_api_models.h"
#include "domain/models/interview/interview_jd_attachment.h"
#include "domain/models/resume/resume_import_job.h"
#include "domain/models/resume/thread.h"
#include "utils/text_form.h"

#include <QtTest>

namespace {

// A record with its own toString, used to check that the builder prints nested records through
// that method, both alone and in a list.
struct Inner {
    QString name;
    QString toString() const { return TextForm("Inner").field("name", name).text(); }
};

} // namespace

class TestTextForm : public QObject {
    Q_OBJECT
private slots:
    // Every kind of member in one record: texts as they are, numbers, bools, lists in
    // brackets, maps in braces, absent values as null, nested records by their own form.
    void membersOfEveryKind()
    {
        const std::optional<qint64> none;
        // Texts are neither quoted nor escaped: "a, b" looks like two members in the output, so
        // the form is for reading and cannot be parsed back reliably.
        const QString text = TextForm("Outer")
                                 .field("text", QStringLiteral("a, b"))
                                 .field("count", qint64(-3))
                                 .field("small", 7)
                                 .field("flag", false)
                                 .field("texts", QStringList{QStringLiteral("x"), QStringLiteral("y")})
                                 .field("map", QMap<QString, QString>{{QStringLiteral("k"), QStringLiteral("v")}})
                                 .field("none", none)
                                 .field("some", std::optional<bool>(true))
                                 .field("inner", Inner{QStringLiteral("i")})
                                 .field("inners", QList<Inner>{{QStringLiteral("p")}, {QStringLiteral("q")}})
                                 .text();
        QCOMPARE(text, QStringLiteral("Outer(text: a, b, count: -3, small: 7, flag: false, texts: [x, y], map: {k: v}, "
                                      "none: null, some: true, inner: Inner(name: i), "
                                      "inners: [Inner(name: p), Inner(name: q)])"));
        // A record without fields keeps its parentheses.
        QCOMPARE(TextForm("Empty").text(), QStringLiteral("Empty()"));
    }

    // Records whose text form is built with TextForm keep the exact form they had.
    void recordForms_data()
    {
        // Both columns are plain text, and toString is called while the rows are built. That way
        // records of unrelated types can share one comparison.
        QTest::addColumn<QString>("produced");
        QTest::addColumn<QString>("expected");

        // The resumeId is left unset and has to print as null; the nested error and the enum
        // members print in their own forms.
        ResumeImportJob job;
        job.jobId = 7;
        job.requestId = QStringLiteral("r");
        job.status = ResumeImportJobStatus::failed;
        job.version = 2;
        job.pollAfterMs = 500;
        job.updatedAt = 9;
        job.error = ResumeImportJobError{QStringLiteral("bad")};
        job.billingMethod = ResumeImportBillingMethod::quota;
        job.billedPoints = 3;
        QTest::newRow("import job") << job.toString()
                                    << "ResumeImportJob(jobId: 7, requestId: r, status: ResumeImportJobStatus.failed, "
                                       "resumeId: null, version: 2, pollAfterMs: 500, updatedAt: 9, "
                                       "error: ResumeImportJobError(message: bad), "
                                       "billingMethod: ResumeImportBillingMethod.quota, billedPoints: 3)";

        ResumeImportUploadTarget target;
        target.uploadRef = QStringLiteral("u");
        target.uploadUrl = QStringLiteral("https://up.example/y?signature=s");
        // The headers are given as B, then A, and are expected as A, then B: the output follows
        // key order, not the order of assignment.
        target.headers = {{QStringLiteral("B"), QStringLiteral("2")}, {QStringLiteral("A"), QStringLiteral("1")}};
        target.expiresAt = 5;
        target.maxBytes = 10;
        // The address has the query signature=s, which must not appear in the text: the expected
        // form stops before the question mark. The method is never assigned here, so PUT is the
        // record's default.
        QTest::newRow("upload target, its query left out")
            << target.toString()
            << "ResumeImportUploadTarget(uploadRef: u, uploadUrl: https://up.example/y, method: PUT, "
               "headers: {A: 1, B: 2}, expiresAt: 5, maxBytes: 10)";

        // Only the page count is set, so the untouched list must print as empty brackets and not
        // as null.
        ListThreads page;
        page.totalPages = 2;
        QTest::newRow("empty page") << page.toString() << "ListThreads(totalPages: 2, threads: [])";
        QTest::newRow("JD attachment") << InterviewJdAttachment{3, QStringLiteral("T")}.toString()
                                       << "InterviewJdAttachment(attemptId: 3, title: T)";
        // Sets an empty text beside an absent one: cut prints nothing after its colon, while
        // knowledgeBase, an empty optional, prints null.
        const InterviewCopilotInSessionSettingsApiModel inSession{QStringLiteral("q"), QString(), QStringLiteral("m"),
                                                                  std::nullopt, QStringLiteral("a")};
        QTest::newRow("in-session settings")
            << inSession.toString()
            << "InterviewCopilotInSessionSettingsApiModel(question: q, cut: , modelTier: m, knowledgeBase: null, "
               "answerInstruction: a)";
    }
    void recordForms()
    {
        QFETCH(QString, produced);
        QFETCH(QString, expected);
        QCOMPARE(produced, expected);
    }
};

// Text building needs no window system, so this runs with a core application only.
QTEST_GUILESS_MAIN(TestTextForm)
#include "tst_text_form.moc"
