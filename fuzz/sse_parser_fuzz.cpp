// Any bytes as an event-stream body, fed once whole and once in chunks of lengths drawn from
// the input's hash: both must give the same events. A body is refused, with FormatException
// only, exactly when it is not UTF-8 (far below the caps, a fuzz input reaches no other
// refusal), both ways, each after a prefix of the events that its valid beginning holds.
#include "data/services/api/sse_parser.h"
#include "fuzz_check.h"
#include "utils/app_exception.h"

#include <QList>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>

namespace {

struct Run {
    QList<SseEvent> events;
    bool refused = false;
};

// Chunk lengths: mostly 0 to 16 bytes (empty chunks included), now and then a long one.
class Splitter {
public:
    explicit Splitter(const QByteArray &body)
    {
        for (const char c : body)
            m_state = (m_state ^ quint8(c)) * 16777619u;
        m_state |= 1;
    }
    qsizetype next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state % 8 == 0 ? qsizetype(m_state >> 8) % 512 : qsizetype(m_state >> 8) % 17;
    }

private:
    quint32 m_state = 2166136261u;
};

Run parse(const QByteArray &body, bool split)
{
    Run run;
    SseParser parser([&run](const SseEvent &event) { run.events.append(event); });
    try {
        if (split) {
            Splitter splitter(body);
            for (qsizetype pos = 0; pos < body.size();) {
                const qsizetype length = qMin(splitter.next(), body.size() - pos);
                parser.feed(body.mid(pos, length));
                pos += length;
            }
        } else {
            parser.feed(body);
        }
        parser.finish();
    } catch (const FormatException &) {
        run.refused = true;
    }
    return run;
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes); // decode() is lazy: assigning runs it
    return !decoder.hasError();
}

bool isPrefix(const QList<SseEvent> &prefix, const QList<SseEvent> &of)
{
    return prefix.size() <= of.size() && std::equal(prefix.cbegin(), prefix.cend(), of.cbegin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const Run whole = parse(body, false);
    const Run chunked = parse(body, true);
    if (body.size() < SseParser::kMaxLineChars)
        FUZZ_CHECK(whole.refused == !isUtf8(body));
    FUZZ_CHECK(whole.refused == chunked.refused);
    if (whole.refused)
        FUZZ_CHECK(isPrefix(whole.events, chunked.events) || isPrefix(chunked.events, whole.events));
    else
        FUZZ_CHECK(whole.events == chunked.events);
    return 0;
}
