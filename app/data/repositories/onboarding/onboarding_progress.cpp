/*
 * Converts onboarding progress to versioned JSON and back, and connects the record to its entry in
 * the preferences. Two name tables serve both directions of the enum conversion, so writing and
 * reading cannot drift apart. Reading looks at the text twice, through QJsonDocument for structure
 * and types and through TopLevelNumberLiterals for integers. A broken rule leaves fromJson through
 * fail, so no half-filled record is ever returned.
 */
#include "onboarding_progress.h"

#include "utils/app_exception.h"
#include "utils/json_number.h"
#include "utils/unicode_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace {

// These strings are the stored form of a step. An enumerator can be renamed freely, but a changed
// string makes records already stored fail to decode. A new step without a row here would be
// written with an empty name, which fromJson refuses.
constexpr std::array<std::pair<OnboardingStep, const char *>, 5> kSteps{{
    {OnboardingStep::importResume, "importResume"},
    {OnboardingStep::targetJob, "targetJob"},
    {OnboardingStep::analysis, "analysis"},
    {OnboardingStep::ready, "ready"},
    {OnboardingStep::finished, "finished"},
}};

// Stored names as well, under the same rule as the steps: a changed string turns existing records
// with that source into invalid ones.
constexpr std::array<std::pair<OnboardingJdSource, const char *>, 4> kSources{{
    {OnboardingJdSource::text, "text"},
    {OnboardingJdSource::screenshot, "screenshot"},
    {OnboardingJdSource::mixed, "mixed"},
    {OnboardingJdSource::preset, "preset"},
}};

// Walks the table from the start and returns a null string for a value that has no row.
template <typename Table, typename E>
QString nameIn(const Table &table, E value)
{
    for (const auto &[v, name] : table) {
        if (v == value)
            return QString::fromLatin1(name);
    }
    return QString();
}

// The match is exact and case-sensitive: "targetJob" is found, "targetjob" gives nullopt. E comes
// first among the template parameters so that a caller names it and leaves Table to be deduced.
template <typename E, typename Table>
std::optional<E> valueIn(const Table &table, const QString &name)
{
    for (const auto &[v, n] : table) {
        if (name == QLatin1String(n))
            return v;
    }
    return std::nullopt;
}

// Being noreturn, it lets callers dereference an optional right after the check that calls it,
// with no return of their own.
[[noreturn]] void fail(const QString &message)
{
    throw FormatException(message);
}

// A missing member and an explicit null mean the same, because toJson writes null for whatever is
// not set.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Trims for the test only: " a " passes and keeps its spaces wherever the caller stores it, while
// "  " and a value that is no string are refused.
bool isNotBlank(const QJsonValue &value)
{
    return value.isString() && !unicode_text::trimmed(value.toString()).isEmpty();
}

// Writes an unset value as an explicit null, which keeps the set of keys the same in every record.
QJsonValue orNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Reads the optional members in the order the format fixes, so the first bad one is named.
struct FieldReader {
    // Both members are references, so a reader must not outlive the object and the literals it was
    // made from.
    const QJsonObject &object;
    const json_number::TopLevelNumberLiterals &literals;

    // Absent gives nullopt, but a blank string is an error: a value that is there has to carry
    // something.
    std::optional<QString> text(const char *key) const
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (isAbsent(value))
            return std::nullopt;
        if (!isNotBlank(value))
            fail(QStringLiteral("invalid onboarding progress ") + QLatin1String(key));
        return value.toString();
    }

    std::optional<qint64> id(const char *key) const
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (isAbsent(value))
            return std::nullopt;
        // Two views of the member have to agree: it must be a JSON number, and its literal in the
        // text must read as an integer. Ids start at 1, so 0 and negative numbers are refused
        // rather than taken as "not set".
        const std::optional<qint64> number = literals.integer(QLatin1String(key));
        if (!value.isDouble() || !number || *number < 1)
            fail(QStringLiteral("invalid onboarding progress ") + QLatin1String(key));
        return number;
    }

    QStringList texts(const char *key) const
    {
        // An absent list reads as an empty one. A single blank or non-string element refuses the
        // whole list, so no entry is dropped silently.
        const QJsonValue value = object.value(QLatin1String(key));
        if (isAbsent(value))
            return {};
        if (!value.isArray())
            fail(QStringLiteral("invalid onboarding progress ") + QLatin1String(key));
        QStringList out;
        for (const QJsonValue &element : value.toArray()) {
            if (!isNotBlank(element))
                fail(QStringLiteral("invalid onboarding progress ") + QLatin1String(key));
            out << element.toString();
        }
        return out;
    }
};

} // namespace

QString onboardingStepName(OnboardingStep step)
{
    return nameIn(kSteps, step);
}

std::optional<OnboardingStep> onboardingStepFromName(const QString &name)
{
    return valueIn<OnboardingStep>(kSteps, name);
}

QString onboardingJdSourceName(OnboardingJdSource source)
{
    return nameIn(kSources, source);
}

std::optional<OnboardingJdSource> onboardingJdSourceFromName(const QString &name)
{
    return valueIn<OnboardingJdSource>(kSources, name);
}

OnboardingProgress OnboardingProgress::fresh(QString accountScope, qint64 nowMs)
{
    OnboardingProgress p;
    // The step keeps its default, importResume, and the optional members stay unset.
    p.accountScope = std::move(accountScope);
    p.startedAtMs = nowMs;
    return p;
}

// A new field needs the same key here and in fromJson, or it is lost on the next read. Empty lists
// are written as [] and not as null, though fromJson takes both.
OrderedJsonObject OnboardingProgress::toJson() const
{
    return OrderedJsonObject{
        {QStringLiteral("version"), 1},
        {QStringLiteral("account_scope"), accountScope},
        {QStringLiteral("step"), onboardingStepName(step)},
        {QStringLiteral("started_at_ms"), startedAtMs},
        {QStringLiteral("resume_import_request_id"), orNull(resumeImportRequestId)},
        {QStringLiteral("resume_id"), orNull(resumeId)},
        {QStringLiteral("resume_file_name"), orNull(resumeFileName)},
        {QStringLiteral("resume_analysis_request_id"), orNull(resumeAnalysisRequestId)},
        {QStringLiteral("resume_analysis_attempt_id"), orNull(resumeAnalysisAttemptId)},
        {QStringLiteral("jd_request_id"), orNull(jdRequestId)},
        {QStringLiteral("jd_pending_request_id"), orNull(jdPendingRequestId)},
        {QStringLiteral("jd_attempt_id"), orNull(jdAttemptId)},
        {QStringLiteral("jd_source"),
         jdSource ? QJsonValue(onboardingJdSourceName(*jdSource)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("jd_preset_label"), orNull(jdPresetLabel)},
        {QStringLiteral("jd_text"), orNull(jdText)},
        {QStringLiteral("jd_image_keys"), QJsonArray::fromStringList(jdImageKeys)},
        {QStringLiteral("prep_request_id"), orNull(prepRequestId)},
        {QStringLiteral("fit_attempt_id"), orNull(fitAttemptId)},
        {QStringLiteral("mock_request_id"), orNull(mockRequestId)},
        {QStringLiteral("mock_session_id"), orNull(mockSessionId)},
        {QStringLiteral("reported_events"), QJsonArray::fromStringList(reportedEvents)},
    };
}

OnboardingProgress OnboardingProgress::fromJson(QByteArrayView json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    const auto literals = json_number::TopLevelNumberLiterals::scan(json);
    // The version is judged before the fields, so a record in another layout is called unsupported
    // instead of being blamed on one member. A missing version gives nullopt, which differs from 1
    // and fails here too.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || literals.integer(QStringLiteral("version")) != std::optional<qint64>(1))
        fail(QStringLiteral("unsupported onboarding progress"));
    const QJsonObject o = document.object();

    const QJsonValue scope = o.value(QLatin1String("account_scope"));
    const QJsonValue started = o.value(QLatin1String("started_at_ms"));
    const auto startedAt = literals.integer(QStringLiteral("started_at_ms"));
    const QJsonValue stepValue = o.value(QLatin1String("step"));
    // A step that is no string and a step with an unknown name both become nullopt, and share one
    // failure with a bad scope or start time.
    const auto step = stepValue.isString() ? onboardingStepFromName(stepValue.toString()) : std::nullopt;
    if (!isNotBlank(scope) || !started.isDouble() || !startedAt || !step)
        fail(QStringLiteral("invalid onboarding progress"));

    OnboardingProgress p;
    p.accountScope = scope.toString();
    p.step = *step;
    p.startedAtMs = *startedAt;

    // Checked ahead of the other optional members, so a bad source is the one reported when
    // several are bad.
    const QJsonValue source = o.value(QLatin1String("jd_source"));
    if (!isAbsent(source)) {
        const auto parsed = isNotBlank(source) ? onboardingJdSourceFromName(source.toString()) : std::nullopt;
        if (!parsed)
            fail(QStringLiteral("invalid onboarding progress jd_source"));
        p.jdSource = parsed;
    }

    // The object and the literals are locals of this function and outlive the reader. Members with
    // unknown names are ignored.
    const FieldReader read{o, literals};
    p.resumeImportRequestId = read.text("resume_import_request_id");
    p.resumeId = read.id("resume_id");
    p.resumeFileName = read.text("resume_file_name");
    p.resumeAnalysisRequestId = read.text("resume_analysis_request_id");
    p.resumeAnalysisAttemptId = read.id("resume_analysis_attempt_id");
    p.jdRequestId = read.text("jd_request_id");
    p.jdPendingRequestId = read.text("jd_pending_request_id");
    p.jdAttemptId = read.id("jd_attempt_id");
    p.jdPresetLabel = read.text("jd_preset_label");
    p.jdText = read.text("jd_text");
    p.jdImageKeys = read.texts("jd_image_keys");
    p.prepRequestId = read.text("prep_request_id");
    p.fitAttemptId = read.id("fit_attempt_id");
    p.mockRequestId = read.text("mock_request_id");
    p.mockSessionId = read.id("mock_session_id");
    p.reportedEvents = read.texts("reported_events");
    return p;
}

// The key must be derived exactly as in save, or a stored record would not be found again.
QCoro::Task<Result<std::optional<QString>>>
PendingRecordKind<OnboardingProgress>::fetch(SharedPreferencesService *preferences, QString scope)
{
    co_return co_await preferences->fetchOnboardingProgress(accountKey(scope));
}

QCoro::Task<VoidResult> PendingRecordKind<OnboardingProgress>::save(SharedPreferencesService *preferences,
                                                                    QString scope, std::optional<QString> text)
{
    co_return co_await preferences->saveOnboardingProgress(accountKey(scope), std::move(text));
}
