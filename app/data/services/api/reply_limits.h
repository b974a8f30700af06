#pragma once

#include "clock.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

class QNetworkAccessManager;

// The overall time limit of one reply, beside Qt's transfer timeout (which restarts on every
// byte, so a service dripping a byte at a time or endless headers never trips it).
class ReplyDeadline {
public:
    // Aborts the reply when it has not finished ms after this call. The timer belongs to the
    // reply; the returned state is shared with whoever reads the reply's outcome.
    static std::shared_ptr<ReplyDeadline> arm(QNetworkReply *reply, Clock *clock, qint64 ms);

    bool passed() const { return m_passed; }
    // Stops the limit, for a reply that has reached the part it bounds (an event stream's head).
    void disarm();

private:
    bool m_passed = false;
    QPointer<ClockTimer> m_timer;
};

// Caps what Qt holds of a reply's body before it is read: a service that floods then fills the
// socket's buffers and slows down instead of growing our memory. Qt 6.4 hands the size to its
// network thread only when the request is already under way: a GET made with get() is, one
// that carries a body (POST, PUT, any custom verb, even without bytes) starts on a later turn
// and would run without a cap, reading as fast as the service writes. So the size is set again
// once such a request has started, and when the head arrives at the latest.
void capReadBuffer(QNetworkReply *reply, qint64 bytes);

// What the bodies of all replies in flight may hold together, beside each call's own cap: many
// calls at once, each within its cap, must not add up to more than the process can spare. One
// per network manager (the process's one), kept as its child and made on first use; a test
// gives its manager a smaller one before the first call.
class ReplyMemoryBudget : public QObject {
    Q_OBJECT
    struct Pool {
        qint64 bytes = 0;
        qint64 inUse = 0;
    };

public:
    static constexpr qint64 kDefaultBytes = 64 * 1024 * 1024;

    ReplyMemoryBudget(qint64 bytes, QNetworkAccessManager *network);
    static ReplyMemoryBudget *of(QNetworkAccessManager *network);

    qint64 bytes() const { return m_pool->bytes; }
    qint64 inUse() const { return m_pool->inUse; }

    // What one reply holds of the budget, given back when the share goes. Outlives the budget
    // safely (the manager may go first, at quit).
    class Share {
    public:
        Share() = default;
        Share(Share &&other) noexcept : m_pool(std::move(other.m_pool)), m_bytes(std::exchange(other.m_bytes, 0)) {}
        Share &operator=(Share &&other) noexcept;
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;
        ~Share() { release(); }

        // Takes up to `more` bytes from the budget, as many as it has left; returns how many.
        qint64 takeUpTo(qint64 more);
        void release();
        qint64 bytes() const { return m_bytes; }

    private:
        friend class ReplyMemoryBudget;
        explicit Share(std::shared_ptr<Pool> pool) : m_pool(std::move(pool)) {}

        std::shared_ptr<Pool> m_pool;
        qint64 m_bytes = 0;
    };

    Share share() const { return Share(m_pool); }

private:
    std::shared_ptr<Pool> m_pool;
};

// The time limits of a presigned upload (the resume file, a JD screenshot): the one place they
// are set. The target may take long for a large file, so the overall limit grows with it.
struct UploadTimeLimits {
    // No byte sent or received for this long fails the upload.
    int inactivityMs = 30'000;
    // The whole upload, answer included: this plus a millisecond for every bytesPerMs bytes.
    qint64 deadlineBaseMs = 90'000;
    qint64 bytesPerMs = 20;

    qint64 deadlineMs(qint64 bytes) const { return deadlineBaseMs + bytes / bytesPerMs; }
};

// An upload target's answer, read and dropped as it comes up to a cap; past the cap the reply
// is aborted, so an endless answer costs neither memory nor time. Shared with the reply's
// readyRead, which may run after the caller has stopped waiting.
struct DrainedAnswer {
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    // What Qt may hold of the answer before it is read and dropped.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    qint64 bytes = 0;
    bool capped = false;

    static std::shared_ptr<DrainedAnswer> attach(QNetworkReply *reply);
    // At the end: what is still buffered, counted and dropped.
    void takeRest(QNetworkReply *reply);
};

// Whether an error ended the exchange itself. Qt also reports an error status (404, 500…) and
// a redirect it refused to follow as errors; for those the status is the answer.
bool isTransportFailure(QNetworkReply::NetworkError error);

// Whether the reply's body ended short of the Content-Length its head announced. Qt 6.4 finishes
// a reply without an error when its peer closes in some timings, so a caller that reads a body
// checks this too. (A chunked body's missing last chunk is not visible through QNetworkReply;
// Qt reports it as an error in most timings only.)
bool replyBodyCutShort(const QNetworkReply *reply, qint64 bodyBytes);
