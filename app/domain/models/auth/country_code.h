#pragma once

#include <QDebug>
#include <QString>

// One dialling-code entry of the built-in country list.
struct CountryCode {
    QString dialCode; // with its leading "+"
    QString englishName;
    QString chineseName;
    QString isoCode; // ISO 3166-1 alpha-2; what tells two entries with one dial code apart

    bool operator==(const CountryCode &) const = default;
};

inline QDebug operator<<(QDebug debug, const CountryCode &code)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "CountryCode(" << code.dialCode << ", " << code.isoCode << ')';
    return debug;
}
