#pragma once

#include "data/services/preferences/pending_record_store.h"
#include "domain/models/resume/resume_import_job.h"
#include "utils/ordered_json.h"
#include "utils/result.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QString>

#include <optional>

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

// Kept per account under RESUME_IMPORT_PENDING_V1_<accountKey>; a record of another account
// is foreign.
template <>
struct PendingRecordKind<ResumeImportPendingRecord> {
    using Owner = QString; // the account scope
    static QString ownerOf(const ResumeImportPendingRecord &record) { return record.accountScope; }
    static constexpr const char *foreignRecord = "pending resume import account mismatch";
    static QCoro::Task<Result<std::optional<QString>>> fetch(SharedPreferencesService *preferences, QString scope);
    static QCoro::Task<VoidResult> save(SharedPreferencesService *preferences, QString scope,
                                        std::optional<QString> text);
};

using ResumeImportPendingStore = PendingRecordStore<ResumeImportPendingRecord>;
using SharedPreferencesResumeImportPendingStore = PreferencesPendingRecordStore<ResumeImportPendingRecord>;
