/*
 * Feeds a flat list of country codes to a view and narrows it by a search text. The repository is
 * read once, at construction; each search filters that full copy into a second list, the one that
 * rows and roles are read from. A search thus starts from all entries again, not from the previous
 * result.
 */
#include "country_code_view_model.h"

#include "data/repositories/auth/country_code_repository.h"

CountryCodeViewModel::CountryCodeViewModel(const CountryCodeRepository &repository, QString languageCode,
                                           QObject *parent)
    : QAbstractListModel(parent), m_languageCode(std::move(languageCode))
{
    m_all = repository.getCountryCodes();
    m_filtered = m_all;
}

int CountryCodeViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_filtered.size());
}

QVariant CountryCodeViewModel::data(const QModelIndex &index, int role) const
{
    // Refuses an index that is invalid, out of range or from another model, since at() below needs
    // a row inside the filtered list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CountryCode &code = m_filtered.at(index.row());
    switch (role) {
    case DialCodeRole:
        return code.dialCode;
    case EnglishNameRole:
        return code.englishName;
    case ChineseNameRole:
        return code.chineseName;
    case IsoCodeRole:
        return code.isoCode;
    case Qt::DisplayRole:
    case DisplayNameRole:
        // Only the exact code "zh" selects Chinese; "zh-CN" would give the English name.
        return m_languageCode == QLatin1String("zh") ? code.chineseName : code.englishName;
    default:
        return {};
    }
}

QHash<int, QByteArray> CountryCodeViewModel::roleNames() const
{
    return {{DialCodeRole, "dialCode"},
            {EnglishNameRole, "englishName"},
            {ChineseNameRole, "chineseName"},
            {IsoCodeRole, "isoCode"},
            {DisplayNameRole, "displayName"}};
}

void CountryCodeViewModel::search(const QString &query)
{
    // Only the English comparison ignores case, so "CHI" finds "China".
    const QString lowerQuery = query.toLower();
    QList<CountryCode> matches;
    for (const CountryCode &code : std::as_const(m_all)) {
        if (code.englishName.toLower().contains(lowerQuery) || code.chineseName.contains(query)
            || code.dialCode.contains(query))
            matches.append(code);
    }
    // A new result replaces the old one as a whole.
    beginResetModel();
    m_filtered = std::move(matches);
    endResetModel();
    emit countChanged();
}
