#pragma once

#include "utils/result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class PreferencesStore;
class SecretStore;

// The suffix of every per-account preference key: the scope's UTF-8 bytes in URL-safe
// Base64 without "=" padding.
QString accountKey(const QString &accountScope);

// Typed access to the shared preference keys: the session token (kept in the keychain,
// never in the preferences file, which only marks whether one is saved), the per-account
// pending records, the pending resume analysis creations and the version notice. Records are
// opaque JSON texts.
class SharedPreferencesService {
public:
    SharedPreferencesService(std::shared_ptr<PreferencesStore> store, std::shared_ptr<SecretStore> secrets);
    virtual ~SharedPreferencesService() = default;

    QCoro::Task<VoidResult> saveToken(std::optional<QString> token);
    QCoro::Task<Result<std::optional<QString>>> fetchToken();

    QCoro::Task<VoidResult> saveResumeImportPending(QString accountKey, std::optional<QString> record);
    QCoro::Task<Result<std::optional<QString>>> fetchResumeImportPending(QString accountKey);
    QCoro::Task<VoidResult> saveMockInterviewPrepPending(QString accountKey, std::optional<QString> record);
    QCoro::Task<Result<std::optional<QString>>> fetchMockInterviewPrepPending(QString accountKey);
    QCoro::Task<VoidResult> saveOnboardingProgress(QString accountKey, std::optional<QString> record);
    QCoro::Task<Result<std::optional<QString>>> fetchOnboardingProgress(QString accountKey);
    QCoro::Task<VoidResult> saveInterviewDefaultJd(QString accountKey, std::optional<QString> record);
    QCoro::Task<Result<std::optional<QString>>> fetchInterviewDefaultJd(QString accountKey);
    QCoro::Task<VoidResult> saveResumeAnalysisPendingCreate(qint64 resumeId, std::optional<QString> record);
    QCoro::Task<Result<std::optional<QString>>> fetchResumeAnalysisPendingCreate(qint64 resumeId);
    QCoro::Task<VoidResult> saveVersionInfo(QString latestVersion, QString minVersion, QString latestVersionUrl);
    // The knowledge import's dismissed batch ids, one decimal text each (not per account). A
    // missing key reads as an empty list; the save answers whether the store took it.
    static constexpr auto kKnowledgeImportDismissedBatchIdsKey = "vornix.knowledge_import.dismissed_batch_ids.v1";
    QCoro::Task<Result<QStringList>> fetchKnowledgeImportDismissedBatchIds();
    QCoro::Task<Result<bool>> saveKnowledgeImportDismissedBatchIds(QStringList ids);

private:
    struct SaveRule {
        QString failureLog;     // logged on a store failure; empty: no log
        QString rejectionLog;   // logged when the store refuses; empty: no log
        QString rejection;      // the Error's message when the store refuses
    };
    VoidResult _save(const QString &key, const std::optional<QString> &record, const SaveRule &rule);
    Result<std::optional<QString>> _fetch(const QString &key, const QString &failureLog);
    void _markTokenStored(bool stored);

    std::shared_ptr<PreferencesStore> m_store;
    std::shared_ptr<SecretStore> m_secrets;
};
