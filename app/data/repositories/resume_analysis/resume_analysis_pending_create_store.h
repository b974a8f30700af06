#pragma once

#include "utils/ordered_json.h"
#include "utils/result.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QSet>
#include <QString>

#include <optional>

class SharedPreferencesService;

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

class ResumeAnalysisPendingCreateStore {
public:
    virtual ~ResumeAnalysisPendingCreateStore() = default;
    // Ok(none) when nothing is stored; an Error for a stored text that does not decode (it
    // stays stored until cleared). The record's resume id is not compared here.
    virtual QCoro::Task<Result<std::optional<ResumeAnalysisPendingCreateRecord>>> read(qint64 resumeId) = 0;
    // Ok only when the preferences accepted the text.
    virtual QCoro::Task<Result<void>> write(ResumeAnalysisPendingCreateRecord record) = 0;
    virtual QCoro::Task<Result<void>> clear(qint64 resumeId) = 0;
};

class SharedPreferencesResumeAnalysisPendingCreateStore : public ResumeAnalysisPendingCreateStore {
public:
    explicit SharedPreferencesResumeAnalysisPendingCreateStore(SharedPreferencesService *preferences);

    QCoro::Task<Result<std::optional<ResumeAnalysisPendingCreateRecord>>> read(qint64 resumeId) override;
    QCoro::Task<Result<void>> write(ResumeAnalysisPendingCreateRecord record) override;
    QCoro::Task<Result<void>> clear(qint64 resumeId) override;

private:
    SharedPreferencesService *m_preferences;
};
