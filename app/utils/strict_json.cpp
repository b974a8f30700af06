/*
 * Decides whether a text is JSON and, when it is not, says what is wrong and at which byte. A
 * non-empty text of up to 64 KiB goes to simdjson first, and its acceptance is final; otherwise
 * Checker walks the bytes from the start. Checker's helpers share m_pos: on success they leave it
 * just past what they read, on failure they put the message in m_error and return false, and run()
 * hands that message back. Values are checked for form and not converted or kept.
 */
#include "strict_json.h"

#include <simdjson.h>

#include <cstring>
#include <vector>

namespace strict_json {

namespace {

// Texts up to this size are read by simdjson first. Its parser keeps room for the largest text
// it has read (about ten bytes for each of its bytes), so larger texts take the walk alone.
constexpr qsizetype kFastCheckBytes = 64 * 1024;

// Whether simdjson takes the text as JSON. It reads RFC 8259 strictly and about twice as fast
// as the walk below; where it is stricter than the grammar (nesting past its depth, numbers
// past a double, escapes of lone surrogates, a text past kFastCheckBytes), the walk decides.
bool fastAccepts(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > kFastCheckBytes)
        return false;
    // One parser per thread: its buffers are reused from call to call without locking. The
    // argument caps its capacity at the size the test above lets through.
    thread_local simdjson::dom::parser parser(kFastCheckBytes);
    thread_local std::vector<char> padded; // simdjson reads a little past the end of its input
    padded.resize(size_t(text.size()) + simdjson::SIMDJSON_PADDING);
    // The padding may still hold bytes of an earlier text; the length given to parse() keeps them
    // out of the document. The false there tells simdjson not to make its own padded copy, so the
    // room reserved here is required.
    std::memcpy(padded.data(), text.data(), size_t(text.size()));
    simdjson::dom::element root;
    return parser.parse(reinterpret_cast<const uint8_t *>(padded.data()), size_t(text.size()), false).get(root)
        == simdjson::SUCCESS;
}

class Checker {
public:
    explicit Checker(QByteArrayView text) : m_text(text) {}

    std::optional<QString> run()
    {
        // The open containers, innermost last: '[' or '{'. One byte per level, so deep
        // nesting costs memory in proportion to the text and never the call stack.
        std::vector<char> open;
        // True while the next token must be a value, false once one is complete and a comma, a
        // closer or the end must follow. For "[1,2]": '[' is pushed, 1 clears the flag, ',' sets
        // it, 2 clears it, ']' pops, and the end of the text is then accepted.
        bool wantValue = true;
        while (true) {
            if (wantValue) {
                skipSpace();
                if (atEnd())
                    return fail("unexpected end of text");
                const char c = m_text[m_pos];
                if (c == '[' || c == '{') {
                    ++m_pos;
                    skipSpace();
                    // An empty container is taken whole here, because a closer is refused wherever
                    // a value is wanted: "[1,]" fails with "unexpected character at byte 3".
                    if (!atEnd() && m_text[m_pos] == (c == '[' ? ']' : '}')) {
                        ++m_pos;
                        wantValue = false;
                        continue;
                    }
                    open.push_back(c);
                    // The first member's name is read here and later ones after each comma, so an
                    // object's values are reached with the colon already consumed.
                    if (c == '{' && !memberName())
                        return m_error;
                    continue;
                }
                if (!scalar())
                    return m_error;
                wantValue = false;
                continue;
            }
            skipSpace();
            // With no container open the top value is complete and just whitespace may remain: "1
            // 2" fails at byte 2.
            if (open.empty()) {
                if (!atEnd())
                    return fail("text after the value");
                return std::nullopt;
            }
            if (atEnd())
                return fail("unexpected end of text");
            const char c = m_text[m_pos];
            const bool inObject = open.back() == '{';
            if (c == ',') {
                ++m_pos;
                if (inObject && !memberName())
                    return m_error;
                wantValue = true;
            } else if (c == (inObject ? '}' : ']')) {
                ++m_pos;
                // The flag stays false, since the closed container is itself a finished value of
                // its parent.
                open.pop_back();
            } else {
                return fail(inObject ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }

    // Gives 0 past the end, which matches no character or byte range tested by the callers, so
    // they can look ahead without bounds checks.
    uchar byteAt(qsizetype pos) const { return pos < m_text.size() ? uchar(m_text[pos]) : 0; }

    std::optional<QString> fail(const char *why)
    {
        m_error = QStringLiteral("%1 at byte %2").arg(QLatin1String(why)).arg(m_pos);
        return m_error;
    }

    // The same message for the helpers that answer with a bool; the offset is m_pos at the time of
    // the call, so it must not be moved first.
    bool failed(const char *why)
    {
        fail(why);
        return false;
    }

    // These four characters are JSON's whole whitespace set; a form feed, for one, is left to be
    // refused as a token.
    void skipSpace()
    {
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    // A member's name and its colon.
    bool memberName()
    {
        skipSpace();
        if (atEnd() || m_text[m_pos] != '"')
            return failed("expected a member name");
        if (!string())
            return false;
        skipSpace();
        if (atEnd() || m_text[m_pos] != ':')
            return failed("expected ':'");
        ++m_pos;
        return true;
    }

    // Needs m_pos inside the text, which run() has checked. Words are matched as prefixes: "truex"
    // passes here, and run() then refuses the x at byte 4.
    bool scalar()
    {
        const char c = m_text[m_pos];
        if (c == '"')
            return string();
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        for (const QByteArrayView word : {QByteArrayView("true"), QByteArrayView("false"), QByteArrayView("null")}) {
            if (m_text.sliced(m_pos).startsWith(word)) {
                m_pos += word.size();
                return true;
            }
        }
        return failed("unexpected character");
    }

    bool digits()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
            ++m_pos;
        return m_pos > start;
    }

    // -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
    bool number()
    {
        if (m_text[m_pos] == '-')
            ++m_pos;
        // Nothing more is read after a leading zero, so in "01" the number ends at byte 1 and the
        // 1 is refused by run().
        if (byteAt(m_pos) == '0')
            ++m_pos;
        else if (!digits())
            return failed("invalid number");
        if (byteAt(m_pos) == '.') {
            ++m_pos;
            if (!digits())
                return failed("invalid number");
        }
        if (byteAt(m_pos) == 'e' || byteAt(m_pos) == 'E') {
            ++m_pos;
            if (byteAt(m_pos) == '+' || byteAt(m_pos) == '-')
                ++m_pos;
            if (!digits())
                return failed("invalid number");
        }
        return true;
    }

    static bool isHex(uchar c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    // The length of the well-formed UTF-8 sequence at m_pos (Unicode's table 3-7), or 0.
    qsizetype utf8Sequence() const
    {
        const uchar b0 = byteAt(m_pos);
        const uchar b1 = byteAt(m_pos + 1);
        auto continuation = [this](qsizetype at) { return (byteAt(at) & 0xC0) == 0x80; };
        // Lead bytes C0 and C1 are left out because they could only encode ASCII in an overlong
        // form.
        if (b0 >= 0xC2 && b0 <= 0xDF)
            return continuation(m_pos + 1) ? 2 : 0;
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            // After E0 a second byte below A0 would be overlong; after ED one above 9F would
            // encode a surrogate, as ED A0 80 does for U+D800.
            const uchar low = b0 == 0xE0 ? 0xA0 : 0x80;
            const uchar high = b0 == 0xED ? 0x9F : 0xBF;
            return b1 >= low && b1 <= high && continuation(m_pos + 2) ? 3 : 0;
        }
        if (b0 >= 0xF0 && b0 <= 0xF4) {
            // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
            // U+10FFFF.
            const uchar low = b0 == 0xF0 ? 0x90 : 0x80;
            const uchar high = b0 == 0xF4 ? 0x8F : 0xBF;
            return b1 >= low && b1 <= high && continuation(m_pos + 2) && continuation(m_pos + 3) ? 4 : 0;
        }
        return 0;
    }

    // Needs m_pos on the opening quote. It moves on by whole characters and escapes, so an error's
    // offset is the start of the offending one.
    bool string()
    {
        ++m_pos; // the opening quote
        while (true) {
            if (atEnd())
                return failed("unterminated string");
            const uchar c = uchar(m_text[m_pos]);
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20)
                return failed("control character in a string");
            if (c == '\\') {
                const uchar e = byteAt(m_pos + 1);
                if (e == 'u') {
                    for (qsizetype i = 2; i < 6; ++i) {
                        if (!isHex(byteAt(m_pos + i)))
                            return failed("invalid \\u escape");
                    }
                    m_pos += 6;
                } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r'
                           || e == 't') {
                    m_pos += 2;
                } else {
                    return failed("invalid escape");
                }
                continue;
            }
            if (c < 0x80) {
                ++m_pos;
                continue;
            }
            const qsizetype length = utf8Sequence();
            if (length == 0)
                return failed("invalid UTF-8");
            m_pos += length;
        }
    }

    // A view, not a copy: the caller's bytes must outlive the Checker.
    QByteArrayView m_text;
    qsizetype m_pos = 0;
    std::optional<QString> m_error;
};

} // namespace

std::optional<QString> firstError(QByteArrayView text)
{
    if (fastAccepts(text))
        return std::nullopt;
    return Checker(text).run();
}

} // namespace strict_json
