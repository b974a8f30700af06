/*
 * Runs one update prompt at a time as an awaitable: showAppUpdateDialog() stores the decision,
 * signals that it should be shown, and suspends until finish(), the host's destruction or this
 * object's destructor completes m_closed. That pointer doubles as the showing state.
 */
#include "app_update_prompt.h"

#include "ui/core/update/desktop_update_banner_model.h"
#include "utils/completion.h"
#include "utils/language_change.h"

#include <QEvent>

AppUpdatePrompt::AppUpdatePrompt(DesktopAutoUpdater *updater, AppUpdateStatus *status, QObject *parent)
    : QObject(parent)
{
    followLanguageChanges(this, [this] { emit changed(); });
    if (updater)
        m_banner = new DesktopUpdateBannerModel(updater, status, this);
}

AppUpdatePrompt::~AppUpdatePrompt()
{
    if (std::shared_ptr<Completion> closed = std::exchange(m_closed, nullptr))
        closed->complete();
}

QString AppUpdatePrompt::title() const
{
    return m_decision.messageTitle.isEmpty() ? tr("New version available") : m_decision.messageTitle;
}

QCoro::Task<> AppUpdatePrompt::showAppUpdateDialog(AppUpdateDecision decision)
{
    if (decision.primaryUrl.isEmpty() || m_closed || !m_host)
        co_return;
    m_decision = std::move(decision);
    // The local copy keeps the completion alive during the wait, because finish() empties the
    // member before completing it.
    std::shared_ptr<Completion> closed = m_closed = Completion::create();
    emit changed();
    emit showRequested();
    co_await *closed;
    // Nothing on the desktop closes the prompt with "yes": the banner's buttons do the work,
    // so no page is opened here.
}

void AppUpdatePrompt::registerHost(QObject *host)
{
    if (m_host == host)
        return;
    if (m_host)
        disconnect(m_host, &QObject::destroyed, this, nullptr);
    m_host = host;
    if (host)
        connect(host, &QObject::destroyed, this, &AppUpdatePrompt::finish);
}

void AppUpdatePrompt::finish()
{
    // Emptying the member first makes a repeated call harmless and means showing() is already
    // false when the waiting caller resumes.
    std::shared_ptr<Completion> closed = std::exchange(m_closed, nullptr);
    if (!closed)
        return;
    emit changed();
    closed->complete();
}
