#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

class Clock;
class QNetworkAccessManager;
class QNetworkReply;

class InterviewEdgeLatencyProbeClosedError : public std::logic_error {
public:
    InterviewEdgeLatencyProbeClosedError() : std::logic_error("InterviewEdgeLatencyProbe is closed") {}
};

class InterviewEdgeLatencyProbe {
public:
    virtual ~InterviewEdgeLatencyProbe() = default;
    // The shortest round trip of a few pings, or none when none answered. Throws
    // InterviewEdgeLatencyProbeClosedError after close().
    virtual QCoro::Task<std::optional<std::chrono::microseconds>> measure(QUrl address) = 0;
    virtual void close() = 0;
};

struct InterviewEdgeLatencyProbeOptions {
    int warmupCount = 1;  // sent first, not counted: they open the connection
    int sampleCount = 3;
    qint64 timeoutMs = 3000; // per ping, until the response head arrives
};

// Times plain GETs to a node's ping address until the response head arrives. Any status
// counts; the body is never read: a ping whose body is still coming is aborted at its head.
class HttpInterviewEdgeLatencyProbe : public InterviewEdgeLatencyProbe {
public:
    // The network access manager is the process's one; the probe aborts its own pings on close.
    explicit HttpInterviewEdgeLatencyProbe(QNetworkAccessManager *network, Clock *clock = nullptr,
                                           InterviewEdgeLatencyProbeOptions options = {});
    ~HttpInterviewEdgeLatencyProbe() override;

    QCoro::Task<std::optional<std::chrono::microseconds>> measure(QUrl address) override;
    void close() override;

    // The address with the cache-buster "_=<wall-clock µs>-<ping counter>" appended to its query.
    QUrl withCacheBuster(const QUrl &address);

protected:
    // One timed GET; none on failure or time-out.
    virtual QCoro::Task<std::optional<std::chrono::microseconds>> pingOnce(QUrl address);

private:

    QPointer<QNetworkAccessManager> m_network;
    QPointer<Clock> m_clock;
    InterviewEdgeLatencyProbeOptions m_options;
    qint64 m_pingCounter = 0;
    bool m_closed = false;
    QSet<QNetworkReply *> m_inFlight;
};
