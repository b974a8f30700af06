/*
 * Connects the onboarding flow's repositories and stores to a local service, signed in and ready
 * for a test. The base supplies the API client, preferences, clock and import pieces, and the
 * members here are layered on them. The constructor signs in before it builds the import
 * coordinator. flowServices() then lends raw pointers, so this object must outlive a flow made
 * from them.
 */
#pragma once

#include "account_routes.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "data/repositories/onboarding/onboarding_progress.h"
#include "data/repositories/resume/resume_import_pending_store.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/services/api/jd_analysis_api.h"
#include "data/services/api/mock_interview_api.h"
#include "data/repositories/onboarding/onboarding_repository.h"
#include "data/services/api/onboarding_api.h"
#include "data/services/api/resume_analysis_api.h"
#include "stand_in_resume_import.h"
#include "ui/onboarding/view_models/onboarding_flow_view_model.h"

#include <memory>

// The onboarding flow's services against the stand-in, signed in with one phone number: the
// real resume import coordinator for one account scope, the analyses, the interview plans,
// and the onboarding's API and progress record.
struct OnboardingStandIn : StandInResumeImport {
    // Gives the same scope on each call, so the account does not change in the middle of a test.
    class FixedScope : public ResumeImportAccountScopeProvider {
    public:
        explicit FixedScope(QString scope) : m_scope(std::move(scope)) {}
        QCoro::Task<Result<QString>> currentAccountScope() override { co_return Result<QString>::ok(m_scope); }

    private:
        QString m_scope;
    };

    // Works on the same preferences as progress below, so the import's pending record and the
    // onboarding progress share one storage.
    SharedPreferencesResumeImportPendingStore importStore{&preferences};
    FixedScope scopes;
    // Held by pointer so that it can be built in the constructor body, after the sign-in. It is
    // declared after scopes and importStore and so is destroyed before them, which matters because
    // it was given their addresses.
    std::unique_ptr<ResumeImportCoordinator> coordinator;
    JdAnalysisApiImpl jdApi{api.client.get(), &api.network};
    JdAnalysisRepositoryImpl jd{&jdApi};
    ResumeAnalysisApiImpl resumeAnalysisApi{api.client.get()};
    ResumeAnalysisRepositoryImpl resumeAnalysis{&resumeAnalysisApi};
    MockInterviewApiImpl mockApi{api.client.get()};
    MockInterviewRepositoryImpl mock{&mockApi};
    OnboardingApiImpl onboardingApi{api.client.get()};
    OnboardingRepositoryImpl onboarding{&onboardingApi};
    SharedPreferencesOnboardingProgressStore progress{&preferences};

    OnboardingStandIn(const QString &scope, const QString &phone) : scopes(scope)
    {
        // The scope is taken as given and is not derived from the phone number.
        api.credentials.setToken(accountStandIn(service())->signIn(phone, phone, QString()));
        coordinator = std::make_unique<ResumeImportCoordinator>(&scopes, resumeLoader(), &importStore, &imports, &clock);
    }
    LocalService &service() { return fixture.service(); }

    // The flow's services over these; the test adds its analytics and any optional ones.
    OnboardingFlowViewModel::Services flowServices()
    {
        OnboardingFlowViewModel::Services s;
        s.scopes = &scopes;
        s.interviews = &repository;
        s.jdAnalysis = &jd;
        s.mockInterviews = &mock;
        s.onboarding = &onboarding;
        s.progress = &progress;
        s.resumeAnalysis = &resumeAnalysis;
        s.imports = coordinator.get();
        s.clock = &clock;
        return s;
    }
};
