#pragma once

#include "domain/models/app_update/app_update_decision.h"
#include "ui/core/update/desktop_update_banner_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppUpdateStatus;
class Completion;
class DesktopAutoUpdater;

// The update prompt of the main window: a dialog around the desktop update banner, which a
// forced update does not let the user close. The window's one host (AppUpdatePromptHost.qml)
// registers itself and shows it; callers await showAppUpdateDialog().
class AppUpdatePrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool showing READ showing NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString targetVersion READ targetVersion NOTIFY changed FINAL)
    Q_PROPERTY(bool forced READ forced NOTIFY changed FINAL)
    // What the prompt's banner shows; null without an updater.
    Q_PROPERTY(DesktopUpdateBannerModel *banner READ banner CONSTANT FINAL)
public:
    // `status`: the process's update decision, whose version the banner names until the
    // updater names its own; optional.
    explicit AppUpdatePrompt(DesktopAutoUpdater *updater, AppUpdateStatus *status = nullptr, QObject *parent = nullptr);
    ~AppUpdatePrompt() override;

    // Shows the prompt for a decision with an address (nothing otherwise, and nothing while
    // one is shown) and completes when it has closed.
    QCoro::Task<> showAppUpdateDialog(AppUpdateDecision decision);

    bool showing() const { return m_closed != nullptr; }
    // The decision's own title, else "New version available".
    QString title() const;
    QString targetVersion() const { return m_decision.target.version; }
    bool forced() const { return m_decision.action == AppUpdateAction::forceUpdate; }
    DesktopUpdateBannerModel *banner() const { return m_banner; }

    Q_INVOKABLE void registerHost(QObject *host);
    // The host's dialog closed (Later, Escape or a tap beside it on an optional prompt).
    Q_INVOKABLE void finish();

signals:
    void changed();
    void showRequested();

private:
    DesktopUpdateBannerModel *m_banner = nullptr;
    QPointer<QObject> m_host;
    AppUpdateDecision m_decision;
    std::shared_ptr<Completion> m_closed;
};
