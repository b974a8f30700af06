#pragma once

#include "ui/home/view_models/sidebar_user_footer_view_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AppRouter;
class HomeRelayController;
class NotificationManager;

// Whether a navigation entry is the current one: "/" only for the path "/", any other
// route (or one of its extra routes) for itself and everything below it.
bool homeRouteMatches(const QString &route, const QStringList &extraRoutes, const QString &path);

// Behind the navigation shell's frame: the sidebar's user footer, the shell's actions and
// the matching rule its entries use. One per shell, living as long as the shell.
class HomeShellViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router with the shell")
    Q_PROPERTY(SidebarUserFooterViewModel *footer READ footer CONSTANT FINAL)
    Q_PROPERTY(QString questionBankUrl READ questionBankUrl CONSTANT FINAL)
    Q_PROPERTY(QString helpUrl READ helpUrl CONSTANT FINAL)

public:
    // `homeRelay`: the application's relay, stopped with consent before a written test; optional.
    HomeShellViewModel(SidebarUserFooterViewModel *footer, NotificationManager *notifications, QString webSite,
                       HomeRelayController *homeRelay = nullptr, QObject *parent = nullptr);

    SidebarUserFooterViewModel *footer() const { return m_footer; }
    QString questionBankUrl() const;
    QString helpUrl() const;

    // Opens the page in the external browser; a failure is shown as an error toast.
    Q_INVOKABLE void openExternal(const QString &url);
    // The written-test relay page, on the router's nearest navigator, once a running home
    // relay has been stopped with the user's consent.
    Q_INVOKABLE void startWrittenTest(AppRouter *router);

private:
    QCoro::Task<> openWrittenTestRelay(QPointer<AppRouter> router);

    SidebarUserFooterViewModel *m_footer;
    QPointer<HomeRelayController> m_homeRelay;
    QPointer<NotificationManager> m_notifications;
    QString m_webSite;
};
