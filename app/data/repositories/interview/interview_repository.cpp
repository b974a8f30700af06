#include "interview_repository.h"

#include "data/repositories/interview/interview_language_catalog_repository.h"
#include "data/repositories/interview/interview_mappers.h"
#include "data/repositories/resume/thread_mappers.h"
#include "data/services/api/interview_api.h"
#include "utils/json_read.h"
#include "utils/app_exception.h"

#include <QJsonDocument>

namespace {

QList<InterviewHotword> hotwords(const QList<InterviewHotwordApiModel> &items)
{
    QList<InterviewHotword> out;
    out.reserve(items.size());
    for (const auto &item : items)
        out.append({item.text});
    return out;
}

// An edge-prepare refusal names the refused language route in the body's data.reason.
std::optional<QString> languageRejection(const ApiError &error)
{
    const QJsonDocument doc = QJsonDocument::fromJson(error.response.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue data = doc.object().value(QStringLiteral("data"));
    const QJsonValue reason = data.toObject().value(QStringLiteral("reason"));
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

InterviewRepositoryImpl::~InterviewRepositoryImpl() = default;

QCoro::Task<Result<WebSocketChannel>>
InterviewRepositoryImpl::startInterviewCopilotSession(InterviewCopilotSessionSettings settings)
{
    std::optional<InterviewCopilotSessionInitialSettingsApiModel> wire;
    try {
        wire = interview_mappers::toApi(settings);
    } catch (const InterviewModelTierNotLoadedException &e) {
        co_return Result<WebSocketChannel>::error(e);
    }
    auto result = co_await m_api->startInterviewCopilotSession(*wire);
    if (const auto *apiError = result.template errorAs<ApiError>()) {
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
    const auto result = co_await m_api->getInterviewModelTiers();
    if (result.isError())
        co_return Result<InterviewModelTierCatalog>::error(result.errorPtr());
    co_return Result<InterviewModelTierCatalog>::ok(interview_mappers::toDomain(result.value()));
}

QCoro::Task<Result<QList<InterviewEdgeNode>>> InterviewRepositoryImpl::listInterviewEdgeNodes()
{
    const auto result = co_await m_api->listInterviewEdgeNodes();
    if (result.isError())
        co_return Result<QList<InterviewEdgeNode>>::error(result.errorPtr());
    QList<InterviewEdgeNode> nodes;
    for (const auto &node : result.value().nodes)
        nodes.append(interview_mappers::toDomain(node));
    co_return Result<QList<InterviewEdgeNode>>::ok(nodes);
}

QCoro::Task<Result<QList<InterviewHotword>>> InterviewRepositoryImpl::listInterviewHotwords()
{
    const auto result = co_await m_api->listInterviewHotwords();
    if (result.isError())
        co_return Result<QList<InterviewHotword>>::error(result.errorPtr());
    co_return Result<QList<InterviewHotword>>::ok(hotwords(result.value().items));
}

QCoro::Task<Result<QList<InterviewHotword>>> InterviewRepositoryImpl::replaceInterviewHotwords(QStringList terms)
{
    const auto result = co_await m_api->replaceInterviewHotwords(std::move(terms));
    if (result.isError())
        co_return Result<QList<InterviewHotword>>::error(result.errorPtr());
    co_return Result<QList<InterviewHotword>>::ok(hotwords(result.value().items));
}

QCoro::Task<Result<InterviewHotwordGeneration>>
InterviewRepositoryImpl::generateInterviewHotwords(bool apply, std::optional<qint64> jdAttemptId, QString resumeId)
{
    const auto parsed = json_read::parseIntText(resumeId);
    if (!parsed || *parsed <= 0)
        co_return Result<InterviewHotwordGeneration>::error(
            FormatException(QStringLiteral("resumeId must be a positive integer: ") + resumeId));
    const auto result = co_await m_api->generateInterviewHotwords(apply, jdAttemptId, *parsed);
    if (result.isError())
        co_return Result<InterviewHotwordGeneration>::error(result.errorPtr());
    co_return Result<InterviewHotwordGeneration>::ok({hotwords(result.value().items)});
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

namespace {

// Ok values go through the mapping; a mapping that throws fails the call.
template <typename T, typename From, typename Map>
Result<T> mapped(const Result<From> &result, Map map)
{
    if (result.isError())
        return Result<T>::error(result.errorPtr());
    return catchAppException<T>([&] { return Result<T>::ok(map(result.value())); });
}

} // namespace

QCoro::Task<Result<ListThreads>> InterviewRepositoryImpl::listResumes(int page)
{
    const auto result = co_await m_api->listResumes(page);
    co_return mapped<ListThreads>(result, listThreadsFromApiModel);
}

QCoro::Task<Result<Thread>> InterviewRepositoryImpl::getResume(QString id)
{
    const auto result = co_await m_api->getResume(std::move(id));
    co_return mapped<Thread>(result, threadFromApiModel);
}

QCoro::Task<Result<QString>> InterviewRepositoryImpl::createResume(QString title)
{
    const auto result = co_await m_api->createResume(std::move(title));
    co_return mapped<QString>(result, threadIdFromApiModel);
}

QCoro::Task<Result<void>> InterviewRepositoryImpl::updateResume(QString id, Resume resume)
{
    co_return co_await m_api->updateResume(std::move(id), std::move(resume));
}

QCoro::Task<Result<void>> InterviewRepositoryImpl::updateResumeTitle(QString id, QString title)
{
    co_return co_await m_api->updateResumeTitle(std::move(id), std::move(title));
}

QCoro::Task<Result<void>> InterviewRepositoryImpl::deleteResume(QString id)
{
    co_return co_await m_api->deleteResume(std::move(id));
}
