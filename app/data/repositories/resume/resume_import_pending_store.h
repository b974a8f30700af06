#pragma once

#include "domain/models/resume/resume_import_job.h"
#include "utils/ordered_json.h"
#include "utils/result.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QString>

#include <optional>

class SharedPreferencesService;

// The suffix of every per-account preference key: the scope's UTF-8 bytes in URL-safe
// Base64 without "=" padding.
QString accountKey(const QString &accountScope);

enum class ResumeImportPendingPhase {
    awaitingCreate, // uploaded; the job may or may not exist on the service
    accepted,       // the service answered with the job
};

// The one import of an account that must survive a restart: written after the upload and
// before the create, replaced once the job is known, cleared when the job ends.
struct ResumeImportPendingRecord {
    QString accountScope;
    QString requestId;
    QString uploadRef;
    ResumeImportPendingPhase phase = ResumeImportPendingPhase::awaitingCreate;
    qint64 createdAt = 0; // milliseconds since the Unix epoch
    qint64 expiresAt = 0; // when the upload reference runs out
    std::optional<qint64> jobId; // exactly when accepted
    ResumeImportPaymentPolicy paymentPolicy = ResumeImportPaymentPolicy::quotaOnly;
    std::optional<qint64> expectedPointPrice; // exactly with quotaThenPoints

    ResumeImportPendingRecord accepted(qint64 acceptedJobId) const;
    // The same import in the same state; the payment members are not compared.
    bool isSameRecord(const ResumeImportPendingRecord &other) const;

    // The stored form, members in a fixed order, version 2.
    OrderedJsonObject toJson() const;
    // Strict: throws FormatException on the first rule the text breaks. Integers are read
    // from the number's own text, so 12.0 is not an integer here.
    static ResumeImportPendingRecord fromJson(QByteArrayView json);

    bool operator==(const ResumeImportPendingRecord &) const = default;
};

class ResumeImportPendingStore {
public:
    virtual ~ResumeImportPendingStore() = default;
    // None when the account has no record; an Error for a record that does not decode or
    // belongs to another account (it stays stored).
    virtual QCoro::Task<Result<std::optional<ResumeImportPendingRecord>>> read(QString accountScope) = 0;
    virtual QCoro::Task<Result<void>> write(ResumeImportPendingRecord record) = 0;
    virtual QCoro::Task<Result<void>> clear(QString accountScope) = 0;
};

class SharedPreferencesResumeImportPendingStore : public ResumeImportPendingStore {
public:
    explicit SharedPreferencesResumeImportPendingStore(SharedPreferencesService *preferences);

    QCoro::Task<Result<std::optional<ResumeImportPendingRecord>>> read(QString accountScope) override;
    QCoro::Task<Result<void>> write(ResumeImportPendingRecord record) override;
    QCoro::Task<Result<void>> clear(QString accountScope) override;

private:
    SharedPreferencesService *m_preferences;
};
