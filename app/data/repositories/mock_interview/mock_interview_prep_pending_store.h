#pragma once

#include "data/services/preferences/pending_record_store.h"
#include "utils/ordered_json.h"
#include "utils/result.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QString>

#include <optional>

class PreferencesStore;

// The one plan creation of an account that has not reached its outcome: written before the
// ensure call, so a lost answer is resumed with the same request id instead of paid twice.
struct MockInterviewPrepPendingRecord {
    QString accountScope; // not blank; kept untrimmed
    qint64 resumeAnalysisAttemptId = 0;
    qint64 jdAttemptId = 0;
    QString tier;      // "free", "general", "good" or "best"
    QString requestId; // not blank, no "/"
    std::optional<qint64> fitAttemptId;

    MockInterviewPrepPendingRecord withFitAttemptId(qint64 id) const;

    // Version 1, members in a fixed order, "fit_attempt_id" only when known.
    OrderedJsonObject toJson() const;
    // Strict; throws FormatException. Integers are read from the number's own text.
    static MockInterviewPrepPendingRecord fromJson(QByteArrayView json);

    bool operator==(const MockInterviewPrepPendingRecord &) const = default;
};

// Kept per account under MOCK_INTERVIEW_PREP_PENDING_V1_<accountKey>. A record that does not
// decode or names another account is removed by the read that meets it; a write re-reads
// its own encoding, so a record that breaks a rule is never stored.
template <>
struct PendingRecordKind<MockInterviewPrepPendingRecord> {
    using Owner = QString; // the account scope
    static QString ownerOf(const MockInterviewPrepPendingRecord &record) { return record.accountScope; }
    static constexpr const char *foreignRecord = "pending mock interview prep account mismatch";
    static constexpr bool dropsUnreadable = true;
    static constexpr bool checksWrites = true;
    static QCoro::Task<Result<std::optional<QString>>> fetch(SharedPreferencesService *preferences, QString scope);
    static QCoro::Task<VoidResult> save(SharedPreferencesService *preferences, QString scope,
                                        std::optional<QString> text);
};

using MockInterviewPrepPendingStore = PendingRecordStore<MockInterviewPrepPendingRecord>;
using SharedPreferencesMockInterviewPrepPendingStore = PreferencesPendingRecordStore<MockInterviewPrepPendingRecord>;

// Whether the user wants reference answers during mock interviews; one value for the app.
class MockInterviewAnswerChoiceStore {
public:
    virtual ~MockInterviewAnswerChoiceStore() = default;
    // None when no choice is stored or it cannot be read.
    virtual std::optional<bool> readShowsAnswers() = 0;
    // Never fails; a refused write is ignored.
    virtual void writeShowsAnswers(bool value) = 0;
};

class SharedPreferencesMockInterviewAnswerChoiceStore : public MockInterviewAnswerChoiceStore {
public:
    static inline const QString kKey = QStringLiteral("MOCK_INTERVIEW_SHOWS_ANSWERS_V1");

    explicit SharedPreferencesMockInterviewAnswerChoiceStore(PreferencesStore *preferences);
    std::optional<bool> readShowsAnswers() override;
    void writeShowsAnswers(bool value) override;

private:
    PreferencesStore *m_preferences;
};
