/*
 * Decides whether onboarding opens by asking one source after another until one settles it: the
 * account scope, the accounts already closed in m_decided, the stored progress record, the
 * service's state and last the resume list. A progress record that cannot be read counts as no
 * record, while a failure of one of the other reads gives unknown. Only a closed answer enters
 * m_decided.
 */
#include "onboarding_entry.h"

#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/onboarding/onboarding_repository.h"
#include "utils/unicode_text.h"

OnboardingEntry::OnboardingEntry(ResumeImportAccountScopeProvider *scopes, InterviewRepository *interviews,
                                 OnboardingRepository *onboarding, OnboardingProgressStore *progress)
    : m_scopes(scopes), m_interviews(interviews), m_onboarding(onboarding), m_progress(progress)
{
}

QCoro::Task<bool> OnboardingEntry::shouldOpen()
{
    const Answer given = co_await answer();
    co_return given == Answer::open;
}

QCoro::Task<OnboardingEntry::Answer> OnboardingEntry::answer()
{
    const Result<QString> scopeResult = co_await m_scopes->currentAccountScope();
    // Trimming serves the blank test alone; m_decided and the progress store are keyed by the
    // scope as it came.
    if (scopeResult.isError() || unicode_text::trimmed(scopeResult.value()).isEmpty())
        co_return Answer::unknown;
    const QString scope = scopeResult.value();
    if (m_decided.contains(scope))
        co_return Answer::closed;

    const auto read = co_await m_progress->read(scope);
    const bool hasRecord = read.isOk() && read.value().has_value();
    // A trial interview was started and its end is not settled yet.
    if (hasRecord && read.value()->mockSessionId)
        co_return Answer::open;

    const Result<OnboardingState> state = co_await m_onboarding->getState();
    if (state.isError())
        co_return Answer::unknown;
    // The service's refusal outranks a started record, which is cleared so that it cannot reopen
    // the onboarding later.
    if (!state.value().isSupported() || !state.value().showOnboarding) {
        if (hasRecord)
            co_await m_progress->clear(scope);
        m_decided.insert(scope);
        co_return Answer::closed;
    }
    // A started onboarding may have imported a resume itself, so this must come before the resume
    // check, which would close it.
    if (hasRecord)
        co_return Answer::open;

    const auto resumes = co_await m_interviews->listResumes(1);
    if (resumes.isError())
        co_return Answer::unknown;
    if (!resumes.value().threads.isEmpty()) {
        m_decided.insert(scope);
        co_return Answer::closed;
    }
    co_return Answer::open;
}
