#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One dispatched server-sent event. `data` is the event's text as UTF-8, already checked.
struct SseEvent {
    QString event;
    QByteArray data;
    std::optional<QString> id;
    std::optional<qint64> retry;

    QString toString() const;
    bool operator==(const SseEvent &) const = default;
};

// The length of checked UTF-8 in UTF-16 units, which is what the event-stream caps count.
qsizetype sseTextLength(QByteArrayView utf8);

// Turns text/event-stream bytes into events, in chunks split anywhere. Throws
// FormatException on malformed UTF-8 (a character that the end of the body leaves
// incomplete included) and when the stream passes a cap: a line longer than kMaxLineChars
// or an event whose data passes the caller's cap (kMaxDataChars at most), both counted in
// UTF-16 units. A hostile or broken stream therefore ends with an error instead of growing
// our memory; the caller closes it.
//
// The text stays UTF-8. One pass over a chunk finds its line ends, tells whether it holds
// anything but ASCII and, with AVX2, checks it as UTF-8 (the few bytes the pass leaves are
// checked after it; without AVX2 the whole chunk is, by simdjson), before any of its lines is
// used (so a malformed chunk dispatches nothing). Lines are views into the chunk; only a
// line that spans chunks is copied, into a buffer that keeps its capacity. The handler sees
// the parser's own event, whose data buffer is reused for the next event unless the handler
// kept a copy of it: an event's data and id cost no allocation (a new name does).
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
    void _checkUtf8(QByteArrayView bytes, bool nonAscii, qsizetype checkedUpTo, bool checkFailed);
    void _carry(QByteArrayView piece);
    void _processLine(QByteArrayView line, bool mayHoldBom);
    QByteArrayView _withoutBom(QByteArrayView line);
    void _processField(QByteArrayView line);
    void _setId(QByteArrayView value);
    void _appendData(QByteArrayView value);
    void _dispatchEvent();

    std::function<void(const SseEvent &)> m_dispatch;
    qsizetype m_maxDataChars;
    std::vector<qsizetype> m_lineEnds; // room for the current chunk's line ends
    QByteArray m_utf8Tail;             // the start of a character that the last chunk cut short
    bool m_chunkHasBom = false;
    QByteArray m_line;                 // a line that spans chunks
    qsizetype m_lineCounted = 0;       // its bytes counted in m_lineChars so far
    qsizetype m_lineChars = 0;
    bool m_lineHasBom = false;
    QByteArray m_scratch;
    bool m_afterCarriageReturn = false;
    SseEvent m_event;                  // its data is the data buffer
    bool m_hasData = false;            // a data line since the last dispatch
    qsizetype m_dataCounted = 0;
    qsizetype m_dataChars = 0;
    QString m_eventName;
    QByteArray m_lastNameBytes;        // the last name read, kept so a repeated one is not decoded again
    QString m_lastName;
    std::optional<QString> m_lastId;  // shares m_idBuffer
    QString m_idBuffer;
    std::optional<qint64> m_retry;
};
