/*
 * Decides which navigation route is current and carries out the shell's actions that leave the
 * current page. External pages are built from one web site base and opened in the browser. The
 * written test runs as a coroutine that may outlast the shell or the router, so both are checked
 * again after the wait.
 */
#include "ui/home/view_models/home_shell_view_model.h"

#include "routing/app_router.h"
#include "routing/route_extras.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/home/view_models/sidebar_user_footer_view_model.h"
#include "ui/relay/view_models/home_relay_controller.h"
#include "utils/detach.h"

#include <QDesktopServices>
#include <QUrl>

// The added slash limits prefix matches to whole path segments: "/resumes" matches "/resumes/12"
// but not "/resumes-old". For "/" the extra routes are not consulted.
bool homeRouteMatches(const QString &route, const QStringList &extraRoutes, const QString &path)
{
    if (route == QLatin1String("/"))
        return path == route;
    QStringList routes{route};
    routes.append(extraRoutes);
    for (const QString &candidate : routes) {
        if (path == candidate || path.startsWith(candidate + QLatin1Char('/')))
            return true;
    }
    return false;
}

HomeShellViewModel::HomeShellViewModel(SidebarUserFooterViewModel *footer, NotificationManager *notifications,
                                       QString webSite, HomeRelayController *homeRelay, QObject *parent)
    : QObject(parent), m_footer(footer), m_homeRelay(homeRelay), m_notifications(notifications),
      m_webSite(std::move(webSite))
{
    // Hands ownership of the footer to this object, which deletes it on destruction; it must not
    // be null.
    m_footer->setParent(this);
}

QString HomeShellViewModel::questionBankUrl() const
{
    return m_webSite + QStringLiteral("/interview-questions?app_shell=1");
}

QString HomeShellViewModel::helpUrl() const
{
    return m_webSite + QStringLiteral("/help");
}

void HomeShellViewModel::openExternal(const QString &url)
{
    if (QDesktopServices::openUrl(QUrl(url)))
        return;
    if (m_notifications)
        m_notifications->showErrorToast(tr("An error occurred, please try again later."));
}

void HomeShellViewModel::startWrittenTest(AppRouter *router)
{
    detach(openWrittenTestRelay(router), this, "written-test relay");
}

QCoro::Task<> HomeShellViewModel::openWrittenTestRelay(QPointer<AppRouter> router)
{
    // Only one relay runs on this computer: the home relay stops first, if the user agrees.
    const QPointer<HomeShellViewModel> self(this);
    // The answer may come after the shell or the router is gone, so no member is touched after
    // this line and both pointers are tested before the push.
    const bool go = co_await ensureHomeRelayStoppedBeforeRelay(m_homeRelay);
    if (go && self && router)
        router->push(QStringLiteral("/copilot/pc-relay"), QVariant::fromValue(PcRelayPurpose::writtenTest));
}
