#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class HomeInterviewController;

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
    // Opens the live interview screen with the session view model; completes once it has closed.
    virtual QCoro::Task<> openLiveSession(QObject *copilot) = 0;
    virtual QCoro::Task<> showLanguagePicker() = 0;
};

// Everything between pressing start on the home card and the live screen: a fresh balance,
// the answer model and languages, the capture permissions, a first sound check per mode, the
// session start, and the tidy-up once the live screen has closed. A second press while a
// start runs does nothing.
class HomeInterviewStartFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen")
    Q_PROPERTY(bool starting READ starting NOTIFY changed)
    Q_PROPERTY(QString startErrorText READ startErrorText NOTIFY changed)

public:
    enum class SessionStart { opened, blocked, failed };

    static QString modelMissingText();
    static QString languagesUnusableText();
    static QString startFailedText();
    static QString serverInsufficientPointsText();

    HomeInterviewStartFlow(HomeInterviewController *controller, HomeStartScreen *screen, QObject *parent = nullptr);

    bool starting() const { return m_starting; }
    QString startErrorText() const { return m_startError.value_or(QString()); }

    // Completes when the attempt has ended: blocked, failed, or the live screen has closed again.
    QCoro::Task<> startInterview();
    // The settings sheet's sound check: it always stores the mode's flag.
    QCoro::Task<> openSoundCheckFromSettings();
    // True when capture may start; shows the permission guide when something is missing.
    QCoro::Task<bool> ensureDesktopCapturePermissions();
    QCoro::Task<SoundCheckOutcome> showDesktopSoundCheck(bool forStart);

    Q_INVOKABLE void start();
    Q_INVOKABLE void soundCheckFromSettings();

signals:
    void changed();

private:
    void setStarting(bool starting, std::optional<QString> error = std::nullopt);
    QCoro::Task<bool> checkPointsAndSettings();
    QCoro::Task<SessionStart> startAndOpenSession();
    QCoro::Task<> afterSession();
    QCoro::Task<> onServerInsufficientPoints();

    QPointer<HomeInterviewController> m_controller;
    HomeStartScreen *m_screen;
    bool m_starting = false;
    std::optional<QString> m_startError;
};
