#include "country_code_repository.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCountryCodes, "kestrova.auth")

namespace {

// The table is data with names in two scripts, so it lives in a resource file, not in a
// source: [dial code, English name, Chinese name, ISO code] in the order the picker shows.
const QList<CountryCode> &table()
{
    static const QList<CountryCode> codes = [] {
        QList<CountryCode> list;
        QFile file(QStringLiteral(":/data/repositories/auth/country_codes.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCCritical(lcCountryCodes) << "country code table missing from the resources";
            return list;
        }
        const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
        for (const QJsonValue &row : rows) {
            const QJsonArray r = row.toArray();
            list.append({r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString()});
        }
        return list;
    }();
    return codes;
}

} // namespace

QList<CountryCode> LocalCountryCodeRepository::getCountryCodes() const
{
    return table();
}

const CountryCode &chinaCountryCode()
{
    static const CountryCode china = table().isEmpty()
        ? CountryCode{QStringLiteral("+86"), QStringLiteral("China"), QString(), QStringLiteral("CN")}
        : table().first();
    return china;
}
