/*
 * Writes a pending create record as JSON and reads it back under strict checks, and connects the
 * record type to its preferences calls. Reading goes in stages: the text must be valid JSON, then
 * an object, then each member must pass its own rule. Strings come from the parsed document, while
 * integers come from a scan of the raw text. The first failure throws, so a partly filled record
 * is never returned.
 */
#include "resume_analysis_pending_create_store.h"

#include "utils/json_number.h"
#include "utils/strict_json.h"
#include "utils/unicode_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Marked noreturn because callers dereference their optionals right after the check that calls it.
[[noreturn]] void invalid()
{
    throw FormatException(QStringLiteral("Invalid pending resume analysis create"));
}

QString nonEmptyText(const QJsonObject &o, const char *key)
{
    // A missing key gives an undefined value, which is not a string, so it is rejected just like a
    // wrong type or "".
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString() || v.toString().isEmpty())
        invalid();
    return v.toString();
}

} // namespace

OrderedJsonObject ResumeAnalysisPendingCreateRecord::toJson() const
{
    // A QSet has no stable order, so the ids are sorted to make equal records give the same text:
    // {9, 2} is written as [2, 9].
    QList<qint64> ids(baselineAttemptIds.cbegin(), baselineAttemptIds.cend());
    std::sort(ids.begin(), ids.end());
    QJsonArray baseline;
    for (qint64 id : std::as_const(ids))
        baseline.append(id);
    return OrderedJsonObject{{QStringLiteral("resume_id"), resumeId},
                             {QStringLiteral("request_id"), requestId},
                             {QStringLiteral("display_tier"), displayTier},
                             {QStringLiteral("backend_tier_id"), backendTierId},
                             {QStringLiteral("points"), points},
                             {QStringLiteral("baseline_attempt_ids"), baseline}};
}

ResumeAnalysisPendingCreateRecord ResumeAnalysisPendingCreateRecord::fromJson(QByteArrayView json)
{
    if (const auto error = strict_json::firstError(json))
        throw FormatException(QStringLiteral("Pending create payload is not JSON: ") + *error);
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
    if (!document.isObject())
        throw FormatException(QStringLiteral("Invalid pending create payload"));
    const QJsonObject o = document.object();
    const auto literals = json_number::TopLevelNumberLiterals::scan(json);

    ResumeAnalysisPendingCreateRecord r;
    const auto resumeId = literals.integer(QStringLiteral("resume_id"));
    if (!resumeId || *resumeId <= 0)
        invalid();
    r.resumeId = *resumeId;
    r.requestId = nonEmptyText(o, "request_id");
    // nonEmptyText lets a text of spaces through; this check refuses it, though the stored id
    // keeps any surrounding spaces.
    if (unicode_text::trimmed(r.requestId).isEmpty())
        invalid();
    r.displayTier = nonEmptyText(o, "display_tier");
    r.backendTierId = nonEmptyText(o, "backend_tier_id");
    const auto points = literals.integer(QStringLiteral("points"));
    // Zero points is allowed, unlike a zero resume id; -1 or a missing value is refused.
    if (!points || *points < 0)
        invalid();
    r.points = *points;
    const auto baseline = literals.integerArray(QStringLiteral("baseline_attempt_ids"));
    if (!baseline || !o.value(QLatin1String("baseline_attempt_ids")).isArray())
        invalid();
    // One element that is not a positive integer rejects the whole record. An empty array is fine,
    // and repeats collapse in the set, so [4, 4] gives {4}.
    for (const auto &id : *baseline) {
        if (!id || *id <= 0)
            invalid();
        r.baselineAttemptIds.insert(*id);
    }
    return r;
}

QCoro::Task<Result<std::optional<QString>>>
PendingRecordKind<ResumeAnalysisPendingCreateRecord>::fetch(SharedPreferencesService *preferences, qint64 resumeId)
{
    co_return co_await preferences->fetchResumeAnalysisPendingCreate(resumeId);
}

QCoro::Task<VoidResult> PendingRecordKind<ResumeAnalysisPendingCreateRecord>::save(
    SharedPreferencesService *preferences, qint64 resumeId, std::optional<QString> text)
{
    co_return co_await preferences->saveResumeAnalysisPendingCreate(resumeId, std::move(text));
}
