/*
 * Reads a JSON object from text that arrives in pieces and keeps a tree of what has been read so
 * far. feed is a state machine on m_mode whose state outlives each call, so a piece may end
 * anywhere, even inside an escape or a number. open and close keep the stack of containers, and
 * attach hangs finished or growing values into the innermost one. Malformed text raises no error:
 * it adds nothing, closes a container or ends the reading, and the tree built until then stays.
 * withRoot lends the tree out, and reset prepares for another text.
 */
#include "partial_json_reader.h"

#include <QLocale>

#include <cmath>

namespace {

// Takes ASCII only, so the four characters gathered in Mode::unicode always convert.
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// A quote or a colon does not end a token: 12"x stays one token and then fails as a number.
bool endsToken(QChar c)
{
    return c == u',' || c == u'}' || c == u']' || PartialJsonReader::isWhitespace(c);
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// An integer or decimal number: optional minus, digits, optional fraction, optional
// exponent.
bool isNumberText(QStringView text)
{
    // Each part that is begun needs at least one digit, so "-", "1." and "1e" are refused, as is
    // an empty text. The final check refuses anything left over, as in "1.2.3".
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'-')
        ++i;
    const qsizetype digitsStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    if (i == digitsStart)
        return false;
    if (i < n && text[i] == u'.') {
        const qsizetype fraction = ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        if (i == fraction)
            return false;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype exponent = i;
        while (i < n && isDigit(text[i]))
            ++i;
        if (i == exponent)
            return false;
    }
    return i == n;
}

} // namespace

PartialJsonReader::PartialJsonReader() = default;

bool PartialJsonReader::isWhitespace(QChar c)
{
    // The class \s of regular expressions.
    switch (c.unicode()) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

void PartialJsonReader::reset()
{
    // The tree's nodes live in this pool, so pointers into the tree are dead after this.
    m_pool.clear();
    m_root = nullptr;
    m_frames.clear();
    m_deep.clear();
    m_mode = Mode::start;
    m_stringIsKey = false;
    m_key.clear();
    m_string = nullptr;
    m_stringAttached = false;
    m_unicode.clear();
    m_literal = nullptr;
    m_literalMatched = 0;
    m_token.clear();
}

// The pool owns the node and the tree holds plain pointers to it, so the pool must not move its
// elements as it grows.
PartialJsonValue *PartialJsonReader::make(PartialJsonValue::Kind kind)
{
    PartialJsonValue &value = m_pool.emplace_back();
    value.kind = kind;
    return &value;
}

// Needs an open container. Levels past the depth cap have just a flag in m_deep, true for an
// object.
bool PartialJsonReader::topIsObject() const
{
    return inDiscarded() ? bool(m_deep.back()) : m_frames.back().object;
}

// Values inside discarded levels are dropped. In an object a repeated key takes the later value.
void PartialJsonReader::attach(const PartialJsonValue *value)
{
    if (inDiscarded())
        return;
    Frame &frame = m_frames.back();
    if (frame.object)
        frame.node->members.insert(frame.key, value);
    else
        frame.node->elements.append(value);
}

void PartialJsonReader::open(bool object)
{
    m_mode = object ? Mode::keyOrEnd : Mode::valueOrEnd;
    // Past the depth cap only the kind is kept, so a text of nothing but brackets costs a
    // bit per level and no stack.
    if (inDiscarded() || m_frames.size() >= std::size_t(kMaxDepth)) {
        m_deep.push_back(object);
        return;
    }
    // The node joins its parent while still empty, so an unfinished container is already visible
    // in the tree.
    PartialJsonValue *node = make(object ? PartialJsonValue::Kind::object : PartialJsonValue::Kind::array);
    if (m_frames.empty())
        m_root = node;
    else
        attach(node);
    m_frames.push_back(Frame{node, object, QString()});
}

void PartialJsonReader::close()
{
    // Discarded levels lie inside the kept ones, so they are popped first. Once the root is closed
    // the mode is done, and text after it is ignored.
    if (inDiscarded())
        m_deep.pop_back();
    else
        m_frames.pop_back();
    m_mode = m_frames.empty() ? Mode::done : Mode::afterValue;
}

void PartialJsonReader::appendToString(QChar c)
{
    appendToString(QStringView(&c, 1));
}

void PartialJsonReader::appendToString(QStringView part)
{
    if (m_stringIsKey) {
        if (!inDiscarded())
            m_key.append(part);
        return;
    }
    // No node means a string in a discarded level: it is read to its end but not kept.
    if (!m_string)
        return;
    m_string->text.append(part);
    // An open string enters the tree with its first character. One that is still empty stays out
    // until endString sees its closing quote, so "" is kept but a lone opening quote shows
    // nothing.
    if (!m_stringAttached && !m_string->text.isEmpty()) {
        attach(m_string);
        m_stringAttached = true;
    }
}

void PartialJsonReader::endString()
{
    if (m_stringIsKey) {
        // The frame gets the key only when it is complete, so no value is filed under half a key.
        if (!inDiscarded())
            m_frames.back().key = m_key;
        m_mode = Mode::afterKey;
        return;
    }
    if (m_string) {
        m_string->complete = true;
        if (!m_stringAttached)
            attach(m_string);
    }
    m_string = nullptr;
    m_mode = Mode::afterValue;
}

bool PartialJsonReader::tokenNumber(double *value) const
{
    if (!isNumberText(m_token))
        return false;
    bool ok = false;
    const double number = QLocale::c().toDouble(m_token, &ok);
    // A number beyond the range of a double, such as 1e999, counts as no number instead of
    // becoming infinity.
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

void PartialJsonReader::finishToken()
{
    double number = 0;
    // A token that is no number, such as abc, adds nothing: an object gets no entry from it and an
    // array no element.
    if (!inDiscarded() && tokenNumber(&number)) {
        PartialJsonValue *value = make(PartialJsonValue::Kind::number);
        value->number = number;
        attach(value);
    }
    m_token.clear();
    m_mode = Mode::afterValue;
}

// Chooses the mode by the first character. i moves on only for a quote, a bracket or the first
// letter of a literal; a token's first character is left for Mode::token to collect.
void PartialJsonReader::startValue(QChar c, qsizetype &i)
{
    switch (c.unicode()) {
    case u'"':
        ++i;
        m_stringIsKey = false;
        m_string = inDiscarded() ? nullptr : make(PartialJsonValue::Kind::string);
        m_stringAttached = false;
        m_mode = Mode::string;
        return;
    case u'{':
    case u'[':
        ++i;
        open(c == u'{');
        return;
    case u't':
        m_literal = "true";
        break;
    case u'f':
        m_literal = "false";
        break;
    case u'n':
        m_literal = "null";
        break;
    // In ["a",,"b"] the second comma comes here, goes back to Mode::afterValue and is consumed
    // there, so the array has two elements.
    case u',':
    case u'}':
    case u']':
        // An empty token: no value, nothing consumed.
        m_mode = Mode::afterValue;
        return;
    default:
        m_token.clear();
        m_mode = Mode::token;
        return;
    }
    ++i;
    m_literalMatched = 1;
    m_mode = Mode::literal;
}

// Some branches leave i where it is so that the same character is read again in another mode. Such
// a branch must change the mode or close a container, or the loop would not end.
void PartialJsonReader::feed(QStringView piece)
{
    qsizetype i = 0;
    const qsizetype n = piece.size();
    while (i < n) {
        const QChar c = piece[i];
        switch (m_mode) {
        case Mode::done:
            return;
        case Mode::start:
            if (isWhitespace(c)) {
                ++i;
            } else if (c == u'{') {
                ++i;
                open(true);
            } else {
                // Only an object can be the root; with any other first character the root stays
                // null.
                m_mode = Mode::done;
            }
            break;
        case Mode::keyOrEnd:
            if (isWhitespace(c)) {
                ++i;
            } else if (c == u'}') {
                ++i;
                close();
            } else if (c == u'"') {
                ++i;
                m_stringIsKey = true;
                m_key.clear();
                m_mode = Mode::string;
            } else {
                close(); // the parent sees the same character
            }
            break;
        case Mode::afterKey:
            if (isWhitespace(c)) {
                ++i;
            } else if (c == u':') {
                ++i;
                m_mode = Mode::beforeValue;
            } else {
                // A key without a colon is given up with its object, and the parent sees the
                // character.
                close();
            }
            break;
        case Mode::beforeValue:
            if (isWhitespace(c))
                ++i;
            else
                startValue(c, i);
            break;
        case Mode::valueOrEnd:
            if (isWhitespace(c)) {
                ++i;
            } else if (c == u']') {
                ++i;
                close();
            } else {
                startValue(c, i);
            }
            break;
        case Mode::afterValue:
            if (isWhitespace(c)) {
                ++i;
            } else if (c == u',') {
                ++i;
                m_mode = topIsObject() ? Mode::keyOrEnd : Mode::valueOrEnd;
            } else {
                // The matching bracket is consumed; any other character closes the container as
                // well but is left for the parent. In {"a":[1} the brace first closes the array
                // and then, read again, the object.
                if (c == (topIsObject() ? u'}' : u']'))
                    ++i;
                close();
            }
            break;
        case Mode::string: {
            // Takes the run up to a quote or backslash in one append. If the piece ends first, the
            // mode stays string and the next piece carries on.
            qsizetype j = i;
            while (j < n && piece[j] != u'"' && piece[j] != u'\\')
                ++j;
            if (j > i)
                appendToString(piece.mid(i, j - i));
            i = j;
            if (i == n)
                break;
            ++i;
            if (piece[i - 1] == u'"')
                endString();
            else
                m_mode = Mode::escape;
            break;
        }
        case Mode::escape:
            ++i;
            // Set before the switch, so only the u case has to choose another mode.
            m_mode = Mode::string;
            switch (c.unicode()) {
            case u'b':
                appendToString(QChar(u'\b'));
                break;
            case u'f':
                appendToString(QChar(u'\f'));
                break;
            case u'n':
                appendToString(QChar(u'\n'));
                break;
            case u'r':
                appendToString(QChar(u'\r'));
                break;
            case u't':
                appendToString(QChar(u'\t'));
                break;
            case u'u':
                m_unicode.clear();
                m_mode = Mode::unicode;
                break;
            default: // a quote, backslash or slash, and any other character, stand for themselves
                appendToString(c);
                break;
            }
            break;
        case Mode::unicode:
            if (!isHexDigit(c)) {
                // The string ends before the backslash, and with it the reading.
                m_mode = Mode::done;
                break;
            }
            ++i;
            m_unicode.append(c);
            // The digits may come from several pieces; 0041 gives "A". Each escape yields one
            // UTF-16 unit, so a surrogate pair forms from two escapes in a row.
            if (m_unicode.size() == 4) {
                appendToString(QChar(char16_t(m_unicode.toUInt(nullptr, 16))));
                m_mode = Mode::string;
            }
            break;
        case Mode::literal:
            if (c != QLatin1Char(m_literal[m_literalMatched])) {
                // A broken word: nothing after it is read.
                m_mode = Mode::done;
                break;
            }
            ++i;
            // The value is made only at the end of the word, so a text that stops at "tru" shows
            // no value yet.
            if (m_literal[++m_literalMatched] == '\0') {
                if (!inDiscarded()) {
                    PartialJsonValue *value = make(m_literal[0] == 'n' ? PartialJsonValue::Kind::null
                                                                       : PartialJsonValue::Kind::boolean);
                    value->boolean = m_literal[0] == 't';
                    attach(value);
                }
                m_mode = Mode::afterValue;
            }
            break;
        case Mode::token: {
            qsizetype j = i;
            while (j < n && !endsToken(piece[j]))
                ++j;
            m_token.append(piece.mid(i, j - i));
            i = j;
            // At the end of a piece the token stays open, since 12 may go on as 123.
            if (i < n)
                finishToken(); // the character that ended it is the container's
            break;
        }
        }
    }
}

// Calls use exactly once, with a null root if no object has been opened. A number from the open
// token is a local value linked in for that time only, so use must not keep pointers to it.
void PartialJsonReader::withRoot(const std::function<void(const PartialJsonValue *root)> &use)
{
    double number = 0;
    // A token the text ends in counts as it stands; it is put in for the call only, since
    // more text may make it a number no more.
    if (m_mode != Mode::token || inDiscarded() || m_frames.empty() || !tokenNumber(&number)) {
        use(m_root);
        return;
    }
    PartialJsonValue value;
    value.kind = PartialJsonValue::Kind::number;
    value.number = number;
    Frame &frame = m_frames.back();
    if (frame.object) {
        // An earlier value under the same key is put back after the call, because the open token
        // may still turn out to be no number.
        const PartialJsonValue *before = frame.node->members.value(frame.key, nullptr);
        frame.node->members.insert(frame.key, &value);
        use(m_root);
        if (before)
            frame.node->members.insert(frame.key, before);
        else
            frame.node->members.remove(frame.key);
    } else {
        frame.node->elements.append(&value);
        use(m_root);
        frame.node->elements.removeLast();
    }
}
