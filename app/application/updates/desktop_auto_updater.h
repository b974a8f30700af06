#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcDesktopAutoUpdater)

class DesktopUpdaterPlatform;

enum class DesktopUpdatePhase { idle, checking, downloading, extracting, readyToInstall, installing, installed, error };

// What the updater is doing, as every screen shows it.
struct DesktopUpdateState {
    DesktopUpdatePhase phase = DesktopUpdatePhase::idle;
    double progress = 0; // 0 to 1
    std::optional<QString> version;
    std::optional<QString> errorMessage;

    // Copies with another phase (and progress or version when given); the rest stays.
    DesktopUpdateState copyWith(DesktopUpdatePhase newPhase, std::optional<double> newProgress = std::nullopt,
                                std::optional<QString> newVersion = std::nullopt) const;
    bool operator==(const DesktopUpdateState &) const = default;
};

// The process's one desktop updater: it sends the update framework its commands and turns
// the framework's progress events into a DesktopUpdateState. Made by the container.
class DesktopAutoUpdater : public QObject {
    Q_OBJECT

public:
    explicit DesktopAutoUpdater(DesktopUpdaterPlatform *platform, QObject *parent = nullptr);

    const DesktopUpdateState &state() const { return m_state; }
    double progress() const { return m_state.progress; }
    QString versionText() const { return m_state.version.value_or(QString()); }
    QString errorText() const { return m_state.errorMessage.value_or(QString()); }
    bool isInitialized() const { return m_subscribed; }

    // Once per process: listens to the framework and switches its scheduled checks off.
    QCoro::Task<> init();
    QCoro::Task<> check(std::optional<QString> feedUrl = std::nullopt);
    // A check the user asked for: the framework fetches again even a package it refused.
    QCoro::Task<> retry();
    QCoro::Task<> install();
    QCoro::Task<> dismiss();

    // Each runs its operation without waiting (the screens' buttons).
    void startCheck();
    void startRetry();
    void startInstall();
    void startDismiss();

    // Tells listeners only when the state differs by value.
    void setState(const DesktopUpdateState &state);

signals:
    void stateChanged();

private:
    QCoro::Task<> runCheck(std::optional<QString> feedUrl, bool inBackground);
    void onNativeEvent(const QVariant &message);
    void onStreamError(const QString &error);
    void fail(const QString &message);

    QPointer<DesktopUpdaterPlatform> m_platform;
    DesktopUpdateState m_state;
    bool m_subscribed = false;
};
