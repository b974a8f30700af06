#pragma once

#include "data/repositories/resume/resume_import_coordinator.h"
#include "data/repositories/resume/resume_import_repository.h"
#include "data/services/api/resume_import_job_api.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "fake_clock.h"
#include "resume_routes.h"
#include "stand_in_interview_repository.h"
#include "temp_preferences.h"

#include <QJsonDocument>
#include <QTemporaryDir>

// The resume import over the stand-in: the job API and its repository, the interview
// repository that loads an imported resume as the app does, private preferences for the
// pending record, a clock in the test's hand and a folder for the files to import.
struct StandInResumeImport : StandInInterviewRepository {
    ResumeImportJobApiImpl jobApi{api.client.get(), &api.network};
    ResumeImportRepositoryImpl imports{&jobApi};
    ResumeRoutesState &state = resumeRoutesState(fixture.service());
    TemporaryPreferences dir;
    SharedPreferencesService preferences{std::make_shared<PreferencesStore>(dir.filePath()), SecretStore::shared()};
    FakeClock clock{1'700'000'000'000};
    QTemporaryDir files;

    ResumeImportCoordinator::ResumeLoader resumeLoader()
    {
        return [this](QString id) { return repository.getResume(std::move(id)); };
    }

    // A finished import's resume record on the service; returns its id.
    qint64 addRecord()
    {
        ResumeRoutesState::Record record;
        record.id = state.nextRecordId++;
        record.title = QStringLiteral("Imported resume");
        record.resume = QJsonDocument::fromJson(defaultImportedResumeJson()).object();
        state.records.prepend(record);
        return record.id;
    }
};
