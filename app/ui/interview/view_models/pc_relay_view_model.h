/*
 * Declares the state behind one relay screen. QML reads it through properties that share the
 * single changed signal, while C++ callers use the plain getters and the coroutine operations. The
 * getters defined here return a member or derive their answer from one, so a member that changes
 * without the signal leaves QML showing the old value. Network listing, the relay run and the
 * screenshot permission each have their own fields and can be followed separately.
 */
#pragma once

#include "platform/audio/desktop_audio_capture_client.h"
#include "platform/relay/pc_relay_server.h"
#include "routing/route_extras.h"
#include "utils/result.h"
#include "utils/signal_subscription.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Only pointers to these two are held, so a forward declaration is enough here; code that reaches
// through the pointers has to include the full types.
class Clock;
class DesktopPcRelayService;

// A default-made value means silence: level 0 and nothing heard. Equality compares the doubles
// exactly, so readings that differ in the last bit count as different.
struct PcRelayLiveLevel {
    double level = 0.0;
    bool heard = false;
    bool operator==(const PcRelayLiveLevel &) const = default;
};

// The visual level of a capture level event, and whether it counts as sound.
double pcRelayVisualLevel(double rms, double peak);
bool pcRelayLevelHeard(double rms, double peak);

// The computer's side of one relay screen: network choice, start and stop with readable
// errors, the phone's connection, permissions, a sound check and live levels. Owns its
// service. Texts are the relay's own, in Chinese whatever the interface language.
class PcRelayViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the relay route or the home relay controller")
    Q_PROPERTY(State state READ state NOTIFY changed FINAL)
    Q_PROPERTY(bool clientConnected READ clientConnected NOTIFY changed FINAL)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed FINAL)
    Q_PROPERTY(QString networkError READ networkErrorText NOTIFY changed FINAL)
    Q_PROPERTY(bool canStartRelay READ canStartRelay NOTIFY changed FINAL)
    Q_PROPERTY(bool hasEndpoint READ hasEndpoint NOTIFY changed FINAL)
    Q_PROPERTY(QString address READ address NOTIFY changed FINAL)
    Q_PROPERTY(QString pairingAddress READ pairingAddress NOTIFY changed FINAL)
public:
    enum class State { idle, starting, running, stopping, failed };
    Q_ENUM(State)

    static constexpr qint64 kLiveLevelFreshMs = 400;

    // Takes the service over. The capture client serves the sound check and the audio
    // permissions only; it stays its owner's.
    PcRelayViewModel(DesktopPcRelayService *service, DesktopAudioCaptureClient *capture, Clock *clock,
                     PcRelayPurpose purpose, bool preselectPreferredNetwork = false, QObject *parent = nullptr);
    ~PcRelayViewModel() override;

    PcRelayPurpose purpose() const { return m_purpose; }
    State state() const { return m_state; }
    std::optional<PcRelayServerEndpoint> endpoint() const { return m_endpoint; }
    bool hasEndpoint() const { return m_endpoint.has_value(); }
    // An empty text stands for "no endpoint"; hasEndpoint tells the two cases apart for QML.
    QString address() const { return m_endpoint ? m_endpoint->address() : QString(); }
    QString pairingAddress() const { return m_endpoint ? m_endpoint->pairingAddress() : QString(); }
    bool clientConnected() const { return m_clientConnected; }
    bool securePairingConsumed() const { return m_securePairingConsumed; }
    QString errorMessage() const { return m_errorMessage; }
    // Handed out by reference: it follows later changes of the list and ends with the view model,
    // so copy it before a co_await.
    const QList<PcRelayBindCandidate> &networkCandidates() const { return m_candidates; }
    std::optional<PcRelayBindCandidate> selectedNetworkCandidate() const { return m_selected; }
    bool networkCandidatesLoaded() const { return m_candidatesLoaded; }
    bool networkCandidatesLoading() const { return m_candidatesLoading; }
    std::optional<QString> networkError() const { return m_networkError; }
    // Flattens the optional for the QML property, where no error and an empty message look the
    // same.
    QString networkErrorText() const { return m_networkError.value_or(QString()); }
    // Read this before screenshotPermissionGranted, which is also false while no status is there
    // yet.
    bool hasScreenshotPermissionStatus() const { return m_hasScreenshotPermissionStatus; }
    bool screenshotPermissionGranted() const { return m_screenshotPermissionGranted; }
    bool screenshotPermissionBusy() const { return m_screenshotPermissionBusy; }
    std::optional<QString> screenshotPermissionMessage() const { return m_screenshotPermissionMessage; }
    bool systemAudioHeard() const { return m_systemHeard; }
    bool microphoneHeard() const { return m_microphoneHeard; }
    bool isDisposed() const { return m_disposed; }

    // Computed on each read, with no member behind it, so QML asks again only when changed is
    // emitted.
    bool canStartRelay() const;
    bool canPreflightScreenshot() const;
    bool requiresSecurePairingRefresh() const;

    // QCoro tasks run at the call up to their first suspension, so state may already differ when
    // the call returns.
    QCoro::Task<> refreshNetworkCandidates();
    void selectNetworkCandidate(const PcRelayBindCandidate &candidate);
    QCoro::Task<> start();
    QCoro::Task<> stop();
    QCoro::Task<> refreshSecurePairing();
    // Check and request share one coroutine and differ only in the flag, so a change there reaches
    // both.
    QCoro::Task<Result<void>> checkScreenshotPermissions() { return screenshotPermission(false); }
    QCoro::Task<Result<void>> requestScreenshotPermissions() { return screenshotPermission(true); }
    PcRelayLiveLevel liveAudioLevel(DesktopAudioCaptureSource source) const;
    void dispose();

    // The start failure as the user reads it.
    static QString startErrorText(const AppException &error);

signals:
    void changed();

private:
    QCoro::Task<bool> listCandidates();
    QCoro::Task<Result<void>> screenshotPermission(bool request);
    void setState(State state);
    void notify();
    void resetRelayLevels();
    void cancelRelaySubscriptions();
    bool busyWithChecks() const { return m_screenshotPermissionBusy || m_candidatesLoading; }

    // QPointer becomes null when the object is destroyed elsewhere and deletes nothing itself;
    // test it again after every co_await.
    QPointer<DesktopPcRelayService> m_service;
    QPointer<DesktopAudioCaptureClient> m_capture;
    // Not tracked like the two above: the clock has to outlive its use here.
    Clock *m_clock;
    PcRelayPurpose m_purpose;
    bool m_preselectPreferred;
    State m_state = State::idle;
    std::optional<PcRelayServerEndpoint> m_endpoint;
    bool m_clientConnected = false;
    bool m_securePairingConsumed = false;
    QString m_errorMessage;
    QList<PcRelayBindCandidate> m_candidates;
    // A copy and not an index or pointer into m_candidates, so it stays valid when that list is
    // replaced.
    std::optional<PcRelayBindCandidate> m_selected;
    bool m_candidatesLoaded = false;
    bool m_candidatesLoading = false;
    std::optional<QString> m_networkError;
    bool m_hasScreenshotPermissionStatus = false;
    bool m_screenshotPermissionGranted = false;
    bool m_screenshotPermissionBusy = false;
    std::optional<QString> m_screenshotPermissionMessage;
    bool m_systemHeard = false;
    bool m_microphoneHeard = false;
    // The time lets a reader judge age against kLiveLevelFreshMs: a level stored at 1000 and read
    // at 1300 is 300 ms old, under the limit of 400.
    struct TimedLevel {
        qint64 atMs = 0;
        PcRelayLiveLevel level;
    };
    QHash<int, TimedLevel> m_relayLevels;
    // Kept handles allow these connections to be cut one by one without touching other connections
    // of the same objects.
    QList<QMetaObject::Connection> m_relayConnections;
    // Three separate counters, so a step in one leaves the other two flows alone.
    quint64 m_startGeneration = 0;
    quint64 m_permissionGeneration = 0;
    quint64 m_listingGeneration = 0;
    bool m_disposed = false;
};
