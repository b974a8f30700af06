#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Qt's JSON parser takes texts that are not JSON ("2.", ".5", raw tabs and control
// characters inside strings, "\x" escapes…). Text from the network is checked here first,
// against the grammar of RFC 8259 alone: UTF-8 without a byte order mark, any value at the
// top, any depth. simdjson reads it first; what it refuses is walked in one pass without
// recursion, which decides and says why. Limits of the values themselves (number range,
// nesting depth) stay with the parser that builds the document.
namespace strict_json {

// Why the text is not JSON, with the byte offset; none when it is.
std::optional<QString> firstError(QByteArrayView text);

inline bool isValid(QByteArrayView text)
{
    return !firstError(text).has_value();
}

} // namespace strict_json
