#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWebSocket>

#include <optional>

// The mock-interview session socket, "/api/mock-interview/session", with scripted turns, and
// the plan and session endpoints (mock_interview_plan_routes.h).
void registerMockInterviewRoutes(LocalService &service);

struct MockInterviewRoutesState {
    // One thing the service does, in script order.
    struct Step {
        enum class Kind { Text, Binary, Drop };
        Kind kind = Kind::Text;
        QByteArray bytes;
        static Step text(const QByteArray &json) { return {Kind::Text, json}; }
        static Step binary(const QByteArray &pcm) { return {Kind::Binary, pcm}; }
        // Aborts the socket without a close frame, as a lost network does.
        static Step drop() { return {Kind::Drop, {}}; }
    };
    struct Received {
        bool binary = false;
        QByteArray bytes;
        int socket = 0; // counted from 0 in handshake order
    };
    struct Closed {
        int socket = 0;
        int code = 0;
        QString reason;
    };

    QList<LocalService::Request> handshakes;
    QList<Received> received; // every socket's, in arrival order
    QList<Closed> closes;     // close frames the client sent
    // Played on each socket when its first "clock_sync" arrives.
    QList<Step> onClockSync;
    // Played when a "stop" arrives; empty leaves the stop unanswered.
    QList<Step> onStop;
    // Every socket is aborted as soon as it opens (a service that keeps dropping).
    bool dropOnOpen = false;
    QList<QPointer<QWebSocket>> sockets;

    // The service's side of every open socket.
    void sendText(const QByteArray &json);
    void sendBinary(const QByteArray &pcm);
    void dropAll();

    QList<QByteArray> receivedTexts() const;
    QList<QByteArray> receivedBinaries() const;
};
MockInterviewRoutesState &mockInterviewRoutesState(LocalService &service);

namespace mock_interview_frames {
QByteArray status(const QString &stage, std::optional<bool> suggestedAnswers = std::nullopt);
QByteArray ready();
QByteArray segmentStart(const QString &responseId);
QByteArray segmentEnd(const QString &responseId, double audioMs);
QByteArray speechStarted(const QString &captionKey);
QByteArray caption(const QString &key, const QString &speaker, const QString &text, bool completed,
                   const QString &responseId = QString());
// answerStatus "writing", "done" or "failed"; empty leaves it out.
QByteArray questionCard(const QString &responseId, const QString &question, const QString &answer = QString(),
                        const QString &answerStatus = QString());
QByteArray ended(const QString &reason = QString());
QByteArray rejection(qint64 code);
QByteArray error();
// A sine tone, 24 kHz mono S16LE.
QByteArray tone(int milliseconds, double hz = 440.0, int sampleRate = 24000);
} // namespace mock_interview_frames
