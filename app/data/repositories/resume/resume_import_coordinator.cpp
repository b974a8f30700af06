#include "resume_import_coordinator.h"

Q_LOGGING_CATEGORY(lcResumeImportCoordinator, "kestrova.resume.import")

QCoro::Task<> ResumeImportCoordinator::onAuthenticationChanged(bool signedIn)
{
    if (m_signedIn == signedIn)
        co_return;
    m_signedIn = signedIn;
    emit changed();
}

QCoro::Task<> ResumeImportCoordinator::onForeground()
{
    co_return;
}
