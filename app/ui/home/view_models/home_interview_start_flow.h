#pragma once

#include "platform/audio/microphone_permission.h"
#include "ui/relay/view_models/home_relay_controller.h"
#include "utils/command.h"
#include "utils/local_text.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class HomeInterviewController;
class MicrophonePermission;

// How a sound check ended: the user chose to start now, skipped it (or closed it with its
// done button), or closed it without a choice.
enum class SoundCheckOutcome { start, skipped, dismissed };
QString soundCheckOutcomeName(SoundCheckOutcome outcome);

// What the start flow asks of the home screen: its dialogs and the live screen.
class HomeStartScreen {
public:
    virtual ~HomeStartScreen() = default;
    // True when the user continued.
    virtual QCoro::Task<bool> showPermissionGuide() = 0;
    // None when the dialog went without an outcome.
    virtual QCoro::Task<std::optional<SoundCheckOutcome>> showDesktopSoundCheck(bool forStart) = 0;
    // Without native capture: the full-screen check of the phone's own microphone.
    virtual QCoro::Task<std::optional<SoundCheckOutcome>> showPhoneSoundCheck(bool forStart) = 0;
    // The microphone permission was refused for good: where to allow it.
    virtual QCoro::Task<> showMicrophoneSettingsDialog() = 0;
    // Opens the live interview screen with the session view model; completes once it has closed.
    virtual QCoro::Task<> openLiveSession(QObject *copilot) = 0;
    virtual QCoro::Task<> showLanguagePicker() = 0;
};

// Everything between pressing start on the home card and the live screen: a fresh balance,
// the answer model and languages, the capture permissions, a first sound check per mode, the
// session start, and the tidy-up once the live screen has closed. A second press while a
// start runs does nothing. Without native capture (a phone) the automatic mode checks the
// phone's own microphone instead, and a scanned computer code starts a relayed session.
class HomeInterviewStartFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen")
    // The start button: runs startInterview(). starting and startErrorText are what the card
    // shows of it (starting ends when the live screen opens; the run lasts until it closes).
    Q_PROPERTY(CommandBase *start READ startCommand CONSTANT FINAL)
    Q_PROPERTY(bool starting READ starting NOTIFY changed FINAL)
    Q_PROPERTY(QString startErrorText READ startErrorText NOTIFY changed FINAL)

public:
    enum class SessionStart { opened, blocked, failed };
    enum class ComputerStartResult { opened, blocked, connectFailed };

    static LocalText modelMissingText();
    static LocalText languagesUnusableText();
    static LocalText startFailedText();
    static LocalText serverInsufficientPointsText();
    static LocalText microphoneRefusedText();

    // Without a permission the platform's own is used.
    HomeInterviewStartFlow(HomeInterviewController *controller, HomeStartScreen *screen, QObject *parent = nullptr,
                           MicrophonePermission *permission = nullptr);
    ~HomeInterviewStartFlow() override;

    // The home relay that a start on this computer asks to stop first; none: nothing to stop.
    void setHomeRelay(HomeRelayController *relay) { m_homeRelay = relay; }

    bool starting() const { return m_starting; }
    // A start through a scanned computer code is under way: it reports its own failures.
    bool computerStarting() const { return m_computerStarting; }
    QString startErrorText() const { return textOf(m_startError).value_or(QString()); }

    // Completes when the attempt has ended: blocked, failed, or the live screen has closed again.
    QCoro::Task<> startInterview();
    // The settings sheet's sound check: it always stores the mode's flag.
    QCoro::Task<> openSoundCheckFromSettings();
    // True when capture may start; shows the permission guide when something is missing.
    QCoro::Task<bool> ensureDesktopCapturePermissions();
    QCoro::Task<SoundCheckOutcome> showDesktopSoundCheck(bool forStart);
    QCoro::Task<SoundCheckOutcome> showPhoneSoundCheck(bool forStart);
    // The phone's start of an interview relayed from the computer at host and port.
    QCoro::Task<ComputerStartResult> startWithComputer(QString host, int port);
    // Reads the microphone permission, or asks for it.
    QCoro::Task<MicrophonePermissionStatus> interviewMicrophonePermissionStatus(bool request = false);

    Command0<void> *startCommand() const { return m_start; }
    Q_INVOKABLE void soundCheckFromSettings();

signals:
    void changed();

private:
    void setStarting(bool starting, std::optional<LocalText> error = std::nullopt);
    QCoro::Task<Result<void>> _start();
    QCoro::Task<bool> checkPointsAndSettings();
    QCoro::Task<SessionStart> startAndOpenSession();
    QCoro::Task<> afterSession();
    QCoro::Task<> onServerInsufficientPoints();
    QCoro::Task<bool> ensureMobileMicrophone();
    QCoro::Task<SoundCheckOutcome> runSoundCheck(bool forStart, bool phone);
    QCoro::Task<ComputerStartResult> runComputerStart(QString host, int port);

    QPointer<HomeInterviewController> m_controller;
    QPointer<HomeRelayController> m_homeRelay;
    HomeStartScreen *m_screen;
    std::unique_ptr<MicrophonePermission> m_ownPermission;
    MicrophonePermission *m_permission;
    bool m_starting = false;
    bool m_computerStarting = false;
    std::optional<LocalText> m_startError; // read in the language of the moment
    Command0<void> *m_start;
};
