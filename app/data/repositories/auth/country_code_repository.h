#pragma once

#include "domain/models/auth/country_code.h"

#include <QList>

// The dialling codes phone sign-in offers, China first.
class CountryCodeRepository {
public:
    virtual ~CountryCodeRepository() = default;
    virtual QList<CountryCode> getCountryCodes() const = 0;
};

// The fixed list of 56 countries and regions that ships with the app.
class LocalCountryCodeRepository : public CountryCodeRepository {
public:
    QList<CountryCode> getCountryCodes() const override;
};

// The first entry of the list and the login screen's initial choice: +86, China.
const CountryCode &chinaCountryCode();
