#pragma once

#include "data/repositories/onboarding/onboarding_progress.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

class InterviewRepository;
class OnboardingRepository;
class ResumeImportAccountScopeProvider;

// Whether the onboarding opens now for the signed-in account. An account decided against it
// is not asked about again until the application restarts; a yes is never remembered, so an
// onboarding left unfinished opens again the next time.
class OnboardingEntry {
public:
    // unknown: a read the decision needs failed (the account, the service's state or the
    // resume list); nothing was decided, so whoever asked asks again at the next chance.
    enum class Answer { open, closed, unknown };

    OnboardingEntry(ResumeImportAccountScopeProvider *scopes, InterviewRepository *interviews,
                    OnboardingRepository *onboarding, OnboardingProgressStore *progress);
    virtual ~OnboardingEntry() = default;

    virtual QCoro::Task<Answer> answer();
    // True only for an open answer.
    QCoro::Task<bool> shouldOpen();

private:
    ResumeImportAccountScopeProvider *m_scopes;
    InterviewRepository *m_interviews;
    OnboardingRepository *m_onboarding;
    OnboardingProgressStore *m_progress;
    QSet<QString> m_decided;
};
