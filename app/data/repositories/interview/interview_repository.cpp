/*
 * Turns domain-side calls into service requests and maps the replies back, with failures carried
 * in the returned Result. A typical method awaits one InterviewApi call and converts its value;
 * language catalogs go to the owned catalog repository instead. Starting a session also translates
 * some of its errors, and the four resume writes report success through resumesWritten() before
 * their result reaches the caller.
 */
#include "interview_repository.h"

#include "data/repositories/interview/interview_language_catalog_repository.h"
#include "data/repositories/interview/interview_mappers.h"
#include "data/repositories/resume/thread_mappers.h"
#include "data/services/api/interview_api.h"
#include "utils/json_read.h"
#include "utils/app_exception.h"

#include <QJsonDocument>

namespace {

// An edge-prepare refusal names the refused language route in the body's data.reason.
std::optional<QString> languageRejection(const ApiError &error)
{
    // Text that is not JSON parses to a null document and ends at the check below, so an odd body
    // yields no reason instead of a failure.
    const QJsonDocument doc = QJsonDocument::fromJson(error.response.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue data = doc.object().value(QStringLiteral("data"));
    const QJsonValue reason = data.toObject().value(QStringLiteral("reason"));
    // For {"data":{"reason":"x"}} the result is x only if x is a known rejection reason; otherwise
    // the caller keeps the original ApiError.
    if (!data.isObject() || !reason.isString() || !isInterviewLanguageRejectionReason(reason.toString()))
        return std::nullopt;
    return reason.toString();
}

} // namespace


InterviewRepositoryImpl::InterviewRepositoryImpl(InterviewApi *api,
                                                 std::unique_ptr<InterviewLanguageCatalogRepository> catalogs)
    : m_api(api), m_catalogs(std::move(catalogs))
{
}

// Defined here because unique_ptr needs the complete catalog type to delete it, and the header
// only forward-declares that type.
InterviewRepositoryImpl::~InterviewRepositoryImpl() = default;

QCoro::Task<Result<WebSocketChannel>>
InterviewRepositoryImpl::startInterviewCopilotSession(InterviewCopilotSessionSettings settings)
{
    // Declared outside the try block so that it lives on in the coroutine while the request runs.
    std::optional<InterviewCopilotSessionInitialSettingsApiModel> wire;
    try {
        wire = interview_mappers::toApi(settings);
    } catch (const InterviewModelTierNotLoadedException &e) {
        co_return Result<WebSocketChannel>::error(e);
    }
    auto result = co_await m_api->startInterviewCopilotSession(*wire);
    if (const auto *apiError = result.template errorAs<ApiError>()) {
        // Only a recognised language refusal is replaced; another ApiError falls through and is
        // returned unchanged.
        if (const auto reason = languageRejection(*apiError))
            co_return Result<WebSocketChannel>::error(InterviewLanguageRejectedException(*reason));
    }
    co_return result;
}

QString InterviewRepositoryImpl::encodeInterviewCopilotInSessionSettings(const InterviewCopilotInSessionSettings &settings) const
{
    return QString::fromUtf8(interview_mappers::toApi(settings).toJson().toJson());
}

QCoro::Task<Result<InterviewLanguageCatalogLoad>>
InterviewRepositoryImpl::getInterviewLanguages(QString locale, std::optional<QString> edgeNodeId)
{
    co_return co_await m_catalogs->load(std::move(locale), std::move(edgeNodeId));
}

QCoro::Task<Result<InterviewModelTierCatalog>> InterviewRepositoryImpl::getInterviewModelTiers()
{
    // An error skips the conversion and keeps its own exception; the other mapped calls below work
    // the same way.
    co_return (co_await m_api->getInterviewModelTiers()).map(interview_mappers::domain);
}

QCoro::Task<Result<QList<InterviewEdgeNode>>> InterviewRepositoryImpl::listInterviewEdgeNodes()
{
    co_return (co_await m_api->listInterviewEdgeNodes()).map(interview_mappers::domain);
}

QCoro::Task<Result<QList<InterviewHotword>>> InterviewRepositoryImpl::listInterviewHotwords()
{
    co_return (co_await m_api->listInterviewHotwords()).map(interview_mappers::domain);
}

QCoro::Task<Result<QList<InterviewHotword>>> InterviewRepositoryImpl::replaceInterviewHotwords(QStringList terms)
{
    co_return (co_await m_api->replaceInterviewHotwords(std::move(terms))).map(interview_mappers::domain);
}

QCoro::Task<Result<InterviewHotwordGeneration>>
InterviewRepositoryImpl::generateInterviewHotwords(bool apply, std::optional<qint64> jdAttemptId, QString resumeId)
{
    const auto parsed = json_read::parseIntText(resumeId);
    // Text such as "abc", "0" or "-3" is answered with a FormatException before a request is sent;
    // "42" goes out as the number 42.
    if (!parsed || *parsed <= 0)
        co_return Result<InterviewHotwordGeneration>::error(
            FormatException(QStringLiteral("resumeId must be a positive integer: ") + resumeId));
    co_return (co_await m_api->generateInterviewHotwords(apply, jdAttemptId, *parsed)).map(interview_mappers::domain);
}

QCoro::Task<Result<qint64>> InterviewRepositoryImpl::getUserBalance()
{
    co_return co_await m_api->getUserBalance();
}

QCoro::Task<Result<WebSocketChannel>>
InterviewRepositoryImpl::connectToPc(QString host, int port, std::shared_ptr<PcRelayConnectCancellation> cancellation,
                                     qint64 timeLimitMs)
{
    co_return co_await m_api->connectToPc(std::move(host), port, std::move(cancellation), timeLimitMs);
}

QCoro::Task<Result<ListThreads>> InterviewRepositoryImpl::listResumes(int page)
{
    co_return (co_await m_api->listResumes(page)).map(&listThreadsFromApiModel);
}

QCoro::Task<Result<Thread>> InterviewRepositoryImpl::getResume(QString id)
{
    co_return (co_await m_api->getResume(std::move(id))).map(&threadFromApiModel);
}

QCoro::Task<Result<QString>> InterviewRepositoryImpl::createResume(QString title)
{
    Result<QString> created = (co_await m_api->createResume(std::move(title))).map(&threadIdFromApiModel);
    // Judged after the mapping, so a creation is announced only when an id could be read from the
    // reply.
    resumesWritten(created.isOk());
    co_return created;
}

QCoro::Task<Result<void>> InterviewRepositoryImpl::updateResume(QString id, Resume resume)
{
    Result<void> updated = co_await m_api->updateResume(std::move(id), std::move(resume));
    resumesWritten(updated.isOk());
    co_return updated;
}

QCoro::Task<Result<void>> InterviewRepositoryImpl::updateResumeTitle(QString id, QString title)
{
    Result<void> renamed = co_await m_api->updateResumeTitle(std::move(id), std::move(title));
    resumesWritten(renamed.isOk());
    co_return renamed;
}

QCoro::Task<Result<void>> InterviewRepositoryImpl::deleteResume(QString id)
{
    Result<void> deleted = co_await m_api->deleteResume(std::move(id));
    resumesWritten(deleted.isOk());
    co_return deleted;
}

void InterviewRepositoryImpl::resumesWritten(bool written)
{
    // Failed writes are not announced, and the pointer is null when no follower was set or it has
    // been destroyed.
    if (written && m_resumeChanges)
        m_resumeChanges->markChanged();
}
