#pragma once

#include "data/repositories/interview/interview_repository.h"
#include "utils/app_exception.h"

// The base of fakes that stand in for the interview repository's resume calls only; every
// other call answers an error.
class ResumeOnlyInterviewRepository : public InterviewRepository {
public:
    QCoro::Task<Result<WebSocketChannel>> startInterviewCopilotSession(InterviewCopilotSessionSettings) override { return unused<WebSocketChannel>(); }
    QString encodeInterviewCopilotInSessionSettings(const InterviewCopilotInSessionSettings &) const override { return {}; }
    QCoro::Task<Result<InterviewLanguageCatalogLoad>> getInterviewLanguages(QString, std::optional<QString>) override { return unused<InterviewLanguageCatalogLoad>(); }
    QCoro::Task<Result<InterviewModelTierCatalog>> getInterviewModelTiers() override { return unused<InterviewModelTierCatalog>(); }
    QCoro::Task<Result<QList<InterviewEdgeNode>>> listInterviewEdgeNodes() override { return unused<QList<InterviewEdgeNode>>(); }
    QCoro::Task<Result<QList<InterviewHotword>>> listInterviewHotwords() override { return unused<QList<InterviewHotword>>(); }
    QCoro::Task<Result<QList<InterviewHotword>>> replaceInterviewHotwords(QStringList) override { return unused<QList<InterviewHotword>>(); }
    QCoro::Task<Result<InterviewHotwordGeneration>> generateInterviewHotwords(bool, std::optional<qint64>, QString) override { return unused<InterviewHotwordGeneration>(); }
    QCoro::Task<Result<qint64>> getUserBalance() override { return unused<qint64>(); }
    QCoro::Task<Result<WebSocketChannel>> connectToPc(QString, int, std::shared_ptr<PcRelayConnectCancellation>, qint64) override { return unused<WebSocketChannel>(); }
    QCoro::Task<Result<GetQaPairsResponse>> getQaPairs(int) override { return unused<GetQaPairsResponse>(); }
    QCoro::Task<Result<qint64>> getNumberOfQaPairsLimit() override { return unused<qint64>(); }
    QCoro::Task<Result<void>> storeQaPairs(QList<QaPair>) override { return unused<void>(); }
    QCoro::Task<Result<void>> updateQaPair(QaPair) override { return unused<void>(); }
    QCoro::Task<Result<void>> deleteQaPair(QStringList) override { return unused<void>(); }
    QCoro::Task<Result<KnowledgeImportUploadTarget>> createKnowledgeImportUpload(KnowledgeImportFile) override { return unused<KnowledgeImportUploadTarget>(); }
    QCoro::Task<Result<void>> uploadKnowledgeImportFile(KnowledgeImportUploadTarget, KnowledgeImportFile, KnowledgeImportProgress, std::shared_ptr<KnowledgeImportUploadCancellation>) override { return unused<void>(); }
    QCoro::Task<Result<KnowledgeImportBatch>> createKnowledgeImportBatch(QString, QStringList) override { return unused<KnowledgeImportBatch>(); }
    QCoro::Task<Result<QList<KnowledgeImportBatch>>> listKnowledgeImportBatches(int, QList<KnowledgeImportBatchStatus>) override { return unused<QList<KnowledgeImportBatch>>(); }
    QCoro::Task<Result<KnowledgeImportBatch>> getKnowledgeImportBatch(qint64) override { return unused<KnowledgeImportBatch>(); }
    QCoro::Task<Result<KnowledgeImportSaveAttempt>> createKnowledgeImportSaveAttempt(QString, QList<KnowledgeImportCandidate>) override { return unused<KnowledgeImportSaveAttempt>(); }
    QCoro::Task<Result<KnowledgeImportSaveAttempt>> getKnowledgeImportSaveAttempt(qint64) override { return unused<KnowledgeImportSaveAttempt>(); }
    StreamResponse<StreamMessage> getAnswerToWrittenTestQuestion(WrittenTestRequest) override { return unusedStream(); }

protected:
    template <typename T>
    static QCoro::Task<Result<T>> unused()
    {
        co_return Result<T>::error(NetworkException(QStringLiteral("not used here")));
    }
    static StreamResponse<StreamMessage> unusedStream()
    {
        const StreamController<StreamMessage> controller(
            [](const StreamController<StreamMessage> &sink) {
                sink.addError(NetworkException(QStringLiteral("not used here")).share());
                sink.close();
            },
            {});
        return {controller.stream(), []() -> QCoro::Task<> { co_return; }};
    }
};

// The base of fakes that use none of the resume calls either.
class UnusedInterviewRepository : public ResumeOnlyInterviewRepository {
public:
    QCoro::Task<Result<ListThreads>> listResumes(int) override { return unused<ListThreads>(); }
    QCoro::Task<Result<Thread>> getResume(QString) override { return unused<Thread>(); }
    QCoro::Task<Result<QString>> createResume(QString) override { return unused<QString>(); }
    QCoro::Task<Result<void>> updateResume(QString, Resume) override { return unused<void>(); }
    QCoro::Task<Result<void>> updateResumeTitle(QString, QString) override { return unused<void>(); }
    QCoro::Task<Result<void>> deleteResume(QString) override { return unused<void>(); }
};
