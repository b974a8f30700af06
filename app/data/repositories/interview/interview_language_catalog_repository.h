#pragma once

#include "domain/models/interview/interview_language_catalog.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class InterviewApi;
class PreferencesStore;
struct InterviewLanguagesApiModel;

// Loads the language catalog of one node for one display locale. Survives an unreachable
// service by serving the last stored catalog or a built-in one, and drops answers that a newer
// load of the same catalog overtook. The generation and latest-catalog tables belong to the
// process: every instance shares them.
class InterviewLanguageCatalogRepository {
public:
    static constexpr qint64 kFetchTimeLimitMs = 5'000;

    InterviewLanguageCatalogRepository(InterviewApi *api, QString baseAddress, std::shared_ptr<PreferencesStore> store,
                                       qint64 timeLimitMs = kFetchTimeLimitMs, Clock *clock = nullptr);

    QCoro::Task<Result<InterviewLanguageCatalogLoad>> load(QString locale, std::optional<QString> edgeNodeId);

    // "INTERVIEW_LANGUAGE_CATALOG_" + URL-safe Base64 (padded) of ["base","node","locale"].
    static QString catalogKey(const QString &baseAddress, const QString &nodeKey, const QString &locale);

private:
    std::optional<InterviewLanguageCatalog> _cached(const QString &key, const QString &nodeKey);
    bool _commit(const QString &key, qint64 generation, const InterviewLanguagesApiModel &answer);

    InterviewApi *m_api;
    QString m_baseAddress;
    std::shared_ptr<PreferencesStore> m_store;
    qint64 m_timeLimitMs;
    Clock *m_clock;
    // A load whose answer arrives while the app shuts down finds the repository gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    ~InterviewLanguageCatalogRepository() { *m_alive = false; }
};
