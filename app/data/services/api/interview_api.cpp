/*
 * Carries out the interview service's session, catalog, hotword, balance and resume operations,
 * plus a direct WebSocket connection to a PC. The HTTP methods share one shape: build the query or
 * JSON body, then await the client's sendRequest with a parser where the reply's data is wanted. A
 * copilot session connects either straight through the client or, when an edge node is chosen, to
 * the address and token that a prepare request returns. The PC connection bypasses the client and
 * drives its own socket, racing handshake, failure, cancellation and a time limit through a
 * PcRelayAttempt, whose first outcome stands.
 */
#include "interview_api.h"

#include "clock.h"
#include "utils/app_exception.h"
#include "utils/json_read.h"
#include "utils/ordered_json.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QUrl>
#include <QWebSocket>

#include <cmath>

namespace {

const QString kSessionPath = QStringLiteral("/api/interview/session/v2");

// The data of every endpoint here is one object.
QJsonObject objectOf(const QJsonValue &data, const char *what)
{
    return json_read::Reader::of(data, QLatin1String(what)).object();
}

// The edge token and the interview audio never travel in clear: wss only, ws only to a
// loopback host (the local stand-in).
bool isSecureEdgeAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return isSecureOrLoopback(url, WireTransport::webSocket);
}

// Settles on the first of: handshake done, socket failure, caller gave up, time limit.
class PcRelayAttempt : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Pending, Connected, Failed, Cancelled, TimedOut };
    Outcome outcome = Outcome::Pending;
    QString failure;

    // Only the first call counts. A failing socket may report an error and then a disconnect; the
    // error's text is kept and the later "connection closed" is ignored.
    void settle(Outcome o, const QString &text = {})
    {
        if (outcome != Outcome::Pending)
            return;
        // Both fields are stored before the signal goes out, because settled() wakes the waiting
        // coroutine, which reads them.
        outcome = o;
        failure = text;
        emit settled();
    }
signals:
    void settled();
};

} // namespace

// The direct connection passes false for keepEdgeMembers and the edge prepare request passes true,
// so both routes describe the session through this one function.
QueryParams interviewSessionQueryParams(const InterviewCopilotSessionInitialSettingsApiModel &settings,
                                        bool keepEdgeMembers)
{
    QueryParams query;
    for (const auto &[key, value] : settings.toJson()) {
        // Matches by wire name, so renaming either key in the settings' toJson() would let it slip
        // into the direct connection's query.
        if (!keepEdgeMembers && (key == QLatin1String("edge_node_id") || key == QLatin1String("edge_region")))
            continue;
        query.append({key, value});
    }
    if (settings.mode == InterviewCopilotSessionMode::doubleStream)
        query.append({QStringLiteral("audio_protocol"), QStringLiteral("framed-v1")});
    return query;
}

// A null clock is replaced by the system clock, so connectToPc can create its timer without a
// check.
InterviewApiImpl::InterviewApiImpl(BaseApiClient *client, Clock *clock, QNetworkAccessManager *network,
                                   UploadTimeLimits uploadLimits)
    : m_client(client), m_clock(clock ? clock : Clock::system()), m_network(network), m_uploadLimits(uploadLimits)
{
}

QCoro::Task<Result<WebSocketChannel>>
InterviewApiImpl::startInterviewCopilotSession(InterviewCopilotSessionInitialSettingsApiModel settings)
{
    // Trimmed first, so an absent id, "" and "  " all count as no chosen node and take the direct
    // route.
    const QString edgeNodeId = settings.selectedEdgeNodeId.value_or(QString()).trimmed();
    if (edgeNodeId.isEmpty())
        co_return co_await m_client->connectWebSocket(kSessionPath, interviewSessionQueryParams(settings, false), true);

    const auto prepared = co_await prepareInterviewEdgeSession(settings);
    if (prepared.isError())
        co_return Result<WebSocketChannel>::error(prepared.errorPtr());
    const auto &edge = prepared.value();
    // A reply can parse well and still hold blank credentials; that becomes an error here instead
    // of a connection attempt bound to fail.
    if (edge.edgeWsUrl.trimmed().isEmpty() || edge.edgeSessionToken.trimmed().isEmpty())
        co_return Result<WebSocketChannel>::error(
            FormatException(QStringLiteral("Edge prepare response is missing WebSocket credentials")));
    // Must stay ahead of the query below: the token travels in the address's query, so the
    // transport has to be settled before it is attached.
    if (!isSecureEdgeAddress(QUrl(edge.edgeWsUrl)))
        co_return Result<WebSocketChannel>::error(
            FormatException(QStringLiteral("Edge prepare response WebSocket address must use wss")));
    // Only the edge token goes to the edge node; the user's own token stays home.
    QueryParams edgeQuery;
    edgeQuery.append({QStringLiteral("token"), edge.edgeSessionToken});
    co_return co_await m_client->connectWebSocket(edge.edgeWsUrl, std::move(edgeQuery), false);
}

QCoro::Task<Result<InterviewEdgePrepareResponseApiModel>>
InterviewApiImpl::prepareInterviewEdgeSession(InterviewCopilotSessionInitialSettingsApiModel settings)
{
    ApiRequestOptions options;
    // Edge members are kept because this request is the one that tells the service which node was
    // chosen.
    options.queryParams = interviewSessionQueryParams(settings, true);
    options.jsonBody = QJsonObject{{QStringLiteral("default_answer_instruction"), QString()}};
    co_return co_await m_client->sendRequest<InterviewEdgePrepareResponseApiModel>(
        [](const QJsonValue &data) {
            return InterviewEdgePrepareResponseApiModel::fromJson(objectOf(data, "edge prepare response"));
        },
        QStringLiteral("POST"), QStringLiteral("/api/interview/session/edge_prepare"),
        std::move(options));
}

QCoro::Task<Result<InterviewLanguagesApiModel>>
InterviewApiImpl::getInterviewLanguages(QString locale, std::optional<QString> edgeNodeId)
{
    QueryParams query{{QStringLiteral("locale"), locale}};
    // No id and an empty id both leave the key out of the query, rather than sending it with an
    // empty value.
    if (edgeNodeId && !edgeNodeId->isEmpty())
        query.append({QStringLiteral("edge_node_id"), *edgeNodeId});
    ApiRequestOptions options;
    options.queryParams = query;
    co_return co_await m_client->sendRequest<InterviewLanguagesApiModel>(
        [](const QJsonValue &data) {
            return InterviewLanguagesApiModel::fromJson(objectOf(data, "language catalog"));
        },
        QStringLiteral("GET"), QStringLiteral("/api/interview/languages"), std::move(options));
}

QCoro::Task<Result<InterviewModelTiersResponseApiModel>> InterviewApiImpl::getInterviewModelTiers()
{
    co_return co_await m_client->sendRequest<InterviewModelTiersResponseApiModel>(
        [](const QJsonValue &data) {
            return InterviewModelTiersResponseApiModel::fromJson(objectOf(data, "model tiers"));
        },
        QStringLiteral("GET"), QStringLiteral("/api/interview/model_tiers"));
}

QCoro::Task<Result<InterviewEdgeNodeListResponseApiModel>> InterviewApiImpl::listInterviewEdgeNodes()
{
    co_return co_await m_client->sendRequest<InterviewEdgeNodeListResponseApiModel>(
        [](const QJsonValue &data) {
            return InterviewEdgeNodeListResponseApiModel::fromJson(objectOf(data, "edge nodes"));
        },
        QStringLiteral("GET"), QStringLiteral("/api/interview/session/edge_nodes"));
}

QCoro::Task<Result<InterviewHotwordListResponseApiModel>> InterviewApiImpl::listInterviewHotwords()
{
    co_return co_await m_client->sendRequest<InterviewHotwordListResponseApiModel>(
        [](const QJsonValue &data) {
            return InterviewHotwordListResponseApiModel::fromJson(objectOf(data, "hotwords"));
        },
        QStringLiteral("GET"), QStringLiteral("/api/interview/hotwords"));
}

QCoro::Task<Result<InterviewHotwordListResponseApiModel>> InterviewApiImpl::replaceInterviewHotwords(QStringList terms)
{
    // Each term becomes its own object, in the order given, with duplicates and blanks passed on:
    // "Qt", "C++" gives {"items":[{"text":"Qt"},{"text":"C++"}]}. An empty list sends an empty
    // "items" array.
    QList<OrderedJsonObject> items;
    for (const QString &term : terms)
        items.append(OrderedJsonObject().insert(QStringLiteral("text"), term));
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(OrderedJsonObject().insert(QStringLiteral("items"), items).toJson());
    co_return co_await m_client->sendRequest<InterviewHotwordListResponseApiModel>(
        [](const QJsonValue &data) {
            return InterviewHotwordListResponseApiModel::fromJson(objectOf(data, "hotwords"));
        },
        QStringLiteral("PUT"), QStringLiteral("/api/interview/hotwords"), std::move(options));
}

// Goes through JSON text instead of a QJsonObject, which would sort the keys by name and lose the
// order they were inserted in.
ApiRequestOptions InterviewApiImpl::withBody(const OrderedJsonObject &body)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(body.toJson());
    return options;
}

// The first parameter is unnamed because it is ignored: passing true changes nothing in the
// request.
QCoro::Task<Result<InterviewHotwordGenerationApiModel>>
InterviewApiImpl::generateInterviewHotwords(bool, std::optional<qint64> jdAttemptId, qint64 resumeId)
{
    // The one caller merges the answer into the list the user edits, so the service never
    // applies the terms itself: "apply" is always false.
    OrderedJsonObject body;
    body.insert(QStringLiteral("resume_id"), resumeId);
    // Without an attempt the key is left out, not sent as null: resume 7 alone gives
    // {"resume_id":7,"apply":false}.
    if (jdAttemptId)
        body.insert(QStringLiteral("jd_analysis_attempt_id"), *jdAttemptId);
    body.insert(QStringLiteral("apply"), false);
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(body.toJson());
    co_return co_await m_client->sendRequest<InterviewHotwordGenerationApiModel>(
        [](const QJsonValue &data) {
            return InterviewHotwordGenerationApiModel::fromJson(objectOf(data, "hotword generation"));
        },
        QStringLiteral("POST"), QStringLiteral("/api/interview/hotwords/generate"),
        std::move(options));
}

// The balance is the "point" member of the user's profile; the rest of the profile is not read.
QCoro::Task<Result<qint64>> InterviewApiImpl::getUserBalance()
{
    co_return co_await m_client->sendRequest<qint64>(
        [](const QJsonValue &data) -> qint64 {
            const auto profile = json_read::Reader::of(data, QStringLiteral("profile"));
            const QJsonValue point = profile.value("point");
            const double value = point.toDouble();
            // Only the parsed value is at hand here, so 1200.0 passes as 1200.
            if (!point.isDouble() || std::trunc(value) != value || std::fabs(value) >= 9007199254740992.0)
                profile.fail("point", QStringLiteral("must be an integer"));
            // The limit above is 2^53; below it a double holds each integer exactly, so the cast
            // loses nothing. 12.5 is refused because its truncation, 12, differs. This line relies
            // on fail() not returning.
            return qint64(value);
        },
        QStringLiteral("GET"), QStringLiteral("/api/user/profile"));
}

QCoro::Task<Result<WebSocketChannel>>
InterviewApiImpl::connectToPc(QString host, int port, std::shared_ptr<PcRelayConnectCancellation> cancellation,
                              qint64 timeLimitMs)
{
    // A caller whose time is already used up gets the same timeout error as a slow connection,
    // without a socket being created.
    if (timeLimitMs <= 0)
        co_return Result<WebSocketChannel>::error(TimeoutException(QStringLiteral("PC relay connection timed out")));
    // The caller can shorten the limit but not stretch it: 3000 stays 3000, 60000 becomes 10000.
    timeLimitMs = std::min(timeLimitMs, kPcRelayMaxTimeLimitMs);

    auto socket = std::make_shared<QWebSocket>();
    // Lives in the coroutine frame and is captured by reference below. It is also the context
    // object of those connections, so they end with it and cannot call into a dead frame.
    PcRelayAttempt attempt;
    QObject::connect(socket.get(), &QWebSocket::connected, &attempt,
                     [&attempt] { attempt.settle(PcRelayAttempt::Outcome::Connected); });
    // Captures the raw pointer on purpose: a shared_ptr held by the socket's own connection would
    // keep the socket alive for as long as that connection exists.
    QObject::connect(socket.get(), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &attempt,
                     [&attempt, s = socket.get()] { attempt.settle(PcRelayAttempt::Outcome::Failed, s->errorString()); });
    // A peer that closes during the handshake ends the wait at once instead of leaving it to the
    // time limit.
    QObject::connect(socket.get(), &QWebSocket::disconnected, &attempt,
                     [&attempt] { attempt.settle(PcRelayAttempt::Outcome::Failed, QStringLiteral("connection closed")); });
    if (cancellation) {
        QObject::connect(cancellation.get(), &PcRelayConnectCancellation::cancelled, &attempt,
                         [&attempt] { attempt.settle(PcRelayAttempt::Outcome::Cancelled); });
        // cancel() emits only once, so a token cancelled before this call would never signal
        // again; its state has to be read as well.
        if (cancellation->isCancelled())
            attempt.settle(PcRelayAttempt::Outcome::Cancelled);
    }
    std::unique_ptr<ClockTimer> limit(m_clock->createTimer());
    limit->setSingleShot(true);
    QObject::connect(limit.get(), &ClockTimer::timeout, &attempt,
                     [&attempt] { attempt.settle(PcRelayAttempt::Outcome::TimedOut); });

    // Skipped when the token was already cancelled, so neither the timer nor the socket is
    // started.
    if (attempt.outcome == PcRelayAttempt::Outcome::Pending) {
        // Started before open(), so the limit covers the whole attempt.
        limit->start(timeLimitMs);
        socket->open(QUrl(QStringLiteral("ws://%1:%2/").arg(host).arg(port)));
        // open() may settle the attempt before it returns. Awaiting settled() after it has been
        // emitted would never finish, hence the second look at the outcome.
        if (attempt.outcome == PcRelayAttempt::Outcome::Pending)
            co_await qCoro(&attempt, &PcRelayAttempt::settled);
    }
    limit->stop();
    // On success the socket outlives the attempt, so its later errors and disconnects belong to
    // the new holder. On the other outcomes this keeps the abort() below from reporting back here.
    QObject::disconnect(socket.get(), nullptr, &attempt, nullptr);

    if (attempt.outcome == PcRelayAttempt::Outcome::Connected)
        co_return Result<WebSocketChannel>::ok(socket);

    // A half-open connection is dropped whole; failures while dropping it do not matter.
    socket->abort();
    switch (attempt.outcome) {
    case PcRelayAttempt::Outcome::Cancelled:
        co_return Result<WebSocketChannel>::error(NetworkException(QStringLiteral("PC relay connection cancelled")));
    case PcRelayAttempt::Outcome::TimedOut:
        co_return Result<WebSocketChannel>::error(TimeoutException(QStringLiteral("PC relay connection timed out")));
    // Only Failed gets here: Connected has returned above, and the wait does not end while the
    // outcome is Pending.
    default:
        co_return Result<WebSocketChannel>::error(
            NetworkException(QStringLiteral("Failed to connect to PC: ") + attempt.failure));
    }
}

namespace {

// Encoding keeps an id that contains "/" or "?" from changing which path is addressed.
QString resumePath(const QString &id)
{
    return QStringLiteral("/api/resumes/") + encodePathSegment(id);
}

} // namespace

QCoro::Task<Result<ListResumesResponseApiModel>> InterviewApiImpl::listResumes(int page)
{
    ApiRequestOptions options;
    options.queryParams = QueryParams{{QStringLiteral("page"), QString::number(page)}};
    // The model's own fromJson is the parser here, without objectOf, so it receives the reply's
    // data as it is and has to check the shape itself.
    co_return co_await m_client->sendRequest<ListResumesResponseApiModel>(&ListResumesResponseApiModel::fromJson,
                                                                          QStringLiteral("GET"),
                                                                          QStringLiteral("/api/resumes"),
                                                                          std::move(options));
}

QCoro::Task<Result<ThreadApiModel>> InterviewApiImpl::getResume(QString id)
{
    co_return co_await m_client->sendRequest<ThreadApiModel>(&ThreadApiModel::fromJson, QStringLiteral("GET"),
                                                             resumePath(id));
}

QCoro::Task<Result<ThreadApiModel>> InterviewApiImpl::createResume(QString title)
{
    ApiRequestOptions options;
    options.jsonBody = QJsonObject{{QStringLiteral("title"), title}};
    co_return co_await m_client->sendRequest<ThreadApiModel>(&ThreadApiModel::fromJson, QStringLiteral("POST"),
                                                             QStringLiteral("/api/resumes"), std::move(options));
}

QCoro::Task<Result<void>> InterviewApiImpl::updateResume(QString id, Resume resume)
{
    OrderedJsonObject body;
    // The document is nested under "resume". updateResumeTitle sends PATCH to the same path, so
    // the body's key is what tells the two updates apart.
    body.insert(QStringLiteral("resume"), resume_json::toJson(resume));
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(body.toJson());
    // The void form takes no parser: the caller learns of success or an error, and nothing from
    // the reply's data.
    co_return co_await m_client->sendRequest<void>(QStringLiteral("PATCH"), resumePath(id), std::move(options));
}

QCoro::Task<Result<void>> InterviewApiImpl::updateResumeTitle(QString id, QString title)
{
    ApiRequestOptions options;
    // One key has no order to keep, so a plain QJsonObject is enough here.
    options.jsonBody = QJsonObject{{QStringLiteral("title"), title}};
    co_return co_await m_client->sendRequest<void>(QStringLiteral("PATCH"), resumePath(id), std::move(options));
}

QCoro::Task<Result<void>> InterviewApiImpl::deleteResume(QString id)
{
    co_return co_await m_client->sendRequest<void>(QStringLiteral("DELETE"), resumePath(id));
}

#include "interview_api.moc"
