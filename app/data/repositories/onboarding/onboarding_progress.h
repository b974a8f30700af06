#pragma once

#include "data/services/preferences/pending_record_store.h"
#include "utils/ordered_json.h"
#include "utils/result.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

enum class OnboardingStep { importResume, targetJob, analysis, ready, finished };
enum class OnboardingJdSource { text, screenshot, mixed, preset };

QString onboardingStepName(OnboardingStep step);
std::optional<OnboardingStep> onboardingStepFromName(const QString &name);
QString onboardingJdSourceName(OnboardingJdSource source);
std::optional<OnboardingJdSource> onboardingJdSourceFromName(const QString &name);

// Where one account's onboarding stands, kept so that it survives a restart at any point.
// Every id and request id of a step is written before the call that uses it. The scope and
// the start time never change once the record exists.
struct OnboardingProgress {
    QString accountScope; // not blank; kept untrimmed
    OnboardingStep step = OnboardingStep::importResume;
    qint64 startedAtMs = 0;
    std::optional<QString> resumeImportRequestId;
    std::optional<qint64> resumeId;
    std::optional<QString> resumeFileName;
    std::optional<QString> resumeAnalysisRequestId;
    std::optional<qint64> resumeAnalysisAttemptId;
    std::optional<QString> jdRequestId;
    std::optional<QString> jdPendingRequestId;
    std::optional<qint64> jdAttemptId;
    std::optional<OnboardingJdSource> jdSource;
    std::optional<QString> jdPresetLabel;
    std::optional<QString> jdText;
    QStringList jdImageKeys;
    std::optional<QString> prepRequestId;
    std::optional<qint64> fitAttemptId;
    std::optional<QString> mockRequestId;
    std::optional<qint64> mockSessionId;
    QStringList reportedEvents; // "<action>:<attempt id>", each sent once

    // At the first step, started now, nothing else known.
    static OnboardingProgress fresh(QString accountScope, qint64 nowMs);

    // A new resume or JD analysis leads to a new plan and a new trial.
    void forgetPlanAndTrial()
    {
        prepRequestId.reset();
        fitAttemptId.reset();
        mockRequestId.reset();
        mockSessionId.reset();
    }

    // Version 1: "version" first, then every field in declaration order, absent ones as null.
    OrderedJsonObject toJson() const;
    // Strict; throws FormatException with the first rule that fails.
    static OnboardingProgress fromJson(QByteArrayView json);

    bool operator==(const OnboardingProgress &) const = default;
};

// One record per account under ONBOARDING_PROGRESS_V1_<accountKey>. A record that does not
// decode or names another account is removed by the read that meets it: the onboarding then
// starts over. A write re-reads its own encoding, so a record that breaks a rule is never stored.
template <>
struct PendingRecordKind<OnboardingProgress> {
    using Owner = QString; // the account scope
    static QString ownerOf(const OnboardingProgress &record) { return record.accountScope; }
    static constexpr const char *foreignRecord = "onboarding progress account mismatch";
    static constexpr bool dropsUnreadable = true;
    static constexpr bool checksWrites = true;
    static QCoro::Task<Result<std::optional<QString>>> fetch(SharedPreferencesService *preferences, QString scope);
    static QCoro::Task<VoidResult> save(SharedPreferencesService *preferences, QString scope,
                                        std::optional<QString> text);
};

using OnboardingProgressStore = PendingRecordStore<OnboardingProgress>;
using SharedPreferencesOnboardingProgressStore = PreferencesPendingRecordStore<OnboardingProgress>;
