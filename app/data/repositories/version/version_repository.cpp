#include "version_repository.h"

#include "data/services/api/version_api.h"
#include "data/services/preferences/shared_preferences_service.h"

QCoro::Task<Result<VersionActivityInfoResponseApiModel>> VersionRepositoryImpl::getVersionAndActivityInfo()
{
    Result<VersionActivityInfoResponseApiModel> read = co_await m_api->getVersionAndActivityInfo();
    if (read.isOk() && m_preferences) {
        const VersionDetailApiModel mac = read.value().interview.versions.mac;
        // The preferences service logs its own failure; the document is returned either way.
        const VoidResult saved = co_await m_preferences->saveVersionInfo(mac.latest, mac.min, mac.url);
        Q_UNUSED(saved);
    }
    co_return read;
}
