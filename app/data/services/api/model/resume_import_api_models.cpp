/*
 * Turns the JSON payloads of the resume import into typed models, throwing at the first member
 * that breaks a rule. The decoders read through Fields, which insists on an object once and then
 * checks kind and range as it fetches members by key. jobFrom holds the job rules, including which
 * members go with which status, and serves both the plain job and the create answer; the list
 * decodes its entries through the plain job. Status texts are mapped both ways through the single
 * table behind kStatuses.
 */
#include "resume_import_api_models.h"

#include "utils/app_exception.h"
#include "utils/json_number.h"
#include "utils/json_read.h"

#include <QJsonArray>

#include <cmath>

namespace {

constexpr WireEnumEntry<ResumeImportJobStatusApiModel> kStatusEntries[] = {
    {ResumeImportJobStatusApiModel::queued, "queued", "queued"},
    {ResumeImportJobStatusApiModel::running, "running", "running"},
    {ResumeImportJobStatusApiModel::succeeded, "succeeded", "succeeded"},
    {ResumeImportJobStatusApiModel::failed, "failed", "failed"},
};
constexpr WireEnum<ResumeImportJobStatusApiModel> kStatuses("ResumeImportJobStatusApiModel", kStatusEntries);

// Below this an expiry is in seconds.
constexpr qint64 kSecondsBound = 10'000'000'000;

// Being noreturn, it lets callers use a value straight after the check that guards it, as jobFrom
// does with *parsed.
[[noreturn]] void fail(const QString &message)
{
    throw FormatException(message);
}

// The field readers every decoder here shares; each message names the member.
class Fields {
public:
    // The description appears only in this message; later failures name the member key instead.
    Fields(const QJsonValue &json, const char *description)
    {
        if (!json.isObject())
            fail(QLatin1String(description) + QStringLiteral(" must be an object"));
        m_object = json.toObject();
    }

    const QJsonObject &object() const { return m_object; }
    // An absent key yields an undefined value, which is no string, bool, number or array, so the
    // kind checks below reject a missing required member without a separate test.
    QJsonValue value(const char *key) const { return m_object.value(QLatin1String(key)); }
    // True even when the member holds null; the reset preview relies on this to refuse "delta":
    // null.
    bool has(const char *key) const { return m_object.contains(QLatin1String(key)); }
    bool present(const char *key) const { return json_read::isPresent(value(key)); }

    // Not empty once trimmed; the value is the untrimmed text.
    QString text(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isString() || v.toString().trimmed().isEmpty())
            fail(QLatin1String(key) + QStringLiteral(" must be a non-empty string"));
        return v.toString();
    }
    // Not being present gives none, but a blank text still throws rather than passing for none.
    std::optional<QString> optionalText(const char *key) const
    {
        if (!present(key))
            return std::nullopt;
        const QJsonValue v = value(key);
        if (!v.isString() || v.toString().trimmed().isEmpty())
            fail(QLatin1String(key) + QStringLiteral(" must be a non-empty string when present"));
        return v.toString();
    }

    // An integer, or a finite number without a fraction (5.0 reads as 5).
    qint64 integer(const char *key) const
    {
        // A fraction such as 5.5 leaves out empty and ends in the failure below.
        const QJsonValue v = value(key);
        std::optional<qint64> out;
        if (v.isDouble()) {
            const double d = v.toDouble();
            if (std::isfinite(d) && std::trunc(d) == d)
                out = json_number::truncate(d);
            // A double cannot hold every integer above 2^53. For 9007199254740993, d is
            // 9007199254740992, while toInteger gives the exact ...993; that converts back to the
            // same double, so the exact value replaces the rounded one.
            if (out && double(v.toInteger(*out)) == d)
                out = v.toInteger(*out); // exact past 2^53 when the wire wrote an integer
        }
        if (!out)
            fail(QLatin1String(key) + QStringLiteral(" must be an integer"));
        return *out;
    }
    qint64 positive(const char *key) const
    {
        const qint64 v = integer(key);
        if (v <= 0)
            fail(QLatin1String(key) + QStringLiteral(" must be positive"));
        return v;
    }
    qint64 nonNegative(const char *key) const
    {
        const qint64 v = integer(key);
        if (v < 0)
            fail(QLatin1String(key) + QStringLiteral(" must not be negative"));
        return v;
    }
    // Zero is accepted here, while optionalPositive refuses it.
    std::optional<qint64> optionalNonNegative(const char *key) const
    {
        if (!present(key))
            return std::nullopt;
        const qint64 v = integer(key);
        if (v < 0)
            fail(QLatin1String(key) + QStringLiteral(" must not be negative when present"));
        return v;
    }
    std::optional<qint64> optionalPositive(const char *key) const
    {
        if (!present(key))
            return std::nullopt;
        const qint64 v = integer(key);
        if (v <= 0)
            fail(QLatin1String(key) + QStringLiteral(" must be positive when present"));
        return v;
    }

private:
    QJsonObject m_object;
};

// Checks run in a fixed order: status, optional members, the rules between them, then the required
// numbers and texts. With several faults in one payload, that order decides which message is
// thrown.
ResumeImportJobApiModel jobFrom(const QJsonValue &json, const char *description)
{
    const Fields f(json, description);
    ResumeImportJobApiModel job;

    const QJsonValue status = f.value("status");
    if (!status.isString())
        fail(QStringLiteral("resume import status must be a string"));
    // A status outside the table gives none and fails the job, so a new status on the wire needs a
    // new entry in kStatusEntries first.
    const auto parsed = kStatuses.fromWire(status.toString());
    if (!parsed)
        fail(QStringLiteral("unsupported resume import status: ") + status.toString());
    job.status = *parsed;

    job.resumeId = f.optionalPositive("resume_id");
    job.finishedAt = f.optionalNonNegative("finished_at");
    // Fetched here but decoded only after the billing members, so a billing fault is reported
    // before a fault inside the error object.
    const QJsonValue error = f.value("error");
    job.billingMethod = f.optionalText("billing_method");
    if (job.billingMethod && *job.billingMethod != QLatin1String("quota")
        && *job.billingMethod != QLatin1String("points"))
        fail(QStringLiteral("unsupported resume import billing method"));
    job.billedPoints = f.optionalNonNegative("billed_points");
    if (json_read::isPresent(error))
        job.error = ResumeImportJobErrorApiModel::fromJson(error);

    // Ties members to the status both ways: resume_id is there exactly when the job succeeded,
    // error exactly when it failed. A running job with resume_id 7 throws, and so does a failed
    // one without error. Callers can therefore rely on the matching optional once they know the
    // status.
    const bool succeeded = job.status == ResumeImportJobStatusApiModel::succeeded;
    const bool failed = job.status == ResumeImportJobStatusApiModel::failed;
    if (succeeded && !job.resumeId)
        fail(QStringLiteral("succeeded job must include resume_id"));
    if (!succeeded && job.resumeId)
        fail(QStringLiteral("resume_id is only valid for succeeded jobs"));
    if (failed && !job.error)
        fail(QStringLiteral("failed job must include error"));
    if (!failed && job.error)
        fail(QStringLiteral("error is only valid for failed jobs"));

    job.jobId = f.positive("job_id");
    job.requestId = f.text("request_id");
    job.version = f.positive("version");
    job.pollAfterMs = f.positive("poll_after_ms");
    job.createdAt = f.nonNegative("created_at");
    job.updatedAt = f.nonNegative("updated_at");
    return job;
}

// Compares against '0' to '9' because QChar::isDigit would also accept digits of other scripts.
// Empty text is refused, which is what rejects an id like "12-".
bool isAsciiDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}

} // namespace

bool isResumeImportEventId(const QString &id)
{
    // indexOf gives -1 without a dash and 0 for a leading one, so dash > 0 covers both. "12-3"
    // splits into "12" and "3" and passes; "12-3-4" leaves "3-4", whose dash is not a digit, and
    // fails.
    const qsizetype dash = id.indexOf(QLatin1Char('-'));
    return dash > 0 && isAsciiDigits(QStringView(id).left(dash)) && isAsciiDigits(QStringView(id).mid(dash + 1));
}

QString resumeImportJobStatusWire(ResumeImportJobStatusApiModel status)
{
    return kStatuses.wire(status);
}

// Unknown text gives none here, whereas jobFrom turns the same result into an exception.
std::optional<ResumeImportJobStatusApiModel> resumeImportJobStatusFromWire(const QString &wire)
{
    return kStatuses.fromWire(wire);
}

ResumeImportJobErrorApiModel ResumeImportJobErrorApiModel::fromJson(const QJsonValue &json)
{
    const Fields f(json, "resume import error");
    ResumeImportJobErrorApiModel error;
    // Required despite the field's default of false: a missing retryable throws.
    const QJsonValue retryable = f.value("retryable");
    if (!retryable.isBool())
        fail(QStringLiteral("retryable must be a bool"));
    error.retryable = retryable.toBool();
    error.code = f.text("code");
    error.message = f.text("message");
    return error;
}

ResumeImportJobApiModel ResumeImportJobApiModel::fromJson(const QJsonValue &json)
{
    return jobFrom(json, "resume import job");
}

ResumeImportUploadTargetApiModel ResumeImportUploadTargetApiModel::fromJson(const QJsonValue &json)
{
    const Fields f(json, "resume import upload target");
    ResumeImportUploadTargetApiModel target;
    target.uploadRef = f.text("upload_ref");
    target.uploadUrl = f.text("upload_url");
    // PUT stands in only when the member is not present; a blank method throws.
    target.method = f.optionalText("method").value_or(QStringLiteral("PUT"));
    const qint64 expiresAt = f.positive("expires_at");
    // 1700000000 is below the bound and becomes 1700000000000, while 1700000000000 is kept as it
    // is. The bound itself counts as milliseconds. Values that are multiplied stay under 10^13, so
    // the product cannot overflow.
    target.expiresAt = expiresAt < kSecondsBound ? expiresAt * 1000 : expiresAt;
    target.maxBytes = f.positive("max_bytes");
    if (f.present("headers")) {
        const QJsonValue headers = f.value("headers");
        if (!headers.isObject())
            fail(QStringLiteral("headers must be an object"));
        const QJsonObject object = headers.toObject();
        // Header values may be empty, unlike members read with text(). One value of another kind
        // fails the whole target.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString())
                fail(QStringLiteral("headers must contain strings"));
            target.headers.insert(it.key(), it.value().toString());
        }
    }
    return target;
}

ResumeImportJobListApiModel ResumeImportJobListApiModel::fromJson(const QJsonValue &json)
{
    const Fields f(json, "resume import job list");
    ResumeImportJobListApiModel list;
    const QJsonValue jobs = f.value("jobs");
    // An empty array is a valid list; a missing or null jobs member is not.
    if (!jobs.isArray())
        fail(QStringLiteral("jobs must be a list"));
    // Order is kept, and one job that does not decode fails the list.
    for (const QJsonValue &job : jobs.toArray())
        list.jobs.append(ResumeImportJobApiModel::fromJson(job));
    list.nextCursor = f.optionalText("next_cursor");
    return list;
}

ResumeImportJobCreateApiModel ResumeImportJobCreateApiModel::fromJson(const QJsonValue &json)
{
    const Fields f(json, "resume import create response");
    // Compares kind and value together, so a missing member, 1 or the text "true" is refused as
    // well as false.
    if (f.value("accepted") != QJsonValue(true))
        fail(QStringLiteral("accepted must be true"));
    // The job's members sit beside accepted, not under a key of their own, so the same json is
    // handed on whole.
    return ResumeImportJobCreateApiModel{jobFrom(json, "resume import create response")};
}

// A reset carries sequence 0 and no delta key at all; a delta carries a sequence from 1 up and
// some text. Both need a positive generation. On a reset, preview.delta stays empty.
ResumeImportPreviewApiModel ResumeImportPreviewApiModel::fromJson(const QJsonValue &json)
{
    const Fields f(json, "resume import preview");
    ResumeImportPreviewApiModel preview;
    const QJsonValue kind = f.value("kind");
    if (kind == QJsonValue(QStringLiteral("reset")))
        preview.kind = ResumeImportPreviewKindApiModel::reset;
    else if (kind == QJsonValue(QStringLiteral("delta")))
        preview.kind = ResumeImportPreviewKindApiModel::delta;
    else
        fail(QStringLiteral("resume import preview kind must be reset or delta"));
    preview.generation = f.positive("generation");
    preview.sequence = f.nonNegative("sequence");
    if (preview.kind == ResumeImportPreviewKindApiModel::delta) {
        // Whitespace is text too: a piece of the document may be nothing else.
        const QJsonValue delta = f.value("delta");
        // nonNegative has already thrown for negative numbers, so this sequence test catches zero.
        if (preview.sequence <= 0 || !delta.isString() || delta.toString().isEmpty())
            fail(QStringLiteral("delta preview must have a positive sequence and non-empty delta"));
        preview.delta = delta.toString();
    } else if (preview.sequence != 0 || f.has("delta")) {
        fail(QStringLiteral("reset preview must have sequence zero and no delta"));
    }
    return preview;
}
