#pragma once

#include <QString>
#include <QStringDecoder>

#include <functional>
#include <optional>

// One dispatched server-sent event.
struct SseEvent {
    QString event;
    QString data;
    std::optional<QString> id;
    std::optional<qint64> retry;

    QString toString() const;
    bool operator==(const SseEvent &) const = default;
};

// Turns text/event-stream bytes into events, in chunks split anywhere. Throws
// FormatException on malformed UTF-8 and when the stream passes a cap: a line longer than
// kMaxLineChars or an event whose data passes kMaxDataChars. A hostile or broken stream
// therefore ends with an error instead of growing our memory; the caller closes it.
class SseParser {
public:
    static constexpr qsizetype kMaxLineChars = 1024 * 1024;
    static constexpr qsizetype kMaxDataChars = 8 * 1024 * 1024;

    explicit SseParser(std::function<void(const SseEvent &)> dispatch);

    void feed(const QByteArray &bytes);
    // The end of the body: a last line without its line end and a block without its blank
    // line are still dispatched.
    void finish();

private:
    void _processLine(QString line);
    void _dispatchEvent();

    std::function<void(const SseEvent &)> m_dispatch;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom};
    QString m_line;
    bool m_afterCarriageReturn = false;
    QString m_eventName;
    QString m_data;
    std::optional<QString> m_lastId;
    std::optional<qint64> m_retry;
};
