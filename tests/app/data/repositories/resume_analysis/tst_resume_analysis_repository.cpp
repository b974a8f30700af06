/*
 * Runs the resume analysis repository and its API layer against a service inside the test process,
 * checking both the requests that go out and the results that come back. A test sets up the
 * service's route state, awaits one repository call, then looks at the returned Result and at the
 * request the service logged. Creating an analysis also has to raise a change signal, which a spy
 * counts. Malformed answers are planted by path and must come back as error values of a given
 * type.
 */
#include "account_routes.h"
#include "coro_wait.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/services/api/resume_analysis_api.h"
#include "local_service_fixture.h"
#include "resume_analysis_routes.h"
#include "stand_in_api_client.h"

#include <QSignalSpy>
#include <QJsonDocument>
#include <QtTest>

// The data tables carry optional columns, and a test data column must be of a type that Qt's
// meta-type system knows.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

using testsupport::awaitTask;

namespace {

// Members are built top to bottom and torn down in reverse, so the declaration order matters: the
// repository is given the addresses of api and changes, and the client is built on the service.
struct Fixture {
    LocalServiceFixture service;
    StandInApiClient apiStandIn{service};
    ResumeAnalysisApiImpl api{apiStandIn.client.get()};
    ResumeAnalysisChanges changes;
    ResumeAnalysisRepositoryImpl repository{&api, &changes};
    // A reference into the running service, so what a test writes here changes later answers.
    ResumeAnalysisRoutesState &state = resumeAnalysisRoutesState(service.service());
    QString accountKey = QStringLiteral("+8613800000025");

    Fixture()
    {
        apiStandIn.credentials.setToken(accountStandIn(service.service())->signIn(accountKey, accountKey, QString()));
    }
    // The log must hold at least one request, as constLast() needs a non-empty list. The result is
    // a copy and does not follow later requests.
    LocalService::Request lastRequest() { return service.service().requests().constLast(); }
};

// Gives an empty string when the error is of another type, so a comparison with a non-empty
// message fails instead of reading a null pointer.
QString formatMessage(const result_detail::ErrorHolder &result)
{
    const auto *format = result.errorAs<FormatException>();
    return format ? format->message : QString();
}

} // namespace

class TestResumeAnalysisRepository : public QObject {
    Q_OBJECT
private slots:
    void listQueryKeys_data()
    {
        QTest::addColumn<qint64>("page");
        QTest::addColumn<std::optional<qint64>>("resumeId");
        QTest::addColumn<QString>("query");
        QTest::newRow("page 1, all resumes") << qint64(1) << std::optional<qint64>() << "page=1";
        QTest::newRow("page 2 of resume 7") << qint64(2) << std::optional<qint64>(7) << "page=2&resume_id=7";
    }
    void listQueryKeys()
    {
        QFETCH(qint64, page);
        QFETCH(std::optional<qint64>, resumeId);
        QFETCH(QString, query);
        Fixture f;
        // The answer has to be awaited before the log is read, and the fresh fixture keeps
        // requests of other rows out of it.
        QVERIFY(awaitTask(f.repository.listAttempts(page, resumeId)).isOk());
        QCOMPARE(f.lastRequest().path, QStringLiteral("/api/resume-analysis/attempts"));
        // The whole text is compared, so the order counts too: page comes before resume_id, and
        // resume_id is absent when no resume is given.
        QCOMPARE(f.lastRequest().query.toString(), query);
    }

    // Past the last page the service is still asked and its answer returned.
    void pagesPastTheEndAreStillAsked()
    {
        Fixture f;
        // With one attempt to a page, the two attempts below make two pages, so page 3 is the
        // first one past the end.
        f.state.pageSize = 1;
        f.state.addAttempt(7, QStringLiteral("succeeded"));
        f.state.addAttempt(7, QStringLiteral("failed"));
        const auto page3 = awaitTask(f.repository.listAttempts(3, 7));
        QVERIFY(page3.isOk());
        QCOMPARE(page3.value().totalPages, 2);
        QVERIFY(page3.value().attempts.isEmpty());
    }

    void createBody_data()
    {
        QTest::addColumn<std::optional<QString>>("tier");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no tier") << std::optional<QString>() << QByteArray(R"({"resume_id":7,"request_id":"r-1"})");
        // U+3000 is the ideographic space, so blankness is not limited to ASCII spaces.
        QTest::newRow("blank tier is left out") << std::optional<QString>(QStringLiteral(" ") + QChar(0x3000))
                                                << QByteArray(R"({"resume_id":7,"request_id":"r-1"})");
        // Trimming only decides whether the tier is blank; a tier with text in it goes out
        // unchanged.
        QTest::newRow("tier sent with its spaces") << std::optional<QString>(QStringLiteral(" good "))
                                                   << QByteArray(R"({"resume_id":7,"request_id":"r-1","tier":" good "})");
    }
    void createBody()
    {
        QFETCH(std::optional<QString>, tier);
        QFETCH(QByteArray, body);
        // Bytes are compared, which fixes the member order. QJsonObject sorts its keys and would
        // put request_id before resume_id.
        QCOMPARE(resumeAnalysisCreateBody(7, QStringLiteral("r-1"), tier), body);
    }

    void createRoundTripAndBusinessCodes()
    {
        Fixture f;
        QSignalSpy changed(&f.changes, &ResumeAnalysisChanges::changed);
        const auto created = awaitTask(f.repository.createAnalysis(7, QStringLiteral("r-1"), QStringLiteral("good")));
        QVERIFY(created.isOk());
        QCOMPARE(changed.count(), 1); // every list of analyses shown elsewhere reads again
        QCOMPARE(created.value().status, ResumeAnalysisAttemptStatus::queued);
        // Has to be read before the next call, which adds a newer request to the log.
        QCOMPARE(f.lastRequest().body, QByteArray(R"({"resume_id":7,"request_id":"r-1","tier":"good"})"));
        // The same request id is the same attempt.
        const auto again = awaitTask(f.repository.createAnalysis(7, QStringLiteral("r-1"), QStringLiteral("good")));
        QCOMPARE(again.value().attemptId, created.value().attemptId);

        const auto detail = awaitTask(f.repository.getAttempt(created.value().attemptId));
        QVERIFY(detail.isOk());
        QCOMPARE(detail.value().resumeId, std::optional<qint64>(7));

        // Set only now, so that the two creates above go through. The refused call uses a new
        // request id, r-2, and so cannot be taken for the earlier attempt.
        f.state.refuseNextCreate = ResumeAnalysisRoutesState::kInsufficientPoints;
        const auto refused = awaitTask(f.repository.createAnalysis(7, QStringLiteral("r-2"), std::nullopt));
        QVERIFY(refused.isError());
        QCOMPARE(changed.count(), 2); // the repeated request counted; the refusal does not
        QVERIFY(refused.errorAs<ApiError>());
        QCOMPARE(refused.errorAs<ApiError>()->businessCode, 410001);
    }

    // Broken payloads arrive as Errors carrying a format failure, never as a half-read model.
    void brokenPayloads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("data"); // empty: no data member
        QTest::addColumn<QString>("message");
        // An empty message means that only the error type is checked for this row.
        QTest::newRow("config without data") << "/api/resume-analysis/config" << QByteArray() << "";
        QTest::newRow("config data not an object") << "/api/resume-analysis/config" << QByteArray("[]") << "";
        QTest::newRow("detail with status Running")
            << "/api/resume-analysis/attempts/5" << QByteArray(R"({"attempt_id":5,"status":"Running"})")
            << "Unsupported resume analysis attempt status: Running";
        QTest::newRow("list with a text total_pages")
            << "/api/resume-analysis/attempts" << QByteArray(R"({"attempts":[],"total_pages":"2"})")
            << "Expected total_pages to be a number";
    }
    void brokenPayloads()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        Fixture f;
        // Keyed by request path, so the id 5 in the detail row has to match the id passed to
        // getAttempt() below.
        f.state.rawData.insert(path, data);
        // The three calls return different Result types. Handing the error pointer on to a
        // Result<bool> keeps the concrete error, so one set of checks serves them all.
        Result<bool> outcome = Result<bool>::ok(true);
        if (path.endsWith(QLatin1String("config"))) {
            const auto r = awaitTask(f.repository.getConfig());
            outcome = r.isOk() ? Result<bool>::ok(true) : Result<bool>::error(r.errorPtr());
        } else if (path.endsWith(QLatin1String("attempts"))) {
            const auto r = awaitTask(f.repository.listAttempts(1));
            outcome = r.isOk() ? Result<bool>::ok(true) : Result<bool>::error(r.errorPtr());
        } else {
            const auto r = awaitTask(f.repository.getAttempt(5));
            outcome = r.isOk() ? Result<bool>::ok(true) : Result<bool>::error(r.errorPtr());
        }
        // Comes first because the next check calls error() for its failure text.
        QVERIFY(outcome.isError());
        QVERIFY2(outcome.errorAs<FormatException>(), qPrintable(outcome.error().toString()));
        if (!message.isEmpty())
            QCOMPARE(formatMessage(outcome), message);
    }
};

// Provides a core application, and with it an event loop, without needing a display.
QTEST_GUILESS_MAIN(TestResumeAnalysisRepository)
#include "tst_resume_analysis_repository.moc"
