#pragma once

#include "local_service.h"

#include <QString>
#include <memory>

// The local service stand-in, in-process on a free loopback port for one test.
class LocalServiceFixture {
public:
    LocalServiceFixture();
    LocalService &service() { return *m_service; }
    quint16 port() const { return m_service->port(); }
    QString baseUrl() const { return m_service->baseUrl(); }

private:
    std::unique_ptr<LocalService> m_service;
};
