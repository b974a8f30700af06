/*
 * Answers whether a newer release is available and which version is running. A check passes
 * through up to four stages: store-managed builds are answered locally, then a kept decision is
 * reused while fresh, then the platform is tested, and only then is the service asked. A
 * successful reply is mapped to a decision and kept with its arrival time for later calls.
 */
#include "app_update_repository.h"

#include "clock.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/api/app_update_api.h"

#include <QLocale>

namespace app_update_mappers {

AppUpdateDecision toDomain(const AppUpdateCheckResponseApiModel &wire)
{
    AppUpdateDecision decision;
    // An action the table doesn't know becomes unsupported, so an unfamiliar reply still converts
    // instead of failing the check.
    decision.action = kAppUpdateActionTable.fromWire(wire.action).value_or(AppUpdateAction::unsupported);
    decision.current = {wire.current.version, wire.current.build};
    decision.target = {wire.targetRelease.version, wire.targetRelease.build};
    decision.primaryUrl = wire.urls.primary;
    decision.downloadUrl = wire.urls.downloadUrl;
    decision.artifactSha256 = wire.artifact.sha256;
    decision.artifactSize = wire.artifact.sizeBytes;
    decision.messageTitle = wire.message.title;
    decision.messageBody = wire.message.body;
    // A lifetime of 1 is kept, while 0 or -5 takes the default. Without this the kept decision
    // would expire on arrival and each check would go to the service.
    decision.ttlSeconds = wire.cacheTtlSeconds >= 1 ? wire.cacheTtlSeconds : AppUpdateDecision::kDefaultTtlSeconds;
    return decision;
}

} // namespace app_update_mappers

// Parts the system leaves unspecified are skipped, so no empty segment appears between hyphens.
// Chinese, simplified script, China gives "zh-Hans-CN"; with no script it gives "zh-CN".
QString systemLocaleTag()
{
    const QLocale locale = QLocale::system();
    QStringList parts{QLocale::languageToCode(locale.language())};
    if (locale.script() != QLocale::AnyScript)
        parts.append(QLocale::scriptToCode(locale.script()));
    if (locale.territory() != QLocale::AnyTerritory)
        parts.append(QLocale::territoryToCode(locale.territory()));
    return parts.join(QLatin1Char('-'));
}

namespace {

AppVersionRef runningRelease(const AppInfoSnapshot &info)
{
    return {info.version, info.buildNumber};
}

} // namespace

AppUpdateRepositoryImpl::AppUpdateRepositoryImpl(AppUpdateApi *api, AppInfoProvider *appInfo,
                                                 AnalyticsIdentityService *identity, Clock *clock, Options options)
    : m_api(api), m_appInfo(appInfo), m_identity(identity), m_clock(clock ? clock : Clock::system()),
      m_options(std::move(options))
{
}

// The default options read the system locale here, so a later change of locale doesn't reach the
// requests of this instance.
AppUpdateRepositoryImpl::AppUpdateRepositoryImpl(AppUpdateApi *api, AppInfoProvider *appInfo,
                                                 AnalyticsIdentityService *identity, Clock *clock)
    : AppUpdateRepositoryImpl(api, appInfo, identity, clock, Options{})
{
}

// Only an AppException turns into an error result; another exception type travels on to whoever
// awaits the task.
QCoro::Task<Result<AppInfoSnapshot>> AppUpdateRepositoryImpl::getCurrentAppInfo()
{
    try {
        AppInfoSnapshot info = co_await m_appInfo->getAppInfo();
        co_return Result<AppInfoSnapshot>::ok(std::move(info));
    } catch (const AppException &e) {
        co_return Result<AppInfoSnapshot>::error(e.share());
    }
}

QCoro::Task<Result<AppUpdateDecision>> AppUpdateRepositoryImpl::checkForUpdate(bool forceRefresh)
{
    // Tested before the cache and the force flag, so even a forced refresh makes no request in a
    // store-managed build.
    if (m_options.storeManaged) {
        const Result<AppInfoSnapshot> info = co_await getCurrentAppInfo();
        co_return info.map([](const AppInfoSnapshot &i) { return AppUpdateDecision::managedByStore(runningRelease(i)); });
    }
    // Strictly before arrival plus time-to-live: the kept decision.
    if (!forceRefresh && m_cache
        && m_clock->nowMs() < m_cache->arrivedMs + m_cache->decision.ttlSeconds * 1000)
        co_return Result<AppUpdateDecision>::ok(m_cache->decision);

    const Result<AppInfoSnapshot> info = co_await getCurrentAppInfo();
    if (info.isError())
        co_return Result<AppUpdateDecision>::error(info.errorPtr());
    const AppInfoSnapshot &snapshot = info.value();
    // Answered before an install id is created or a request is built. This decision isn't kept, so
    // the platform is read again on the next call.
    if (snapshot.platform == QLatin1String("ohos"))
        co_return Result<AppUpdateDecision>::ok(AppUpdateDecision::unsupportedPlatform(runningRelease(snapshot)));

    QString installId;
    // The id is optional for the check: with no identity service, or one that throws, the request
    // goes out with an empty id.
    try {
        if (m_identity)
            installId = m_identity->getOrCreateAnonymousId();
    } catch (const std::exception &) {
        installId.clear();
    }
    AppUpdateCheckRequestApiModel request{QLatin1String(kProduct), snapshot.platform, snapshot.channel,
                                          snapshot.version.trimmed(), snapshot.buildNumber, m_options.appId,
                                          QString(), m_options.localeTag, installId};
    const Result<AppUpdateCheckResponseApiModel> reply = co_await m_api->checkForUpdate(request);
    Result<AppUpdateDecision> decision = reply.map(app_update_mappers::toDomain);
    // The clock is read after the reply, so time spent on the network doesn't shorten the
    // lifetime. Arrival at 10000 ms with 60 seconds serves the kept decision through 69999 ms and
    // asks again at 70000. A forced check renews it too.
    if (decision.isOk())
        m_cache = Cached{decision.value(), m_clock->nowMs()};
    co_return decision;
}
