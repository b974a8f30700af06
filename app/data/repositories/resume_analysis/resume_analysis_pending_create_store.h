#pragma once

#include "data/services/preferences/pending_record_store.h"
#include "utils/ordered_json.h"
#include "utils/result.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QSet>
#include <QString>

#include <optional>

// The note written before a resume analysis create is sent and removed once its outcome is
// known, so a lost answer is resolved after a restart with the same request id.
struct ResumeAnalysisPendingCreateRecord {
    qint64 resumeId = 0;
    QString requestId;     // not blank; kept untrimmed
    QString displayTier;   // "standard", "deep" or "precision" (checked by the view model)
    QString backendTierId; // sent as the create's tier
    qint64 points = 0;     // the tier's cost when the create began
    QSet<qint64> baselineAttemptIds; // the resume's attempts known before the request

    // Six members in a fixed order; the baseline ids ascending.
    OrderedJsonObject toJson() const;
    // Strict; every broken rule throws FormatException "Invalid pending resume analysis
    // create". Integers are read from the number's own text, so 3.0 is not one.
    static ResumeAnalysisPendingCreateRecord fromJson(QByteArrayView json);

    bool operator==(const ResumeAnalysisPendingCreateRecord &) const = default;
};

// Kept per resume under RESUME_ANALYSIS_PENDING_CREATE_<resume id>. The record's own resume
// id is not compared on reading.
template <>
struct PendingRecordKind<ResumeAnalysisPendingCreateRecord> {
    using Owner = qint64; // the resume id
    static qint64 ownerOf(const ResumeAnalysisPendingCreateRecord &record) { return record.resumeId; }
    static constexpr const char *foreignRecord = nullptr;
    static QCoro::Task<Result<std::optional<QString>>> fetch(SharedPreferencesService *preferences, qint64 resumeId);
    static QCoro::Task<VoidResult> save(SharedPreferencesService *preferences, qint64 resumeId,
                                        std::optional<QString> text);
};

using ResumeAnalysisPendingCreateStore = PendingRecordStore<ResumeAnalysisPendingCreateRecord>;
using SharedPreferencesResumeAnalysisPendingCreateStore = PreferencesPendingRecordStore<ResumeAnalysisPendingCreateRecord>;
