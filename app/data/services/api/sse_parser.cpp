#include "sse_parser.h"

#include "utils/app_exception.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

[[noreturn]] void failUtf8()
{
    throw FormatException(QStringLiteral("Event stream is not valid UTF-8"));
}

[[noreturn]] void failLine()
{
    throw FormatException(QStringLiteral("Event stream line exceeds %1 characters").arg(SseParser::kMaxLineChars));
}

struct Decoded {
    qsizetype consumed = 0; // bytes; a character cut short at the end is left over
    qsizetype written = 0;  // UTF-16 units
    bool sawBom = false;
};

// Strict UTF-8 to UTF-16 (no overlong forms, surrogates or code points past U+10FFFF).
// `out` needs room for as many units as `in` has bytes. Throws on a malformed sequence.
Decoded decodeUtf8(QByteArrayView in, char16_t *out)
{
    const auto *p = reinterpret_cast<const uchar *>(in.data());
    const auto *const end = p + in.size();
    char16_t *o = out;
    bool sawBom = false;
    while (p < end) {
#ifdef __SSE2__
        // ASCII sixteen bytes at a time: the common case by far.
        while (*p < 0x80 && end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(bytes, zero));
            const int high = _mm_movemask_epi8(bytes);
            if (high) {
                const int ascii = __builtin_ctz(unsigned(high));
                p += ascii;
                o += ascii;
                break;
            }
            p += 16;
            o += 16;
        }
        if (p == end)
            break;
#endif
        const uchar lead = *p;
        if (lead < 0x80) {
            *o++ = lead;
            ++p;
            continue;
        }
        // Three-byte characters (CJK text among them) come in runs: take them here.
        if (lead >= 0xE1 && lead != 0xED && lead <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80
            && (p[2] & 0xC0) == 0x80) {
            const auto code = char16_t(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            sawBom |= code == 0xFEFF;
            *o++ = code;
            p += 3;
            continue;
        }
        qsizetype more;
        char32_t code;
        uchar low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // past U+10FFFF
        } else {
            failUtf8();
        }
        const qsizetype present = std::min<qsizetype>(more, end - p - 1);
        for (qsizetype i = 1; i <= present; ++i) {
            const uchar c = p[i];
            if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80)
                failUtf8();
            code = (code << 6) | (c & 0x3F);
        }
        if (present < more)
            break; // cut short by the end of the input: left for the next chunk
        p += more + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            *o++ = char16_t(0xD800 + (code >> 10));
            *o++ = char16_t(0xDC00 + (code & 0x3FF));
        } else {
            sawBom |= code == 0xFEFF;
            *o++ = char16_t(code);
        }
    }
    return {qsizetype(p - reinterpret_cast<const uchar *>(in.data())), qsizetype(o - out), sawBom};
}

// The first CR or LF in [p, end), or end.
const char16_t *findLineEnd(const char16_t *p, const char16_t *end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cr = _mm_set1_epi16('\r');
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, cr)));
        if (hits)
            return p + __builtin_ctz(unsigned(hits)) / 2;
        p += 8;
    }
#endif
    while (p < end && *p != u'\n' && *p != u'\r')
        ++p;
    return p;
}

} // namespace

QString SseEvent::toString() const
{
    return QStringLiteral("SseEvent(event: %1, data: %2, id: %3, retry: %4)")
        .arg(event, data, id.value_or(QStringLiteral("null")),
             retry ? QString::number(*retry) : QStringLiteral("null"));
}

SseParser::SseParser(std::function<void(const SseEvent &)> dispatch, qsizetype maxDataChars)
    : m_dispatch(std::move(dispatch)), m_maxDataChars(qBound(qsizetype(0), maxDataChars, kMaxDataChars))
{
}

QStringView SseParser::_decode(QByteArrayView bytes)
{
    // resize() keeps the capacity: one buffer for the whole stream.
    m_text.resize(bytes.size() + 2);
    auto *out = reinterpret_cast<char16_t *>(m_text.data());
    qsizetype written = 0;
    m_textHasBom = false;
    if (!m_utf8Tail.isEmpty()) {
        // Finish the character the last chunk cut short.
        const auto lead = uchar(m_utf8Tail.front());
        const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const qsizetype take = std::min(length - m_utf8Tail.size(), bytes.size());
        m_utf8Tail.append(bytes.first(take));
        bytes = bytes.sliced(take);
        const Decoded first = decodeUtf8(m_utf8Tail, out);
        if (first.consumed == 0)
            return {}; // still incomplete: this chunk was all of it so far
        written = first.written;
        m_textHasBom = first.sawBom;
        m_utf8Tail.resize(0);
    }
    const Decoded rest = decodeUtf8(bytes, out + written);
    if (rest.consumed < bytes.size())
        m_utf8Tail.append(bytes.sliced(rest.consumed));
    m_textHasBom |= rest.sawBom;
    return QStringView(out, written + rest.written);
}

void SseParser::feed(QByteArrayView bytes)
{
    const QStringView text = _decode(bytes);
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        if (m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
            if (*p == u'\n') {
                ++p;
                continue;
            }
        }
        const char16_t *lineEnd = findLineEnd(p, end);
        if (lineEnd == end) {
            // The line goes on in the next chunk.
            if (m_line.size() + (end - p) > kMaxLineChars)
                failLine();
            m_line.append(QStringView(p, end));
            m_lineHasBom |= m_textHasBom;
            return;
        }
        if (m_line.isEmpty()) {
            _processLine(QStringView(p, lineEnd));
        } else {
            m_line.append(QStringView(p, lineEnd));
            m_textHasBom |= m_lineHasBom;
            _processLine(m_line);
            m_line.resize(0);
            m_lineHasBom = false;
        }
        m_afterCarriageReturn = *lineEnd == u'\r';
        p = lineEnd + 1;
    }
}

void SseParser::finish()
{
    if (!m_utf8Tail.isEmpty())
        failUtf8();
    if (!m_line.isEmpty()) {
        m_textHasBom = m_lineHasBom;
        _processLine(m_line);
        m_line.resize(0);
        m_lineHasBom = false;
    }
    _dispatchEvent();
}

void SseParser::_processLine(QStringView line)
{
    if (line.size() > kMaxLineChars)
        failLine();
    // The first U+FEFF of the line goes, wherever it stands.
    if (m_textHasBom) {
        const qsizetype bom = line.indexOf(QChar(0xFEFF));
        if (bom >= 0) {
            m_scratch.resize(0);
            m_scratch.append(line.first(bom));
            m_scratch.append(line.sliced(bom + 1));
            line = m_scratch;
        }
    }
    if (line.isEmpty()) {
        _dispatchEvent();
        return;
    }
    if (line.front() == u':')
        return;
    QStringView field;
    QStringView value;
    const char16_t *chars = line.utf16();
    const bool dataLine = line.size() >= 5 && chars[4] == u':' && chars[0] == u'd' && chars[1] == u'a'
        && chars[2] == u't' && chars[3] == u'a';
    if (dataLine) {
        field = line.first(4); // most lines are data lines: no search for the colon
        value = line.sliced(5);
    } else {
        const qsizetype colon = line.indexOf(QChar(u':'));
        field = colon < 0 ? line : line.first(colon);
        value = colon < 0 ? QStringView() : line.sliced(colon + 1);
    }
    if (!value.isEmpty() && value.front() == u' ')
        value = value.sliced(1);
    if (dataLine || field == u"data") {
        // m_data keeps a line end after each line; the last one is not part of the data.
        if (m_data.size() + value.size() > m_maxDataChars)
            throw FormatException(QStringLiteral("Event stream data exceeds %1 characters").arg(m_maxDataChars));
        if (m_data.isEmpty()) {
            // The usual one-line event: one allocation of the exact size.
            m_data = QString(value.size() + 1, Qt::Uninitialized);
            std::copy(value.begin(), value.end(), m_data.data());
            m_data.data()[value.size()] = u'\n';
        } else {
            m_data.append(value);
            m_data.append(u'\n');
        }
    } else if (field == u"event") {
        m_eventName = value.toString();
    } else if (field == u"id") {
        if (!value.contains(QChar(0)))
            m_lastId = value.toString();
    } else if (field == u"retry") {
        bool ok = false;
        const qint64 retry = value.toLongLong(&ok);
        // Digits only: "+5" or " 5" are not retry values.
        if (ok && retry >= 0 && !value.isEmpty() && value.front().isDigit())
            m_retry = retry;
    }
}

void SseParser::_dispatchEvent()
{
    if (m_data.isEmpty()) {
        m_eventName.clear();
        m_lastId.reset();
        return;
    }
    m_data.chop(1); // the last line feed
    // The buffer itself becomes the event's data: no copy.
    SseEvent event{m_eventName.isEmpty() ? QStringLiteral("message") : std::exchange(m_eventName, QString()),
                   std::exchange(m_data, QString()), std::exchange(m_lastId, std::nullopt), m_retry};
    if (m_dispatch)
        m_dispatch(event);
}
