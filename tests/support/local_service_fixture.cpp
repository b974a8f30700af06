#include "local_service_fixture.h"

#include "onboarding_routes.h"

#include <QTest>

LocalServiceFixture::LocalServiceFixture() : m_service(std::make_unique<LocalService>())
{
    if (!m_service->start(0))
        qFatal("local service could not listen on loopback");
    // A test's new account lands where the test sends it; one about the onboarding offers it.
    onboardingRoutesState(*m_service).showOnboarding = false;
}
