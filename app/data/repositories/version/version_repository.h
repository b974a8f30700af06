/*
 * Declares the read of the version document and its implementation, which combines the api with
 * the preferences. The caller gets the wire model itself, with no domain mapping.
 */
#pragma once

#include "data/services/api/model/version_api_models.h"
#include "utils/result.h"

#include <QCoroTask>

class SharedPreferencesService;
class VersionApi;

// The version-notice document; a read one leaves its macOS entry in the preferences.
class VersionRepository {
public:
    virtual ~VersionRepository() = default;
    virtual QCoro::Task<Result<VersionActivityInfoResponseApiModel>> getVersionAndActivityInfo() = 0;
};

class VersionRepositoryImpl : public VersionRepository {
public:
    VersionRepositoryImpl(VersionApi *api, SharedPreferencesService *preferences)
        : m_api(api), m_preferences(preferences)
    {
    }
    QCoro::Task<Result<VersionActivityInfoResponseApiModel>> getVersionAndActivityInfo() override;

private:
    VersionApi *m_api;
    // May be null, in which case the document is returned and nothing is saved.
    SharedPreferencesService *m_preferences;
};
