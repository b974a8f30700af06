#pragma once

#include "platform/audio/desktop_audio_capture_client.h"
#include "platform/relay/pc_relay_server.h"
#include "platform/screenshot/desktop_screenshot_client.h"
#include "utils/signal_subscription.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class BinaryMessenger;
class Clock;
class Completion;
class InterviewAudioSource;

// A start refused by the service's own state (disposed, or cancelled by a stop).
class DesktopPcRelayStateException : public AppException {
public:
    explicit DesktopPcRelayStateException(QString message) : message(std::move(message)) {}
    QString toString() const override { return QStringLiteral("StateError: ") + message; }
    KESTROVA_EXCEPTION_SHARE(DesktopPcRelayStateException)
    QString message;
};

// One relay run on the computer: the server for one purpose, the interview's sound forwarded
// to the phone (the live session's packets, never a capture of its own), and a screenshot of
// the main display for every request the phone makes. A generation number drops the work of
// a start, capture or report that a later start, stop or dispose overtook.
class DesktopPcRelayService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kScreenshotTimeoutMs = 7'000;

    // The server, audio feed and screenshot client stay their owner's.
    DesktopPcRelayService(PcRelayServer *server, InterviewAudioSource *audio, DesktopScreenshotClient *screenshots,
                          Clock *clock, QObject *parent = nullptr);
    ~DesktopPcRelayService() override;

    // The host's relay: the system's interfaces, the sound of the given capture client (which
    // stays its owner's) and the host's screenshot channel, all owned by the service.
    static DesktopPcRelayService *platformDefault(BinaryMessenger *messenger, DesktopAudioCaptureClient *capture,
                                                  Clock *clock);

    // withAudio: the interview with its sound; otherwise the written test. Throws
    // PcRelayBindException, the audio feed's failure, or DesktopPcRelayStateException.
    QCoro::Task<PcRelayServerEndpoint> start(QHostAddress address, bool withAudio);
    QCoro::Task<> stop();
    QCoro::Task<> dispose();

    QList<PcRelayBindCandidate> listBindCandidates() const { return m_listCandidates(); }
    // Where the candidates come from; the system's interfaces unless replaced.
    void setBindCandidateSource(std::function<QList<PcRelayBindCandidate>()> source) { m_listCandidates = std::move(source); }
    QCoro::Task<DesktopScreenshotPermissionStatus> checkScreenshotPermissions();
    QCoro::Task<DesktopScreenshotPermissionStatus> requestScreenshotPermissions();

    bool isRunning() const { return m_running; }
    PcRelayServer *server() const { return m_server; }

signals:
    void clientConnectedChanged(bool connected);
    void screenshotSent();
    // The text that was also sent to the phone.
    void screenshotFailed(const QString &message);
    // The capture's levels, when the sound feed is the desktop capture.
    void audioLevel(const DesktopAudioLevelEvent &event);

private:
    QCoro::Task<PcRelayServerEndpoint> runStart(QHostAddress address, bool withAudio, quint64 generation);
    QCoro::Task<> stopRun();
    QCoro::Task<> handleCommand(PcRelayCommand command);
    void reportFailure(const PcRelayCommand &command, quint64 generation, const QString &code, const QString &message);

    QPointer<PcRelayServer> m_server;
    QPointer<InterviewAudioSource> m_audio;
    QPointer<DesktopScreenshotClient> m_screenshots;
    Clock *m_clock;
    std::function<QList<PcRelayBindCandidate>()> m_listCandidates = &PcRelayServer::listBindCandidates;
    SignalSubscription m_audioSubscription;
    QMetaObject::Connection m_commandConnection;
    struct StartInFlight;
    std::shared_ptr<StartInFlight> m_startInFlight;
    bool m_running = false;
    bool m_disposed = false;
    bool m_screenshotInProgress = false;
    quint64 m_generation = 0;
    std::map<QString, PcRelayLogPace> m_failureLogs; // by code
};
