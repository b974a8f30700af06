#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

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
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(Phase phase READ phaseValue NOTIFY stateChanged FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString version READ versionText NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY stateChanged FINAL)

public:
    // The phases as QML names them, in DesktopUpdatePhase's order.
    enum Phase { Idle, Checking, Downloading, Extracting, ReadyToInstall, Installing, Installed, Error };
    Q_ENUM(Phase)

    explicit DesktopAutoUpdater(DesktopUpdaterPlatform *platform, QObject *parent = nullptr);

    const DesktopUpdateState &state() const { return m_state; }
    Phase phaseValue() const { return Phase(int(m_state.phase)); }
    double progress() const { return m_state.progress; }
    QString versionText() const { return m_state.version.value_or(QString()); }
    QString errorText() const { return m_state.errorMessage.value_or(QString()); }
    bool isInitialized() const { return m_subscribed; }

    // Once per process: listens to the framework and switches its scheduled checks off.
    QCoro::Task<> init();
    QCoro::Task<> check(std::optional<QString> feedUrl = std::nullopt);
    QCoro::Task<> install();
    QCoro::Task<> dismiss();

    // The QML side: each runs its operation without waiting.
    Q_INVOKABLE void startCheck();
    Q_INVOKABLE void startInstall();
    Q_INVOKABLE void startDismiss();

    // Tells listeners only when the state differs by value.
    void setState(const DesktopUpdateState &state);

signals:
    void stateChanged();

private:
    void onNativeEvent(const QVariant &message);
    void onStreamError(const QString &error);
    void fail(const QString &message);

    QPointer<DesktopUpdaterPlatform> m_platform;
    DesktopUpdateState m_state;
    bool m_subscribed = false;
};

// The banner's texts for the updater's state: inputs updater and fallbackVersion (the
// version to show while the updater has none), outputs what the banner draws.
class DesktopUpdateBannerText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DesktopAutoUpdater *updater READ updater WRITE setUpdater NOTIFY changed FINAL)
    Q_PROPERTY(QString fallbackVersion READ fallbackVersion WRITE setFallbackVersion NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString detail READ detail NOTIFY changed FINAL)
    // Empty: no main button. Install calls install, Retry calls check.
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed FINAL)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed FINAL)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed FINAL)
    Q_PROPERTY(bool laterAllowed READ laterAllowed NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
public:
    explicit DesktopUpdateBannerText(QObject *parent = nullptr);

    DesktopAutoUpdater *updater() const { return m_updater; }
    void setUpdater(DesktopAutoUpdater *updater);
    QString fallbackVersion() const { return m_fallbackVersion; }
    void setFallbackVersion(const QString &version);

    QString title() const;
    QString detail() const;
    QString actionLabel() const;
    bool showsProgress() const;
    bool indeterminate() const;
    bool laterAllowed() const;
    bool failed() const;

    // Progress × 100 rounded half away from zero.
    static int percent(double progress);

signals:
    void changed();

private:
    DesktopUpdatePhase phase() const;

    QPointer<DesktopAutoUpdater> m_updater;
    QString m_fallbackVersion;
};
