#pragma once

#include "data/services/api/api_client.h"
#include "data/services/api/model/jd_analysis_api_models.h"
#include "data/services/api/reply_limits.h"
#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "utils/app_exception.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// A screenshot of a type other than PNG or JPEG; nothing was sent.
class JdAnalysisUnsupportedImageTypeException : public AppException {
public:
    explicit JdAnalysisUnsupportedImageTypeException(QString contentType) : contentType(std::move(contentType)) {}
    QString toString() const override { return QStringLiteral("Unsupported JD image content type: ") + contentType; }
    KESTROVA_EXCEPTION_SHARE(JdAnalysisUnsupportedImageTypeException)
    QString contentType;
};

// The upload was cancelled; callers that cancelled ignore it.
class JdAnalysisUploadCancelledException : public AppException {
public:
    QString toString() const override { return QStringLiteral("JdAnalysisUploadCancelledException"); }
    KESTROVA_EXCEPTION_SHARE(JdAnalysisUploadCancelledException)
};

// The upload target answered outside 2xx.
class JdAnalysisImageUploadFailedException : public AppException {
public:
    explicit JdAnalysisImageUploadFailedException(int statusCode) : statusCode(statusCode) {}
    QString toString() const override
    {
        return QStringLiteral("JD image upload failed: ") + QString::number(statusCode);
    }
    KESTROVA_EXCEPTION_SHARE(JdAnalysisImageUploadFailedException)
    int statusCode;
};

// The service named an upload target the client does not send bytes to: not an absolute
// https address (http only to a loopback host).
class JdAnalysisUploadTargetRefusedException : public AppException {
public:
    explicit JdAnalysisUploadTargetRefusedException(QString reason) : reason(std::move(reason)) {}
    QString toString() const override { return QStringLiteral("JD image upload target refused: ") + reason; }
    KESTROVA_EXCEPTION_SHARE(JdAnalysisUploadTargetRefusedException)
    QString reason;
};

// Cancels one screenshot upload: the target request and then the byte upload. Not cancelled
// at creation, cancelled for good once cancel() runs; one handle serves one upload.
class JdAnalysisUploadCancellation {
public:
    JdAnalysisUploadCancellation() : m_requestCancellation(std::make_shared<ApiRequestCancellation>()) {}

    bool isCancelled() const { return m_cancelled; }
    const std::shared_ptr<ApiRequestCancellation> &requestCancellation() const { return m_requestCancellation; }
    QNetworkReply *uploadClient() const { return m_uploadClient; }

    // Once: cancels the target request and aborts the byte upload in flight.
    void cancel();
    // A client handed to a cancelled handle is aborted at once and not kept.
    void setUploadClient(QNetworkReply *client);
    void clearUploadClient(QNetworkReply *client);

private:
    bool m_cancelled = false;
    std::shared_ptr<ApiRequestCancellation> m_requestCancellation;
    QPointer<QNetworkReply> m_uploadClient;
};

// The service's JD analysis endpoints, and the byte upload of a screenshot to the target
// the service names.
class JdAnalysisApi {
public:
    virtual ~JdAnalysisApi() = default;
    virtual QCoro::Task<Result<JdAnalysisConfigApiModel>> getConfig() = 0;
    virtual QCoro::Task<Result<JdAnalysisAttemptListResponseApiModel>> listAttempts(qint64 page) = 0;
    virtual QCoro::Task<Result<JdAnalysisAttemptDetailApiModel>> getAttempt(qint64 attemptId) = 0;
    virtual QCoro::Task<Result<JdAnalysisCreateResponseApiModel>>
    createAnalysis(QString jdText, QString requestId, std::optional<QString> tier, QStringList imageKeys) = 0;
    virtual QCoro::Task<Result<JdAnalysisImageUploadTargetApiModel>>
    createImageUpload(QString contentType, std::shared_ptr<ApiRequestCancellation> requestCancellation) = 0;
    // Ok with the storage key to name in a later createAnalysis.
    virtual QCoro::Task<Result<QString>> uploadImage(JdAnalysisImageUploadInput input,
                                                     std::shared_ptr<JdAnalysisUploadCancellation> cancellation) = 0;
};

// The start body: "jd_text", "request_id", then "tier" when it is not blank, then
// "image_keys" when there are any, in this order.
QByteArray jdAnalysisCreateBody(const QString &jdText, const QString &requestId, const std::optional<QString> &tier,
                                const QStringList &imageKeys);

class JdAnalysisApiImpl : public JdAnalysisApi {
public:
    // network: the process's one manager; the byte upload goes through it too, without the
    // service's headers. The upload's limits run on the clock (the system's when none).
    JdAnalysisApiImpl(BaseApiClient *client, QNetworkAccessManager *network, Clock *clock = nullptr,
                      UploadTimeLimits uploadLimits = {});

    QCoro::Task<Result<JdAnalysisConfigApiModel>> getConfig() override;
    QCoro::Task<Result<JdAnalysisAttemptListResponseApiModel>> listAttempts(qint64 page) override;
    QCoro::Task<Result<JdAnalysisAttemptDetailApiModel>> getAttempt(qint64 attemptId) override;
    QCoro::Task<Result<JdAnalysisCreateResponseApiModel>>
    createAnalysis(QString jdText, QString requestId, std::optional<QString> tier, QStringList imageKeys) override;
    QCoro::Task<Result<JdAnalysisImageUploadTargetApiModel>>
    createImageUpload(QString contentType, std::shared_ptr<ApiRequestCancellation> requestCancellation) override;
    QCoro::Task<Result<QString>> uploadImage(JdAnalysisImageUploadInput input,
                                             std::shared_ptr<JdAnalysisUploadCancellation> cancellation) override;

private:
    // Throws the upload failures (AppException); the caller turns them into an Error.
    static QCoro::Task<> _putImage(QNetworkAccessManager *network, Clock *clock, UploadTimeLimits limits,
                                   JdAnalysisImageUploadTargetApiModel target, QByteArray bytes, QString contentType,
                                   std::shared_ptr<JdAnalysisUploadCancellation> cancellation);

    BaseApiClient *m_client;
    QNetworkAccessManager *m_network;
    Clock *m_clock;
    UploadTimeLimits m_uploadLimits;
};
