#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <deque>
#include <functional>
#include <vector>

// One value of a JSON text that may stop anywhere. Objects map keys to values (a later
// duplicate key replaces the earlier value); strings remember whether their closing quote
// was read.
struct PartialJsonValue {
    enum class Kind : quint8 { null, boolean, number, string, object, array };

    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    QString text;
    bool complete = false;
    QHash<QString, const PartialJsonValue *> members;
    QList<const PartialJsonValue *> elements;

    // What a reader of the tree derived from this string, kept while the string stays as it
    // was: a preview read after every piece of text reads each finished text once.
    struct Derived {
        qsizetype sourceLength = -1;
        qsizetype limit = -1;
        QString text;
    };
    mutable Derived derived;

    bool isString() const { return kind == Kind::string; }
    bool isObject() const { return kind == Kind::object; }
    bool isArray() const { return kind == Kind::array; }
    // Null when the object has no such member (or this is not an object).
    const PartialJsonValue *member(const QString &key) const { return members.value(key, nullptr); }
};

// Reads the root object of a JSON text that arrives in pieces and may be cut anywhere or
// broken: it never fails, it keeps what it has read and stops where the text stops making
// sense. Each character is looked at once, so reading a text piece by piece costs the same
// as reading it whole, and what the root holds after each piece is exactly what a reader
// of the text up to there would hold.
//
// What counts:
// - a string counts once it is complete or not empty; a cut-off key drops its member, and
//   so does a text that ends after the colon;
// - an object or list counts from its opening bracket, with whatever it holds so far;
// - true, false and null count when the whole word is there; a broken word ends the reading
//   (a word cut off by the end of the text may still complete);
// - any other bare token up to whitespace, ",", "}" or "]" counts when it is a number;
// - a backslash takes the next character (\uXXXX one UTF-16 unit); a bad \u escape ends the
//   string, incomplete, and the reading;
// - containers nest at most kMaxDepth deep: deeper ones are read over and do not count.
// Whitespace is that of the regular-expression class \s, Unicode spaces included.
class PartialJsonReader {
public:
    static constexpr int kMaxDepth = 64;

    PartialJsonReader();
    PartialJsonReader(const PartialJsonReader &) = delete;
    PartialJsonReader &operator=(const PartialJsonReader &) = delete;

    void reset();
    // Reads on: the piece continues the text given so far.
    void feed(QStringView piece);
    // True once nothing that follows can change the root.
    bool finished() const { return m_mode == Mode::done; }
    // Calls `use` with the root object of the text so far, or null when the text has no
    // root object (yet). The root may only be read during the call: a number still being
    // read counts for the call as it stands.
    void withRoot(const std::function<void(const PartialJsonValue *root)> &use);

    static bool isWhitespace(QChar c);

private:
    enum class Mode : quint8 {
        start,          // before the root
        keyOrEnd,       // object: a key or "}"
        afterKey,       // object: ":"
        beforeValue,    // object: the member's value
        valueOrEnd,     // list: a value or "]"
        afterValue,     // object or list: "," or the end of the container
        string,         // in a key or a string value
        escape,         // after a backslash in a string
        unicode,        // in the four digits of \u
        literal,        // in true, false or null
        token,          // in a bare token
        done,           // nothing more is read
    };
    struct Frame {
        PartialJsonValue *node = nullptr; // null: nested too deep, read over
        bool object = true;
        QString key; // object: the key of the member being read
    };

    PartialJsonValue *make(PartialJsonValue::Kind kind);
    bool inDiscarded() const { return !m_deep.empty(); }
    bool topIsObject() const;
    void attach(const PartialJsonValue *value);
    void open(bool object);
    void close();
    void startValue(QChar c, qsizetype &i);
    void endString();
    void appendToString(QChar c);
    void appendToString(QStringView part);
    void finishToken();
    bool tokenNumber(double *value) const;

    std::deque<PartialJsonValue> m_pool; // owns every value; addresses stay put
    PartialJsonValue *m_root = nullptr;
    std::vector<Frame> m_frames;
    std::vector<bool> m_deep; // frames past kMaxDepth: object or list
    Mode m_mode = Mode::start;

    // The string being read: a key when m_stringIsKey, else a value not yet counted until
    // it is attached.
    bool m_stringIsKey = false;
    QString m_key;
    PartialJsonValue *m_string = nullptr;
    bool m_stringAttached = false;
    QString m_unicode;
    const char *m_literal = nullptr;
    int m_literalMatched = 0;
    QString m_token;
};
