/*
 * Holds what a relay screen shows as cached members and offers the actions as coroutines and
 * commands, with a factory that builds such objects through a supplied function. An action waits
 * for the host, writes the outcome into members and then notifies, so bindings read settled
 * values. The properties that can change share the changed signal, except the two of the pairing
 * clock, which have their own. The sound check may begin only while an interview relay is idle or
 * has failed. Because a wait can outlast the object, the sound check's coroutines keep a QPointer
 * to it and test that before they touch a member again.
 */
#pragma once

#include "platform/audio/desktop_audio_capture_client.h"
#include "platform/relay/pc_relay_server.h"
#include "routing/route_extras.h"
#include "ui/core/models/row_list_model.h"
#include "utils/command.h"
#include "utils/local_text.h"
#include "utils/result.h"
#include "utils/signal_subscription.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;
class DesktopPcRelayService;

// One meter reading. A default one reads as silence: level 0 and not heard. Equality compares the
// level exactly, so the smallest difference makes two readings unequal.
struct PcRelayLiveLevel {
    double level = 0.0;
    bool heard = false;
    bool operator==(const PcRelayLiveLevel &) const = default;
};

// One of the computer's addresses as the network choices show it.
struct PcRelayNetworkRow {
    QString key;         // interface name and address: the candidate's identity
    QString label;       // the address, " · " and the interface name
    QString displayName; // "Wi-Fi", wired, local network or the interface name
    QString address;
    QString interfaceName;
    // Part of the row's equality, so choosing another network makes both the old and the new
    // choice differ from their earlier rows.
    bool selected = false;
    bool operator==(const PcRelayNetworkRow &) const = default;
};

// The visual level of a capture level event, and whether it counts as sound.
double pcRelayVisualLevel(double rms, double peak);
// Takes the same pair of numbers as the visual level. The sound check calls both for one event,
// but keeps this answer once it is true and overwrites the level each time.
bool pcRelayLevelHeard(double rms, double peak);

// The computer's side of one relay screen: network choice, start and stop with readable
// errors, the phone's connection, permissions, a sound check and live levels. Owns its
// service. Texts are the relay's own, in Chinese whatever the interface language.
class PcRelayViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the relay route or the home relay controller")
    Q_PROPERTY(State state READ state NOTIFY changed FINAL)
    // The state for QML, which cannot name lower-case enumerators.
    Q_PROPERTY(bool idle READ isIdle NOTIFY changed FINAL)
    Q_PROPERTY(bool starting READ isStarting NOTIFY changed FINAL)
    Q_PROPERTY(bool running READ isRunning NOTIFY changed FINAL)
    Q_PROPERTY(bool stopping READ isStopping NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ isFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool clientConnected READ clientConnected NOTIFY changed FINAL)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed FINAL)
    Q_PROPERTY(QString networkError READ networkErrorText NOTIFY changed FINAL)
    Q_PROPERTY(bool canStartRelay READ canStartRelay NOTIFY changed FINAL)
    // Why a start cannot go ahead now (no usable network, none chosen of several); empty while
    // it can, or while the state is still changing.
    Q_PROPERTY(QString startBlockedReason READ startBlockedReason NOTIFY changed FINAL)
    Q_PROPERTY(bool hasEndpoint READ hasEndpoint NOTIFY changed FINAL)
    Q_PROPERTY(QString address READ address NOTIFY changed FINAL)
    Q_PROPERTY(QString pairingAddress READ pairingAddress NOTIFY changed FINAL)
    // The pairing address with its path, query and token hidden.
    Q_PROPERTY(QString redactedPairingAddress READ redactedPairingAddress NOTIFY changed FINAL)
    Q_PROPERTY(bool writtenTest READ writtenTest CONSTANT FINAL)
    Q_PROPERTY(RowListModel *networks READ networks CONSTANT FINAL)
    Q_PROPERTY(int networkCount READ networkCount NOTIFY changed FINAL)
    Q_PROPERTY(int selectedNetworkIndex READ selectedNetworkIndex NOTIFY changed FINAL)
    Q_PROPERTY(QString selectedNetworkLabel READ selectedNetworkLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString selectedNetworkName READ selectedNetworkName NOTIFY changed FINAL)
    Q_PROPERTY(QString selectedNetworkAddress READ selectedNetworkAddress NOTIFY changed FINAL)
    Q_PROPERTY(bool networkCandidatesLoaded READ networkCandidatesLoaded NOTIFY changed FINAL)
    Q_PROPERTY(bool networkCandidatesLoading READ networkCandidatesLoading NOTIFY changed FINAL)
    Q_PROPERTY(bool hasScreenshotPermissionStatus READ hasScreenshotPermissionStatus NOTIFY changed FINAL)
    Q_PROPERTY(bool screenshotPermissionGranted READ screenshotPermissionGranted NOTIFY changed FINAL)
    Q_PROPERTY(bool screenshotPermissionBusy READ screenshotPermissionBusy NOTIFY changed FINAL)
    Q_PROPERTY(QString screenshotPermissionMessage READ screenshotPermissionMessageText NOTIFY changed FINAL)
    Q_PROPERTY(bool canPreflightScreenshot READ canPreflightScreenshot NOTIFY changed FINAL)
    Q_PROPERTY(bool requiresSecurePairingRefresh READ requiresSecurePairingRefresh NOTIFY changed FINAL)
    Q_PROPERTY(bool systemAudioHeard READ systemAudioHeard NOTIFY changed FINAL)
    Q_PROPERTY(bool microphoneHeard READ microphoneHeard NOTIFY changed FINAL)
    // The interview's sound check and the capture permissions it needs.
    Q_PROPERTY(bool canPreflightAudio READ canPreflightAudio NOTIFY changed FINAL)
    Q_PROPERTY(bool hasAudioPermissionStatus READ hasAudioPermissionStatus NOTIFY changed FINAL)
    Q_PROPERTY(bool systemAudioPermissionGranted READ systemAudioPermissionGranted NOTIFY changed FINAL)
    Q_PROPERTY(bool microphonePermissionGranted READ microphonePermissionGranted NOTIFY changed FINAL)
    Q_PROPERTY(bool microphoneDevicePresent READ microphoneDevicePresent NOTIFY changed FINAL)
    Q_PROPERTY(bool audioCheckRunning READ audioCheckRunning NOTIFY changed FINAL)
    Q_PROPERTY(double systemAudioLevel READ systemAudioLevel NOTIFY changed FINAL)
    Q_PROPERTY(double microphoneLevel READ microphoneLevel NOTIFY changed FINAL)
    Q_PROPERTY(QString audioCheckError READ audioCheckErrorText NOTIFY changed FINAL)
    // The written-test code's remaining time ("05:00") and whether it has run out.
    Q_PROPERTY(QString pairingRemaining READ pairingRemaining NOTIFY pairingClockChanged FINAL)
    Q_PROPERTY(bool pairingExpired READ pairingExpired NOTIFY pairingClockChanged FINAL)
    // Actions: their errors show as errorMessage, networkError or the permission message.
    Q_PROPERTY(CommandBase *startRelay READ startRelayCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *stopRelay READ stopRelayCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *refreshNetworks READ refreshNetworksCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *refreshPairing READ refreshPairingCommand CONSTANT FINAL)
    // Checks the screen-recording permission again once granted, else asks for it.
    Q_PROPERTY(CommandBase *screenshotPermissionCheck READ screenshotPermissionCheckCommand CONSTANT FINAL)
    // The audio panel's actions; their failures show as audioCheckError.
    Q_PROPERTY(CommandBase *audioPermissionCheck READ audioPermissionCheckCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *audioPermissionRequest READ audioPermissionRequestCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *audioCheck READ audioCheckCommand CONSTANT FINAL)
public:
    // A failed relay counts as at rest for the sound check: canPreflightAudio accepts failed as
    // well as idle. A new enumerator also needs its own bool property, since QML reads the state
    // through those.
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
    bool isIdle() const { return m_state == State::idle; }
    bool isStarting() const { return m_state == State::starting; }
    bool isRunning() const { return m_state == State::running; }
    bool isStopping() const { return m_state == State::stopping; }
    bool isFailed() const { return m_state == State::failed; }
    std::optional<PcRelayServerEndpoint> endpoint() const { return m_endpoint; }
    // Tells whether the address getters have anything to show; without an endpoint they return
    // empty strings, so bindings need no guard of their own.
    bool hasEndpoint() const { return m_endpoint.has_value(); }
    QString address() const { return m_endpoint ? m_endpoint->address() : QString(); }
    QString pairingAddress() const { return m_endpoint ? m_endpoint->pairingAddress() : QString(); }
    // Works on whatever pairingAddress returns, so without an endpoint the redaction is handed an
    // empty string and must cope with it.
    QString redactedPairingAddress() const { return redactedPairingEndpoint(pairingAddress()); }
    bool writtenTest() const { return m_purpose == PcRelayPurpose::writtenTest; }
    // Hands out the row list as its base model. The property is constant, so rows must change
    // inside this object; replacing the object would go unnoticed by QML.
    RowListModel *networks() const { return m_networkRows; }
    // Counts the candidates and not the rows of the model, so the two have to be updated together
    // before changed is emitted.
    int networkCount() const { return int(m_candidates.size()); }
    int selectedNetworkIndex() const;
    QString selectedNetworkLabel() const;
    QString selectedNetworkName() const;
    QString selectedNetworkAddress() const { return m_selected ? m_selected->address.toString() : QString(); }
    // QML gets an empty string when there is no message. C++ callers that must tell the two apart
    // use the optional getter instead.
    QString screenshotPermissionMessageText() const { return textOf(m_screenshotPermissionMessage).value_or(QString()); }
    QString pairingRemaining() const;
    bool pairingExpired() const;
    // C++ callers get the typed command, while the property exposes the same object as its base
    // class.
    Command0<void> *startRelayCommand() const { return m_startCommand; }
    Command0<void> *stopRelayCommand() const { return m_stopCommand; }
    Command0<void> *refreshNetworksCommand() const { return m_refreshNetworksCommand; }
    Command0<void> *refreshPairingCommand() const { return m_refreshPairingCommand; }
    Command0<void> *screenshotPermissionCheckCommand() const { return m_screenshotCheckCommand; }
    Command0<void> *audioPermissionCheckCommand() const { return m_audioPermissionCheckCommand; }
    Command0<void> *audioPermissionRequestCommand() const { return m_audioPermissionRequestCommand; }
    Command0<void> *audioCheckCommand() const { return m_audioCheckCommand; }
    bool clientConnected() const { return m_clientConnected; }
    // Has no property, so QML cannot read it; it is for C++ callers.
    bool securePairingConsumed() const { return m_securePairingConsumed; }
    QString errorMessage() const { return m_errorMessage.text(); }
    // Returns the list itself, not a copy. Copy it before waiting on anything that may list the
    // networks again.
    const QList<PcRelayBindCandidate> &networkCandidates() const { return m_candidates; }
    // Returns a copy, so what the caller holds does not follow a later selection.
    std::optional<PcRelayBindCandidate> selectedNetworkCandidate() const { return m_selected; }
    bool networkCandidatesLoaded() const { return m_candidatesLoaded; }
    bool networkCandidatesLoading() const { return m_candidatesLoading; }
    // Keeps "no error" apart from an error; networkErrorText flattens both into a string for QML.
    std::optional<QString> networkError() const
    {
        return m_networkError ? std::optional<QString>(m_networkError->text()) : std::nullopt;
    }
    QString networkErrorText() const { return m_networkError ? m_networkError->text() : QString(); }
    bool hasScreenshotPermissionStatus() const { return m_hasScreenshotPermissionStatus; }
    bool screenshotPermissionGranted() const { return m_screenshotPermissionGranted; }
    bool screenshotPermissionBusy() const { return m_screenshotPermissionBusy; }
    std::optional<QString> screenshotPermissionMessage() const { return textOf(m_screenshotPermissionMessage); }
    bool systemAudioHeard() const { return m_systemHeard; }
    bool microphoneHeard() const { return m_microphoneHeard; }
    bool hasAudioPermissionStatus() const { return m_hasAudioPermissionStatus; }
    bool systemAudioPermissionGranted() const { return m_systemAudioPermissionGranted; }
    bool microphonePermissionGranted() const { return m_microphonePermissionGranted; }
    bool microphoneDevicePresent() const { return m_microphoneDevicePresent; }
    bool audioCheckRunning() const { return m_audioCheckRunning; }
    double systemAudioLevel() const { return m_systemAudioLevel; }
    double microphoneLevel() const { return m_microphoneLevel; }
    // None means that no failure is recorded, which is also the case before the first check.
    std::optional<QString> audioCheckError() const { return m_audioCheckError; }
    QString audioCheckErrorText() const { return m_audioCheckError.value_or(QString()); }
    bool isDisposed() const { return m_disposed; }

    bool canStartRelay() const;
    QString startBlockedReason() const;
    // Covers the purpose and the relay's state only; permissions and a check already under way are
    // tested elsewhere.
    bool canPreflightAudio() const;
    bool canPreflightScreenshot() const;
    bool requiresSecurePairingRefresh() const;

    QCoro::Task<> refreshNetworkCandidates();
    void selectNetworkCandidate(const PcRelayBindCandidate &candidate);
    QCoro::Task<> start();
    QCoro::Task<> stop();
    QCoro::Task<> refreshSecurePairing();
    // Checking and asking share one coroutine and differ only in the flag, so a change to its
    // handling reaches both.
    QCoro::Task<Result<void>> checkScreenshotPermissions() { return screenshotPermission(false); }
    QCoro::Task<Result<void>> requestScreenshotPermissions() { return screenshotPermission(true); }
    // Success means that the host answered, not that access was granted, and it is also returned
    // when the object is disposed or has no capture client. Read the granted getters for the
    // outcome.
    QCoro::Task<Result<void>> checkAudioPermissions();
    // Goes straight on to the sound check when both permissions are granted, so one press can lead
    // from the question to live meters.
    QCoro::Task<Result<void>> requestAudioPermissions();
    // Success alone does not prove that a check is running: a call that is not allowed in the
    // current state also returns ok. Use audioCheckRunning for that.
    QCoro::Task<Result<void>> startAudioCheck();
    // Passing false still changes the fields but leaves out the signal, for a caller that goes on
    // to change more and notifies once itself.
    QCoro::Task<> stopAudioCheck(bool notifyListeners = true);
    PcRelayLiveLevel liveAudioLevel(DesktopAudioCaptureSource source) const;
    void dispose();

    Q_INVOKABLE void selectNetworkAt(int index);
    // The live meters' samples, taken by their own timers.
    Q_INVOKABLE double liveLevel(bool microphone) const;
    // A method and not a property, so no signal refreshes it; QML has to call it again to get a
    // newer value.
    Q_INVOKABLE bool liveLevelHeard(bool microphone) const;
    // Put the address (or the whole pairing address, token included) on the clipboard.
    Q_INVOKABLE void copyAddress() const;
    Q_INVOKABLE void copyPairingAddress() const;

    // Scheme, host and an explicit port of a pairing address, then "/…".
    static QString redactedPairingEndpoint(const QString &address);
    // Minutes and seconds left, counted upwards; none: no expiry.
    static QString remainingLabel(std::optional<qint64> remainingMs);

    // The start failure as the user reads it.
    static LocalText startErrorText(const AppException &error);
    static LocalText severalNetworksText();

signals:
    // One emission makes QML read all the properties tied to it again, so emit it after the last
    // field of an update is set, not between fields.
    void changed();
    // Kept apart from changed so that a tick of the countdown does not make QML read the whole
    // state again.
    void pairingClockChanged();

private:
    QCoro::Task<bool> listCandidates();
    QCoro::Task<Result<void>> screenshotPermission(bool request);
    void setState(State state);
    // Callers set their fields first and call this last.
    void notify();
    void resetRelayLevels();
    void cancelRelaySubscriptions();
    void updateNetworkRows();
    void updatePairingClock();
    // Copies the host's answer into the members without notifying; the caller does that once it
    // has also settled the error.
    void applyAudioPermissions(const DesktopAudioCapturePermissionStatus &status);
    // Records and announces a failure and returns it as an error result, so a coroutine can finish
    // with it in one statement.
    Result<void> audioCheckFailure(const QString &message);
    void onAudioCheckEvent(const DesktopAudioCaptureEvent &event);
    // The way out when capture itself reports an error; stopAudioCheck is the requested end and
    // waits for the host.
    void endAudioCheck(const QString &message);
    // Covers the screenshot permission and the network listing. A running sound check does not
    // count here.
    bool busyWithChecks() const { return m_screenshotPermissionBusy || m_candidatesLoading; }

    QPointer<DesktopPcRelayService> m_service;
    // Not owned, so it can go away first and then reads as null. Coroutines copy it before a wait,
    // because this member cannot be read once the view model is gone.
    QPointer<DesktopAudioCaptureClient> m_capture;
    // A plain pointer that is not cleared when its target is destroyed, so the clock has to
    // outlive its use here.
    Clock *m_clock;
    PcRelayPurpose m_purpose;
    bool m_preselectPreferred;
    State m_state = State::idle;
    // The single source for hasEndpoint and the address getters; clearing it empties them
    // together.
    std::optional<PcRelayServerEndpoint> m_endpoint;
    bool m_clientConnected = false;
    bool m_securePairingConsumed = false;
    LocalText m_errorMessage;
    QList<PcRelayBindCandidate> m_candidates;
    // A copy and not an index, so replacing m_candidates cannot make it point at a different
    // network. Whether it is still in that list has to be looked up.
    std::optional<PcRelayBindCandidate> m_selected;
    bool m_candidatesLoaded = false;
    // Separate from the loaded flag, so the state can express a new listing under way while
    // earlier results exist.
    bool m_candidatesLoading = false;
    std::optional<LocalText> m_networkError;
    // Until this is true, a false granted flag means "not known yet" and not "refused".
    bool m_hasScreenshotPermissionStatus = false;
    bool m_screenshotPermissionGranted = false;
    bool m_screenshotPermissionBusy = false;
    std::optional<LocalText> m_screenshotPermissionMessage;
    // Stays true once sound was heard during a check, even if silence follows; starting a new
    // check clears it.
    bool m_systemHeard = false;
    bool m_microphoneHeard = false;
    // The two audio permission flags below start as false, which says nothing about the host until
    // this is set.
    bool m_hasAudioPermissionStatus = false;
    bool m_systemAudioPermissionGranted = false;
    bool m_microphonePermissionGranted = false;
    // Starts as true so that nobody is told to connect a microphone before the host has been
    // asked. It also picks between the "allow" and the "connect" message.
    bool m_microphoneDevicePresent = true;
    // Set only after the host's start has succeeded, so it is still false while that call is
    // pending.
    bool m_audioCheckRunning = false;
    // Overwritten by each system audio event, unlike the heard flag. Stopping the check leaves the
    // last value; the next start sets it to 0.
    double m_systemAudioLevel = 0.0;
    double m_microphoneLevel = 0.0;
    // A finished string, translated at the moment of failure, so switching the interface language
    // later does not change it.
    std::optional<QString> m_audioCheckError;
    // Made before the host starts capturing. After that wait, its being inactive shows that the
    // check was ended in the meantime.
    SignalSubscription m_audioCheckSubscription;
    // Pairs a reading with its time in milliseconds, so that its age can be measured against
    // kLiveLevelFreshMs.
    struct TimedLevel {
        qint64 atMs = 0;
        PcRelayLiveLevel level;
    };
    QHash<int, TimedLevel> m_relayLevels;
    QList<QMetaObject::Connection> m_relayConnections;
    // Starts, permission calls and listings have separate counters, so advancing one leaves the
    // other two as they are.
    quint64 m_startGeneration = 0;
    quint64 m_permissionGeneration = 0;
    quint64 m_listingGeneration = 0;
    // Needed beside the QPointer test: an object can be disposed and still exist for a while, and
    // a resumed coroutine must then leave it alone.
    bool m_disposed = false;
    RowList<PcRelayNetworkRow> *m_networkRows;
    ClockTimer *m_pairingTimer;
    qint64 m_pairingNowMs = 0;
    // The commands are exposed as constant properties, so these pointers must keep their value
    // once QML has read them.
    Command0<void> *m_startCommand;
    Command0<void> *m_stopCommand;
    Command0<void> *m_refreshNetworksCommand;
    Command0<void> *m_refreshPairingCommand;
    Command0<void> *m_screenshotCheckCommand;
    Command0<void> *m_audioPermissionCheckCommand;
    Command0<void> *m_audioPermissionRequestCommand;
    Command0<void> *m_audioCheckCommand;
};

// Makes the relay view models of the relay screen and the home relay, each with a service of
// its own; the container's one is over the host's channels, a test's over fakes.
class PcRelayViewModelFactory : public QObject {
    Q_OBJECT
public:
    using Make = std::function<PcRelayViewModel *(PcRelayPurpose purpose, bool preselectPreferredNetwork)>;
    // Takes the function by value and moves it into place. It must hold something callable, since
    // calling an empty std::function throws.
    explicit PcRelayViewModelFactory(Make make, QObject *parent = nullptr) : QObject(parent), m_make(std::move(make)) {}
    PcRelayViewModel *create(PcRelayPurpose purpose, bool preselectPreferredNetwork = false) const
    {
        // No parent is passed on, so who owns the new object is settled by the supplied function
        // and the caller.
        return m_make(purpose, preselectPreferredNetwork);
    }

private:
    Make m_make;
};
