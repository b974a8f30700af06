/*
 * Turns the current profile into the footer's phone and balance texts and decides when the profile
 * is read again. Requests from the constructor, a completed purchase and changed import billing
 * meet in queueRefresh(), which counts them; drainRefreshes() runs the profile command once per
 * counted request. The texts are not stored: the getters compute them from profile(), and changed
 * tells QML to fetch them again. dispose() empties the queue and drops the connections to the
 * store and the coordinator.
 */
#include "ui/home/view_models/sidebar_user_footer_view_model.h"

#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "data/repositories/user/user_profile_store.h"
#include "data/repositories/user/user_repository.h"
#include "ui/core/utils/formatters.h"
#include "ui/purchase/paywall_service.h"
#include "utils/detach.h"
#include "utils/language_change.h"

namespace {

const QString kNone = QStringLiteral("\u2014");

// A missing value becomes "none", so the signature tells it apart from a value of 0.
QString optionalText(const auto &value)
{
    return value ? QString::number(qint64(*value)) : QStringLiteral("none");
}

} // namespace

SidebarUserFooterViewModel::SidebarUserFooterViewModel(UserRepository *users, AuthRepository *auth,
                                                       UserProfileStore *profiles, ResumeImportCoordinator *importNotifier,
                                                       ImportJobs importJobs, PaywallService *paywall, QObject *parent)
    : QObject(parent), m_users(users), m_auth(auth), m_profiles(profiles), m_importNotifier(importNotifier),
      m_importJobs(std::move(importJobs)), m_paywall(paywall)
{
    m_profileCommand = new Command0<UserProfile>([users = m_users]() { return users->getUserProfile(); }, this);
    m_buyPoints = new Command0<bool>([this]() { return _buyPoints(); }, this);
    connect(m_profileCommand, &CommandBase::changed, this, &SidebarUserFooterViewModel::changed);
    queueRefresh();
    // Both are needed: the signal only says that something changed, and the function supplies the
    // jobs to compare.
    if (m_importNotifier && m_importJobs)
        connect(m_importNotifier, &ResumeImportCoordinator::changed, this, &SidebarUserFooterViewModel::onImportsChanged);
    if (m_profiles)
        connect(m_profiles, &UserProfileStore::changed, this, &SidebarUserFooterViewModel::changed);
    // The balance's unit comes from tr().
    followLanguageChanges(this, [this] {
        if (!m_disposed)
            emit changed();
    });
}

SidebarUserFooterViewModel::~SidebarUserFooterViewModel()
{
    dispose();
}

QString SidebarUserFooterViewModel::maskPhone(const QString &phone)
{
    // For example, "+8612345678901" loses its prefix and becomes "123****8901", while "+441234"
    // leaves six characters and comes back as "441234". The mask is four stars whatever the
    // length.
    QString rest = phone;
    if (rest.startsWith(QLatin1String("+86")))
        rest = rest.mid(3);
    else if (rest.startsWith(QLatin1Char('+')))
        rest = rest.mid(1);
    if (rest.size() < 7)
        return rest;
    return rest.left(3) + QStringLiteral("****") + rest.right(4);
}

QString SidebarUserFooterViewModel::importSignature(const QList<std::optional<ResumeImportJob>> &jobs)
{
    QStringList entries;
    for (const auto &job : jobs) {
        if (!job)
            continue;
        const QString billing = job->billingMethod ? resumeImportBillingMethodText(*job->billingMethod) : QStringLiteral("none");
        // Job 7 at version 2 without billing gives "7:2:none:none"; a change in one of the four
        // parts changes the text.
        entries.append(QString::number(job->jobId) + QLatin1Char(':') + QString::number(job->version)
                       + QLatin1Char(':') + billing + QLatin1Char(':') + optionalText(job->billedPoints));
    }
    return entries.join(QLatin1Char('|'));
}

std::optional<UserProfile> SidebarUserFooterViewModel::profile() const
{
    // The store's profile wins over the result of this footer's own command, which serves only
    // while the store is absent or empty.
    if (m_profiles && m_profiles->profile())
        return m_profiles->profile();
    // A read that has not finished or has failed counts as no profile, and the texts then fall
    // back to their placeholders.
    const auto &result = m_profileCommand->result();
    if (result && result->isOk())
        return result->value();
    return std::nullopt;
}

QString SidebarUserFooterViewModel::phoneText() const
{
    const auto current = profile();
    if (!current)
        return kNone;
    // An account made with an e-mail address has no phone: the address names it.
    if (!current->phone.isEmpty())
        return maskPhone(current->phone);
    return current->email.isEmpty() ? kNone : current->email;
}

QString SidebarUserFooterViewModel::balanceText() const
{
    const auto current = profile();
    return current ? pointsAmount(current->point) : unknownPointsAmount();
}

void SidebarUserFooterViewModel::queueRefresh()
{
    if (m_disposed)
        return;
    // While a read runs, a request is only counted and the running loop picks it up, so reads from
    // this queue do not overlap. Two calls during one read lead to two more reads after it.
    ++m_queuedRefreshes;
    if (!m_refreshing)
        detach(drainRefreshes(), this, "footer profile refresh");
}

QCoro::Task<> SidebarUserFooterViewModel::drainRefreshes()
{
    QPointer<SidebarUserFooterViewModel> self = this;
    m_refreshing = true;
    while (m_queuedRefreshes > 0 && !m_disposed) {
        // Taken off before the await, so requests that arrive during the read add to the count and
        // are not lost.
        --m_queuedRefreshes;
        Command0<UserProfile> *command = m_profileCommand;
        co_await command->execute();
        // The view model may be destroyed during the await, so this check comes before the loop
        // condition touches its members again.
        if (!self)
            co_return;
    }
    m_refreshing = false;
}

void SidebarUserFooterViewModel::onImportsChanged()
{
    if (m_disposed || !m_importJobs)
        return;
    const QString signature = importSignature(m_importJobs());
    // Coordinator signals that leave the billing data unchanged stop here and cause no profile
    // read.
    if (signature == m_importSignature)
        return;
    // Stored before the read is queued, so further signals with the same data do not queue another
    // one.
    m_importSignature = signature;
    queueRefresh();
}

QCoro::Task<Result<bool>> SidebarUserFooterViewModel::_buyPoints()
{
    QPointer<SidebarUserFooterViewModel> self = this;
    bool purchased = false;
    // Without a paywall the command still succeeds, with false as its value, and no refresh
    // follows.
    if (m_paywall) {
        auto paying = m_paywall->showPaywall(QStringLiteral("sidebar"));
        purchased = co_await paying;
    }
    // The result lives in a local, so it can be returned even if the footer went away while the
    // paywall was open.
    if (self)
        purchaseFinished(purchased);
    co_return Result<bool>::ok(purchased);
}

void SidebarUserFooterViewModel::purchaseFinished(bool completed)
{
    if (!completed || m_disposed)
        return;
    // The read lands in the profile store, which every screen showing the balance follows.
    queueRefresh();
}

void SidebarUserFooterViewModel::logout()
{
    if (m_disposed || !m_auth)
        return;
    detach(m_auth->logout(), nullptr, "footer logout");
}

void SidebarUserFooterViewModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // A read already in flight runs on, but the loop in drainRefreshes() ends after it.
    m_queuedRefreshes = 0;
    if (m_profiles)
        disconnect(m_profiles, nullptr, this, nullptr);
    if (m_importNotifier)
        disconnect(m_importNotifier, nullptr, this, nullptr);
}
