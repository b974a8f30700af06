#pragma once

#include "data/repositories/interview/interview_language_catalog_repository.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/services/api/interview_api.h"
#include "data/services/preferences/preferences_store.h"
#include "local_service_fixture.h"
#include "stand_in_api_client.h"
#include "temp_preferences.h"

#include <memory>

// The interview repository over the stand-in: an API client, the endpoint client and a
// private preferences file for the language catalogue's cache.
struct StandInInterviewRepository {
    LocalServiceFixture fixture;
    StandInApiClient api{fixture};
    InterviewApiImpl interviewApi{api.client.get(), nullptr, &api.network};
    TemporaryPreferences prefs;
    InterviewRepositoryImpl repository{
        &interviewApi, std::make_unique<InterviewLanguageCatalogRepository>(
                           &interviewApi, api.client->origin().text(),
                           std::make_shared<PreferencesStore>(prefs.filePath()))};
};
