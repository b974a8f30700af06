/*
 * Plays the service's end of the mock-interview web socket from scripts and records what the
 * client sends. Registration hooks up the plan endpoints and the socket route; each handshake goes
 * to serveSocket, which logs it, turns away a missing bearer header and answers the first
 * "clock_sync" and any "stop" by playing a list of steps. Scripts, logs and socket pointers sit in
 * one state object owned by the service, so a test can change a script beforehand and read the
 * logs afterwards. The frame builders at the end supply the JSON texts and PCM audio for those
 * steps.
 */
#include "mock_interview_routes.h"

#include "mock_interview_plan_routes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cmath>

namespace {

// A QObject around the plain struct, so that the service can own it as a child and QPointer can
// watch it.
class MockInterviewStateHolder : public QObject {
public:
    using QObject::QObject;
    MockInterviewRoutesState state;
};

const QString kHolderName = QStringLiteral("mockInterviewRoutesState");

MockInterviewStateHolder *holderOf(LocalService &service)
{
    // The class has no Q_OBJECT macro, so the lookup goes by object name and casts from QObject.
    // No other direct child of the service may use this name.
    auto *holder = static_cast<MockInterviewStateHolder *>(service.findChild<QObject *>(kHolderName, Qt::FindDirectChildrenOnly));
    if (!holder) {
        holder = new MockInterviewStateHolder(&service);
        // Without the name the next call would miss this holder and build a second one with empty
        // logs. In the default script, the two 200 ms tones add up to the 400 ms that the segment
        // end declares.
        holder->setObjectName(kHolderName);
        // A marked interviewer turn that asks the first question.
        holder->state.onClockSync = {
            MockInterviewRoutesState::Step::text(mock_interview_frames::ready()),
            MockInterviewRoutesState::Step::text(mock_interview_frames::segmentStart(QStringLiteral("r1"))),
            MockInterviewRoutesState::Step::binary(mock_interview_frames::tone(200)),
            MockInterviewRoutesState::Step::binary(mock_interview_frames::tone(200)),
            MockInterviewRoutesState::Step::text(mock_interview_frames::segmentEnd(QStringLiteral("r1"), 400)),
        };
        holder->state.onStop = {MockInterviewRoutesState::Step::text(mock_interview_frames::ended())};
    }
    return holder;
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void play(QWebSocket *socket, const QList<MockInterviewRoutesState::Step> &steps)
{
    using Kind = MockInterviewRoutesState::Step::Kind;
    for (const auto &step : steps) {
        // Checked before each step, since a script can outlast its connection; the remaining steps
        // are then skipped.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        switch (step.kind) {
        case Kind::Text:
            socket->sendTextMessage(QString::fromUtf8(step.bytes));
            break;
        case Kind::Binary:
            socket->sendBinaryMessage(step.bytes);
            break;
        case Kind::Drop:
            socket->abort();
            return;
        }
    }
}

void serveSocket(MockInterviewStateHolder *holder, QWebSocket *socket, const LocalService::Request &handshake)
{
    // The handlers below belong to the socket and may run after the holder is gone, so they go
    // through this guarded pointer and not through the state reference.
    const QPointer<MockInterviewStateHolder> alive(holder);
    MockInterviewRoutesState &state = holder->state;
    // Taken before the append, so the first handshake gets 0. Nothing here removes entries from
    // the list, which keeps the indexes in received and closes valid. A refused handshake uses up
    // an index too.
    const int index = int(state.sockets.size());
    state.handshakes.append(handshake);
    state.sockets.append(socket);
    if (!handshake.header("authorization").startsWith("Bearer ")) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unauthorized"));
        return;
    }
    // Held by pointer because a non-mutable lambda cannot change its captured copies. The flag is
    // per socket: a reconnecting client gets the script again, while a repeated "clock_sync" on
    // the same socket is only recorded.
    auto synced = std::make_shared<bool>(false);
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [alive, socket, index, synced](const QString &text) {
        if (!alive)
            return;
        MockInterviewRoutesState &s = alive->state;
        const QByteArray bytes = text.toUtf8();
        // Logged before parsing, so text that is not JSON still shows up in received; its type
        // reads as empty and starts no script.
        s.received.append({false, bytes, index});
        const QString type = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("type")).toString();
        if (type == QLatin1String("clock_sync") && !std::exchange(*synced, true))
            play(socket, s.onClockSync);
        else if (type == QLatin1String("stop"))
            play(socket, s.onStop);
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [alive, index](const QByteArray &bytes) {
        if (alive)
            alive->state.received.append({true, bytes, index});
    });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [alive, socket, index] {
        // Qt reports the abnormal code when a connection ended without a close frame, as after a
        // lost network, so such endings stay out of closes.
        if (alive && socket->closeCode() != QWebSocketProtocol::CloseCodeAbnormalDisconnection)
            alive->state.closes.append({index, int(socket->closeCode()), socket->closeReason()});
        socket->deleteLater();
    });
    // Queued so that the abort runs from the event loop after this handler has returned, not in
    // the middle of the handshake.
    if (state.dropOnOpen)
        QMetaObject::invokeMethod(socket, &QWebSocket::abort, Qt::QueuedConnection);
}

} // namespace

void MockInterviewRoutesState::sendText(const QByteArray &json)
{
    for (const auto &socket : std::as_const(sockets))
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->sendTextMessage(QString::fromUtf8(json));
}

void MockInterviewRoutesState::sendBinary(const QByteArray &pcm)
{
    for (const auto &socket : std::as_const(sockets))
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->sendBinaryMessage(pcm);
}

void MockInterviewRoutesState::dropAll()
{
    // An abort can emit disconnected at once; that handler only schedules the deletion and leaves
    // this list alone, so the loop stays valid.
    for (const auto &socket : std::as_const(sockets))
        if (socket)
            socket->abort();
}

QList<QByteArray> MockInterviewRoutesState::receivedTexts() const
{
    QList<QByteArray> out;
    for (const auto &r : received)
        if (!r.binary)
            out.append(r.bytes);
    return out;
}

QList<QByteArray> MockInterviewRoutesState::receivedBinaries() const
{
    QList<QByteArray> out;
    for (const auto &r : received)
        if (r.binary)
            out.append(r.bytes);
    return out;
}

MockInterviewRoutesState &mockInterviewRoutesState(LocalService &service)
{
    return holderOf(service)->state;
}

void registerMockInterviewRoutes(LocalService &service)
{
    registerMockInterviewPlanRoutes(service);
    MockInterviewStateHolder *holder = holderOf(service);
    service.addWebSocketRoute(QStringLiteral("/api/mock-interview/session"),
                              [holder](QWebSocket *socket, const LocalService::Request &handshake) {
                                  serveSocket(holder, socket, handshake);
                              });
}

namespace mock_interview_frames {

QByteArray status(const QString &stage, std::optional<bool> suggestedAnswers)
{
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("status")},
                  {QStringLiteral("stage"), stage},
                  {QStringLiteral("deadline_at_ms"), 1'700'000'900'000.0},
                  {QStringLiteral("server_now_ms"), 1'700'000'000'000.0}};
    // Unset leaves the member out, while true and false are both written.
    if (suggestedAnswers)
        o.insert(QStringLiteral("suggested_answers"), *suggestedAnswers);
    return compact(o);
}

QByteArray ready()
{
    return status(QStringLiteral("ready"));
}

QByteArray segmentStart(const QString &responseId)
{
    return compact({{QStringLiteral("type"), QStringLiteral("audio_segment_start")}, {QStringLiteral("response_id"), responseId}});
}

QByteArray segmentEnd(const QString &responseId, double audioMs)
{
    return compact({{QStringLiteral("type"), QStringLiteral("audio_segment_end")},
                    {QStringLiteral("response_id"), responseId},
                    {QStringLiteral("audio_ms"), audioMs}});
}

QByteArray speechStarted(const QString &captionKey)
{
    return compact({{QStringLiteral("type"), QStringLiteral("speech_started")}, {QStringLiteral("caption_key"), captionKey}});
}

QByteArray caption(const QString &key, const QString &speaker, const QString &text, bool completed, const QString &responseId)
{
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("caption")},
                  {QStringLiteral("key"), key},
                  {QStringLiteral("speaker"), speaker},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("completed"), completed}};
    if (!responseId.isEmpty())
        o.insert(QStringLiteral("response_id"), responseId);
    return compact(o);
}

QByteArray questionCard(const QString &responseId, const QString &question, const QString &answer,
                        const QString &answerStatus)
{
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("question_card")},
                  {QStringLiteral("response_id"), responseId},
                  {QStringLiteral("question"), question},
                  {QStringLiteral("answer"), answer}};
    if (!answerStatus.isEmpty())
        o.insert(QStringLiteral("answer_status"), answerStatus);
    return compact(o);
}

QByteArray ended(const QString &reason)
{
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("ended")}};
    if (!reason.isEmpty())
        o.insert(QStringLiteral("reason"), reason);
    return compact(o);
}

QByteArray rejection(qint64 code)
{
    // Carries a code and no type member, unlike the other frames. JSON numbers are doubles, exact
    // for integers up to 2^53.
    return compact({{QStringLiteral("code"), double(code)}, {QStringLiteral("msg"), QStringLiteral("refused")}});
}

QByteArray error()
{
    return compact({{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("message"), QStringLiteral("internal")}});
}

QByteArray tone(int milliseconds, double hz, int sampleRate)
{
    const int samples = sampleRate * milliseconds / 1000;
    // Two bytes a sample: 200 ms at 24000 Hz gives 4800 samples and 9600 bytes. The loop fills
    // them all, so no zeroing is needed.
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // The peak of 12000 fits a qint16. Phase restarts at zero on each call; 200 ms at 440 Hz
        // is 88 whole cycles, so two such tones join without a jump.
        const auto value = qint16(std::lround(12000.0 * std::sin(2.0 * M_PI * hz * i / sampleRate)));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    return pcm;
}

} // namespace mock_interview_frames
