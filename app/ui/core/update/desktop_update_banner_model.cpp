/*
 * Works out on each read what the banner shows, from the updater's current state and the announced
 * decision, and stores none of it. Changes of the updater, the decision and the language all end
 * in the one signal `changed`, which makes QML read every property again. In the other direction,
 * `start` and `runAction` pick a call on the updater by `phase`, so a request that does not fit
 * the current phase does nothing.
 */
#include "ui/core/update/desktop_update_banner_model.h"

#include "application/updates/app_update_status.h"
#include "application/updates/desktop_auto_updater.h"
#include "utils/language_change.h"

#include <cmath>

DesktopUpdateBannerModel::DesktopUpdateBannerModel(DesktopAutoUpdater *updater, AppUpdateStatus *status,
                                                   QObject *parent)
    : QObject(parent), m_updater(updater), m_status(status)
{
    if (m_updater)
        connect(m_updater, &DesktopAutoUpdater::stateChanged, this, &DesktopUpdateBannerModel::changed);
    if (m_status)
        connect(m_status, &AppUpdateStatus::decisionChanged, this, &DesktopUpdateBannerModel::changed);
    // The texts come from tr() when read.
    followLanguageChanges(this, [this] { emit changed(); });
}

QString DesktopUpdateBannerModel::version() const
{
    // The updater's version comes first, as it is the one being fetched; the announced one fills
    // in until the updater names its own.
    if (m_updater && m_updater->state().version)
        return *m_updater->state().version;
    if (m_status && m_status->decision())
        return m_status->decision()->target.version;
    return {};
}

double DesktopUpdateBannerModel::progress() const
{
    return m_updater ? m_updater->state().progress : 0;
}

void DesktopUpdateBannerModel::start()
{
    const DesktopUpdatePhase now = phase();
    // A banner shown again during a download or an install must not start a second check.
    if (m_updater && (now == DesktopUpdatePhase::idle || now == DesktopUpdatePhase::error))
        m_updater->startCheck();
}

void DesktopUpdateBannerModel::runAction()
{
    if (!m_updater)
        return;
    switch (phase()) {
    case DesktopUpdatePhase::error:
        m_updater->startRetry();
        break;
    case DesktopUpdatePhase::readyToInstall:
        m_updater->startInstall();
        break;
    // These phases have an empty label in `actionLabel`; a phase given an action here needs a
    // label there too.
    default:
        break;
    }
}

DesktopUpdatePhase DesktopUpdateBannerModel::phase() const
{
    // Without an updater, or once it has been destroyed and the QPointer reads null, the banner
    // behaves as idle.
    return m_updater ? m_updater->state().phase : DesktopUpdatePhase::idle;
}

int DesktopUpdateBannerModel::percent(double progress)
{
    // Truncating would lose a step: 0.29 × 100 is slightly below 29 in floating point and would
    // give 28.
    return int(std::round(progress * 100));
}

QString DesktopUpdateBannerModel::title() const
{
    const QString version = this->version();
    // The space belongs to the suffix, so an empty version leaves no trailing blank.
    const QString suffix = version.isEmpty() ? QString() : QLatin1Char(' ') + version;
    switch (phase()) {
    case DesktopUpdatePhase::idle:
        return tr("New version available") + suffix;
    case DesktopUpdatePhase::checking:
        return tr("Checking for updates…");
    case DesktopUpdatePhase::downloading: {
        const double progress = m_updater ? m_updater->state().progress : 0;
        // With version 1.4.0 and progress 0.43 this gives "Updating 1.4.0 43%". At 0 the number is
        // left out, under the same test that keeps `indeterminate` true.
        return tr("Updating") + suffix + (progress > 0 ? QStringLiteral(" %1%").arg(percent(progress)) : QString());
    }
    case DesktopUpdatePhase::extracting:
        return tr("Preparing to install…");
    case DesktopUpdatePhase::readyToInstall:
        return tr("Update ready") + suffix;
    case DesktopUpdatePhase::installing:
        return tr("Installing and relaunching…");
    case DesktopUpdatePhase::installed:
        return tr("Update ready");
    case DesktopUpdatePhase::error:
        return tr("Update failed");
    }
    return {};
}

QString DesktopUpdateBannerModel::detail() const
{
    return phase() == DesktopUpdatePhase::error && m_updater ? m_updater->errorText() : QString();
}

QString DesktopUpdateBannerModel::actionLabel() const
{
    switch (phase()) {
    case DesktopUpdatePhase::readyToInstall:
        return tr("Install & Relaunch");
    case DesktopUpdatePhase::error:
        return tr("Retry");
    default:
        return {};
    }
}

bool DesktopUpdateBannerModel::showsProgress() const
{
    switch (phase()) {
    case DesktopUpdatePhase::readyToInstall:
    case DesktopUpdatePhase::installed:
    case DesktopUpdatePhase::error:
        return false;
    // Idle counts as well: its bar runs without a value until a download reports progress.
    default:
        return true;
    }
}

bool DesktopUpdateBannerModel::indeterminate() const
{
    return !(phase() == DesktopUpdatePhase::downloading && m_updater && m_updater->state().progress > 0);
}

bool DesktopUpdateBannerModel::laterAllowed() const
{
    switch (phase()) {
    case DesktopUpdatePhase::idle:
    case DesktopUpdatePhase::downloading:
    case DesktopUpdatePhase::readyToInstall:
    case DesktopUpdatePhase::error:
        return true;
    default:
        return false;
    }
}

bool DesktopUpdateBannerModel::failed() const
{
    return phase() == DesktopUpdatePhase::error;
}
