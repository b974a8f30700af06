/*
 * Serves a resume list and the import flow that feeds it, both kept in memory on an object owned
 * by the service. An import goes in order: an upload slot is handed out, the file is put there, a
 * job is created for the received upload, and the job's event stream plays a preview. When that
 * stream ends, the preview pieces become a record at the top of the list and the job succeeds;
 * polling alone does not advance a job. Counters and switches in the same state let a test make
 * single steps fail, and the handlers read them anew on each request.
 */
#include "resume_routes.h"

#include "upload_target.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

#if defined(Q_OS_LINUX)
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;
using Status = QHttpServerResponder::StatusCode;

// Gives the plain state a QObject to live in, so the service owns it as a child and deletes it
// with itself.
class ResumeRoutesHolder : public QObject {
public:
    using QObject::QObject;
    ResumeRoutesState state;
};

// Creates the holder on first use, so a test may reach the state before or after the routes are
// registered and gets the same one.
ResumeRoutesHolder *holder(LocalService &service)
{
    // The class has no Q_OBJECT, so the type check knows it only as a QObject. The name does the
    // selecting and must be unique among the service's direct children.
    auto *h = service.findChild<ResumeRoutesHolder *>(QStringLiteral("resumeRoutes"), Qt::FindDirectChildrenOnly);
    if (!h) {
        h = new ResumeRoutesHolder(&service);
        h->setObjectName(QStringLiteral("resumeRoutes"));
        // Set only on creation, so a later call does not overwrite pieces a test has put in.
        h->state.previewPieces = defaultPreviewPieces();
    }
    return h;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Compact output has no line breaks, which sseEvent() relies on to fit the data in one line.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject recordJson(const ResumeRoutesState::Record &r)
{
    return {{QStringLiteral("id"), r.id},
            {QStringLiteral("resume_id"), r.id},
            {QStringLiteral("title"), r.title},
            {QStringLiteral("update_at"), r.updateAt},
            {QStringLiteral("context_dtime"), QJsonValue::Null},
            {QStringLiteral("resume"), r.resume}};
}

// The optional members are left out while unset, not sent as null. For a job that runs to its end
// they appear once finishJob() has filled them in.
QJsonObject jobJson(const ResumeRoutesState::Job &job, qint64 pollAfterMs = 1000)
{
    QJsonObject o{{QStringLiteral("job_id"), job.jobId},
                  {QStringLiteral("request_id"), job.requestId},
                  {QStringLiteral("status"), job.status},
                  {QStringLiteral("version"), job.version},
                  {QStringLiteral("poll_after_ms"), pollAfterMs},
                  {QStringLiteral("created_at"), job.createdAt},
                  {QStringLiteral("updated_at"), job.updatedAt}};
    if (job.resumeId)
        o.insert(QStringLiteral("resume_id"), *job.resumeId);
    if (job.finishedAt)
        o.insert(QStringLiteral("finished_at"), *job.finishedAt);
    if (job.billingMethod)
        o.insert(QStringLiteral("billing_method"), *job.billingMethod);
    if (job.billedPoints)
        o.insert(QStringLiteral("billed_points"), *job.billedPoints);
    return o;
}

// Says 404 twice, as the HTTP status and as the envelope's code.
void notFound(const Responder &responder)
{
    LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 404, QStringLiteral("not found")),
                           Status::NotFound);
}

// A capture that is no number becomes -1, so callers can look it up without a check of their own
// and end in "not found".
qint64 idOf(const Request &request)
{
    bool ok = false;
    const qint64 id = request.captures.value(0).toLongLong(&ok);
    return ok ? id : -1;
}

// One server-sent event; the blank line at the end is what completes it for the client. The data
// must be a single line. Without an id the id line is left out and the client keeps the last one
// it saw, so job events do not disturb the point from which a preview resumes.
QByteArray sseEvent(const QByteArray &name, const QByteArray &data, const QByteArray &id = {})
{
    QByteArray out = "event: " + name + "\n";
    if (!id.isEmpty())
        out += "id: " + id + "\n";
    return out + "data: " + data + "\n\n";
}

// The job finishes once its stream has played: the previewed document becomes a record.
void finishJob(ResumeRoutesState &state, ResumeRoutesState::Job &job)
{
    // Two streams of one job may both reach their end; the first one finishes it and this keeps
    // the second from adding another record.
    if (job.status != QLatin1String("running"))
        return;
    // The pieces may be cut anywhere in the JSON, so they are parsed only once joined. If the text
    // is not a JSON object the job still succeeds, with a null resume in the record.
    const QJsonDocument document = QJsonDocument::fromJson(state.previewPieces.join(QString()).toUtf8());
    ResumeRoutesState::Record record;
    record.id = state.nextRecordId++;
    record.title = QStringLiteral("Imported resume");
    record.updateAt = nowMs();
    record.resume = document.isObject() ? QJsonValue(document.object()) : QJsonValue();
    // Newest first, the order in which the list endpoint pages.
    state.records.prepend(record);
    job.status = QStringLiteral("succeeded");
    job.resumeId = record.id;
    // The version rises with each change to a job, here and on its acknowledgement, so a client
    // can tell a newer answer from an older one.
    job.version += 1;
    job.updatedAt = nowMs();
    job.finishedAt = job.updatedAt;
    job.billingMethod = QStringLiteral("quota");
    // Zero is set on purpose to be present: billed_points then appears as 0 instead of being left
    // out.
    job.billedPoints = 0;
}

// What the socket still holds for the peer: Qt's buffer and, where the system tells, the
// bytes the peer has not acknowledged yet.
qint64 unsentBytes(QTcpSocket *socket)
{
    qint64 queued = socket->bytesToWrite();
#if defined(Q_OS_LINUX)
    int inKernel = 0;
    // If the call fails, only Qt's buffer counts, as on the other systems.
    if (::ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &inKernel) == 0)
        queued += inKernel;
#endif
    return queued;
}

// The events of one job's stream after `lastEventId`, paced by the state's interval.
void playEvents(ResumeRoutesHolder *h, const Responder &responder, qint64 jobId, const QByteArray &lastEventId)
{
    ResumeRoutesState &state = h->state;
    // The job must exist: the events route checks that before it calls here, and the pointer is
    // used without a test.
    const ResumeRoutesState::Job *job = state.job(jobId);
    // The ids have the form 1-sequence. With "1-3" the replay goes on at piece 4, with "1-0" it
    // sends each piece but no reset, and without a usable id it stays at -1 and starts from the
    // reset.
    qint64 after = -1;
    if (lastEventId.startsWith("1-"))
        after = lastEventId.mid(2).toLongLong();
    QList<QByteArray> events;
    events.append(sseEvent("job", compact(jobJson(*job, state.pollAfterMs))));
    // A job in any other status gets its job event alone, and then the stream closes.
    if (job->status == QLatin1String("running")) {
        if (after < 0)
            events.append(sseEvent("preview", R"({"kind":"reset","generation":1,"sequence":0})", "1-0"));
        for (qsizetype i = 0; i < state.previewPieces.size(); ++i) {
            // Sequence 0 belongs to the reset, so the pieces count from 1.
            const qint64 sequence = i + 1;
            if (sequence <= after)
                continue;
            const QJsonObject delta{{QStringLiteral("kind"), QStringLiteral("delta")},
                                    {QStringLiteral("generation"), 1},
                                    {QStringLiteral("sequence"), sequence},
                                    {QStringLiteral("delta"), state.previewPieces.at(i)}};
            events.append(sseEvent("preview", compact(delta), "1-" + QByteArray::number(sequence)));
            if (i == 0)
                events.append(": keep-alive\n\nevent: ping\ndata: {}\n\n"); // clients drop both
        }
    }

    // Cuts the events by size alone, so a chunk can end within a line or a character and the
    // client has to join them. An event of 50 bytes with eventPieceBytes 20 becomes chunks of 20,
    // 20 and 10, each sent on its own tick.
    if (state.eventPieceBytes > 0) {
        QList<QByteArray> pieces;
        for (const QByteArray &event : std::as_const(events))
            for (qsizetype at = 0; at < event.size(); at += state.eventPieceBytes)
                pieces.append(event.mid(at, state.eventPieceBytes));
        events = pieces;
    }

    // Written straight to the socket, past the responder, because the body comes over time. There
    // is no length header, so closing the connection is what ends the body.
    QTcpSocket *socket = responder->socket();
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                  "Connection: close\r\n\r\n");
    // Shared because the lambda is const and cannot change a captured copy; the position has to
    // last from tick to tick.
    auto next = std::make_shared<qsizetype>(0);
    // The timer is a child of the socket, and the socket is also the context of the connection.
    // Both end with the socket, so the raw pointers in the lambda are valid whenever it runs.
    auto *timer = new QTimer(socket);
    timer->setInterval(state.eventIntervalMs);
    // The holder can be destroyed before the socket; the pointer then turns null and the next tick
    // stops.
    const QPointer<ResumeRoutesHolder> alive(h);
    QObject::connect(timer, &QTimer::timeout, socket, [alive, responder, socket, timer, events, next, jobId]() {
        // A client that leaves early does not finish the job. It stays running, so a new stream
        // can resume it.
        if (!alive || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        // One chunk per tick, the first after a full interval.
        if (*next < events.size()) {
            socket->write(events.at((*next)++));
            socket->flush();
            return;
        }
        // The reading ends once the client holds the preview: bytes still queued for a slow
        // link would otherwise arrive after a poll had already found the job done.
        if (unsentBytes(socket) > 0)
            return;
        timer->stop();
        ResumeRoutesState &s = alive->state;
        // Looked up again, since the jobs may have changed while the stream played and an old
        // pointer could dangle.
        ResumeRoutesState::Job *j = s.job(jobId);
        // With finishWhenStreamEnds off the stream closes while the job is still running, so the
        // client has to reconnect or poll.
        if (j && j->status == QLatin1String("running") && s.finishWhenStreamEnds) {
            finishJob(s, *j);
            // This last event carries the final status and the resume_id, so a client that reads
            // to the end needs no further poll.
            socket->write(sseEvent("job", compact(jobJson(*j, s.pollAfterMs))));
        }
        socket->flush();
        // Closes only after the pending bytes are written, so the last event is not cut off.
        socket->disconnectFromHost();
    });
    timer->start();
}

// Registers the import endpoints. They share the upload and job lists: an upload is named by its
// ref, a job by its number or by the client's request id.
void registerImportRoutes(LocalService &service, ResumeRoutesHolder *h)
{
    ResumeRoutesState &state = h->state;

    service.addRoute("POST", QStringLiteral("/api/resumes/import_uploads"),
                     [&state, &service](const Request &request, const Responder &responder) {
        const QJsonObject body = request.jsonBody();
        ResumeRoutesState::Upload upload;
        // Numbered by the length of the list: upl-1, then upl-2. The refs stay unique only while
        // no upload is removed.
        upload.ref = QStringLiteral("upl-%1").arg(state.uploads.size() + 1);
        upload.name = body.value(QStringLiteral("name")).toString();
        upload.contentType = body.value(QStringLiteral("content_type")).toString();
        upload.size = qint64(body.value(QStringLiteral("size")).toDouble());
        state.uploads.append(upload);
        QJsonObject headers;
        // A header configured without a value carries the upload's ref, which is not known until
        // now.
        for (const auto &[name, value] : std::as_const(state.uploadHeaders))
            headers.insert(name, value.isEmpty() ? upload.ref : value);
        // An override replaces the whole address, so the upload then need not reach the route
        // below.
        const QString url = state.uploadUrlOverride.value_or(
            service.baseUrl() + QStringLiteral("/local-uploads/") + upload.ref + QStringLiteral("?signature=stand-in"));
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{
            {QStringLiteral("upload_ref"), upload.ref},
            {QStringLiteral("upload_url"), url},
            {QStringLiteral("method"), QStringLiteral("PUT")},
            {QStringLiteral("headers"), headers},
            {QStringLiteral("expires_at"), double(nowMs() / 1000 + 900)}, // seconds, as the service may send
            {QStringLiteral("max_bytes"), double(state.maxUploadBytes)}}));
    });

    service.addRoute("PUT", QStringLiteral("/local-uploads/{ref}"), [&state](const Request &request, const Responder &responder) {
        // Job creation below accepts an upload only once its received flag is set, so the file has
        // to arrive first.
        answerUploadTarget(state.uploads, state.uploadStatus, request, responder);
    });

    service.addRoute("POST", QStringLiteral("/api/resumes/import_jobs"), [&state](const Request &request, const Responder &responder) {
        const QJsonObject body = request.jsonBody();
        const QString requestId = body.value(QStringLiteral("request_id")).toString();
        // Searched before the refusals below, so a client that lost the first answer gets its job
        // even while creates are set to fail.
        for (const ResumeRoutesState::Job &job : std::as_const(state.jobs)) {
            if (job.requestId == requestId) { // the same request twice is the same job
                QJsonObject answer = jobJson(job, state.pollAfterMs);
                answer.insert(QStringLiteral("accepted"), true);
                LocalService::sendJson(responder, LocalService::envelope(answer));
                return;
            }
        }
        // The refusal is told by the envelope's code, with no HTTP status passed. It is not
        // cleared here, so it holds for each new create until the state is changed.
        if (state.createBusinessCode) {
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), *state.createBusinessCode,
                                                                     QStringLiteral("import refused by the service")));
            return;
        }
        const QString uploadRef = body.value(QStringLiteral("upload_ref")).toString();
        // The ref must be known and its file received; a slot that was only handed out is not
        // enough.
        const bool uploaded = std::any_of(state.uploads.cbegin(), state.uploads.cend(), [&](const auto &u) {
            return u.ref == uploadRef && u.received;
        });
        if (!uploaded) {
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 400201, QStringLiteral("upload missing")));
            return;
        }
        ResumeRoutesState::Job job;
        job.jobId = state.nextJobId++;
        job.requestId = requestId;
        job.uploadRef = uploadRef;
        job.createdAt = job.updatedAt = nowMs();
        // Only a job that starts as "running" plays a preview and can be finished by its stream.
        job.status = state.newJobStatus;
        // Two kinds of failure. If the job is kept, the client sees an error although the job
        // exists and can find it by request id. If not, its number is given back: with nextJobId
        // at 5 the job took 5, the counter went to 6 and returns to 5.
        if (state.createHttpStatus) {
            if (state.createKeepsJob)
                state.jobs.append(job);
            else
                --state.nextJobId;
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), *state.createHttpStatus,
                                                                     QStringLiteral("unavailable")),
                                   Status(*state.createHttpStatus));
            return;
        }
        state.jobs.append(job);
        QJsonObject answer = jobJson(job, state.pollAfterMs);
        answer.insert(QStringLiteral("accepted"), true);
        LocalService::sendJson(responder, LocalService::envelope(answer));
    });

    service.addRoute("GET", QStringLiteral("/api/resumes/import_jobs"), [&state](const Request &request, const Responder &responder) {
        const bool recoverable = request.query.queryItemValue(QStringLiteral("recoverable")) == QLatin1String("true");
        // Only recoverable reads use up this counter; a plain list is answered as usual.
        if (recoverable && state.failingRecoverableLists > 0) {
            --state.failingRecoverableLists;
            LocalService::sendJson(responder,
                                   LocalService::envelope(QJsonValue(QJsonValue::Undefined), 503,
                                                          QStringLiteral("service unavailable")),
                                   QHttpServerResponder::StatusCode::ServiceUnavailable);
            return;
        }
        // A missing or unreadable limit becomes 0, which means no limit.
        const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt();
        QJsonArray jobs;
        // Oldest first, as jobs are appended. Acknowledged jobs are skipped before the limit is
        // tested, so with limit 1 and the first job acknowledged the second one is still returned.
        for (const ResumeRoutesState::Job &job : std::as_const(state.jobs)) {
            if (recoverable && job.acknowledged)
                continue;
            if (limit > 0 && jobs.size() >= limit)
                break;
            jobs.append(jobJson(job, state.pollAfterMs));
        }
        // The cursor is null even when the limit cut the list, so there is no next page to ask
        // for.
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{
            {QStringLiteral("jobs"), jobs}, {QStringLiteral("next_cursor"), QJsonValue::Null}}));
    });

    service.addRoute("GET", QStringLiteral("/api/resumes/import_jobs/by_request/{request_id}"),
                     [&state](const Request &request, const Responder &responder) {
        // Lets a client that never got the answer to its create find the job by the id it chose
        // itself.
        for (const ResumeRoutesState::Job &job : std::as_const(state.jobs)) {
            if (job.requestId == request.captures.value(0)) {
                LocalService::sendJson(responder, LocalService::envelope(jobJson(job, state.pollAfterMs)));
                return;
            }
        }
        notFound(responder);
    });

    service.addRoute("GET", QStringLiteral("/api/resumes/import_jobs/{job_id}"), [&state](const Request &request, const Responder &responder) {
        // Reading a job changes nothing, so a running one stays running however often it is
        // polled.
        if (const ResumeRoutesState::Job *job = state.job(idOf(request)))
            LocalService::sendJson(responder, LocalService::envelope(jobJson(*job, state.pollAfterMs)));
        else
            notFound(responder);
    });

    service.addRoute("POST", QStringLiteral("/api/resumes/import_jobs/{job_id}/acknowledge"),
                     [&state](const Request &request, const Responder &responder) {
        ResumeRoutesState::Job *job = state.job(idOf(request));
        if (!job) {
            notFound(responder);
            return;
        }
        // Acknowledging again changes neither version nor time. The job is not removed: it drops
        // out of the recoverable list but can still be read by id.
        if (!job->acknowledged) {
            job->acknowledged = true;
            job->version += 1;
            job->updatedAt = nowMs();
        }
        LocalService::sendJson(responder, LocalService::envelope(jobJson(*job, state.pollAfterMs)));
    });

    // Takes the holder and not just the state, because playEvents() has to notice when the holder
    // is gone.
    service.addRoute("GET", QStringLiteral("/api/resumes/import_jobs/{job_id}/events"), [h](const Request &request, const Responder &responder) {
        const qint64 jobId = idOf(request);
        ResumeRoutesState &s = h->state;
        // Checked first, so an unknown job neither counts as an opened stream nor uses up an entry
        // of the script.
        if (!s.job(jobId)) {
            notFound(responder);
            return;
        }
        ++s.streamOpens;
        // Each open takes one entry from the script; once it is empty, streams play normally. A
        // script of 503 and then kStreamDrop makes the third open the first to play.
        const int answer = s.streamScript.isEmpty() ? ResumeRoutesState::kStreamPlay : s.streamScript.takeFirst();
        // From 300 up an entry is an HTTP status, so the kStream constants have to stay below
        // that.
        if (answer >= 300) {
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), answer, QStringLiteral("stream")),
                                   Status(answer));
            return;
        }
        // In both cases the client sees a good response without any event. A drop closes it at
        // once; a silent stream is left open, which leaves it to the client's own timeout to give
        // up. The job is not touched.
        if (answer == ResumeRoutesState::kStreamDrop || answer == ResumeRoutesState::kStreamSilent) {
            QTcpSocket *socket = responder->socket();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                          "Connection: close\r\n\r\n");
            socket->flush();
            if (answer == ResumeRoutesState::kStreamDrop)
                socket->disconnectFromHost();
            return;
        }
        playEvents(h, responder, jobId, request.header("Last-Event-ID"));
    });
}

} // namespace

// The pointer leads into the list, so use it before jobs are added or removed. Null if there is no
// such job.
ResumeRoutesState::Job *ResumeRoutesState::job(qint64 jobId)
{
    for (Job &j : jobs) {
        if (j.jobId == jobId)
            return &j;
    }
    return nullptr;
}

// As with job(), the pointer holds only until the list of records changes.
ResumeRoutesState::Record *ResumeRoutesState::record(qint64 id)
{
    for (Record &r : records) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

ResumeRoutesState &resumeRoutesState(LocalService &service)
{
    return holder(service)->state;
}

// The resume that the default preview spells out. It has to stay a JSON object on the whole, or
// finishJob() would store null in its place.
QByteArray defaultImportedResumeJson()
{
    return R"({"personal_info":{"name":"Lin Qiao","phone":"13800001234","email":"lin.qiao@example.com","other":"Shanghai"},)"
           R"("summary":"Backend engineer with six years of payment systems.",)"
           R"("skills":["Go","Kubernetes","PostgreSQL"],)"
           R"("professional_experience":[{"company":"Harbor Pay","position":"Senior Engineer","duration":"2020-2024",)"
           R"("location":"Shanghai","description":"Built the settlement pipeline."}],)"
           R"("education":[{"institution":"Tongji University","degree_program":"BSc Computer Science","duration":"2014-2018",)"
           R"("location":"Shanghai","description":""}],)"
           R"("projects":[{"name":"Ledger","role":"Lead","duration":"2022","location":"","description":"Double-entry ledger service."}],)"
           R"("custom_sections":[]})";
}

// Cuts the text every 48 UTF-16 units without regard to the JSON, and the last piece may be
// shorter: 100 units give 48, 48 and 4. Joined in order they give the text back exactly.
QStringList defaultPreviewPieces()
{
    const QString text = QString::fromUtf8(defaultImportedResumeJson());
    QStringList pieces;
    for (qsizetype i = 0; i < text.size(); i += 48)
        pieces.append(text.mid(i, 48));
    return pieces;
}

// Registers the import endpoints and then those of the resume list. The handlers refer to the
// holder's state, which lives as long as the service.
void registerResumeRoutes(LocalService &service)
{
    ResumeRoutesHolder *h = holder(service);
    ResumeRoutesState &state = h->state;

    // The import paths first: "/api/resumes/import_jobs" would otherwise read as a record id.
    registerImportRoutes(service, h);

    service.addRoute("GET", QStringLiteral("/api/resumes"), [&state](const Request &request, const Responder &responder) {
        // This failure has a plain text body and no envelope, so a client cannot count on JSON in
        // an error; the later-page failure below does send an envelope.
        if (state.failingLists > 0) {
            --state.failingLists;
            LocalService::sendRaw(responder, "Service Unavailable", "text/plain",
                                  QHttpServerResponder::StatusCode::ServiceUnavailable);
            return;
        }
        // A missing, unreadable or negative page is read as page 1 and not refused.
        const int page = std::max(1, request.query.queryItemValue(QStringLiteral("page")).toInt());
        if (page > 1 && state.failingLaterPages > 0) {
            --state.failingLaterPages;
            LocalService::sendJson(responder,
                                   LocalService::envelope(QJsonValue(QJsonValue::Undefined), 503,
                                                          QStringLiteral("service unavailable")),
                                   QHttpServerResponder::StatusCode::ServiceUnavailable);
            return;
        }
        // Keeps a page size of 0 from dividing by zero below.
        const int size = std::max(1, state.pageSize);
        // Rounds up: 21 records at 10 a page make (21 + 9) / 10 = 3 pages. An empty list has 0
        // pages.
        const int totalPages = int((state.records.size() + size - 1) / size);
        QJsonArray resumes;
        // Computed in the wider type so that a large page number does not overflow; a page past
        // the end gives an empty array.
        for (qsizetype i = qsizetype(page - 1) * size; i < state.records.size() && i < qsizetype(page) * size; ++i)
            resumes.append(recordJson(state.records.at(i)));
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{
            {QStringLiteral("total_pages"), totalPages}, {QStringLiteral("resumes"), resumes}}));
    });

    // For a test driving the real app against a running stand-in: the account starts again
    // with no resume (the stand-in keeps one list for every account).
    service.addRoute("POST", QStringLiteral("/api/test/resumes/clear"), [&state](const Request &, const Responder &responder) {
        // Only the records go: the jobs, the uploads and the id counter stay, so new records do
        // not reuse old ids.
        state.records.clear();
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{}));
    });

    service.addRoute("POST", QStringLiteral("/api/resumes"), [&state](const Request &request, const Responder &responder) {
        ResumeRoutesState::Record record;
        record.id = state.nextRecordId++;
        // Only the title is taken from the body; a resume sent along is ignored here and has to
        // come by PATCH.
        record.title = request.jsonBody().value(QStringLiteral("title")).toString();
        record.updateAt = nowMs();
        state.records.prepend(record);
        LocalService::sendJson(responder, LocalService::envelope(recordJson(record)));
    });

    service.addRoute("GET", QStringLiteral("/api/resumes/{id}"), [&state](const Request &request, const Responder &responder) {
        if (const ResumeRoutesState::Record *record = state.record(idOf(request)))
            LocalService::sendJson(responder, LocalService::envelope(recordJson(*record)));
        else
            notFound(responder);
    });

    service.addRoute("PATCH", QStringLiteral("/api/resumes/{id}"), [&state](const Request &request, const Responder &responder) {
        // Comes before the lookup, so the record stays as it was and an unknown id gets the 500 as
        // well.
        if (state.failingPatches > 0) {
            --state.failingPatches;
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue::Null, 500, QStringLiteral("failed")),
                                   QHttpServerResponder::StatusCode::InternalServerError);
            return;
        }
        ResumeRoutesState::Record *record = state.record(idOf(request));
        if (!record) {
            notFound(responder);
            return;
        }
        const QJsonObject body = request.jsonBody();
        // Presence decides: a member that is missing leaves the old value, while an explicit null
        // for the resume replaces it.
        if (body.contains(QStringLiteral("resume")))
            record->resume = body.value(QStringLiteral("resume"));
        if (body.contains(QStringLiteral("title")))
            record->title = body.value(QStringLiteral("title")).toString();
        // Set even if the body named neither member. The record keeps its place in the list, which
        // is not sorted by this time.
        record->updateAt = nowMs();
        LocalService::sendJson(responder, LocalService::envelope(QJsonValue::Null));
    });

    service.addRoute("DELETE", QStringLiteral("/api/resumes/{id}"), [&state](const Request &request, const Responder &responder) {
        const qint64 id = idOf(request);
        const auto before = state.records.size();
        state.records.removeIf([id](const ResumeRoutesState::Record &r) { return r.id == id; });
        // An unchanged size means nothing matched, so deleting the same id twice gives 404 the
        // second time. A finished import job keeps its resume_id even when that record is gone.
        if (state.records.size() == before)
            notFound(responder);
        else
            LocalService::sendJson(responder, LocalService::envelope());
    });
}
