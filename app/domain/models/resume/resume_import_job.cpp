/*
 * Turns the import job types into text. The two enum functions supply the wording that a job's own
 * text uses for its status and billing method, so changing a string there changes the job text as
 * well. Optional values without content still appear, so a job's text has the same fields in every
 * state.
 */
#include "resume_import_job.h"

#include "utils/text_form.h"

#include <QStringList>

QString resumeImportJobStatusText(ResumeImportJobStatus status)
{
    switch (status) {
    case ResumeImportJobStatus::queued:
        return QStringLiteral("ResumeImportJobStatus.queued");
    case ResumeImportJobStatus::running:
        return QStringLiteral("ResumeImportJobStatus.running");
    case ResumeImportJobStatus::succeeded:
        return QStringLiteral("ResumeImportJobStatus.succeeded");
    case ResumeImportJobStatus::failed:
        return QStringLiteral("ResumeImportJobStatus.failed");
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer. With
    // no default in the switch, compilers can warn when a new enumerator has no case.
    return QStringLiteral("ResumeImportJobStatus.unknown");
}

QString resumeImportBillingMethodText(ResumeImportBillingMethod method)
{
    // Everything except quota takes the points text, so a further method needs its own branch.
    return method == ResumeImportBillingMethod::quota ? QStringLiteral("ResumeImportBillingMethod.quota")
                                                      : QStringLiteral("ResumeImportBillingMethod.points");
}

// Section 0 to 0 is the part before the first question mark: "a?b?c" gives "a", and an address
// without one is printed whole.
QString ResumeImportUploadTarget::toString() const
{
    // The address carries the signature of the upload: its query stays out.
    return TextForm("ResumeImportUploadTarget")
        .field("uploadRef", uploadRef).field("uploadUrl", uploadUrl.section(QLatin1Char('?'), 0, 0))
        .field("method", method).field("headers", headers).field("expiresAt", expiresAt).field("maxBytes", maxBytes)
        .text();
}

QString ResumeImportJob::toString() const
{
    const auto errorText = [](const ResumeImportJobError &e) {
        return TextForm("ResumeImportJobError").field("message", e.message).text();
    };
    // An error with an empty message still prints in its own form; "null" means that no error is
    // set.
    return TextForm("ResumeImportJob")
        .field("jobId", jobId).field("requestId", requestId).field("status", resumeImportJobStatusText(status))
        .field("resumeId", resumeId).field("version", version).field("pollAfterMs", pollAfterMs)
        .field("updatedAt", updatedAt).field("error", error ? errorText(*error) : QStringLiteral("null"))
        .field("billingMethod", billingMethod ? resumeImportBillingMethodText(*billingMethod) : QStringLiteral("null"))
        .field("billedPoints", billedPoints).text();
}
