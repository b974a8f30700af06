#include "sse_parser.h"

#include "utils/app_exception.h"

#include <QStringDecoder>

#include <cstring>

#include <simdjson.h>

#ifdef __SSE2__
#include <immintrin.h>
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

constexpr QByteArrayView kBom("\xEF\xBB\xBF");

// What one pass over a chunk finds: its line ends, and whether it holds anything but ASCII.
struct Scan {
    qsizetype lineEnds = 0; // the first this many of the offsets are the chunk's CRs and LFs
    bool nonAscii = false;
    bool bom = false; // a whole U+FEFF inside the chunk
    // The bytes before this offset were checked as UTF-8 in the same pass (all but a
    // character that this offset cuts short), with the verdict in utf8Error. 0: none were.
    qsizetype checkedUpTo = 0;
    bool utf8Error = false;
};

// Room for `more` offsets after the first `used`. The loops write without checks or calls,
// so the vector's values stay in registers.
qsizetype *roomFor(std::vector<qsizetype> &ends, qsizetype used, qsizetype more)
{
    if (ends.size() < size_t(used + more))
        ends.resize(size_t(used + more));
    return ends.data();
}

// The bytes from `at` on, one at a time. A U+FEFF is found where it ends, so one that began
// before `at` (the vector passes look no further than their own bytes) is found too.
void scanRest(const uchar *bytes, qsizetype at, qsizetype size, std::vector<qsizetype> &ends, Scan &scan)
{
    qsizetype *out = roomFor(ends, scan.lineEnds, size - at);
    for (; at < size; ++at) {
        const uchar c = bytes[at];
        if (c == '\n' || c == '\r') {
            out[scan.lineEnds++] = at;
        } else if (c >= 0x80) {
            scan.nonAscii = true;
            scan.bom |= c == 0xBF && at >= 2 && bytes[at - 1] == 0xBB && bytes[at - 2] == 0xEF;
        }
    }
}

// Offsets are written a window at a time, so a chunk never takes more room for them than its
// line ends and one window.
constexpr qsizetype kScanWindow = 4096;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// UTF-8 checked thirty-two bytes at a time against the three bytes before each (Keiser and
// Lemire's lookup method, the one simdjson uses): the high nibble of the byte before, its low
// nibble and the high nibble of the byte itself each name the faults the pair may show, and
// a fault is where all three agree; lengths are checked from the bytes two and three before.
namespace utf8_check {
constexpr uchar kTooShort = 1 << 0;  // a lead or ASCII followed by a lead or ASCII... after a lead
constexpr uchar kTooLong = 1 << 1;   // ASCII followed by a continuation
constexpr uchar kOverlong3 = 1 << 2; // E0 followed by 80-9F
constexpr uchar kTooLarge = 1 << 3;  // F4 followed by 90-BF, or F5 and above
constexpr uchar kSurrogate = 1 << 4; // ED followed by A0-BF
constexpr uchar kOverlong2 = 1 << 5; // C0 or C1
constexpr uchar kTooLarge1000 = 1 << 6; // F5 and above followed by 80-8F
constexpr uchar kOverlong4 = 1 << 6;    // F0 followed by 80-8F
constexpr uchar kTwoConts = 1 << 7;     // a continuation followed by a continuation
constexpr uchar kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("avx2"))) inline __m256i table(uchar t0, uchar t1, uchar t2, uchar t3, uchar t4, uchar t5,
                                                     uchar t6, uchar t7, uchar t8, uchar t9, uchar t10, uchar t11,
                                                     uchar t12, uchar t13, uchar t14, uchar t15)
{
    return _mm256_setr_epi8(char(t0), char(t1), char(t2), char(t3), char(t4), char(t5), char(t6), char(t7), char(t8),
                            char(t9), char(t10), char(t11), char(t12), char(t13), char(t14), char(t15), char(t0),
                            char(t1), char(t2), char(t3), char(t4), char(t5), char(t6), char(t7), char(t8), char(t9),
                            char(t10), char(t11), char(t12), char(t13), char(t14), char(t15));
}

struct Tables {
    __m256i byte1High, byte1Low, byte2High;
};

__attribute__((target("avx2"))) inline Tables tables()
{
    constexpr uchar large = kTooLarge | kTooLarge1000;
    return {table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
                  kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                  kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
            table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                  kCarry | kTooLarge, kCarry | large, kCarry | large, kCarry | large, kCarry | large,
                  kCarry | large, kCarry | large, kCarry | large, kCarry | large, kCarry | large | kSurrogate,
                  kCarry | large, kCarry | large),
            table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                  kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
                  kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
                  kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                  kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort,
                  kTooShort)};
}

// The faults of a block, given the block shifted by one, two and three bytes (the bytes before).
__attribute__((target("avx2"))) inline __m256i faults(const Tables &t, __m256i block, __m256i prev1, __m256i prev2,
                                                      __m256i prev3)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(t.byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                         _mm256_shuffle_epi8(t.byte1Low, _mm256_and_si256(prev1, nibble))),
        _mm256_shuffle_epi8(t.byte2High, _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble)));
    // A third byte after E0-FF or a fourth after F0-FF must be a continuation.
    const __m256i mustContinue = _mm256_and_si256(
        _mm256_or_si256(_mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 0x80))),
                        _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 0x80)))),
        _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(mustContinue, special);
}
} // namespace utf8_check

// What the AVX2 pass gathers over its blocks, folded into one verdict each at the end.
struct Avx2Scan {
    __m256i faults, high, bom;
};

// One block of thirty-two bytes, given it shifted by one, two and three bytes (the bytes
// before): its UTF-8 faults, bytes past ASCII and U+FEFF ends go into `acc`; the mask of its
// CRs and LFs comes back.
__attribute__((target("avx2"))) inline unsigned scanBlock(const utf8_check::Tables &tables, Avx2Scan &acc,
                                                          __m256i block, __m256i prev1, __m256i prev2, __m256i prev3)
{
    acc.faults = _mm256_or_si256(acc.faults, utf8_check::faults(tables, block, prev1, prev2, prev3));
    acc.high = _mm256_or_si256(acc.high, block);
    // Where U+FEFF ends: the same loads as the UTF-8 check, none past the block.
    acc.bom = _mm256_or_si256(
        acc.bom, _mm256_and_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(char(0xBF))),
                                  _mm256_and_si256(_mm256_cmpeq_epi8(prev1, _mm256_set1_epi8(char(0xBB))),
                                                   _mm256_cmpeq_epi8(prev2, _mm256_set1_epi8(char(0xEF))))));
    // CR and LF by their low nibble: the table gives back only those two, and nothing for a
    // byte past ASCII (shuffle gives zero there), so one compare finds both.
    const __m256i lineEndTable = utf8_check::table(0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, '\n',
                                                   0x80, 0x80, '\r', 0x80, 0x80);
    return unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(lineEndTable, block), block)));
}

__attribute__((target("avx2"))) inline __m256i loadAt(const uchar *at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
}

// The offsets of the mask's bits, `base` on, from out[count]; returns the new count. The
// first four are written whatever the mask holds (their room is the window's), so a block's
// usual few line ends cost no branch on how many there are.
__attribute__((target("avx2,bmi,popcnt"))) inline qsizetype writeLineEnds(qsizetype *out, qsizetype count,
                                                                           qsizetype base, quint64 mask)
{
    const auto found = qsizetype(_mm_popcnt_u64(mask));
    for (int i = 0; i < 4; ++i) {
        out[count + i] = base + qsizetype(_tzcnt_u64(mask));
        mask = _blsr_u64(mask);
    }
    for (qsizetype i = count + 4; mask; mask = _blsr_u64(mask))
        out[i++] = base + qsizetype(_tzcnt_u64(mask));
    return count + found;
}

// Sixty-four bytes at a time where the processor has AVX2: line ends, bytes past ASCII, U+FEFF
// and UTF-8 faults in one pass. Each block is loaded again one, two and three bytes back for
// the UTF-8 check and U+FEFF (before the chunk: `before`, the bytes of a character the last
// chunk cut short), so nothing past the chunk is read.
__attribute__((target("avx2,bmi,popcnt"))) Scan scanChunkAvx2(const uchar *bytes, qsizetype size,
                                                              std::vector<qsizetype> &ends, QByteArrayView before)
{
    Scan scan;
    qsizetype at = 0;
    if (size >= 32) {
        const utf8_check::Tables tables = utf8_check::tables();
        Avx2Scan acc{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
        // The first block's bytes before come from the last chunk; ASCII stands in for none.
        alignas(32) uchar head[35] = {};
        // An empty view may hold no address at all, which memcpy must not be handed.
        if (!before.isEmpty())
            std::memcpy(head + 3 - before.size(), before.data(), size_t(before.size()));
        std::memcpy(head + 3, bytes, 32);
        const unsigned firstLineEnds = scanBlock(tables, acc, loadAt(head + 3), loadAt(head + 2),
                                                 loadAt(head + 1), loadAt(head));
        // A U+FEFF that ends in the first two bytes began in the last chunk, which saw it whole.
        const bool firstBom = (unsigned(_mm256_movemask_epi8(acc.bom)) & ~3u) != 0;
        acc.bom = _mm256_setzero_si256();
        qsizetype *out = roomFor(ends, 0, 32);
        scan.lineEnds = writeLineEnds(out, 0, 0, firstLineEnds);
        at = 32;
        while (at + 32 <= size) {
            const qsizetype windowEnd = std::min(size, at + kScanWindow);
            out = roomFor(ends, scan.lineEnds, windowEnd - at);
            qsizetype count = scan.lineEnds;
            for (; at + 64 <= windowEnd; at += 64) {
                const uchar *const p = bytes + at;
                quint64 lineEnds = scanBlock(tables, acc, loadAt(p), loadAt(p - 1), loadAt(p - 2), loadAt(p - 3));
                lineEnds |= quint64(scanBlock(tables, acc, loadAt(p + 32), loadAt(p + 31), loadAt(p + 30),
                                              loadAt(p + 29)))
                    << 32;
                count = writeLineEnds(out, count, at, lineEnds);
            }
            if (at + 32 <= windowEnd) {
                const uchar *const p = bytes + at;
                count = writeLineEnds(out, count, at,
                                      scanBlock(tables, acc, loadAt(p), loadAt(p - 1), loadAt(p - 2), loadAt(p - 3)));
                at += 32;
            }
            scan.lineEnds = count;
        }
        if (at < size) {
            // The last bytes as one more block, copied with the three before them and padded
            // with ASCII; what the padding shows (line ends, faults) is masked off.
            const qsizetype left = size - at;
            alignas(32) uchar tail[35] = {};
            std::memcpy(tail, bytes + at - 3, size_t(left + 3));
            const __m256i real = _mm256_cmpgt_epi8(
                _mm256_set1_epi8(char(left)),
                _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                 24, 25, 26, 27, 28, 29, 30, 31));
            const __m256i faultsBefore = acc.faults;
            const unsigned lineEnds = scanBlock(tables, acc, loadAt(tail + 3), loadAt(tail + 2), loadAt(tail + 1),
                                                loadAt(tail));
            acc.faults = _mm256_or_si256(faultsBefore, _mm256_and_si256(acc.faults, real));
            out = roomFor(ends, scan.lineEnds, 32);
            scan.lineEnds = writeLineEnds(out, scan.lineEnds, at, lineEnds & ((1u << left) - 1));
            at = size;
        }
        scan.nonAscii = !_mm256_testz_si256(acc.high, _mm256_set1_epi8(char(0x80)));
        scan.bom = firstBom || !_mm256_testz_si256(acc.bom, acc.bom);
        scan.utf8Error = !_mm256_testz_si256(acc.faults, acc.faults);
        scan.checkedUpTo = at;
    }
    scanRest(bytes, at, size, ends, scan);
    return scan;
}
#endif

// The offsets of every CR and LF of the chunk into `ends`, and whether it holds anything but
// ASCII, in one pass.
Scan scanChunk(QByteArrayView chunk, std::vector<qsizetype> &ends, QByteArrayView before)
{
    const auto *const bytes = reinterpret_cast<const uchar *>(chunk.data());
    const qsizetype size = chunk.size();
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
        && __builtin_cpu_supports("popcnt");
    if (avx2)
        return scanChunkAvx2(bytes, size, ends, before);
#else
    Q_UNUSED(before);
#endif
    Scan scan;
    qsizetype at = 0;
#ifdef __SSE2__
    // ASCII sixteen bytes at a time; from the first other byte on, one at a time.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (at + 16 <= size) {
        const qsizetype windowEnd = std::min(size, at + kScanWindow);
        qsizetype *const out = roomFor(ends, scan.lineEnds, windowEnd - at);
        qsizetype count = scan.lineEnds;
        bool high = false;
        for (; at + 16 <= windowEnd; at += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
            if (_mm_movemask_epi8(block)) {
                high = true;
                break;
            }
            unsigned lineEnds = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr))));
            for (; lineEnds; lineEnds &= lineEnds - 1)
                out[count++] = at + __builtin_ctz(lineEnds);
        }
        scan.lineEnds = count;
        if (high)
            break;
    }
#endif
    scanRest(bytes, at, size, ends, scan);
    return scan;
}

// The length of the character a lead byte starts; 0 for a byte that starts none.
qsizetype sequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether these bytes, a character's first ones, can still become a well-formed character
// (no overlong forms, surrogates or code points past U+10FFFF).
bool validStart(QByteArrayView bytes)
{
    const auto lead = uchar(bytes.front());
    if (sequenceLength(lead) < 2)
        return false;
    uchar low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        const auto c = uchar(bytes[i]);
        if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80)
            return false;
    }
    return true;
}

// Whether a short stretch that starts on a character is well-formed UTF-8 (the end of a chunk
// that the scan's block-wise check did not reach).
bool validUtf8(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = sequenceLength(uchar(bytes[at]));
        if (length == 0 || at + length > bytes.size() || (length > 1 && !validStart(bytes.sliced(at, length))))
            return false;
        at += length;
    }
    return true;
}

// QString::fromUtf8 drops a leading U+FEFF; a field's text keeps every character.
QString decodeText(QByteArrayView utf8)
{
    if (!utf8.startsWith(kBom))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

// Inline, once per event: QString's own comparison is a call that costs the parser about 4 %.
bool isMessage(const QString &name)
{
    return name.size() == 7 && std::memcmp(name.constData(), u"message", 7 * sizeof(char16_t)) == 0;
}

} // namespace

qsizetype sseTextLength(QByteArrayView utf8)
{
    // One unit per character, two past U+FFFF: count lead bytes, and four-byte leads twice.
    qsizetype units = 0;
    for (const char c : utf8)
        units += qsizetype((uchar(c) & 0xC0) != 0x80) + qsizetype(uchar(c) >= 0xF0);
    return units;
}

QString SseEvent::toString() const
{
    return QStringLiteral("SseEvent(event: %1, data: %2, id: %3, retry: %4)")
        .arg(event, decodeText(data), id.value_or(QStringLiteral("null")),
             retry ? QString::number(*retry) : QStringLiteral("null"));
}

SseParser::SseParser(std::function<void(const SseEvent &)> dispatch, qsizetype maxDataChars)
    : m_dispatch(std::move(dispatch)), m_maxDataChars(qBound(qsizetype(0), maxDataChars, kMaxDataChars))
{
}

void SseParser::_checkUtf8(QByteArrayView bytes, bool nonAscii, qsizetype checkedUpTo, bool checkFailed)
{
    if (checkFailed)
        failUtf8();
    qsizetype from = 0;
    if (!m_utf8Tail.isEmpty()) {
        // Finish the character the last chunk cut short.
        const qsizetype length = sequenceLength(uchar(m_utf8Tail.front()));
        const qsizetype take = std::min(length - m_utf8Tail.size(), bytes.size());
        m_utf8Tail.append(bytes.first(take));
        if (!validStart(m_utf8Tail))
            failUtf8();
        if (m_utf8Tail.size() < length)
            return; // still incomplete: this chunk was all of it so far
        m_chunkHasBom |= m_utf8Tail == kBom;
        m_utf8Tail.resize(0);
        from = take;
    }
    if (!nonAscii)
        return;
    // A character that the end of the chunk cuts short waits for the next chunk.
    qsizetype cut = bytes.size();
    for (qsizetype back = 1; back <= 3 && cut - back >= from; ++back) {
        const auto c = uchar(bytes[cut - back]);
        if ((c & 0xC0) != 0x80) {
            if (sequenceLength(c) > back)
                cut -= back;
            break;
        }
    }
    // The scan checked the bytes before checkedUpTo but for a character that it cuts short:
    // the rest is checked from that character on.
    qsizetype start = from;
    if (checkedUpTo > from) {
        start = checkedUpTo;
        for (qsizetype back = 1; back <= 3 && checkedUpTo - back >= from; ++back) {
            const auto c = uchar(bytes[checkedUpTo - back]);
            if ((c & 0xC0) != 0x80) {
                // Past ASCII and not a whole character before checkedUpTo (a lead that
                // starts none included): the scan never saw what follows it.
                const qsizetype length = sequenceLength(c);
                if (c >= 0x80 && (length < 2 || length > back))
                    start = checkedUpTo - back;
                break;
            }
        }
    }
    if (start < cut) {
        const QByteArrayView rest = bytes.sliced(start, cut - start);
        if (!(checkedUpTo > 0 ? validUtf8(rest) : simdjson::validate_utf8(rest.data(), size_t(rest.size()))))
            failUtf8();
    }
    if (cut < bytes.size()) {
        if (!validStart(bytes.sliced(cut)))
            failUtf8();
        m_utf8Tail.append(bytes.sliced(cut));
    }
}

// Runs for every line, so it is inline (as are the steps it takes for data lines and blank
// lines); field lines and U+FEFF are handled out of line.
inline void SseParser::_processLine(QByteArrayView line, bool mayHoldBom)
{
    if (line.size() > kMaxLineChars && sseTextLength(line) > kMaxLineChars)
        failLine();
    if (mayHoldBom)
        line = _withoutBom(line);
    if (line.isEmpty()) {
        _dispatchEvent();
        return;
    }
    const char *chars = line.data();
    if (line.size() >= 5 && chars[4] == ':' && chars[0] == 'd' && chars[1] == 'a' && chars[2] == 't'
        && chars[3] == 'a') {
        // Most lines are data lines: no search for the colon.
        QByteArrayView value = line.sliced(5);
        if (!value.isEmpty() && value.front() == ' ')
            value = value.sliced(1);
        _appendData(value);
        return;
    }
    if (line.front() != ':') // not a comment
        _processField(line);
}

QByteArrayView SseParser::_withoutBom(QByteArrayView line)
{
    // The first U+FEFF of the line goes, wherever it stands.
    const qsizetype bom = line.indexOf(kBom);
    if (bom < 0)
        return line;
    m_scratch.resize(0);
    m_scratch.append(line.first(bom));
    m_scratch.append(line.sliced(bom + kBom.size()));
    return m_scratch;
}

void SseParser::_processField(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? line : line.first(colon);
    QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    if (!value.isEmpty() && value.front() == ' ')
        value = value.sliced(1);
    if (field == QByteArrayView("data")) {
        _appendData(value);
    } else if (field == QByteArrayView("event")) {
        // Streams name their events from a few names: decode a name once while it repeats.
        if (QByteArrayView(m_lastNameBytes) != value) {
            m_lastNameBytes.resize(0);
            m_lastNameBytes.append(value);
            m_lastName = decodeText(value);
        }
        m_eventName = m_lastName;
    } else if (field == QByteArrayView("id")) {
        if (value.isEmpty() || !std::memchr(value.data(), 0, size_t(value.size())))
            _setId(value);
    } else if (field == QByteArrayView("retry")) {
        const QString text = decodeText(value);
        bool ok = false;
        const qint64 retry = text.toLongLong(&ok);
        // Digits only: "+5" or " 5" are not retry values.
        if (ok && retry >= 0 && !text.isEmpty() && text.front().isDigit())
            m_retry = retry;
    }
}

void SseParser::_setId(QByteArrayView value)
{
    // Ids change with every event: decoded into a buffer that keeps its capacity from event
    // to event, unless a handler kept the last one (resize then makes a new one). Every
    // character stays, a leading U+FEFF too.
    m_idBuffer.resize(value.size()); // UTF-16 takes no more units than UTF-8 takes bytes
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QChar *end = decoder.appendToBuffer(m_idBuffer.data(), value);
    m_idBuffer.truncate(end - m_idBuffer.constData());
    m_lastId = m_idBuffer;
}

inline void SseParser::_appendData(QByteArrayView value)
{
    // Lines are joined with a line end. The cap counts one after the last line too.
    QByteArray &data = m_event.data;
    const qsizetype held = m_hasData ? data.size() : 0;
    const qsizetype joint = m_hasData ? 1 : 0;
    if (held + joint + value.size() > m_maxDataChars) {
        m_dataChars += sseTextLength(QByteArrayView(data).first(held).sliced(m_dataCounted));
        m_dataCounted = held;
        if (m_dataChars + joint + sseTextLength(value) > m_maxDataChars)
            throw FormatException(QStringLiteral("Event stream data exceeds %1 characters").arg(m_maxDataChars));
    }
    // Sized once and copied into: the buffer keeps its capacity from event to event (what it
    // holds before the first line of an event is the last event's data, cut off here).
    data.resize(held + joint + value.size());
    char *out = data.data() + held;
    if (joint)
        *out++ = '\n';
    if (!value.isEmpty())
        std::memcpy(out, value.data(), size_t(value.size()));
    m_hasData = true;
}

inline void SseParser::_dispatchEvent()
{
    if (!m_hasData) {
        m_eventName.clear();
        m_lastId.reset();
        return;
    }
    // Most events have neither a name nor an id: the last event's "message" and no id stay.
    if (!m_eventName.isEmpty()) {
        m_event.event.swap(m_eventName);
        m_eventName = QString();
    } else if (!isMessage(m_event.event)) {
        m_event.event = QStringLiteral("message");
    }
    if (m_lastId)
        m_event.id.swap(m_lastId); // the event's id was reset after the last dispatch
    m_event.retry = m_retry;
    if (m_dispatch)
        m_dispatch(m_event);
    // The buffer serves the next event, unless the handler kept the data: then it is theirs.
    if (!m_event.data.isDetached())
        m_event.data = QByteArray();
    m_event.id.reset();
    m_hasData = false;
    m_dataCounted = m_dataChars = 0;
}

void SseParser::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const Scan scan = scanChunk(bytes, m_lineEnds, m_utf8Tail);
    m_chunkHasBom = scan.bom;
    if (scan.nonAscii || !m_utf8Tail.isEmpty())
        _checkUtf8(bytes, scan.nonAscii, scan.checkedUpTo, scan.utf8Error);

    const char *const data = bytes.data();
    qsizetype from = 0;
    for (qsizetype i = 0; i < scan.lineEnds; ++i) {
        const qsizetype end = m_lineEnds[size_t(i)];
        if (m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
            if (end == from && data[end] == '\n') {
                ++from;
                continue;
            }
        }
        const QByteArrayView line(data + from, end - from);
        if (m_line.isEmpty()) {
            _processLine(line, m_chunkHasBom);
        } else {
            m_line.append(line);
            _processLine(m_line, m_chunkHasBom || m_lineHasBom);
            m_line.resize(0);
            m_lineCounted = m_lineChars = 0;
            m_lineHasBom = false;
        }
        m_afterCarriageReturn = data[end] == '\r';
        from = end + 1;
    }
    if (from < bytes.size()) {
        m_afterCarriageReturn = false;
        _carry(bytes.sliced(from)); // the line goes on in the next chunk
    }
}

void SseParser::_carry(QByteArrayView piece)
{
    if (m_line.size() + piece.size() > kMaxLineChars) {
        // Past the cap in bytes; count characters, each byte once however the line arrives.
        m_lineChars += sseTextLength(QByteArrayView(m_line).sliced(m_lineCounted));
        m_lineCounted = m_line.size();
        if (m_lineChars + sseTextLength(piece) > kMaxLineChars)
            failLine();
    }
    m_line.append(piece);
    m_lineHasBom |= m_chunkHasBom;
}

void SseParser::finish()
{
    if (!m_utf8Tail.isEmpty())
        failUtf8();
    if (!m_line.isEmpty()) {
        _processLine(m_line, m_lineHasBom);
        m_line.resize(0);
        m_lineCounted = m_lineChars = 0;
        m_lineHasBom = false;
    }
    _dispatchEvent();
}
