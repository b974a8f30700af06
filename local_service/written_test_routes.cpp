/*
 * Plays a scripted written-test backend: a signed init call hands out upload targets, an unsigned
 * PUT or POST to such a target fills in the stored upload, and a signed answer call streams a list
 * of events. The handlers share one WrittenTestRoutesState, captured by reference at registration,
 * which holds both the switches and the uploads. Init has to come before the upload, because a ref
 * that is not in state.uploads gets a 404. The answer call does not look at the uploads and plays
 * its script whatever was sent.
 */
#include "written_test_routes.h"

#include "account_routes.h"
#include "analysis_stand_in.h"
#include "upload_target.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;

WrittenTestRoutesState &stateOf(LocalService &service)
{
    return analysis_stand_in::stateOf<WrittenTestRoutesState>(service, QStringLiteral("writtenTestRoutesState"));
}

// Writes each event on its own turn, then closes: the client sees the answer arrive in pieces.
void streamEvents(const Responder &responder, QList<QByteArray> events, int intervalMs)
{
    QTcpSocket *socket = responder->socket();
    // The head names no length, so the closing connection is what marks the end of the body.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                  "Connection: close\r\n\r\n");
    socket->flush();
    // A child of the socket, so the timer cannot outlive the socket its lambda writes to.
    auto *timer = new QTimer(socket);
    timer->setInterval(intervalMs);
    auto next = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [responder, socket, timer, events, next]() {
        // Closing takes a tick of its own: five events are written on ticks 1 to 5 and tick 6
        // disconnects. An empty list sends the head alone and closes on the first tick.
        if (*next >= events.size()) {
            timer->stop();
            timer->deleteLater();
            socket->disconnectFromHost();
            return;
        }
        socket->write("data: " + events.at((*next)++) + "\n\n");
        socket->flush();
    });
    timer->start();
}

} // namespace

WrittenTestRoutesState &writtenTestRoutesState(LocalService &service)
{
    return stateOf(service);
}

void registerWrittenTestRoutes(LocalService &service)
{
    WrittenTestRoutesState &state = stateOf(service);

    service.addRoute("POST", QStringLiteral("/api/interview/written_exam_question/v3/image_uploads"),
                     signedRoute(service, [&state, &service](const Request &request, const Responder &responder,
                                                             AccountStandIn::Account &) {
        // A refusal returns before anything is added to state.uploads.
        if (state.initBusinessCode != 0) {
            LocalService::sendBusinessError(responder, state.initBusinessCode, state.initMessage);
            return;
        }
        const QJsonObject body = request.jsonBody();
        QJsonArray items;
        for (int i = 0; i < state.uploadItems; ++i) {
            // Stored before the answer goes out, so the upload that follows finds its ref. Items
            // of one init differ in ref but carry the same request_id.
            WrittenTestRoutesState::Upload upload;
            upload.ref = QStringLiteral("wt-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            upload.requestId = body.value(QStringLiteral("request_id")).toString();
            state.uploads.append(upload);
            items.append(QJsonObject{{QStringLiteral("image_ref"), upload.ref},
                                     {QStringLiteral("upload_url"),
                                      service.baseUrl() + QStringLiteral("/uploads/written-test/") + upload.ref},
                                     {QStringLiteral("method"), state.uploadMethod},
                                     {QStringLiteral("headers"), state.uploadHeaders},
                                     {QStringLiteral("max_bytes"), state.maxBytes}});
        }
        // Unix seconds: with now at 1000 the targets expire at 1600 and the image refs at 4600.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{
                                              {QStringLiteral("expires_at"), now + 600},
                                              {QStringLiteral("image_ref_expires_at"), now + 3600},
                                              {QStringLiteral("uploads"), items}}));
    }));

    // Both methods lead to the same handler, so uploadMethod can name either one.
    for (const char *method : {"PUT", "POST"}) {
        service.addRoute(method, QStringLiteral("/uploads/written-test/{ref}"),
                         [&state](const Request &request, const Responder &responder) {
            answerUploadTarget(state.uploads, state.uploadStatus, request, responder);
        });
    }

    service.addRoute("POST", QStringLiteral("/api/interview/written_exam_question/v3"),
                     signedRoute(service, [&state](const Request &, const Responder &responder,
                                                   AccountStandIn::Account &) {
        streamEvents(responder, state.answerEvents, state.answerEventIntervalMs);
    }));
}
