#pragma once

#include "utils/app_exception.h"

#include <QString>

// The text of the FormatException that decoding throws, or "" when it decodes.
template <typename Fn>
QString failureOf(Fn decode)
{
    try {
        decode();
        return QString();
    } catch (const FormatException &e) {
        return e.message;
    }
}
