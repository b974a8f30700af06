#include "data/services/interview_edge_latency_probe.h"

#include "utils/completion.h"

#include "clock.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using std::chrono::microseconds;

HttpInterviewEdgeLatencyProbe::HttpInterviewEdgeLatencyProbe(QNetworkAccessManager *network, Clock *clock,
                                                             InterviewEdgeLatencyProbeOptions options)
    : m_network(network), m_clock(clock ? clock : Clock::system()), m_options(options)
{
}

HttpInterviewEdgeLatencyProbe::~HttpInterviewEdgeLatencyProbe() { close(); }

QUrl HttpInterviewEdgeLatencyProbe::withCacheBuster(const QUrl &address)
{
    const QString token = QString::number(m_clock->nowMs() * 1000) + QLatin1Char('-') + QString::number(m_pingCounter++);
    QString query = address.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += QLatin1Char('&');
    QUrl out = address;
    out.setQuery(query + QStringLiteral("_=") + token);
    return out;
}

QCoro::Task<std::optional<microseconds>> HttpInterviewEdgeLatencyProbe::measure(QUrl address)
{
    if (m_closed)
        throw InterviewEdgeLatencyProbeClosedError();
    for (int i = 0; i < m_options.warmupCount; ++i)
        (void)co_await pingOnce(address);
    std::optional<microseconds> best;
    for (int i = 0; i < m_options.sampleCount; ++i) {
        const auto sample = co_await pingOnce(address);
        if (sample && (!best || *sample < *best))
            best = sample;
    }
    co_return best;
}

QCoro::Task<std::optional<microseconds>> HttpInterviewEdgeLatencyProbe::pingOnce(QUrl address)
{
    if (m_closed || !m_network)
        co_return std::nullopt;
    QNetworkRequest request(withCacheBuster(address));
    request.setRawHeader("Cache-Control", "no-store, no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QElapsedTimer stopwatch;
    stopwatch.start();
    QNetworkReply *reply = m_network->get(request);
    m_inFlight.insert(reply);

    // The head has arrived (any status), or the reply ended without one, or time ran out.
    const auto settled = Completion::create();
    std::optional<qint64> headAtNs;
    const auto onHead = [&headAtNs, &stopwatch, settled, reply] {
        if (settled->isCompleted())
            return;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            headAtNs = stopwatch.nsecsElapsed();
        settled->complete();
    };
    const QMetaObject::Connection heads[] = {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onHead),
        QObject::connect(reply, &QNetworkReply::finished, reply, onHead),
    };
    ClockTimer *timeout = m_clock->createTimer(reply);
    timeout->setSingleShot(true);
    QObject::connect(timeout, &ClockTimer::timeout, reply, [settled] { settled->complete(); });
    timeout->start(m_options.timeoutMs);

    co_await *settled;

    timeout->stop();
    for (const auto &connection : heads)
        QObject::disconnect(connection);
    m_inFlight.remove(reply);
    // Never read the body: an answer still coming is abandoned at its head, and a ping that
    // timed out is abandoned too (deleting an unfinished reply aborts its request without
    // reporting a second error). A finished reply keeps its connection for the next ping.
    reply->deleteLater();
    if (!headAtNs)
        co_return std::nullopt;
    co_return microseconds(*headAtNs / 1000);
}

void HttpInterviewEdgeLatencyProbe::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // Each ping's own coroutine wakes on finished and cleans up.
    const auto inFlight = m_inFlight;
    for (QNetworkReply *reply : inFlight)
        reply->abort();
}
