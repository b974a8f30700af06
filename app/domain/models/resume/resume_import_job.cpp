#include "resume_import_job.h"

#include <QStringList>

namespace {

template <typename T, typename Fn>
QString optionalText(const std::optional<T> &value, Fn text)
{
    return value ? text(*value) : QStringLiteral("null");
}

} // namespace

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
    return QStringLiteral("ResumeImportJobStatus.unknown");
}

QString resumeImportBillingMethodText(ResumeImportBillingMethod method)
{
    return method == ResumeImportBillingMethod::quota ? QStringLiteral("ResumeImportBillingMethod.quota")
                                                      : QStringLiteral("ResumeImportBillingMethod.points");
}

QString ResumeImportUploadTarget::toString() const
{
    QStringList headerTexts;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        headerTexts.append(it.key() + QStringLiteral(": ") + it.value());
    // The address carries the signature of the upload: its query stays out.
    const QString address = uploadUrl.section(QLatin1Char('?'), 0, 0);
    return QStringLiteral("ResumeImportUploadTarget(uploadRef: ") + uploadRef + QStringLiteral(", uploadUrl: ")
        + address + QStringLiteral(", method: ") + method + QStringLiteral(", headers: {")
        + headerTexts.join(QStringLiteral(", ")) + QStringLiteral("}, expiresAt: ") + QString::number(expiresAt)
        + QStringLiteral(", maxBytes: ") + QString::number(maxBytes) + QLatin1Char(')');
}

QString ResumeImportJob::toString() const
{
    const auto number = [](qint64 v) { return QString::number(v); };
    return QStringLiteral("ResumeImportJob(jobId: ") + number(jobId) + QStringLiteral(", requestId: ") + requestId
        + QStringLiteral(", status: ") + resumeImportJobStatusText(status)
        + QStringLiteral(", resumeId: ") + optionalText(resumeId, number) + QStringLiteral(", version: ")
        + number(version) + QStringLiteral(", pollAfterMs: ") + number(pollAfterMs)
        + QStringLiteral(", updatedAt: ") + number(updatedAt) + QStringLiteral(", error: ")
        + optionalText(error, [](const ResumeImportJobError &e) {
              return QStringLiteral("ResumeImportJobError(message: ") + e.message + QLatin1Char(')');
          })
        + QStringLiteral(", billingMethod: ")
        + optionalText(billingMethod,
                       [](ResumeImportBillingMethod m) { return resumeImportBillingMethodText(m); })
        + QStringLiteral(", billedPoints: ") + optionalText(billedPoints, number) + QLatin1Char(')');
}
