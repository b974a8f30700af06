#pragma once

#include "domain/models/interview/interview_edge_node.h"
#include "domain/models/interview/interview_home_choices.h"
#include "domain/models/interview/interview_jd_attachment.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class AnalyticsIdentityService;
class PreferencesStore;
class SharedPreferencesService;
class UserRepository;

// The text that names the signed-in account in per-account preference keys.
class ResumeImportAccountScopeProvider {
public:
    virtual ~ResumeImportAccountScopeProvider() = default;
    virtual QCoro::Task<Result<QString>> currentAccountScope() = 0;

    // The key suffix for a scope: URL-safe Base64 of its UTF-8 bytes, without "=".
    static QString accountSuffix(const QString &scope);
    // The suffix of the current account, or none when no account is signed in.
    static QCoro::Task<std::optional<QString>> currentAccountSuffix(ResumeImportAccountScopeProvider *scopes);
};

// "account:" + the analytics distinct id, or the profile's user id when that is blank.
class AnalyticsResumeImportAccountScopeProvider : public ResumeImportAccountScopeProvider {
public:
    AnalyticsResumeImportAccountScopeProvider(AnalyticsIdentityService *identity, UserRepository *users);
    QCoro::Task<Result<QString>> currentAccountScope() override;

private:
    AnalyticsIdentityService *m_identity;
    UserRepository *m_users;
};

// What the home screen last chose. Never fails: a failing store reads as absent and
// ignores writes; a corrupt edge choice is removed.
class InterviewHomePrefsStore {
public:
    virtual ~InterviewHomePrefsStore() = default;
    virtual QCoro::Task<std::optional<InterviewEdgeChoice>> readEdgeChoice() = 0;
    virtual QCoro::Task<> writeEdgeChoice(std::optional<InterviewEdgeChoice> choice) = 0;
    virtual QCoro::Task<std::optional<HomeInterviewMode>> readMode() = 0;
    virtual QCoro::Task<> writeMode(HomeInterviewMode mode) = 0;
    virtual QCoro::Task<std::optional<DesktopAnswerSurface>> readAnswerSurface() = 0;
    virtual QCoro::Task<> writeAnswerSurface(DesktopAnswerSurface surface) = 0;
    virtual QCoro::Task<bool> readSoundChecked(HomeInterviewMode mode) = 0;
    virtual QCoro::Task<> writeSoundChecked(HomeInterviewMode mode) = 0;
    virtual QCoro::Task<std::optional<QString>> readResumeId() = 0;
    virtual QCoro::Task<> writeResumeId(std::optional<QString> resumeId) = 0;
};

class SharedPreferencesInterviewHomePrefsStore : public InterviewHomePrefsStore {
public:
    static constexpr auto kEdgeKey = "INTERVIEW_HOME_EDGE_V1";
    static constexpr auto kModeKey = "INTERVIEW_HOME_MODE_V1";
    static constexpr auto kAnswerSurfaceKey = "INTERVIEW_HOME_ANSWER_SURFACE_V1";
    static constexpr auto kSoundCheckedPrefix = "INTERVIEW_HOME_SOUND_CHECKED_V1_";
    static constexpr auto kResumePrefix = "INTERVIEW_HOME_RESUME_V1_";

    SharedPreferencesInterviewHomePrefsStore(std::shared_ptr<PreferencesStore> store,
                                             ResumeImportAccountScopeProvider *scopes);

    QCoro::Task<std::optional<InterviewEdgeChoice>> readEdgeChoice() override;
    QCoro::Task<> writeEdgeChoice(std::optional<InterviewEdgeChoice> choice) override;
    QCoro::Task<std::optional<HomeInterviewMode>> readMode() override;
    QCoro::Task<> writeMode(HomeInterviewMode mode) override;
    QCoro::Task<std::optional<DesktopAnswerSurface>> readAnswerSurface() override;
    QCoro::Task<> writeAnswerSurface(DesktopAnswerSurface surface) override;
    QCoro::Task<bool> readSoundChecked(HomeInterviewMode mode) override;
    QCoro::Task<> writeSoundChecked(HomeInterviewMode mode) override;
    QCoro::Task<std::optional<QString>> readResumeId() override;
    QCoro::Task<> writeResumeId(std::optional<QString> resumeId) override;

private:
    std::optional<QString> readText(const QString &key);
    void writeText(const QString &key, const std::optional<QString> &value);

    std::shared_ptr<PreferencesStore> m_store;
    ResumeImportAccountScopeProvider *m_scopes;
};

// Per account, the JD analysis new interviews start with. Never fails; a corrupt entry is
// removed on read.
class InterviewDefaultJdStore {
public:
    virtual ~InterviewDefaultJdStore() = default;
    virtual QCoro::Task<std::optional<InterviewJdAttachment>> read() = 0;
    virtual QCoro::Task<> write(std::optional<InterviewJdAttachment> attachment) = 0;
};

class SharedPreferencesInterviewDefaultJdStore : public InterviewDefaultJdStore {
public:
    SharedPreferencesInterviewDefaultJdStore(SharedPreferencesService *preferences,
                                             ResumeImportAccountScopeProvider *scopes);
    QCoro::Task<std::optional<InterviewJdAttachment>> read() override;
    QCoro::Task<> write(std::optional<InterviewJdAttachment> attachment) override;

private:
    SharedPreferencesService *m_preferences;
    ResumeImportAccountScopeProvider *m_scopes;
};
