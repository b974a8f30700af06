#pragma once

#include "data/repositories/app_update/app_update_repository.h"
#include "data/services/api/model/version_api_models.h"
#include "domain/models/resume/thread.h"
#include "domain/models/user/user_profile.h"
#include "utils/command.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppSettingsProvider;
class AppUpdateStatus;
class InterviewRepository;
class VersionRepository;
class UserRatingRepository;
class UserRepository;

// The outcome of the home's rating dialogs.
struct RatingData {
    int rating = 0; // 0 poor, 1 average, 2 good
    QString feedback; // trimmed; may be empty
    QString action;   // "send text feedback" or "refuse to give text feedback"
};

// Long-standing users are asked once: 20 interview minutes or 10 finished written tests.
bool ratingPromptDue(bool alreadyRated, qint64 interviewMinutes, qint64 completedWrittenTests);
// The feedback as the service receives it; English whatever the interface language.
QString ratingFeedbackText(const RatingData &data);

// The home screen's view model for all that is not the interview itself: the update check,
// the rating prompt and its feedback, and the data commands the screen runs.
class InterviewHomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(CommandBase *checkAppUpdate READ checkAppUpdateBase CONSTANT FINAL)
    Q_PROPERTY(CommandBase *getVersionAndActivityInfo READ getVersionAndActivityInfoBase CONSTANT FINAL)
    // The maker's notice in the app's language; empty: no notice.
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed FINAL)
    // An optional update with an address: the banner shows it until dismissed on the page.
    Q_PROPERTY(bool optionalUpdateOffered READ optionalUpdateOffered NOTIFY changed FINAL)
    Q_PROPERTY(QString updateTargetVersion READ updateTargetVersion NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *shouldShowRatingPrompt READ shouldShowRatingPromptBase CONSTANT FINAL)
    Q_PROPERTY(CommandBase *markUserHasRated READ markUserHasRatedBase CONSTANT FINAL)

public:
    InterviewHomeViewModel(AppUpdateStatus *updates, InterviewRepository *interviews,
                           UserRatingRepository *ratings, UserRepository *users, VersionRepository *versions = nullptr,
                           AppSettingsProvider *settings = nullptr, QObject *parent = nullptr);

    QString noticeText() const;
    bool optionalUpdateOffered() const;
    bool forceUpdateOffered() const;
    QString updateTargetVersion() const;

    // The process's last decision, whichever screen asked for it.
    std::optional<AppUpdateDecision> updateDecision() const;
    const std::optional<AppInfoSnapshot> &currentAppInfo() const { return m_currentAppInfo; }

    Command1<ListThreads, int> *listResumes() const { return m_listResumes; }
    Command0<qint64> *getNumberOfQaPairsLimit() const { return m_getNumberOfQaPairsLimit; }
    Command0<UserProfile> *fetchUserProfile() const { return m_fetchUserProfile; }
    Command0<AppUpdateDecision> *checkAppUpdate() const { return m_checkAppUpdate; }
    Command0<VersionActivityInfoResponseApiModel> *getVersionAndActivityInfo() const { return m_getVersionInfo; }
    Command0<bool> *shouldShowRatingPrompt() const { return m_shouldShowRatingPrompt; }
    Command0<void> *markUserHasRated() const { return m_markUserHasRated; }
    Command1<void, RatingData> *sendRatingFeedback() const { return m_sendRatingFeedback; }

signals:
    void changed();

private:
    CommandBase *checkAppUpdateBase() const { return m_checkAppUpdate; }
    CommandBase *getVersionAndActivityInfoBase() const { return m_getVersionInfo; }
    QCoro::Task<Result<VersionActivityInfoResponseApiModel>> _getVersionAndActivityInfo();
    CommandBase *shouldShowRatingPromptBase() const { return m_shouldShowRatingPrompt; }
    CommandBase *markUserHasRatedBase() const { return m_markUserHasRated; }

    QCoro::Task<Result<AppUpdateDecision>> _checkAppUpdate();
    QCoro::Task<Result<bool>> _shouldShowRatingPrompt();
    QCoro::Task<Result<void>> _markUserHasRated();

    AppUpdateStatus *m_updates;
    InterviewRepository *m_interviews;
    UserRatingRepository *m_ratings;
    UserRepository *m_users;
    VersionRepository *m_versions;
    AppSettingsProvider *m_settings;
    std::optional<VersionActivityInfoResponseApiModel> m_versionInfo;
    std::optional<AppInfoSnapshot> m_currentAppInfo;

    Command1<ListThreads, int> *m_listResumes;
    Command0<qint64> *m_getNumberOfQaPairsLimit;
    Command0<UserProfile> *m_fetchUserProfile;
    Command0<AppUpdateDecision> *m_checkAppUpdate;
    Command0<VersionActivityInfoResponseApiModel> *m_getVersionInfo;
    Command0<bool> *m_shouldShowRatingPrompt;
    Command0<void> *m_markUserHasRated;
    Command1<void, RatingData> *m_sendRatingFeedback;
};
