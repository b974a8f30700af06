#pragma once

#include "domain/models/auth/country_code.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CountryCodeRepository;

// The country picker's list: every entry at first, then those matching the search field.
class CountryCodeViewModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the login screen's view model")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged FINAL)
public:
    enum Role { DialCodeRole = Qt::UserRole + 1, EnglishNameRole, ChineseNameRole, IsoCodeRole, DisplayNameRole };

    // Names show in Chinese when the interface language is "zh", in English otherwise.
    CountryCodeViewModel(const CountryCodeRepository &repository, QString languageCode, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CountryCode> &allCountries() const { return m_all; }
    const QList<CountryCode> &filteredCountries() const { return m_filtered; }
    // The entry shown in the row; a default entry outside the list.
    CountryCode at(int row) const { return m_filtered.value(row); }

    // Keeps the entries whose English name (any case), Chinese name or dial code contains the
    // query as typed; an empty query keeps them all.
    Q_INVOKABLE void search(const QString &query);

signals:
    void countChanged();

private:
    QList<CountryCode> m_all;
    QList<CountryCode> m_filtered;
    QString m_languageCode;
};
