/*
 * Separates users of the interview service from how it is reached: callers work with the abstract
 * InterviewRepository, and InterviewRepositoryImpl fulfils it with an InterviewApi and a language
 * catalog repository. The asynchronous calls take their arguments by value, since a coroutine may
 * still run after the caller's own variables are gone. The implementation has no storage for
 * replies itself. Its change notifiers are optional and have to be set before the writes they
 * should hear about.
 */
#pragma once

#include "data/repositories/interview/knowledge_base_changes.h"
#include "data/repositories/resume/resume_changes.h"
#include "data/services/api/api_client.h"
#include "domain/models/interview/get_qa_pairs_response.h"
#include "domain/models/interview/interview_copilot_session_settings.h"
#include "domain/models/interview/interview_edge_node.h"
#include "domain/models/interview/interview_language_catalog.h"
#include "domain/models/interview/interview_model_tier.h"
#include "domain/models/interview/knowledge_import.h"
#include "domain/models/resume/thread.h"
#include "domain/models/written_test/written_test_models.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Declared only by name, as pointers suffice here; code that calls into these classes needs their
// own headers.
class InterviewApi;
class InterviewLanguageCatalogRepository;
class PcRelayConnectCancellation;

// How the rest of the app reaches the interview service: domain models in, domain models
// out, every failure an Error.
class InterviewRepository {
public:
    virtual ~InterviewRepository() = default;

    // Settings without a model tier fail before a request is made. A refused language route
    // arrives as InterviewLanguageRejectedException, and other service errors keep their own
    // exception.
    virtual QCoro::Task<Result<WebSocketChannel>>
    startInterviewCopilotSession(InterviewCopilotSessionSettings settings) = 0;
    // The JSON text of one settings frame, members in wire order.
    virtual QString encodeInterviewCopilotInSessionSettings(const InterviewCopilotInSessionSettings &settings) const = 0;
    // A missing or empty edgeNodeId stands for the main node. An ok result can still carry a
    // failure next to a stored or built-in catalog, so isOk() alone does not mean the service
    // answered. An answer overtaken by a newer load of the same catalog may end in a stale error.
    virtual QCoro::Task<Result<InterviewLanguageCatalogLoad>>
    getInterviewLanguages(QString locale, std::optional<QString> edgeNodeId) = 0;
    // The tier list can be empty when the service offers no enabled tier with an id; the default
    // id then matches nothing.
    virtual QCoro::Task<Result<InterviewModelTierCatalog>> getInterviewModelTiers() = 0;
    virtual QCoro::Task<Result<QList<InterviewEdgeNode>>> listInterviewEdgeNodes() = 0;
    virtual QCoro::Task<Result<QList<InterviewHotword>>> listInterviewHotwords() = 0;
    // The list comes from the service's reply, so it can differ from the terms passed in.
    virtual QCoro::Task<Result<QList<InterviewHotword>>> replaceInterviewHotwords(QStringList terms) = 0;
    // resumeId is text, like the other resume ids, but has to hold a positive integer; otherwise
    // the call fails with a FormatException and nothing is sent.
    virtual QCoro::Task<Result<InterviewHotwordGeneration>>
    generateInterviewHotwords(bool apply, std::optional<qint64> jdAttemptId, QString resumeId) = 0;
    virtual QCoro::Task<Result<qint64>> getUserBalance() = 0;
    // The cancellation object has shared ownership, so the caller can keep it for use while the
    // connection attempt holds it too.
    virtual QCoro::Task<Result<WebSocketChannel>>
    connectToPc(QString host, int port, std::shared_ptr<PcRelayConnectCancellation> cancellation,
                qint64 timeLimitMs) = 0;

    // The account's resume records; a record that breaks the wire format fails its call
    // (and its whole page) with a FormatException.
    virtual QCoro::Task<Result<ListThreads>> listResumes(int page) = 0;
    virtual QCoro::Task<Result<Thread>> getResume(QString id) = 0;
    // The new record's id.
    virtual QCoro::Task<Result<QString>> createResume(QString title) = 0;
    // Success brings no record back; call getResume() to see what was stored.
    virtual QCoro::Task<Result<void>> updateResume(QString id, Resume resume) = 0;
    // Sends the id and the title only, so the resume's content need not be loaded for a rename.
    virtual QCoro::Task<Result<void>> updateResumeTitle(QString id, QString title) = 0;
    virtual QCoro::Task<Result<void>> deleteResume(QString id) = 0;

    // The knowledge base: no cache, every call goes to the service and an Error passes
    // through with its own exception (a refusal stays an ApiError with its business code).
    virtual QCoro::Task<Result<GetQaPairsResponse>> getQaPairs(int page) = 0;
    virtual QCoro::Task<Result<qint64>> getNumberOfQaPairsLimit() = 0;
    // As with the two calls below, success carries no data; read the pairs again for their stored
    // state.
    virtual QCoro::Task<Result<void>> storeQaPairs(QList<QaPair> pairs) = 0;
    virtual QCoro::Task<Result<void>> updateQaPair(QaPair pair) = 0;
    // Takes several ids in one call despite the singular name.
    virtual QCoro::Task<Result<void>> deleteQaPair(QStringList ids) = 0;

    // Knowledge import (interview_repository_knowledge_import.cpp). A batch or save attempt
    // whose status is outside the table fails its call (a list: the whole list) with a
    // FormatException.
    using KnowledgeImportProgress = std::function<void(double fraction)>;
    // The first step for a file: the returned target is what uploadKnowledgeImportFile() needs,
    // together with the file.
    virtual QCoro::Task<Result<KnowledgeImportUploadTarget>> createKnowledgeImportUpload(KnowledgeImportFile file) = 0;
    // The file's bytes to its target, through the service client's upload.
    virtual QCoro::Task<Result<void>>
    uploadKnowledgeImportFile(KnowledgeImportUploadTarget target, KnowledgeImportFile file,
                              KnowledgeImportProgress onProgress,
                              std::shared_ptr<KnowledgeImportUploadCancellation> cancellation) = 0;
    // The batch in the reply is a snapshot; getKnowledgeImportBatch() with its id reads a later
    // state.
    virtual QCoro::Task<Result<KnowledgeImportBatch>> createKnowledgeImportBatch(QString requestId,
                                                                                 QStringList uploadRefs) = 0;
    virtual QCoro::Task<Result<QList<KnowledgeImportBatch>>>
    listKnowledgeImportBatches(int limit, QList<KnowledgeImportBatchStatus> statuses) = 0;
    virtual QCoro::Task<Result<KnowledgeImportBatch>> getKnowledgeImportBatch(qint64 batchId) = 0;
    virtual QCoro::Task<Result<KnowledgeImportSaveAttempt>>
    createKnowledgeImportSaveAttempt(QString requestId, QList<KnowledgeImportCandidate> candidates) = 0;
    virtual QCoro::Task<Result<KnowledgeImportSaveAttempt>> getKnowledgeImportSaveAttempt(qint64 attemptId) = 0;

    // The written test's streamed answer to one question image
    // (interview_repository_written_test.cpp).
    virtual StreamResponse<StreamMessage> getAnswerToWrittenTestQuestion(WrittenTestRequest request) = 0;
};

class InterviewRepositoryImpl : public InterviewRepository {
public:
    // catalogs: the repository's own language catalog repository (owned).
    InterviewRepositoryImpl(InterviewApi *api, std::unique_ptr<InterviewLanguageCatalogRepository> catalogs);
    ~InterviewRepositoryImpl() override;
    // Where the knowledge base's writes are told (none: nobody follows them).
    void setKnowledgeBaseChanges(KnowledgeBaseChanges *changes) { m_knowledgeBaseChanges = changes; }
    // Where the resume writes are told (none: nobody follows them).
    void setResumeChanges(ResumeChanges *changes) { m_resumeChanges = changes; }

    QCoro::Task<Result<WebSocketChannel>> startInterviewCopilotSession(InterviewCopilotSessionSettings settings) override;
    QString encodeInterviewCopilotInSessionSettings(const InterviewCopilotInSessionSettings &settings) const override;
    // Handed on to m_catalogs, which applies the time limit, the cache and the overtaking rules.
    QCoro::Task<Result<InterviewLanguageCatalogLoad>> getInterviewLanguages(QString locale,
                                                                            std::optional<QString> edgeNodeId) override;
    QCoro::Task<Result<InterviewModelTierCatalog>> getInterviewModelTiers() override;
    QCoro::Task<Result<QList<InterviewEdgeNode>>> listInterviewEdgeNodes() override;
    QCoro::Task<Result<QList<InterviewHotword>>> listInterviewHotwords() override;
    QCoro::Task<Result<QList<InterviewHotword>>> replaceInterviewHotwords(QStringList terms) override;
    QCoro::Task<Result<InterviewHotwordGeneration>> generateInterviewHotwords(bool apply, std::optional<qint64> jdAttemptId,
                                                                              QString resumeId) override;
    QCoro::Task<Result<qint64>> getUserBalance() override;
    QCoro::Task<Result<WebSocketChannel>> connectToPc(QString host, int port,
                                                      std::shared_ptr<PcRelayConnectCancellation> cancellation,
                                                      qint64 timeLimitMs) override;
    QCoro::Task<Result<ListThreads>> listResumes(int page) override;
    QCoro::Task<Result<Thread>> getResume(QString id) override;
    QCoro::Task<Result<QString>> createResume(QString title) override;
    QCoro::Task<Result<void>> updateResume(QString id, Resume resume) override;
    QCoro::Task<Result<void>> updateResumeTitle(QString id, QString title) override;
    QCoro::Task<Result<void>> deleteResume(QString id) override;
    QCoro::Task<Result<GetQaPairsResponse>> getQaPairs(int page) override;
    QCoro::Task<Result<qint64>> getNumberOfQaPairsLimit() override;
    QCoro::Task<Result<void>> storeQaPairs(QList<QaPair> pairs) override;
    QCoro::Task<Result<void>> updateQaPair(QaPair pair) override;
    QCoro::Task<Result<void>> deleteQaPair(QStringList ids) override;
    QCoro::Task<Result<KnowledgeImportUploadTarget>> createKnowledgeImportUpload(KnowledgeImportFile file) override;
    QCoro::Task<Result<void>> uploadKnowledgeImportFile(KnowledgeImportUploadTarget target, KnowledgeImportFile file,
                                                        KnowledgeImportProgress onProgress,
                                                        std::shared_ptr<KnowledgeImportUploadCancellation> cancellation) override;
    QCoro::Task<Result<KnowledgeImportBatch>> createKnowledgeImportBatch(QString requestId, QStringList uploadRefs) override;
    QCoro::Task<Result<QList<KnowledgeImportBatch>>>
    listKnowledgeImportBatches(int limit, QList<KnowledgeImportBatchStatus> statuses) override;
    QCoro::Task<Result<KnowledgeImportBatch>> getKnowledgeImportBatch(qint64 batchId) override;
    QCoro::Task<Result<KnowledgeImportSaveAttempt>>
    createKnowledgeImportSaveAttempt(QString requestId, QList<KnowledgeImportCandidate> candidates) override;
    QCoro::Task<Result<KnowledgeImportSaveAttempt>> getKnowledgeImportSaveAttempt(qint64 attemptId) override;
    StreamResponse<StreamMessage> getAnswerToWrittenTestQuestion(WrittenTestRequest request) override;

private:
    void knowledgeBaseWritten(bool written);
    // Takes isOk() of a resume write. createResume, updateResume, updateResumeTitle and
    // deleteResume call it; a new kind of resume write has to do the same or followers miss it.
    void resumesWritten(bool written);

    // Not owned: the destructor leaves it alone, so it has to live longer than the repository and
    // its running calls.
    InterviewApi *m_api;
    // Destroyed with this object, which clears its alive flag; a load still waiting for its answer
    // then ends with the stale error instead of touching freed members.
    std::unique_ptr<InterviewLanguageCatalogRepository> m_catalogs;
    // Both notifier pointers are weak: each turns null when its notifier is destroyed, so nobody
    // has to unset it here.
    QPointer<KnowledgeBaseChanges> m_knowledgeBaseChanges;
    QPointer<ResumeChanges> m_resumeChanges;
};
