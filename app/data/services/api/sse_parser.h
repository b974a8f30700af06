#pragma once

#include <QByteArray>
#include <QString>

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
// FormatException on malformed UTF-8 (a character that the end of the body leaves
// incomplete included) and when the stream passes a cap: a line longer than kMaxLineChars
// or an event whose data passes the caller's cap (kMaxDataChars at most). A hostile or broken stream therefore ends
// with an error instead of growing our memory; the caller closes it.
//
// A chunk is decoded once, as a whole, before any of its lines is used (so a malformed
// chunk dispatches nothing); then its lines are found by scanning for line ends and used
// as views into the decoded text. Only a line that spans chunks is copied on the way, into
// a buffer that keeps its capacity.
class SseParser {
public:
    static constexpr qsizetype kMaxLineChars = 1024 * 1024;
    static constexpr qsizetype kMaxDataChars = 8 * 1024 * 1024;

    // maxDataChars: the cap of one event's data, at most kMaxDataChars.
    explicit SseParser(std::function<void(const SseEvent &)> dispatch, qsizetype maxDataChars = kMaxDataChars);

    void feed(QByteArrayView bytes);
    // The end of the body: a last line without its line end and a block without its blank
    // line are still dispatched.
    void finish();

private:
    QStringView _decode(QByteArrayView bytes);
    void _processLine(QStringView line);
    void _dispatchEvent();

    std::function<void(const SseEvent &)> m_dispatch;
    qsizetype m_maxDataChars;
    QString m_text;         // the current chunk, decoded
    QByteArray m_utf8Tail;  // the start of a character that the last chunk cut short
    bool m_textHasBom = false;
    QString m_line;         // a line that spans chunks
    bool m_lineHasBom = false;
    QString m_scratch;
    bool m_afterCarriageReturn = false;
    QString m_eventName;
    QString m_data;
    std::optional<QString> m_lastId;
    std::optional<qint64> m_retry;
};
