#pragma once

#include "utils/app_exception.h"

#include <QCoroTask>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

using StreamError = std::shared_ptr<const AppException>;

template <typename T>
class StreamController;

namespace stream_detail {

struct StateBase {
    virtual ~StateBase() = default;
    // Drops every callback: producer and listener hold each other only while the stream is open.
    virtual void release() = 0;

    bool listened = false;
    bool closed = false;
    std::function<void()> onCancel;
};

template <typename T>
struct State : StateBase {
    std::function<void(const StreamController<T> &)> onListen;
    std::function<void(const T &)> onData;
    std::function<void(const StreamError &)> onError;
    std::function<void()> onDone;

    void release() override
    {
        onListen = {};
        onCancel = {};
        onData = {};
        onError = {};
        onDone = {};
    }
};

} // namespace stream_detail

// The listener's handle on a stream. cancel() stops delivery at once and tells the producer;
// the listener gets no end-of-stream after its own cancel.
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::shared_ptr<stream_detail::StateBase> state) : m_state(std::move(state)) {}

    void cancel()
    {
        const auto state = m_state;
        if (!state || state->closed)
            return;
        state->closed = true;
        const auto onCancel = std::move(state->onCancel);
        state->release();
        if (onCancel)
            onCancel();
    }
    bool isActive() const { return m_state && !m_state->closed; }

private:
    std::shared_ptr<stream_detail::StateBase> m_state;
};

template <typename T>
class EventStream;

// The producer's side of a single-listener stream. Events before the listener arrives are
// not expected (the producer starts in onListen); events after close or cancel are dropped.
template <typename T>
class StreamController {
public:
    using OnListen = std::function<void(const StreamController<T> &)>;

    StreamController(OnListen onListen, std::function<void()> onCancel)
        : m_state(std::make_shared<stream_detail::State<T>>())
    {
        m_state->onListen = std::move(onListen);
        m_state->onCancel = std::move(onCancel);
    }

    EventStream<T> stream() const;

    void add(const T &value) const
    {
        const auto state = m_state; // a listener may drop the last other reference
        if (state->closed || !state->onData)
            return;
        const auto onData = state->onData;
        onData(value);
    }
    void addError(const StreamError &error) const
    {
        const auto state = m_state;
        if (state->closed || !state->onError)
            return;
        const auto onError = state->onError;
        onError(error);
    }
    void close() const
    {
        const auto state = m_state;
        if (state->closed)
            return;
        state->closed = true;
        const auto onDone = std::move(state->onDone);
        state->release();
        if (onDone)
            onDone();
    }
    bool isClosed() const { return m_state->closed; }

private:
    friend class EventStream<T>;
    explicit StreamController(std::shared_ptr<stream_detail::State<T>> state) : m_state(std::move(state)) {}
    std::shared_ptr<stream_detail::State<T>> m_state;
};

// A single-listener stream of T. Nothing is produced until listen(); the producer starts on
// the next turn of the event loop, so no callback ever runs inside listen() itself.
template <typename T>
class EventStream {
public:
    using OnData = std::function<void(const T &)>;
    using OnError = std::function<void(const StreamError &)>;
    using OnDone = std::function<void()>;

    // Listening twice is a programming error, as with any single-listener stream.
    StreamSubscription listen(OnData onData, OnError onError = {}, OnDone onDone = {}) const
    {
        const auto state = m_state;
        if (state->listened)
            throw std::logic_error("Stream has already been listened to");
        state->listened = true;
        state->onData = std::move(onData);
        state->onError = std::move(onError);
        state->onDone = std::move(onDone);
        QTimer::singleShot(0, [weak = std::weak_ptr<stream_detail::State<T>>(state)]() {
            const auto s = weak.lock();
            if (!s || s->closed || !s->onListen)
                return;
            const auto onListen = std::move(s->onListen);
            s->onListen = {};
            onListen(StreamController<T>(s));
        });
        return StreamSubscription(state);
    }

    // Each event converted; a conversion that throws puts an error on the stream and the
    // stream goes on. Errors and the end pass through; cancelling cancels the source.
    template <typename R, typename Convert>
    EventStream<R> map(Convert convert) const
    {
        const EventStream<T> source = *this;
        auto subscription = std::make_shared<StreamSubscription>();
        const StreamController<R> controller(
            [source, convert, subscription](const StreamController<R> &sink) {
                *subscription = source.listen(
                    [sink, convert](const T &value) {
                        try {
                            sink.add(convert(value));
                        } catch (const AppException &e) {
                            sink.addError(e.share());
                        } catch (const std::exception &e) {
                            sink.addError(FormatException(QString::fromUtf8(e.what())).share());
                        }
                    },
                    [sink](const StreamError &error) { sink.addError(error); }, [sink]() { sink.close(); });
            },
            [subscription]() { subscription->cancel(); });
        return controller.stream();
    }

private:
    friend class StreamController<T>;
    explicit EventStream(std::shared_ptr<stream_detail::State<T>> state) : m_state(std::move(state)) {}
    std::shared_ptr<stream_detail::State<T>> m_state;
};

template <typename T>
EventStream<T> StreamController<T>::stream() const
{
    return EventStream<T>(m_state);
}

// A stream with the operation that cancels the request behind it.
template <typename T>
struct StreamResponse {
    EventStream<T> stream;
    std::function<QCoro::Task<>()> cancel;

    template <typename R, typename Convert>
    StreamResponse<R> map(Convert convert) const
    {
        return StreamResponse<R>{stream.template map<R>(std::move(convert)), cancel};
    }
};
