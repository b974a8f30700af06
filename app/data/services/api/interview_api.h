#pragma once

#include "data/services/api/api_client.h"
#include "data/services/api/model/interview_catalog_api_models.h"
#include "data/services/api/model/interview_languages_api_model.h"
#include "data/services/api/model/interview_session_api_models.h"
#include "data/services/api/model/knowledge_import_api_models.h"
#include "data/services/api/model/qa_pair_api_models.h"
#include "data/services/api/model/resume_api_models.h"
#include "data/services/api/model/written_test_api_models.h"
#include "data/services/api/reply_limits.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class KnowledgeImportUploadCancellation;
class OrderedJsonObject;
class QNetworkAccessManager;

// The caller gives up a PC relay connection attempt by cancelling this.
class PcRelayConnectCancellation : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        emit cancelled();
    }
signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// The interview service's endpoints: one HTTP request or one WebSocket per operation.
class InterviewApi {
public:
    virtual ~InterviewApi() = default;

    virtual QCoro::Task<Result<WebSocketChannel>>
    startInterviewCopilotSession(InterviewCopilotSessionInitialSettingsApiModel settings) = 0;
    virtual QCoro::Task<Result<InterviewEdgePrepareResponseApiModel>>
    prepareInterviewEdgeSession(InterviewCopilotSessionInitialSettingsApiModel settings) = 0;
    virtual QCoro::Task<Result<WebSocketChannel>>
    connectToPc(QString host, int port, std::shared_ptr<PcRelayConnectCancellation> cancellation,
                qint64 timeLimitMs) = 0;
    virtual QCoro::Task<Result<InterviewLanguagesApiModel>>
    getInterviewLanguages(QString locale, std::optional<QString> edgeNodeId) = 0;
    virtual QCoro::Task<Result<InterviewModelTiersResponseApiModel>> getInterviewModelTiers() = 0;
    virtual QCoro::Task<Result<InterviewEdgeNodeListResponseApiModel>> listInterviewEdgeNodes() = 0;
    virtual QCoro::Task<Result<InterviewHotwordListResponseApiModel>> listInterviewHotwords() = 0;
    virtual QCoro::Task<Result<InterviewHotwordListResponseApiModel>> replaceInterviewHotwords(QStringList terms) = 0;
    virtual QCoro::Task<Result<InterviewHotwordGenerationApiModel>>
    generateInterviewHotwords(bool apply, std::optional<qint64> jdAttemptId, qint64 resumeId) = 0;
    virtual QCoro::Task<Result<qint64>> getUserBalance() = 0;

    // The account's resume records. Ids go into the path as one encoded segment.
    virtual QCoro::Task<Result<ListResumesResponseApiModel>> listResumes(int page) = 0;
    virtual QCoro::Task<Result<ThreadApiModel>> getResume(QString id) = 0;
    // The new, empty record.
    virtual QCoro::Task<Result<ThreadApiModel>> createResume(QString title) = 0;
    // Sends the whole document; there is no partial update.
    virtual QCoro::Task<Result<void>> updateResume(QString id, Resume resume) = 0;
    virtual QCoro::Task<Result<void>> updateResumeTitle(QString id, QString title) = 0;
    virtual QCoro::Task<Result<void>> deleteResume(QString id) = 0;

    // The knowledge base (interview_api_qa_pairs.cpp). The capacity limit's data is a bare
    // integer; the writes ignore the reply's data.
    virtual QCoro::Task<Result<GetQaPairsResponseApiModel>> getQaPairs(int page) = 0;
    virtual QCoro::Task<Result<qint64>> getNumberOfQaPairsLimit() = 0;
    // Sends only question and answer of each item, in the order given.
    virtual QCoro::Task<Result<void>> storeQaPairs(QList<QaPairApiModel> pairs) = 0;
    virtual QCoro::Task<Result<void>> updateQaPair(QaPairApiModel pair) = 0;
    virtual QCoro::Task<Result<void>> deleteQaPair(QStringList ids) = 0;

    // Knowledge import (interview_api_knowledge_import.cpp). A file that fails the file checks
    // is refused with a FormatException before any request.
    using KnowledgeImportProgress = std::function<void(double fraction)>;
    virtual QCoro::Task<Result<KnowledgeImportUploadTargetApiModel>>
    createKnowledgeImportUpload(KnowledgeImportFileApiModel file) = 0;
    // The bytes to the presigned target in 64 KiB pieces; a cancelled token ends it with
    // KnowledgeImportUploadCancelledException wherever it is seen.
    virtual QCoro::Task<Result<void>>
    uploadKnowledgeImportFile(KnowledgeImportUploadTargetApiModel target, KnowledgeImportFileApiModel file,
                              KnowledgeImportProgress onProgress,
                              std::shared_ptr<KnowledgeImportUploadCancellation> cancellation) = 0;
    virtual QCoro::Task<Result<KnowledgeImportBatchApiModel>> createKnowledgeImportBatch(QString requestId,
                                                                                         QStringList uploadRefs) = 0;
    // statuses: wire texts, sent joined with "," when there are any.
    virtual QCoro::Task<Result<KnowledgeImportBatchListResponseApiModel>>
    listKnowledgeImportBatches(int limit, QStringList statuses) = 0;
    virtual QCoro::Task<Result<KnowledgeImportBatchApiModel>> getKnowledgeImportBatch(qint64 batchId) = 0;
    virtual QCoro::Task<Result<KnowledgeImportSaveAttemptApiModel>>
    createKnowledgeImportSaveAttempt(QString requestId, QList<KnowledgeImportCandidateApiModel> candidates) = 0;
    virtual QCoro::Task<Result<KnowledgeImportSaveAttemptApiModel>> getKnowledgeImportSaveAttempt(qint64 attemptId) = 0;

    // The written test (interview_api_written_test.cpp): the image to its presigned target,
    // then the answer as an event stream. Nothing is sent before the stream is listened to;
    // a failure before the answer opens is one error message and the end.
    virtual StreamResponse<StreamMessageApiModel>
    getAnswerToWrittenTestQuestion(WrittenTestRequestApiModel request, WrittenQuestionV3ImageUploadInput image) = 0;
};

// The message a written-test failure before the answer stream becomes: the service's own
// text for an ApiError, "request failed" otherwise.
StreamMessageApiModel writtenQuestionErrorMessage(const AppException &failure);

// The session query: settings members in wire order, edge members only when kept, and
// "audio_protocol" = "framed-v1" last for a double-stream session.
QueryParams interviewSessionQueryParams(const InterviewCopilotSessionInitialSettingsApiModel &settings,
                                        bool keepEdgeMembers);

class InterviewApiImpl : public InterviewApi {
public:
    static constexpr qint64 kPcRelayMaxTimeLimitMs = 10'000;

    // network: the process's one manager, for the knowledge files' presigned uploads (which
    // carry none of the client's headers); without one those uploads fail.
    explicit InterviewApiImpl(BaseApiClient *client, Clock *clock = nullptr, QNetworkAccessManager *network = nullptr,
                              UploadTimeLimits uploadLimits = {});

    QCoro::Task<Result<WebSocketChannel>>
    startInterviewCopilotSession(InterviewCopilotSessionInitialSettingsApiModel settings) override;
    QCoro::Task<Result<InterviewEdgePrepareResponseApiModel>>
    prepareInterviewEdgeSession(InterviewCopilotSessionInitialSettingsApiModel settings) override;
    QCoro::Task<Result<WebSocketChannel>> connectToPc(QString host, int port,
                                                      std::shared_ptr<PcRelayConnectCancellation> cancellation,
                                                      qint64 timeLimitMs) override;
    QCoro::Task<Result<InterviewLanguagesApiModel>> getInterviewLanguages(QString locale,
                                                                          std::optional<QString> edgeNodeId) override;
    QCoro::Task<Result<InterviewModelTiersResponseApiModel>> getInterviewModelTiers() override;
    QCoro::Task<Result<InterviewEdgeNodeListResponseApiModel>> listInterviewEdgeNodes() override;
    QCoro::Task<Result<InterviewHotwordListResponseApiModel>> listInterviewHotwords() override;
    QCoro::Task<Result<InterviewHotwordListResponseApiModel>> replaceInterviewHotwords(QStringList terms) override;
    QCoro::Task<Result<InterviewHotwordGenerationApiModel>>
    generateInterviewHotwords(bool apply, std::optional<qint64> jdAttemptId, qint64 resumeId) override;
    QCoro::Task<Result<qint64>> getUserBalance() override;
    QCoro::Task<Result<ListResumesResponseApiModel>> listResumes(int page) override;
    QCoro::Task<Result<ThreadApiModel>> getResume(QString id) override;
    QCoro::Task<Result<ThreadApiModel>> createResume(QString title) override;
    QCoro::Task<Result<void>> updateResume(QString id, Resume resume) override;
    QCoro::Task<Result<void>> updateResumeTitle(QString id, QString title) override;
    QCoro::Task<Result<void>> deleteResume(QString id) override;
    QCoro::Task<Result<GetQaPairsResponseApiModel>> getQaPairs(int page) override;
    QCoro::Task<Result<qint64>> getNumberOfQaPairsLimit() override;
    QCoro::Task<Result<void>> storeQaPairs(QList<QaPairApiModel> pairs) override;
    QCoro::Task<Result<void>> updateQaPair(QaPairApiModel pair) override;
    QCoro::Task<Result<void>> deleteQaPair(QStringList ids) override;
    QCoro::Task<Result<KnowledgeImportUploadTargetApiModel>>
    createKnowledgeImportUpload(KnowledgeImportFileApiModel file) override;
    QCoro::Task<Result<void>> uploadKnowledgeImportFile(KnowledgeImportUploadTargetApiModel target,
                                                        KnowledgeImportFileApiModel file,
                                                        KnowledgeImportProgress onProgress,
                                                        std::shared_ptr<KnowledgeImportUploadCancellation> cancellation) override;
    QCoro::Task<Result<KnowledgeImportBatchApiModel>> createKnowledgeImportBatch(QString requestId,
                                                                                 QStringList uploadRefs) override;
    QCoro::Task<Result<KnowledgeImportBatchListResponseApiModel>> listKnowledgeImportBatches(int limit,
                                                                                             QStringList statuses) override;
    QCoro::Task<Result<KnowledgeImportBatchApiModel>> getKnowledgeImportBatch(qint64 batchId) override;
    QCoro::Task<Result<KnowledgeImportSaveAttemptApiModel>>
    createKnowledgeImportSaveAttempt(QString requestId, QList<KnowledgeImportCandidateApiModel> candidates) override;
    QCoro::Task<Result<KnowledgeImportSaveAttemptApiModel>> getKnowledgeImportSaveAttempt(qint64 attemptId) override;
    StreamResponse<StreamMessageApiModel> getAnswerToWrittenTestQuestion(WrittenTestRequestApiModel request,
                                                                         WrittenQuestionV3ImageUploadInput image) override;

private:
    // Options that send this JSON object as the body.
    static ApiRequestOptions withBody(const OrderedJsonObject &body);

    struct WrittenQuestionCall;
    QCoro::Task<> _runWrittenQuestion(std::shared_ptr<WrittenQuestionCall> call,
                                      StreamController<StreamMessageApiModel> sink, WrittenTestRequestApiModel request,
                                      WrittenQuestionV3ImageUploadInput image);
    QCoro::Task<Result<WrittenTestRequestApiModel>> _prepareWrittenQuestion(std::shared_ptr<WrittenQuestionCall> call,
                                                                            WrittenTestRequestApiModel request,
                                                                            WrittenQuestionV3ImageUploadInput image);
    static QCoro::Task<> _cancelWrittenQuestion(std::shared_ptr<WrittenQuestionCall> call,
                                                std::optional<StreamController<StreamMessageApiModel>> thenClose);

    BaseApiClient *m_client;
    Clock *m_clock;
    QNetworkAccessManager *m_network;
    UploadTimeLimits m_uploadLimits;
};
