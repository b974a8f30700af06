/*
 * Plays the server side of importing documents into the knowledge base. A client asks for an
 * upload target, PUTs the file there, creates a batch from the received uploads, reads the batch
 * until its pairs appear, then posts the pairs it wants as a save attempt and reads that until it
 * ends. Nothing runs on a timer: reads move batches and save attempts forward, as the switches in
 * the shared state script it. Uploads, batches and attempts draw their ids from one counter and
 * carry the account key, which the signed handlers check before they show or use a record. A
 * successful save writes into the lists of the knowledge base routes.
 */
#include "knowledge_import_routes.h"

#include "account_routes.h"
#include "analysis_stand_in.h"
#include "knowledge_base_routes.h"
#include "upload_target.h"

#include <QDateTime>
#include <QJsonObject>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;
using State = KnowledgeImportRoutesState;
using Status = QHttpServerResponder::StatusCode;

const QString kBase = QStringLiteral("/api/interview/qa_pairs");

// Has to pick the same key as the knowledge base routes: finish() uses it to measure the room and
// to add the pairs, and a different key would put them in a list the account does not read.
QString accountKeyOf(const AccountStandIn::Account &account)
{
    return account.phone.isEmpty() ? account.email : account.phone;
}

// Callers must return after this, since it sends the answer but does not end the handler.
void invalid(const Responder &responder, const QString &why)
{
    LocalService::sendBusinessError(responder, State::kInvalidRequest, why);
}

// Fails at the HTTP level as well as in the envelope, so a client sees a server failure rather
// than a business refusal. The list and save-creation switches use it.
void serverError(const Responder &responder)
{
    LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 500, QStringLiteral("failed")),
                           Status::InternalServerError);
}

// The result of a batch when no extractedPairs are set, so a finished one has three pairs to show.
// The evidence text goes to the client only; finish() stores just q and a.
QJsonArray numberedPairs()
{
    QJsonArray out;
    for (int i = 1; i <= 3; ++i)
        out.append(QJsonObject{{QStringLiteral("q"), QStringLiteral("Question %1").arg(i)},
                               {QStringLiteral("a"), QStringLiteral("Answer %1").arg(i)},
                               {QStringLiteral("evidence"), QStringLiteral("Passage %1").arg(i)}});
    return out;
}

// The pairs are in the batch from its creation, but they, the quality and the count are held back
// until the status is succeeded. Before that the client gets an empty list and nulls.
QJsonObject batchJson(const State &state, const State::Batch &batch)
{
    QJsonArray files;
    // Files follow the order of the batch's refs. A ref without an upload adds no entry, so a
    // batch made by addBatch() alone reports a file_count of 0.
    for (const QString &ref : batch.uploadRefs) {
        for (const State::Upload &upload : state.uploads) {
            if (upload.ref == ref)
                files.append(QJsonObject{{QStringLiteral("file_name"), upload.name},
                                         {QStringLiteral("file_type"), upload.contentType},
                                         {QStringLiteral("file_size_bytes"), double(upload.size)}});
        }
    }
    const bool done = batch.status == QLatin1String("succeeded");
    // Ids and times go out as doubles, which hold whole numbers exactly up to 2^53. created_at is
    // in milliseconds, while expires_at of an upload target is in seconds.
    QJsonObject out{{QStringLiteral("batch_id"), double(batch.id)},
                       {QStringLiteral("status"), batch.status},
                       {QStringLiteral("pairs"), done ? batch.pairs : QJsonArray()},
                       {QStringLiteral("document_quality"), done ? QJsonValue(QStringLiteral("good")) : QJsonValue()},
                       {QStringLiteral("warnings"), QJsonArray()},
                       {QStringLiteral("extracted_count"), done ? QJsonValue(batch.pairs.size()) : QJsonValue()},
                       {QStringLiteral("source"), QJsonObject{{QStringLiteral("file_count"), files.size()},
                                                              {QStringLiteral("files"), files}}},
                       {QStringLiteral("created_at"), double(batch.createdAt)}};
    if (!batch.errorMessage.isEmpty())
        out.insert(QStringLiteral("error_message"), batch.errorMessage);
    return out;
}

// One read moves a batch one step along the scripted path.
void advance(State &state, State::Batch &batch)
{
    // With the steps running and succeeded, a queued batch becomes running on the first read,
    // succeeded on the second, and then stays. A status outside the script, such as one a test
    // gave to addBatch(), does not move unless it is queued. The lookup finds the first match, so
    // listing running twice in a row holds the batch there instead of adding a read.
    const qsizetype at = state.batchSteps.indexOf(batch.status);
    if (batch.status == QLatin1String("queued") && !state.batchSteps.isEmpty())
        batch.status = state.batchSteps.first();
    else if (at >= 0 && at + 1 < state.batchSteps.size())
        batch.status = state.batchSteps.at(at + 1);
}

// requested_count is known from the start, while inserted_count is set by finish() on success. The
// error members are left out, not sent empty, unless the attempt has them.
QJsonObject attemptJson(const State::SaveAttempt &attempt)
{
    QJsonObject out{{QStringLiteral("attempt_id"), double(attempt.id)},
                    {QStringLiteral("status"), attempt.status},
                    {QStringLiteral("requested_count"), attempt.pairs.size()},
                    {QStringLiteral("inserted_count"), double(attempt.insertedCount)}};
    if (!attempt.errorCode.isEmpty())
        out.insert(QStringLiteral("error_code"), attempt.errorCode);
    if (!attempt.errorMessage.isEmpty())
        out.insert(QStringLiteral("error_message"), attempt.errorMessage);
    return out;
}

// The attempt ends: the pairs go in when the capacity takes them all, else nothing does.
void finish(LocalService &service, State::SaveAttempt &attempt)
{
    KnowledgeBaseRoutesState &kb = knowledgeBaseRoutesState(service);
    // Measured when the attempt ends, not when it is created, so packs paid or items deleted in
    // between count. With a limit of 100 and 98 items stored the room is 2: two pairs fit, three
    // fail and none of them is stored. The room is negative when the list is already over the
    // limit, and the attempt fails then too.
    const qint64 room = knowledgeBaseLimit(service, attempt.accountKey) - kb.pairs.value(attempt.accountKey).size();
    if (attempt.pairs.size() > room) {
        attempt.status = QStringLiteral("failed");
        attempt.errorCode = QStringLiteral("capacity_exceeded");
        attempt.errorMessage = QStringLiteral("not enough capacity");
        return;
    }
    // add() puts each pair at the front, so the last pair of the attempt ends up first in the
    // list. A pair without q or a is stored with an empty text in its place.
    for (const QJsonValue &pair : std::as_const(attempt.pairs))
        kb.add(attempt.accountKey, pair[QStringLiteral("q")].toString(), pair[QStringLiteral("a")].toString());
    attempt.status = QStringLiteral("succeeded");
    attempt.insertedCount = attempt.pairs.size();
}

// Runs the handler only after the signature check and this state's own refusal switch, so refusing
// import calls leaves the plain knowledge base calls working. The service is captured by reference
// and must outlive the handler.
LocalService::Handler route(LocalService &service,
                            std::function<void(const Request &, const Responder &, State &, const QString &)> handler)
{
    return signedRoute(service, [&service, handler = std::move(handler)](const Request &request,
                                                                         const Responder &responder,
                                                                         AccountStandIn::Account &account) {
        State &state = knowledgeImportRoutesState(service);
        if (state.refuseWith) {
            LocalService::sendBusinessError(responder, *state.refuseWith, QStringLiteral("refused"));
            return;
        }
        handler(request, responder, state, accountKeyOf(account));
    });
}

// Text that is no number, or is too large for 64 bits, gives no id, so callers can answer "not
// found" instead of looking up 0.
std::optional<qint64> idCapture(const Request &request)
{
    bool ok = false;
    const qint64 id = request.captures.value(0).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

KnowledgeImportRoutesState &knowledgeImportRoutesState(LocalService &service)
{
    return analysis_stand_in::stateOf<KnowledgeImportRoutesState>(service, QStringLiteral("knowledgeImportRoutesState"));
}

// Returns null for an unknown id and does not look at the account, so a handler has to compare the
// key itself. The pointer leads into the list and must not be kept past a change to it, such as
// the next addBatch().
KnowledgeImportRoutesState::Batch *KnowledgeImportRoutesState::batch(qint64 id)
{
    for (Batch &b : batches) {
        if (b.id == id)
            return &b;
    }
    return nullptr;
}

// Used by the creation call and open to tests that need a batch in a given status. The reference
// is to the stored batch, so the caller can fill in the rest, but it holds only until the list
// changes again.
KnowledgeImportRoutesState::Batch &KnowledgeImportRoutesState::addBatch(const QString &accountKey, const QString &status)
{
    Batch b;
    b.id = nextId++;
    b.accountKey = accountKey;
    b.status = status;
    // Copied now, so changing extractedPairs later affects new batches only.
    b.pairs = extractedPairs.isEmpty() ? numberedPairs() : extractedPairs;
    b.createdAt = QDateTime::currentMSecsSinceEpoch();
    // Newest first, which is the order the list call answers in.
    batches.prepend(b);
    return batches.first();
}

// Records an upload as if its PUT had already arrived, under the batch's own account, so that
// batchJson() has a file to list. The shared counter keeps refs apart: id 7 gives "ref-7".
void KnowledgeImportRoutesState::addReceivedUpload(Batch &batch, const QString &name)
{
    Upload upload;
    upload.id = nextId++;
    upload.ref = QStringLiteral("ref-%1").arg(upload.id);
    upload.accountKey = batch.accountKey;
    upload.name = name;
    upload.contentType = QStringLiteral("text/markdown");
    upload.size = 10;
    upload.received = true;
    uploads.append(upload);
    batch.uploadRefs.append(upload.ref);
}

void registerKnowledgeImportRoutes(LocalService &service)
{
    service.addRoute("POST", kBase + QStringLiteral("/import_uploads"),
                     route(service, [&service](const Request &request, const Responder &responder, State &state,
                                               const QString &key) {
                         const QJsonObject body = request.jsonBody();
                         // The size must be a JSON number, so a size sent as text is refused.
                         // content_type is optional and ends up empty when missing.
                         if (!body.value(QStringLiteral("name")).isString() || !body.value(QStringLiteral("size")).isDouble()) {
                             invalid(responder, QStringLiteral("name and size are required"));
                             return;
                         }
                         State::Upload upload;
                         upload.id = state.nextId++;
                         upload.ref = QStringLiteral("kup-%1").arg(upload.id);
                         // Batch creation later compares this key, so an upload can be used only
                         // by the account that asked for it.
                         upload.accountKey = key;
                         upload.name = body.value(QStringLiteral("name")).toString();
                         upload.contentType = body.value(QStringLiteral("content_type")).toString();
                         upload.size = qint64(body.value(QStringLiteral("size")).toDouble());
                         state.uploads.append(upload);
                         QJsonObject headers;
                         // A header name listed twice keeps its last value, since inserting into
                         // the object replaces.
                         for (const auto &[name, value] : std::as_const(state.uploadHeaders))
                             headers.insert(name, value);
                         // The URL leads back to this same service, and the ref in its path is
                         // what the PUT route below captures. The target is given 900 seconds, 15
                         // minutes, from now.
                         QJsonObject target{
                             {QStringLiteral("upload_id"), double(upload.id)},
                             {QStringLiteral("upload_ref"), upload.ref},
                             {QStringLiteral("upload_url"), service.baseUrl() + QStringLiteral("/local-uploads/knowledge/")
                                                                + upload.ref + QStringLiteral("?signature=stand-in")},
                             {QStringLiteral("headers"), headers},
                             {QStringLiteral("expires_at"), double(QDateTime::currentSecsSinceEpoch() + 900)},
                             {QStringLiteral("max_bytes"), double(state.maxUploadBytes)}};
                         // The method is added last so that the switch can leave it out and
                         // nothing else changes.
                         if (!state.omitUploadMethod)
                             target.insert(QStringLiteral("method"), QStringLiteral("PUT"));
                         LocalService::sendJson(responder, LocalService::envelope(target));
                     }));

    // Registered without route(), because a presigned PUT carries no account token; the ref in the
    // path stands for the upload instead. The refusal switch therefore does not reach this call,
    // and uploadStatus scripts its answer.
    service.addRoute("PUT", QStringLiteral("/local-uploads/knowledge/{ref}"),
                     [&service](const Request &request, const Responder &responder) {
                         State &state = knowledgeImportRoutesState(service);
                         answerUploadTarget(state.uploads, state.uploadStatus, request, responder);
                     });

    service.addRoute("POST", kBase + QStringLiteral("/import_batches"),
                     route(service, [](const Request &request, const Responder &responder, State &state,
                                       const QString &key) {
                         const QJsonObject body = request.jsonBody();
                         const QString requestId = body.value(QStringLiteral("request_id")).toString();
                         const QJsonArray refs = body.value(QStringLiteral("upload_refs")).toArray();
                         // Members that are missing or of the wrong type read as empty, so this
                         // one check covers them as well.
                         if (requestId.isEmpty() || refs.isEmpty()) {
                             invalid(responder, QStringLiteral("request_id and upload_refs are required"));
                             return;
                         }
                         // A repeated request id from the same account gets the existing batch as
                         // it now stands, without moving it a step. This comes before the refs are
                         // checked, so a retry does not depend on them. Two accounts may use the
                         // same request id.
                         for (const State::Batch &batch : std::as_const(state.batches)) {
                             if (batch.accountKey == key && batch.requestId == requestId) {
                                 LocalService::sendJson(responder, LocalService::envelope(batchJson(state, batch)));
                                 return;
                             }
                         }
                         QStringList uploadRefs;
                         for (const QJsonValue &ref : refs) {
                             // The upload must exist, belong to this account and have its bytes
                             // received, so a batch cannot be made between asking for the target
                             // and finishing the PUT.
                             const bool uploaded = std::any_of(state.uploads.cbegin(), state.uploads.cend(), [&](const auto &u) {
                                 return u.ref == ref.toString() && u.accountKey == key && u.received;
                             });
                             // One bad ref refuses the request before addBatch() runs, so no
                             // partly filled batch is left behind.
                             if (!uploaded) {
                                 invalid(responder, QStringLiteral("upload missing"));
                                 return;
                             }
                             uploadRefs.append(ref.toString());
                         }
                         // Must stay a reference: the request id and refs are set after the batch
                         // is in the list, and on a copy they would be lost, along with the retry
                         // check above.
                         State::Batch &batch = state.addBatch(key, QStringLiteral("queued"));
                         batch.requestId = requestId;
                         batch.uploadRefs = uploadRefs;
                         LocalService::sendJson(responder, LocalService::envelope(batchJson(state, batch)));
                     }));

    service.addRoute("GET", kBase + QStringLiteral("/import_batches"),
                     route(service, [](const Request &request, const Responder &responder, State &state,
                                       const QString &key) {
                         // Breaks the list only; reading one batch by its id still works.
                         if (state.failLists) {
                             serverError(responder);
                             return;
                         }
                         bool ok = false;
                         // The limit is required, as a missing one reads as empty text and does
                         // not convert.
                         const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
                         if (!ok || limit < 1) {
                             invalid(responder, QStringLiteral("invalid limit"));
                             return;
                         }
                         // Full decoding turns an encoded comma (%2C) back into a comma before the
                         // split. An empty filter must not be split, since that gives one empty
                         // status which would match no batch.
                         const QString filter = request.query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded);
                         const QStringList statuses = filter.isEmpty() ? QStringList() : filter.split(QLatin1Char(','));
                         QJsonArray items;
                         for (State::Batch &batch : state.batches) {
                             // Batches beyond the limit are skipped before advance(), so they stay
                             // where they are. With a limit of 1 and two batches, only the newer
                             // one moves.
                             if (batch.accountKey != key || items.size() >= limit)
                                 continue;
                             // The filter looks at the status before this read moves it, so asking
                             // for queued can return a batch that now says running.
                             if (!statuses.isEmpty() && !statuses.contains(batch.status))
                                 continue;
                             advance(state, batch);
                             items.append(batchJson(state, batch));
                         }
                         LocalService::sendJson(responder, LocalService::envelope(QJsonObject{{QStringLiteral("items"), items}}));
                     }));

    service.addRoute("GET", kBase + QStringLiteral("/import_batches/{id}"),
                     route(service, [](const Request &request, const Responder &responder, State &state,
                                       const QString &key) {
                         const auto id = idCapture(request);
                         State::Batch *batch = id ? state.batch(*id) : nullptr;
                         // An id that does not parse, an unknown one and another account's batch
                         // all get the same answer. The check comes before advance(), so a foreign
                         // read does not move the batch.
                         if (!batch || batch->accountKey != key) {
                             LocalService::sendBusinessError(responder, State::kNotFound, QStringLiteral("not found"));
                             return;
                         }
                         // Moves first and answers after, so the first read of a queued batch
                         // already shows the first scripted step.
                         advance(state, *batch);
                         LocalService::sendJson(responder, LocalService::envelope(batchJson(state, *batch)));
                     }));

    service.addRoute("POST", kBase + QStringLiteral("/import_save_attempts"),
                     route(service, [&service](const Request &request, const Responder &responder, State &state,
                                               const QString &key) {
                         // Refuses before the body is read and records nothing, so the same
                         // request id starts a fresh attempt once the switch is off.
                         if (state.refuseSaveCreation) {
                             serverError(responder);
                             return;
                         }
                         const QJsonObject body = request.jsonBody();
                         const QString requestId = body.value(QStringLiteral("request_id")).toString();
                         const QJsonArray pairs = body.value(QStringLiteral("pairs")).toArray();
                         if (requestId.isEmpty() || pairs.isEmpty()) {
                             invalid(responder, QStringLiteral("request_id and pairs are required"));
                             return;
                         }
                         // The same request id is the same attempt: a retry adds nothing twice.
                         for (const State::SaveAttempt &attempt : std::as_const(state.attempts)) {
                             // Answers with the attempt as it stands and counts no read.
                             if (attempt.accountKey == key && attempt.requestId == requestId) {
                                 LocalService::sendJson(responder, LocalService::envelope(attemptJson(attempt)));
                                 return;
                             }
                         }
                         State::SaveAttempt attempt;
                         attempt.id = state.nextId++;
                         attempt.accountKey = key;
                         attempt.requestId = requestId;
                         attempt.pairs = pairs;
                         attempt.status = QStringLiteral("queued");
                         // Taken over at creation, so changing saveReads later does not affect
                         // this attempt.
                         attempt.readsLeft = state.saveReads;
                         // With no reads to wait for, the attempt ends inside this call and the
                         // first answer is already final. finish() works on the local copy, so it
                         // has to run before the append stores it.
                         if (!state.saveNeverEnds && attempt.readsLeft == 0)
                             finish(service, attempt);
                         state.attempts.append(attempt);
                         LocalService::sendJson(responder, LocalService::envelope(attemptJson(attempt)));
                     }));

    service.addRoute("GET", kBase + QStringLiteral("/import_save_attempts/{id}"),
                     route(service, [&service](const Request &request, const Responder &responder, State &state,
                                               const QString &key) {
                         const auto id = idCapture(request);
                         for (State::SaveAttempt &attempt : state.attempts) {
                             // Without a valid id each attempt is skipped and the call ends in
                             // "not found", the same as for another account's attempt.
                             if (!id || attempt.id != *id || attempt.accountKey != key)
                                 continue;
                             // Only an active attempt moves, so reading a finished one again
                             // cannot insert its pairs twice. With saveReads at 2, creation
                             // answers queued, the first read running with one left, and the
                             // second calls finish() and shows the outcome.
                             if (attempt.status == QLatin1String("queued") || attempt.status == QLatin1String("running")) {
                                 attempt.status = QStringLiteral("running");
                                 // saveNeverEnds is tested first, so the counter stands still
                                 // while it is on and goes on from the same value when it is
                                 // turned off.
                                 if (!state.saveNeverEnds && --attempt.readsLeft <= 0)
                                     finish(service, attempt);
                             }
                             LocalService::sendJson(responder, LocalService::envelope(attemptJson(attempt)));
                             return;
                         }
                         LocalService::sendBusinessError(responder, State::kNotFound, QStringLiteral("not found"));
                     }));
}
