#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppUpdateStatus;
class DesktopAutoUpdater;
enum class DesktopUpdatePhase;

// What the desktop update banner shows and does: the updater's phase as a title, a detail,
// a progress bar and the phase's action. The version shown is the updater's own once it
// names one, else the newest version the service announced (AppUpdateStatus). The banner
// never reaches the updater itself.
class DesktopUpdateBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the view model that shows the banner")
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString detail READ detail NOTIFY changed FINAL)
    // Empty: no main button. Install installs, Retry checks again (runAction).
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed FINAL)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed FINAL)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY changed FINAL) // 0 to 1
    Q_PROPERTY(bool laterAllowed READ laterAllowed NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)

public:
    // `status` is optional: without it only the updater names a version.
    DesktopUpdateBannerModel(DesktopAutoUpdater *updater, AppUpdateStatus *status, QObject *parent = nullptr);

    QString title() const;
    QString detail() const;
    QString actionLabel() const;
    bool showsProgress() const;
    bool indeterminate() const;
    double progress() const;
    bool laterAllowed() const;
    bool failed() const;

    // A banner being shown starts one check while the updater is idle or has failed.
    Q_INVOKABLE void start();
    // The main button: a retry after a failure (the user's own check), else the install of the
    // ready package.
    Q_INVOKABLE void runAction();

    // Progress × 100 rounded half away from zero.
    static int percent(double progress);

signals:
    void changed();

private:
    DesktopUpdatePhase phase() const;
    QString version() const;

    QPointer<DesktopAutoUpdater> m_updater;
    QPointer<AppUpdateStatus> m_status;
};
