/*
 * Supplies the home screen with its notice, update offer, rating prompt and data loads. The
 * constructor wraps repository calls and the private coroutines in command objects, which the
 * screen runs. Version info and app info are kept here once fetched, while the update decision
 * stays in AppUpdateStatus and is read afresh through updateDecision(). New version info, a
 * settings change and a new decision all end in the one changed() signal, which makes the bound
 * properties be read again.
 */
#include "ui/home/view_models/interview_home_view_model.h"

#include "application/updates/app_update_status.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/rating/user_rating_repository.h"
#include "config/app_settings_provider.h"
#include "data/repositories/user/user_repository.h"
#include "data/repositories/version/version_repository.h"
#include "utils/app_exception.h"

#include <QPointer>

bool ratingPromptDue(bool alreadyRated, qint64 interviewMinutes, qint64 completedWrittenTests)
{
    // Either threshold is enough: 20 minutes with 0 tests is due, so is 0 minutes with 10 tests,
    // but 19 minutes with 9 tests is not. An earlier rating overrules both.
    return !alreadyRated && (interviewMinutes >= 20 || completedWrittenTests >= 10);
}

QString ratingFeedbackText(const RatingData &data)
{
    static const char *const labels[] = {"Poor", "Average", "Good"};
    // The range test must come before the array access: 2 gives "Good", while -1 or 3 gives
    // "Unknown" instead of reading outside the three labels.
    const QString label = data.rating >= 0 && data.rating <= 2 ? QString::fromLatin1(labels[data.rating])
                                                               : QStringLiteral("Unknown");
    QString text = QStringLiteral("Rating: ") + label;
    // Empty feedback drops its whole line, so a refusal with rating 2 yields just "Rating: Good"
    // followed by the action line.
    if (!data.feedback.isEmpty())
        text += QStringLiteral("\n | Feedback: ") + data.feedback;
    text += QStringLiteral("\n | Action: ") + data.action;
    return text;
}

InterviewHomeViewModel::InterviewHomeViewModel(AppUpdateStatus *updates, InterviewRepository *interviews,
                                               UserRatingRepository *ratings, UserRepository *users,
                                               VersionRepository *versions, AppSettingsProvider *settings,
                                               QObject *parent)
    : QObject(parent), m_updates(updates), m_interviews(interviews), m_ratings(ratings), m_users(users),
      m_versions(versions), m_settings(settings)
{
    // Updates, versions and settings may be null and are tested where used. Interviews, users and
    // ratings are used without a test, so they must be supplied before their commands run.
    m_getVersionInfo = new Command0<VersionActivityInfoResponseApiModel>(
        [this] { return _getVersionAndActivityInfo(); }, this);
    // noticeText() depends on the app's language, so a settings change has to reach its binding.
    if (m_settings)
        connect(m_settings, &AppSettingsProvider::changed, this, &InterviewHomeViewModel::changed);
    if (m_updates)
        connect(m_updates, &AppUpdateStatus::decisionChanged, this, &InterviewHomeViewModel::changed);
    m_listResumes = new Command1<ListThreads, int>([this](int page) { return m_interviews->listResumes(page); }, this);
    m_getNumberOfQaPairsLimit =
        new Command0<qint64>([this] { return m_interviews->getNumberOfQaPairsLimit(); }, this);
    m_fetchUserProfile = new Command0<UserProfile>([this] { return m_users->getUserProfile(); }, this);
    m_checkAppUpdate = new Command0<AppUpdateDecision>([this] { return _checkAppUpdate(); }, this);
    m_shouldShowRatingPrompt = new Command0<bool>([this] { return _shouldShowRatingPrompt(); }, this);
    m_markUserHasRated = new Command0<void>([this] { return _markUserHasRated(); }, this);
    m_sendRatingFeedback = new Command1<void, RatingData>(
        [this](RatingData data) { return m_ratings->sendFeedback(ratingFeedbackText(data)); }, this);
}

QCoro::Task<Result<VersionActivityInfoResponseApiModel>> InterviewHomeViewModel::_getVersionAndActivityInfo()
{
    if (!m_versions)
        co_return Result<VersionActivityInfoResponseApiModel>::error(StorageException(QStringLiteral("no version notice")));
    // The view model may be destroyed while the request is pending. The guarded pointer turns null
    // then, so the answer is still returned but no member is written.
    QPointer<InterviewHomeViewModel> self = this;
    Result<VersionActivityInfoResponseApiModel> info = co_await m_versions->getVersionAndActivityInfo();
    // A failed fetch leaves the earlier m_versionInfo in place, so a notice already shown stays.
    if (self && info.isOk()) {
        m_versionInfo = info.value();
        emit changed();
    }
    co_return info;
}

QString InterviewHomeViewModel::noticeText() const
{
    if (!m_versionInfo)
        return {};
    // Without settings the notice is in Chinese. With settings, every language code other than
    // "zh" gets the English text, for example "fr".
    const QString language = m_settings ? m_settings->appLocale().languageCode : QStringLiteral("zh");
    const auto &app = m_versionInfo->interview.notification.banner.app;
    return language == QLatin1String("zh") ? app.zh : app.en;
}

std::optional<AppUpdateDecision> InterviewHomeViewModel::updateDecision() const
{
    return m_updates ? m_updates->decision() : std::nullopt;
}

QString InterviewHomeViewModel::updateTargetVersion() const
{
    const std::optional<AppUpdateDecision> decision = updateDecision();
    // No decision yet, or no update status at all, gives an empty version.
    return decision ? decision->target.version : QString();
}

bool InterviewHomeViewModel::optionalUpdateOffered() const
{
    const std::optional<AppUpdateDecision> decision = updateDecision();
    // Both tests are needed: the action tells the kind of update, offersUpdate() whether there is
    // one to offer. As a decision has a single action, this and forceUpdateOffered() are never
    // both true for the same decision.
    return decision && decision->offersUpdate() && decision->action == AppUpdateAction::optionalUpdate;
}

bool InterviewHomeViewModel::forceUpdateOffered() const
{
    const std::optional<AppUpdateDecision> decision = updateDecision();
    return decision && decision->offersUpdate() && decision->action == AppUpdateAction::forceUpdate;
}

QCoro::Task<Result<AppUpdateDecision>> InterviewHomeViewModel::_checkAppUpdate()
{
    if (!m_updates)
        co_return Result<AppUpdateDecision>::error(StorageException(QStringLiteral("no update check")));
    QPointer<InterviewHomeViewModel> self = this;
    // Copied to a local so that the calls after the first await do not go through a view model
    // that may be gone.
    AppUpdateStatus *updates = m_updates;
    Result<AppInfoSnapshot> info = co_await updates->repository()->getCurrentAppInfo();
    // This must stay ahead of the m_currentAppInfo write, which needs a living object.
    if (!self)
        co_return Result<AppUpdateDecision>::error(StorageException(QStringLiteral("home closed")));
    // Failing to read the app info clears the old snapshot but does not stop the update check that
    // follows.
    m_currentAppInfo = info.isOk() ? std::optional<AppInfoSnapshot>(info.value()) : std::nullopt;
    // The banner follows the status's signal; this check only refreshes it.
    co_return co_await updates->check(false);
}

QCoro::Task<Result<bool>> InterviewHomeViewModel::_shouldShowRatingPrompt()
{
    UserRatingRepository *ratings = m_ratings;
    try {
        // A user who has rated is answered here, which saves the two counting calls and lets
        // ratingPromptDue() be given false below.
        if (co_await ratings->hasUserRated())
            co_return Result<bool>::ok(false);
        const qint64 minutes = co_await ratings->getTotalInterviewDuration();
        const qint64 writtenTests = co_await ratings->getCompletedWrittenTestCount();
        co_return Result<bool>::ok(ratingPromptDue(false, minutes, writtenTests));
    } catch (const std::exception &e) {
        // These repository calls hand back plain values, so their failures arrive as exceptions.
        // They are turned into an error result here, the form in which the command's other
        // outcomes are returned.
        co_return Result<bool>::error(StorageException(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<Result<void>> InterviewHomeViewModel::_markUserHasRated()
{
    // The pointer is taken before the await, and nothing after it touches the view model.
    UserRatingRepository *ratings = m_ratings;
    try {
        co_await ratings->markUserHasRated();
        co_return Result<void>::ok();
    } catch (const std::exception &e) {
        co_return Result<void>::error(StorageException(QString::fromUtf8(e.what())));
    }
}
