#include "data/repositories/resume/resume_import_repository.h"
#include "data/services/api/resume_import_job_api.h"
#include "domain/models/resume/resume_import_preview.h"
#include "resume_routes.h"
#include "stand_in_api_client.h"
#include "test_environment.h"

#include <QTcpServer>

namespace {

// Member order matters: each initializer uses members declared above it, and the job API and
// repository hold plain pointers to their neighbours. Destruction runs in reverse, so the fixture
// goes last, after whatever was built on it.
struct Setup {
    LocalServiceFixture fixture;
    StandInApiClient api{fixture};
    ResumeImportJobApiImpl jobApi{api.client.get(), &api.network};
    ResumeImportRepositoryImpl repository{&jobApi};
    // A reference, not a copy: what a test writes here is what the service's routes see on the
    // next request.
    ResumeRoutesState &state = resumeRoutesState(fixture.service());

    // Copies the matching requests in recorded order, so constLast() on the result is the newest
    // one. This is a prefix match: "/api/resumes/import_jobs" also finds the events and
    // acknowledge calls below it, while a trailing slash leaves out the call that creates a job.
    QList<LocalService::Request> requestsTo(const QString &pathStart)
    {
        QList<LocalService::Request> out;
        for (const auto &r : fixture.service().requests())
            if (r.path.startsWith(pathStart))
                out.append(r);
        return out;
    }

    // Fails with qFatal because QVERIFY expands to a bare return, which a function with a return
    // value cannot use. It ends the whole run, so use it only where getting the target is not
    // itself under test.
    ResumeImportUploadTarget target(const ResumeImportUploadFile &file)
    {
        const auto result = awaitTask(repository.createUploadTarget(file));
        if (result.isError())
            qFatal("no upload target: %s", qPrintable(result.toString()));
        return result.value();
    }

    // An uploaded file and its job, as the import starts them.
    ResumeImportJob startedJob(const QString &requestId = QStringLiteral("req-1"))
    {
        const ResumeImportUploadFile file{QStringLiteral("cv.pdf"), QStringLiteral("application/pdf"), QByteArray(10, 'p')};
        const ResumeImportUploadTarget to = target(file);
        // The bytes have to arrive before the job is created, since the job names them only by
        // uploadRef.
        if (awaitTask(repository.uploadToTarget(to, file, {})).isError())
            qFatal("upload failed");
        const auto created =
            awaitTask(repository.createJob(requestId, to.uploadRef, ResumeImportPaymentPolicy::quotaOnly, std::nullopt));
        if (created.isError())
            qFatal("no job: %s", qPrintable(created.toString()));
        return created.value().job;
    }
};

// Flattens an upload result into one string, so that a single QCOMPARE covers success and failure
// alike. A coded upload error gives its code, such as "http_403", a format error gives its
// message, and another error falls through to toString(), which shows up readably in the mismatch.
QString uploadFailure(const Result<void> &result)
{
    if (const auto *upload = result.errorAs<ResumeImportUploadException>())
        return upload->code;
    if (const auto *format = result.errorAs<FormatException>())
        return format->message;
    return result.isOk() ? QStringLiteral("ok") : result.toString();
}

// Everything a stream delivers until it ends.
template <typename T>
struct Collected {
    QList<T> events;
    QList<StreamError> errors;
    // Set by the stream's end callback; tests wait on this before they read the two lists.
    bool ended = false;
    StreamSubscription subscription;
};
// The callbacks capture the shared_ptr by value, so the lists they write to exist for as long as
// the callbacks do, even if the test has returned early on a failed check.
template <typename T>
std::shared_ptr<Collected<T>> collect(const StreamResponse<T> &response)
{
    auto out = std::make_shared<Collected<T>>();
    out->subscription = response.stream.listen([out](const T &e) { out->events.append(e); },
                                               [out](const StreamError &e) { out->errors.append(e); },
                                               [out]() { out->ended = true; });
    return out;
}

} // namespace

class TestResumeImportJobApi : public QObject {
    Q_OBJECT
private slots:
    void uploadTarget()
    {
        Setup s;
        const ResumeImportUploadFile file{QStringLiteral("cv.pdf"), QStringLiteral("application/pdf"), QByteArray(1234, 'x')};
        const ResumeImportUploadTarget target = s.target(file);
        const auto request = s.requestsTo(QStringLiteral("/api/resumes/import_uploads")).constLast();
        // Compared byte for byte, so key order and the lack of spaces count too. The size is the
        // length of the file's bytes, 1234.
        QCOMPARE(request.body, QByteArray("{\"name\":\"cv.pdf\",\"content_type\":\"application/pdf\",\"size\":1234}"));
        QVERIFY(!request.header("authorization").isEmpty()); // the service's own call is signed
        QCOMPARE(target.method, QStringLiteral("PUT"));
        // The bound tells the two units apart: a present-day time is about 1.7e9 in seconds and
        // 1.7e12 in milliseconds, so an unconverted value fails.
        QVERIFY(target.expiresAt > 1'000'000'000'000); // the stand-in answers in seconds
        QCOMPARE(target.maxBytes, s.state.maxUploadBytes);
    }

    // The bytes go straight to the presigned address, in pieces, with only its headers.
    void uploadsInPiecesWithoutTheToken()
    {
        Setup s;
        QByteArray bytes(100'000, '\0');
        // As 7 is odd, the pattern runs through all 256 byte values before it repeats. Zero bytes
        // and bytes above 127 are thus sent as well, and a shift of fewer than 256 bytes would
        // show.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        const ResumeImportUploadFile file{QStringLiteral("cv.pdf"), QStringLiteral("application/pdf"), bytes};
        const ResumeImportUploadTarget target = s.target(file);
        QList<QPair<qint64, qint64>> progress;
        const Result<void> uploaded = awaitTask(s.repository.uploadToTarget(
            target, file, [&progress](qint64 sent, qint64 total) { progress.append({sent, total}); }));
        QCOMPARE(uploadFailure(uploaded), QStringLiteral("ok"));
        // Progress is cumulative and starts with a report of 0. The first piece is 65536 bytes and
        // the second the remaining 34464, which makes 100000.
        QCOMPARE(progress, (QList<QPair<qint64, qint64>>{{0, 100000}, {65536, 100000}, {100000, 100000}}));

        const auto put = s.requestsTo(QStringLiteral("/local-uploads/")).constLast();
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.body, bytes);
        // In contrast to the request for the target, the upload carries neither the user's token
        // nor the client's own header; the address brings its signature in the query, checked
        // below.
        QVERIFY(put.header("authorization").isEmpty());
        QVERIFY(put.header("X-App-Biz").isEmpty());
        QCOMPARE(put.header("content-type"), QByteArray("application/pdf"));
        QCOMPARE(put.header("x-upload-ref"), target.uploadRef.toUtf8());
        // The full length is announced up front, although the body is handed over in pieces.
        QCOMPARE(put.header("content-length"), QByteArray("100000"));
        QCOMPARE(put.query.queryItemValue(QStringLiteral("signature")), QStringLiteral("stand-in"));
    }

    // The target's own content type stands; none is added beside it.
    void targetContentTypeWins()
    {
        Setup s;
        // Set before s.target() runs, because the headers reach the upload by way of the target.
        // The type differs from the file's own, so the check can tell which of the two was sent.
        s.state.uploadHeaders = {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}};
        const ResumeImportUploadFile file{QStringLiteral("cv.docx"), QStringLiteral("application/msword"), QByteArray(3, 'd')};
        QCOMPARE(uploadFailure(awaitTask(s.repository.uploadToTarget(s.target(file), file, {}))), QStringLiteral("ok"));
        const auto put = s.requestsTo(QStringLiteral("/local-uploads/")).constLast();
        // Counted over the whole header list, ignoring case, because reading one value by name
        // does not by itself rule out a second header. Each match adds 1.
        int contentTypes = 0;
        for (const auto &[name, value] : put.headers)
            contentTypes += name.compare("content-type", Qt::CaseInsensitive) == 0;
        QCOMPARE(contentTypes, 1);
        QCOMPARE(put.header("content-type"), QByteArray("application/octet-stream"));
    }

    void uploadOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("204") << 204 << "ok";
        QTest::newRow("403") << 403 << "http_403";
        QTest::newRow("500") << 500 << "http_500";
        // A 307 asks the client to repeat the same method and body elsewhere, so following it
        // would send the file to an address the target never named. The status is reported as a
        // failure instead.
        QTest::newRow("a redirect is not followed") << 307 << "http_307";
    }
    void uploadOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QString, outcome);
        Setup s;
        s.state.uploadStatus = status;
        // 70000 bytes is more than one 65536-byte piece, so the outcome is also checked for a body
        // sent in two parts.
        const ResumeImportUploadFile file{QStringLiteral("cv.pdf"), QStringLiteral("application/pdf"), QByteArray(70'000, 'z')};
        QCOMPARE(uploadFailure(awaitTask(s.repository.uploadToTarget(s.target(file), file, {}))), outcome);
    }

    // An address the file must not go to is refused before anything is sent.
    void refusedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        // Plain http is refused here because of the host: the last check in refusedAddresses
        // accepts it for localhost.
        QTest::newRow("http off loopback") << "http://uploads.example.com/u1";
        QTest::newRow("ftp") << "ftp://127.0.0.1/u1";
        QTest::newRow("no scheme") << "//uploads.example.com/u1";
        // With a single slash this parses as a scheme and a path but no host.
        QTest::newRow("no authority") << "https:/u1";
        QTest::newRow("not an address") << "upload here";
    }
    void refusedAddresses()
    {
        QFETCH(QString, url);
        Setup s;
        // The service hands this address out as is, and s.target() still succeeds, so the refusal
        // comes from uploadToTarget.
        s.state.uploadUrlOverride = url;
        const ResumeImportUploadFile file{QStringLiteral("cv.pdf"), QStringLiteral("application/pdf"), QByteArray(5, 'a')};
        bool reported = false;
        const Result<void> result = awaitTask(s.repository.uploadToTarget(
            s.target(file), file, [&reported](qint64, qint64) { reported = true; }));
        QCOMPARE(uploadFailure(result), QStringLiteral("invalid_target"));
        // Not even the opening report of 0 bytes is made, so a caller sees no progress for a
        // refused target.
        QVERIFY(!reported);
        // The counterpart to the rows: https passes for a remote host, and http passes on
        // loopback.
        QVERIFY(isSecureOrLoopback(QUrl(QStringLiteral("https://uploads.example.com/u1")), WireTransport::http));
        QVERIFY(isSecureOrLoopback(QUrl(QStringLiteral("http://localhost:9/u1")), WireTransport::http));
    }

    void sizeLimitAndTransportFailure()
    {
        Setup s;
        // The limit is inclusive: 1000 bytes go through and 1001 are refused. It travels in the
        // target, so it must be set before the target is requested.
        s.state.maxUploadBytes = 1000;
        const ResumeImportUploadFile exact{QStringLiteral("cv.pdf"), QStringLiteral("application/pdf"), QByteArray(1000, 'a')};
        QCOMPARE(uploadFailure(awaitTask(s.repository.uploadToTarget(s.target(exact), exact, {}))), QStringLiteral("ok"));
        const ResumeImportUploadFile over{QStringLiteral("cv.pdf"), QStringLiteral("application/pdf"), QByteArray(1001, 'a')};
        // Taken after the accepted upload and before the refused one, so an unchanged count shows
        // that the larger file was never sent.
        const int puts = int(s.requestsTo(QStringLiteral("/local-uploads/")).size());
        QCOMPARE(uploadFailure(awaitTask(s.repository.uploadToTarget(s.target(over), over, {}))),
                 QStringLiteral("resume exceeds upload limit"));
        QCOMPARE(s.requestsTo(QStringLiteral("/local-uploads/")).size(), puts);

        // Listening without a port lets the system pick a free one. The number has to be read
        // before close(), after which serverPort() returns 0.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close(); // nothing listens there any more
        s.state.uploadUrlOverride = QStringLiteral("http://127.0.0.1:%1/u").arg(port);
        QCOMPARE(uploadFailure(awaitTask(s.repository.uploadToTarget(s.target(exact), exact, {}))),
                 QStringLiteral("transport_failed"));
    }

    void aThrowingListenerDoesNotStopTheUpload()
    {
        Setup s;
        const ResumeImportUploadFile file{QStringLiteral("cv.pdf"), QStringLiteral("application/pdf"), QByteArray(150'000, 'q')};
        int calls = 0;
        const Result<void> result = awaitTask(s.repository.uploadToTarget(s.target(file), file, [&calls](qint64, qint64) {
            // Four reports are expected for 150000 bytes: 0, 65536, 131072 and 150000. The
            // listener throws on each, so the full count shows that one throw neither ends the
            // upload nor silences later reports.
            ++calls;
            throw std::runtime_error("listener broke");
        }));
        QCOMPARE(uploadFailure(result), QStringLiteral("ok"));
        QCOMPARE(calls, 4);
        QCOMPARE(s.requestsTo(QStringLiteral("/local-uploads/")).constLast().body.size(), 150'000);
    }

    void createJob()
    {
        Setup s;
        const ResumeImportJob job = s.startedJob();
        // With quotaOnly and no price, both payment fields are left out of the body rather than
        // sent as null.
        QCOMPARE(s.requestsTo(QStringLiteral("/api/resumes/import_jobs")).constLast().body,
                 QByteArray("{\"request_id\":\"req-1\",\"upload_ref\":\"upl-1\"}"));
        QCOMPARE(job.status, ResumeImportJobStatus::running);
        QCOMPARE(job.requestId, QStringLiteral("req-1"));

        // Asked again under the same request id: the same job.
        const auto again = awaitTask(s.repository.createJob(QStringLiteral("req-1"), QStringLiteral("upl-1"),
                                                             ResumeImportPaymentPolicy::quotaThenPoints, 30));
        QVERIFY2(again.isOk(), qPrintable(again.toString()));
        // The request id decides which job comes back, even though this call names another policy
        // and a price.
        QCOMPARE(again.value().job.jobId, job.jobId);
        QCOMPARE(s.requestsTo(QStringLiteral("/api/resumes/import_jobs")).constLast().body,
                 QByteArray("{\"request_id\":\"req-1\",\"upload_ref\":\"upl-1\",\"payment_policy\":\"quota_then_points\",\"expected_point_price\":30}"));

        const int sent = int(s.fixture.service().requests().size());
        // Paying with points needs a price above zero. A missing price and a price of 0 are both
        // refused before a request is made, as the unchanged count shows.
        for (const std::optional<qint64> price : {std::optional<qint64>(), std::optional<qint64>(0)}) {
            const auto refused = awaitTask(s.repository.createJob(QStringLiteral("req-2"), QStringLiteral("upl-1"),
                                                                   ResumeImportPaymentPolicy::quotaThenPoints, price));
            QVERIFY(refused.errorAs<InvalidArgumentException>());
            QCOMPARE(refused.errorAs<InvalidArgumentException>()->name, QStringLiteral("expectedPointPrice"));
        }
        QCOMPARE(s.fixture.service().requests().size(), sent);

        // A price beside quotaOnly does not trip the local check, so this call gets through to the
        // service, which rejects the unknown upload reference with its own business code.
        const auto noUpload = awaitTask(s.repository.createJob(QStringLiteral("req-3"), QStringLiteral("upl-9"),
                                                                ResumeImportPaymentPolicy::quotaOnly, 99));
        QVERIFY(noUpload.errorAs<ApiError>());
        QCOMPARE(noUpload.errorAs<ApiError>()->businessCode, 400201);
    }

    void readsAndAcknowledgesJobs()
    {
        Setup s;
        const ResumeImportJob first = s.startedJob(QStringLiteral("req-a"));
        const ResumeImportJob second = s.startedJob(QStringLiteral("req-b"));

        const auto byId = awaitTask(s.repository.getJob(second.jobId));
        QVERIFY2(byId.isOk(), qPrintable(byId.toString()));
        QCOMPARE(byId.value(), second);
        const auto byRequest = awaitTask(s.repository.getJobByRequest(QStringLiteral("req-a")));
        QVERIFY2(byRequest.isOk(), qPrintable(byRequest.toString()));
        QCOMPARE(byRequest.value().jobId, first.jobId);

        const int sent = int(s.fixture.service().requests().size());
        // Both an empty id and one containing a slash are turned down locally.
        for (const QString &bad : {QString(), QStringLiteral("a/b")}) {
            const auto refused = awaitTask(s.repository.getJobByRequest(bad));
            QCOMPARE(refused.errorAs<FormatException>()->message, QStringLiteral("invalid resume import request id"));
        }
        QCOMPARE(s.fixture.service().requests().size(), sent);

        const auto listed = awaitTask(s.repository.listRecoverableJobs(20));
        QVERIFY2(listed.isOk(), qPrintable(listed.toString()));
        QCOMPARE(s.fixture.service().requests().constLast().query.toString(), QStringLiteral("recoverable=true&limit=20"));
        QCOMPARE(listed.value().jobs.size(), 2);

        const auto acknowledged = awaitTask(s.repository.acknowledgeJob(first.jobId));
        QVERIFY2(acknowledged.isOk(), qPrintable(acknowledged.toString()));
        // Acknowledging raises the job's version by one and takes it off the recoverable list,
        // which drops from two jobs to one below.
        QCOMPARE(acknowledged.value().version, first.version + 1);
        QCOMPARE(s.fixture.service().requests().constLast().path,
                 QStringLiteral("/api/resumes/import_jobs/%1/acknowledge").arg(first.jobId));
        QCOMPARE(awaitTask(s.repository.listRecoverableJobs(20)).value().jobs.size(), 1);

        // 999 is a well-formed id, so it passes the local checks and the 404 is the service's
        // answer.
        const auto missing = awaitTask(s.repository.getJob(999));
        QCOMPARE(missing.errorAs<ApiError>()->httpStatusCode, 404);
    }

    // The job's events: previews folded into a preview that shows the imported resume, then
    // the finished job with its new record.
    void eventStreamPlaysTheImport()
    {
        Setup s;
        const ResumeImportJob job = s.startedJob();
        const auto events = collect(s.repository.streamJobEvents(job.jobId, std::nullopt));
        // The wait is longer than the 5 seconds QTRY_VERIFY allows, since the whole import is
        // played out before the stream ends.
        QTRY_VERIFY_WITH_TIMEOUT(events->ended, 10000);
        QVERIFY(events->errors.isEmpty());
        // Exactly one request: the stream ended without reconnecting.
        QCOMPARE(s.requestsTo(QStringLiteral("/api/resumes/import_jobs/%1/events").arg(job.jobId)).size(), 1);
        QVERIFY(s.requestsTo(QStringLiteral("/api/resumes/import_jobs/")).constLast().header("Last-Event-ID").isEmpty());

        ResumeImportPreviewState preview;
        QList<ResumeImportJob> jobs;
        for (const ResumeImportStreamEvent &event : std::as_const(events->events)) {
            if (const auto *p = std::get_if<ResumeImportPreviewStreamEvent>(&event))
                preview = ResumeImportPreviewState::reduce(std::move(preview), *p);
            else
                jobs.append(std::get<ResumeImportJobStreamEvent>(event).job);
        }
        // The stand-in's ping and comment never arrive.
        QCOMPARE(events->events.size(), 2 + 1 + s.state.previewPieces.size());
        QCOMPARE(preview.text(), QString::fromUtf8(defaultImportedResumeJson()));
        QVERIFY(!preview.needsReset());
        // The last preview's id ends in the number of pieces; with 5 pieces it would be "1-5".
        QCOMPARE(preview.lastEventId(), std::optional<QString>(QStringLiteral("1-%1").arg(s.state.previewPieces.size())));
        const std::optional<Resume> shown = ResumeImportPreviewParser::tryParse(preview.text(), {});
        QVERIFY(shown);
        QCOMPARE(shown->personalInfo.name, QStringLiteral("Lin Qiao"));

        // These are the 2 in the total above; the rest are previews, one more than there are
        // pieces.
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs.first().status, ResumeImportJobStatus::running);
        QCOMPARE(jobs.last().status, ResumeImportJobStatus::succeeded);
        QCOMPARE(jobs.last().billingMethod, std::optional<ResumeImportBillingMethod>(ResumeImportBillingMethod::quota));
        // QVERIFY leaves the test on failure, so the dereference below is reached only when an id
        // is set.
        QVERIFY(jobs.last().resumeId);
        QCOMPARE(*jobs.last().resumeId, s.state.records.first().id);
    }

    void eventStreamResumesAfterLastEventId()
    {
        Setup s;
        const ResumeImportJob job = s.startedJob();
        const auto events = collect(s.repository.streamJobEvents(job.jobId, QStringLiteral("1-3")));
        QTRY_VERIFY_WITH_TIMEOUT(events->ended, 10000);
        QCOMPARE(s.requestsTo(QStringLiteral("/api/resumes/import_jobs/")).constLast().header("Last-Event-ID"),
                 QByteArray("1-3"));
        // Index 1, not 0, because one other event comes ahead of the resumed previews. Having seen
        // "1-3", the client gets "1-4" next and no earlier piece in its place.
        const auto *firstPreview = std::get_if<ResumeImportPreviewStreamEvent>(&events->events.at(1));
        QVERIFY(firstPreview);
        QCOMPARE(firstPreview->eventId, QStringLiteral("1-4"));
    }

    void eventStreamRefusesBadArguments()
    {
        Setup s;
        // Bad arguments are not thrown at the caller: they arrive as one error on the stream,
        // which then ends, so callers need only one path for failures.
        const auto badJob = collect(s.repository.streamJobEvents(0, std::nullopt));
        const auto badId = collect(s.repository.streamJobEvents(1, QStringLiteral("abc")));
        QTRY_VERIFY(badJob->ended && badId->ended);
        QCOMPARE(badJob->errors.size(), 1);
        // Stream errors are held through a pointer to a base type, so dynamic_cast finds the
        // concrete one and gives null on a mismatch.
        const auto *range = dynamic_cast<const InvalidArgumentException *>(badJob->errors.first().get());
        QVERIFY(range);
        QCOMPARE(range->name, QStringLiteral("jobId"));
        QCOMPARE(range->message, QStringLiteral("Value not in range"));
        QCOMPARE(badId->errors.size(), 1);
        QCOMPARE(dynamic_cast<const FormatException *>(badId->errors.first().get())->message,
                 QStringLiteral("invalid resume import Last-Event-ID"));
        // Has to stay ahead of the call for job 77, which is valid in form and does reach the
        // service.
        QVERIFY(s.requestsTo(QStringLiteral("/api/resumes/import_jobs")).isEmpty());

        const auto unknown = collect(s.repository.streamJobEvents(77, std::nullopt));
        QTRY_VERIFY(unknown->ended);
        QCOMPARE(unknown->errors.size(), 1);
        QCOMPARE(dynamic_cast<const ApiError *>(unknown->errors.first().get())->httpStatusCode, 404);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file, so
// its generated code must be compiled together with it.
KESTROVA_TEST_MAIN(TestResumeImportJobApi)
#include "tst_resume_import_job_api.moc"
