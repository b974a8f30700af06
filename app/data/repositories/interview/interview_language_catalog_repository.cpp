/*
 * Fetches a node's language catalog within a time limit and decides what the caller gets when the
 * fetch fails or arrives too late. load() takes a new generation number for its key, waits in
 * fetchWithin(), and keeps the answer in memory and through _commit() only while that number is
 * still the newest. Failures either go back to the caller or lead to _cached() and then the
 * built-in catalog. The tables carry no lock, so loads have to run on one thread.
 */
#include "interview_language_catalog_repository.h"

#include "clock.h"
#include "data/repositories/interview/interview_mappers.h"
#include "data/services/api/interview_api.h"
#include "data/services/preferences/preferences_store.h"
#include "utils/app_exception.h"

#include <QCoroSignal>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcLanguageCatalog, "kestrova.interview.languages")

namespace {

// Both tables are keyed by catalogKey(). A generation counts the loads started for a key;
// latestCatalogs holds the last answer accepted in this run, so it can serve even when the store
// could not be written.
struct ProcessTables {
    QHash<QString, qint64> generations;
    QHash<QString, InterviewLanguageCatalog> latestCatalogs;
};

ProcessTables &tables()
{
    static ProcessTables instance;
    return instance;
}

// Settles once: the fetch answered, or its time ran out.
class FetchLatch : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    void settle()
    {
        // The fetch and the timer may both call this; only the first emits done(), so the waiter
        // is not woken twice.
        if (settled)
            return;
        settled = true;
        emit done();
    }
signals:
    void done();
};

using Fetch = Result<InterviewLanguagesApiModel>;

QCoro::Task<> forward(QCoro::Task<Fetch> task, std::shared_ptr<std::optional<Fetch>> out, QPointer<FetchLatch> latch)
{
    Fetch result = co_await std::move(task);
    // The answer has to be in place before settle(), because the waiter reads it once it wakes.
    out->emplace(std::move(result));
    if (latch)
        latch->settle();
}

QCoro::Task<Fetch> fetchWithin(QCoro::Task<Fetch> task, qint64 limitMs, Clock *clock)
{
    auto latch = std::make_unique<FetchLatch>();
    // Shared with forward(), which can outlive this coroutine and still needs somewhere to put its
    // answer.
    auto out = std::make_shared<std::optional<Fetch>>();
    // Runs on by itself; a late answer lands in `out` and is dropped.
    forward(std::move(task), out, latch.get());
    // A fetch that answered without suspending has already emitted done(); waiting now would miss
    // it and never end.
    if (!latch->settled) {
        clock->singleShot(limitMs, latch.get(), [l = latch.get()] { l->settle(); });
        co_await qCoro(latch.get(), &FetchLatch::done);
    }
    if (out->has_value())
        co_return std::move(**out);
    co_return Fetch::error(TimeoutException(QStringLiteral("Interview language catalog fetch timed out")));
}

} // namespace

InterviewLanguageCatalogRepository::InterviewLanguageCatalogRepository(InterviewApi *api, QString baseAddress,
                                                                       std::shared_ptr<PreferencesStore> store,
                                                                       qint64 timeLimitMs, Clock *clock)
    : m_api(api), m_baseAddress(std::move(baseAddress)), m_store(std::move(store)), m_timeLimitMs(timeLimitMs),
      m_clock(clock ? clock : Clock::system())
{
}

QString InterviewLanguageCatalogRepository::catalogKey(const QString &baseAddress, const QString &nodeKey,
                                                       const QString &locale)
{
    // JSON quoting keeps the three parts apart: "a","bc" and "ab","c" would be equal when simply
    // joined, but give different arrays.
    const QByteArray json = QJsonDocument(QJsonArray{baseAddress, nodeKey, locale}).toJson(QJsonDocument::Compact);
    return QStringLiteral("INTERVIEW_LANGUAGE_CATALOG_") + QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding));
}

QCoro::Task<Result<InterviewLanguageCatalogLoad>>
InterviewLanguageCatalogRepository::load(QString locale, std::optional<QString> edgeNodeId)
{
    using LoadResult = Result<InterviewLanguageCatalogLoad>;
    // No id and an empty id share the key of "main", and the answer must then name that node; the
    // request still carries edgeNodeId as given.
    const QString nodeKey = edgeNodeId && !edgeNodeId->isEmpty() ? *edgeNodeId : QStringLiteral("main");
    const QString key = catalogKey(m_baseAddress, nodeKey, locale);
    // The first load of a key gets 1. If a second starts before it answers, the counter is 2 and
    // the first, still holding 1, may no longer store anything.
    const qint64 generation = ++tables().generations[key];

    std::shared_ptr<const AppException> failure;
    const std::shared_ptr<bool> alive = m_alive;
    const Fetch fetched = co_await fetchWithin(m_api->getInterviewLanguages(locale, edgeNodeId), m_timeLimitMs, m_clock);
    // The repository may have been destroyed during the wait, so the local copy of the flag is
    // read before any member is touched.
    if (!*alive)
        co_return LoadResult::error(StaleInterviewLanguageCatalogException());
    if (fetched.isError()) {
        failure = fetched.errorPtr();
    } else if (fetched.value().nodeId != nodeKey) {
        failure = FormatException(QStringLiteral("language catalog node mismatch")).share();
    } else {
        const InterviewLanguagesApiModel &answer = fetched.value();
        const InterviewLanguageCatalog catalog = interview_mappers::toDomain(answer);
        if (generation == tables().generations.value(key)) {
            tables().latestCatalogs.insert(key, catalog);
            _commit(key, generation, answer);
        }
        if (generation == tables().generations.value(key))
            co_return LoadResult::ok({catalog, nullptr});
        // An overtaken load returns what a newer load or an earlier run left behind; with nothing
        // there it ends in the stale error.
        if (const auto cached = _cached(key, nodeKey))
            co_return LoadResult::ok({*cached, nullptr});
        co_return LoadResult::error(StaleInterviewLanguageCatalogException());
    }

    const auto *apiError = dynamic_cast<const ApiError *>(failure.get());
    // Refusals go back to the caller instead of being covered by a cached catalog: HTTP 200 with a
    // nonzero business code, and 4xx other than 404. So 403 returns an error, while 404, 503 and a
    // timeout go on to the cache.
    if (apiError && apiError->httpStatusCode == 200 && apiError->businessCode != 0)
        co_return LoadResult::error(failure);
    if (apiError && apiError->httpStatusCode >= 400 && apiError->httpStatusCode <= 499
        && apiError->httpStatusCode != 404)
        co_return LoadResult::error(failure);
    if (dynamic_cast<const FormatException *>(failure.get()))
        qCWarning(lcLanguageCatalog) << "Interview language catalog contract violation";

    const bool notFound = apiError && apiError->httpStatusCode == 404;
    const auto cached = _cached(key, nodeKey);
    // After a 404 only a stored empty catalog still describes the node.
    if (cached && !(notFound && !cached->sources.isEmpty()))
        co_return LoadResult::ok({*cached, failure});
    // Still an ok result: the failure travels beside the catalog, whereas a fresh answer has none
    // there.
    co_return LoadResult::ok({InterviewLanguageCatalog::fallback(locale, nodeKey), failure});
}

std::optional<InterviewLanguageCatalog> InterviewLanguageCatalogRepository::_cached(const QString &key,
                                                                                     const QString &nodeKey)
{
    if (tables().latestCatalogs.contains(key))
        return tables().latestCatalogs.value(key);
    try {
        const std::optional<QString> text = m_store->getString(key);
        if (!text)
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
        if (!doc.isObject())
            throw FormatException(QStringLiteral("stored language catalog is not an object"));
        const InterviewLanguagesApiModel stored = InterviewLanguagesApiModel::fromJson(doc.object());
        if (stored.nodeId != nodeKey)
            return std::nullopt;
        return interview_mappers::toDomain(stored);
    } catch (const std::exception &) {
        // The bad entry stays; the next successful load overwrites it.
        qCWarning(lcLanguageCatalog) << "Invalid interview language catalog cache";
        return std::nullopt;
    }
}

// The store writes synchronously on the UI loop, so writes of one key cannot interleave.
bool InterviewLanguageCatalogRepository::_commit(const QString &key, qint64 generation,
                                                 const InterviewLanguagesApiModel &answer)
{
    if (generation != tables().generations.value(key))
        return false;
    try {
        // A refused write and a throwing one end alike, with a warning and false. load() has
        // already put the catalog in memory, so this run keeps using it.
        if (!m_store->setString(key, QString::fromUtf8(answer.toJson().toJson())))
            throw StorageException(QStringLiteral("Language catalog cache write failed"));
    } catch (const std::exception &) {
        qCWarning(lcLanguageCatalog) << "Interview language catalog persistence failed";
        return false;
    }
    return generation == tables().generations.value(key);
}

#include "interview_language_catalog_repository.moc"
