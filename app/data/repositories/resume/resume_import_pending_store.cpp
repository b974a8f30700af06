/*
 * Converts the pending import record to its stored JSON and back, and ties it to the account's
 * entry in the preferences. Writing is lenient and reading is strict: toJson() puts down what the
 * record holds, while fromJson() checks each member and the rules between them before it hands out
 * a record. The two must be changed together, since a form that toJson() writes and fromJson()
 * refuses would lose the import at the next start. The fetch and save functions move only text and
 * leave the parsing to others.
 */
#include "resume_import_pending_store.h"

#include "utils/json_number.h"
#include "utils/wire_enum.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// This table serves both toJson() and fromJson(), so changing a wire text makes records already
// stored under the old one fail to parse.
constexpr WireEnumEntry<ResumeImportPendingPhase> kPhaseEntries[] = {
    {ResumeImportPendingPhase::awaitingCreate, "awaiting_create", "awaitingCreate"},
    {ResumeImportPendingPhase::accepted, "accepted", "accepted"},
};
constexpr WireEnum<ResumeImportPendingPhase> kPhases("ResumeImportPendingPhase", kPhaseEntries);

constexpr WireEnumEntry<ResumeImportPaymentPolicy> kPolicyEntries[] = {
    {ResumeImportPaymentPolicy::quotaOnly, "quota_only", "quotaOnly"},
    {ResumeImportPaymentPolicy::quotaThenPoints, "quota_then_points", "quotaThenPoints"},
};
constexpr WireEnum<ResumeImportPaymentPolicy> kPolicies("ResumeImportPaymentPolicy", kPolicyEntries);

[[noreturn]] void fail(const QString &message)
{
    throw FormatException(message);
}

// Treats a missing key and an explicit null alike, for members that may be left out.
bool isAbsentOrNull(const QJsonObject &object, const QString &key)
{
    return !object.contains(key) || object.value(key).isNull();
}

// A required text that is not empty (the stored texts are written as they were made).
std::optional<QString> nonEmptyText(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

} // namespace

// Sets the phase and the job id in one step because fromJson() refuses either without the other.
// The record it is called on stays as it was.
ResumeImportPendingRecord ResumeImportPendingRecord::accepted(qint64 acceptedJobId) const
{
    ResumeImportPendingRecord copy = *this;
    copy.phase = ResumeImportPendingPhase::accepted;
    copy.jobId = acceptedJobId;
    return copy;
}

// A record and its accepted() copy do not match here, as phase and jobId differ, so a holder of
// the older state can tell that the record has moved on.
bool ResumeImportPendingRecord::isSameRecord(const ResumeImportPendingRecord &other) const
{
    return accountScope == other.accountScope && requestId == other.requestId && uploadRef == other.uploadRef
           && phase == other.phase && createdAt == other.createdAt && expiresAt == other.expiresAt
           && jobId == other.jobId;
}

OrderedJsonObject ResumeImportPendingRecord::toJson() const
{
    // The version is 2 even for a record that was read from version 1, so saving it again upgrades
    // it; its policy is then written out as quotaOnly.
    OrderedJsonObject out{{QStringLiteral("version"), 2},
                          {QStringLiteral("account_scope"), accountScope},
                          {QStringLiteral("request_id"), requestId},
                          {QStringLiteral("upload_ref"), uploadRef},
                          {QStringLiteral("phase"), kPhases.wire(phase)},
                          {QStringLiteral("created_at"), createdAt},
                          {QStringLiteral("expires_at"), expiresAt}};
    // An absent job id or price is left out rather than written as null.
    if (jobId)
        out.insert(QStringLiteral("job_id"), *jobId);
    out.insert(QStringLiteral("payment_policy"), kPolicies.wire(paymentPolicy));
    if (expectedPointPrice)
        out.insert(QStringLiteral("expected_point_price"), *expectedPointPrice);
    return out;
}

ResumeImportPendingRecord ResumeImportPendingRecord::fromJson(QByteArrayView json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("pending resume import is not JSON"));
    if (!document.isObject())
        fail(QStringLiteral("pending resume import must be an object"));
    // QJsonObject keys are texts by construction; the JSON text cannot say otherwise.
    const QJsonObject o = document.object();
    // A parsed QJsonValue no longer shows how a number was spelled, so the integers are taken from
    // a second scan of the raw text.
    const auto literals = json_number::TopLevelNumberLiterals::scan(json);
    const auto integer = [&](const char *key) { return literals.integer(QLatin1String(key)); };

    const auto version = integer("version");
    if (!version || (*version != 1 && *version != 2))
        fail(QStringLiteral("unsupported pending resume import version"));

    ResumeImportPendingRecord r;
    // Version 1 has no payment members. The test is contains(), not isAbsentOrNull(), so even a
    // null payment_policy is refused there.
    if (*version == 1) {
        if (o.contains(QStringLiteral("payment_policy")) || o.contains(QStringLiteral("expected_point_price")))
            fail(QStringLiteral("legacy import cannot include payment"));
        r.paymentPolicy = ResumeImportPaymentPolicy::quotaOnly;
    } else {
        const QJsonValue policy = o.value(QStringLiteral("payment_policy"));
        const auto parsed = policy.isString() ? kPolicies.fromWire(policy.toString()) : std::nullopt;
        if (!parsed)
            fail(QStringLiteral("invalid resume import payment policy"));
        r.paymentPolicy = *parsed;
        // The price must fit the policy: quotaThenPoints with 0 or no price fails, and quotaOnly
        // passes with a missing or null price but fails with 5.
        if (r.paymentPolicy == ResumeImportPaymentPolicy::quotaThenPoints) {
            const auto price = integer("expected_point_price");
            if (!price || *price <= 0)
                fail(QStringLiteral("invalid resume import expected price"));
            r.expectedPointPrice = price;
        } else if (!isAbsentOrNull(o, QStringLiteral("expected_point_price"))) {
            fail(QStringLiteral("invalid resume import expected price"));
        }
    }

    const auto scope = nonEmptyText(o, QStringLiteral("account_scope"));
    const auto requestId = nonEmptyText(o, QStringLiteral("request_id"));
    const auto uploadRef = nonEmptyText(o, QStringLiteral("upload_ref"));
    const auto createdAt = integer("created_at");
    const auto expiresAt = integer("expires_at");
    std::optional<qint64> jobId;
    // Starts out valid when there is no job id, which leaves jobId empty; a job_id that is present
    // must be an integer above 0, so 0 fails and 7 passes.
    bool jobIdValid = isAbsentOrNull(o, QStringLiteral("job_id"));
    if (!jobIdValid) {
        jobId = integer("job_id");
        jobIdValid = jobId && *jobId > 0;
    }
    // The expiry must lie strictly after the creation: 1000 and 1000 fails, 1000 and 1001 passes.
    // The current time is not consulted, so a record whose upload reference has run out still
    // parses and the caller has to look at expiresAt.
    if (!scope || !requestId || requestId->contains(QLatin1Char('/')) || !uploadRef || !createdAt || *createdAt <= 0
        || !expiresAt || *expiresAt <= *createdAt || !jobIdValid)
        fail(QStringLiteral("invalid pending resume import"));
    r.accountScope = *scope;
    r.requestId = *requestId;
    r.uploadRef = *uploadRef;
    r.createdAt = *createdAt;
    r.expiresAt = *expiresAt;
    r.jobId = jobId;

    const QJsonValue phase = o.value(QStringLiteral("phase"));
    const auto parsedPhase = phase.isString() ? kPhases.fromWire(phase.toString()) : std::nullopt;
    if (!parsedPhase)
        fail(QStringLiteral("invalid resume import phase: ") + json_number::textForm(phase));
    r.phase = *parsedPhase;
    // Together with the next check this keeps jobId present exactly when the phase is accepted, so
    // code that sees an accepted record can rely on its job id.
    if (r.jobId && r.phase != ResumeImportPendingPhase::accepted)
        fail(QStringLiteral("only accepted imports can include job id"));
    if (!r.jobId && r.phase == ResumeImportPendingPhase::accepted)
        fail(QStringLiteral("accepted import must include job id"));
    return r;
}

// Looks under the same accountKey(scope) that save() uses; deriving the key differently in one of
// them would hide stored records.
QCoro::Task<Result<std::optional<QString>>>
PendingRecordKind<ResumeImportPendingRecord>::fetch(SharedPreferencesService *preferences, QString scope)
{
    co_return co_await preferences->fetchResumeImportPending(accountKey(scope));
}

QCoro::Task<VoidResult> PendingRecordKind<ResumeImportPendingRecord>::save(SharedPreferencesService *preferences,
                                                                         QString scope, std::optional<QString> text)
{
    co_return co_await preferences->saveResumeImportPending(accountKey(scope), std::move(text));
}
