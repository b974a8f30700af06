#include "routing/resume_route_factories.h"

#include "clock.h"
#include "config/app_links.h"
#include "config/service_container.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/api/api_client.h"
#include "routing/route_table.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/resume/view_models/async_resume_import_view_model.h"
#include "ui/resume/view_models/materials_hub_view_model.h"

QObject *newMaterialsHubViewModel(ServiceContainer &services, const RoutePage &)
{
    MaterialsHubViewModel::Services needs;
    needs.imports = services.read<ResumeImportCoordinator>();
    needs.users = services.read<UserRepository>();
    needs.notifications = services.read<NotificationManager>();
    needs.interviews = services.read<InterviewRepository>();
    needs.analysis = services.read<ResumeAnalysisRepository>();
    needs.clock = Clock::system();
    needs.questionBankUrl = AppLinks::fromBuildSettings(services.read<BaseApiClient>()->origin().text()).webSite
        + QStringLiteral("/interview-questions?app_shell=1");
    return new MaterialsHubViewModel(std::move(needs));
}

QObject *newAsyncResumeImportViewModel(ServiceContainer &services, const RoutePage &page)
{
    return new AsyncResumeImportViewModel(services.read<ResumeImportCoordinator>(),
                                          page.arguments.value(QStringLiteral("requestId")).toString(),
                                          Clock::system());
}
