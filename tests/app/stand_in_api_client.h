/*
 * Gives a test a real BaseApiClient that reaches the local service fixture by plain HTTP on the
 * loopback address. The struct owns what the client is handed by address, so it must outlive every
 * call made through the client.
 */
#pragma once

#include "data/services/analytics/app_info.h"
#include "data/services/api/api_client.h"
#include "data/services/api/session_credentials.h"
#include "coro_wait.h"
#include "local_service_fixture.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>
#include <optional>

using testsupport::awaitTask;

// An API client pointed at the stand-in, signed with the token in `credentials` (tests change it).
struct StandInApiClient {
    PlatformAppInfoProvider appInfo{PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("1"), QStringLiteral("com.brevant.kestrova")}};
    PlatformAppDeviceInfoProvider deviceInfo;
    SessionCredentials credentials;
    QNetworkAccessManager network;
    // Declared last so that it is destroyed first, while the network, credentials and info
    // providers it was given still exist.
    std::unique_ptr<BaseApiClient> client;

    explicit StandInApiClient(LocalServiceFixture &fixture, std::optional<ApiOrigin> origin = std::nullopt)
    {
        credentials.setToken(QStringLiteral("user-token-abc"));
        client = std::make_unique<BaseApiClient>(
            &network, origin.value_or(ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), fixture.port()}),
            &credentials, &deviceInfo, &appInfo, []() -> QCoro::Task<HttpHeaders> { co_return HttpHeaders{}; });
    }
};
