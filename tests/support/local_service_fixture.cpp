#include "local_service_fixture.h"

#include <QTest>

LocalServiceFixture::LocalServiceFixture() : m_service(std::make_unique<LocalService>())
{
    if (!m_service->start(0))
        qFatal("local service could not listen on loopback");
}
