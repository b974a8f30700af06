/*
 * Reads and edits question and answer pairs on one path, where the HTTP method picks the
 * operation: GET reads a page, POST stores new pairs, PUT updates one and DELETE removes by id.
 * The limit on their number is read from a path below it. Each call builds its own request for
 * m_client and shares nothing with the others.
 */
#include "interview_api.h"

#include "utils/app_exception.h"
#include "utils/ordered_json.h"

#include <QJsonArray>

#include <cmath>

namespace {

const QString kQaPairsPath = QStringLiteral("/api/interview/qa_pairs");

} // namespace

QCoro::Task<Result<GetQaPairsResponseApiModel>> InterviewApiImpl::getQaPairs(int page)
{
    ApiRequestOptions options;
    options.queryParams = QueryParams{{QStringLiteral("page"), QString::number(page)}};
    co_return co_await m_client->sendRequest<GetQaPairsResponseApiModel>(&GetQaPairsResponseApiModel::fromJson,
                                                                         QStringLiteral("GET"), kQaPairsPath,
                                                                         std::move(options));
}

QCoro::Task<Result<qint64>> InterviewApiImpl::getNumberOfQaPairsLimit()
{
    co_return co_await m_client->sendRequest<qint64>(
        [](const QJsonValue &data) -> qint64 {
            // Only the parsed value is at hand, so 50.0 passes as 50; a text or a fraction does not.
            const double value = data.toDouble();
            if (!data.isDouble() || std::trunc(value) != value || std::fabs(value) >= 9007199254740992.0)
                throw FormatException(QStringLiteral("qa pair limit must be an integer"));
            return qint64(value);
        },
        QStringLiteral("GET"), kQaPairsPath + QStringLiteral("/limit"));
}

QCoro::Task<Result<void>> InterviewApiImpl::storeQaPairs(QList<QaPairApiModel> pairs)
{
    // A new item's id is the screen's own and is never sent.
    QList<OrderedJsonObject> items;
    items.reserve(pairs.size());
    for (const QaPairApiModel &pair : pairs)
        items.append(OrderedJsonObject{{QStringLiteral("q"), pair.question}, {QStringLiteral("a"), pair.answer}});
    OrderedJsonObject body;
    body.insert(QStringLiteral("pairs"), items);
    ApiRequestOptions options = withBody(body);
    co_return co_await m_client->sendRequest<void>(QStringLiteral("POST"), kQaPairsPath, std::move(options));
}

QCoro::Task<Result<void>> InterviewApiImpl::updateQaPair(QaPairApiModel pair)
{
    // Sends the model's own JSON, where storeQaPairs picks out just the question and answer.
    ApiRequestOptions options = withBody(pair.toJson());
    co_return co_await m_client->sendRequest<void>(QStringLiteral("PUT"), kQaPairsPath, std::move(options));
}

QCoro::Task<Result<void>> InterviewApiImpl::deleteQaPair(QStringList ids)
{
    OrderedJsonObject body;
    // The ids travel in the body of the DELETE, so one request can name several pairs.
    body.insert(QStringLiteral("ids"), QJsonArray::fromStringList(ids));
    ApiRequestOptions options = withBody(body);
    co_return co_await m_client->sendRequest<void>(QStringLiteral("DELETE"), kQaPairsPath, std::move(options));
}
