#pragma once

#include "utils/result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// "-" for negatives, then the digits with "," between groups of three.
QString formatPoints(qint64 value);
// The label, else the fallback, else the tier's built-in name in the interface language,
// else the key itself.
QString analysisTierLabel(const QString &label, const QString &tierKey,
                          const std::optional<QString> &fallbackLabel = std::nullopt);
// First three digits, "****", last four; "****" below seven digits.
QString maskAccountPhone(const QString &phone);

using PageCountLoader = std::function<QCoro::Task<Result<int>>(int page)>;
// Total of a paged list from its first page and its last page; nothing when the last page
// does not fit a list of full pages.
QCoro::Task<std::optional<qint64>> resolvePagedTotal(int firstPageCount, PageCountLoader loadPage,
                                                      int pageCount);

// The text rules above, for screens.
class Formatters : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString formatPoints(qint64 value) const { return ::formatPoints(value); }
    Q_INVOKABLE QString maskAccountPhone(const QString &phone) const { return ::maskAccountPhone(phone); }
    Q_INVOKABLE QString analysisTierLabel(const QString &label, const QString &tierKey,
                                          const QVariant &fallbackLabel = {}) const;
};
