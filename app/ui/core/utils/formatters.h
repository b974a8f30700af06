#pragma once

#include "utils/result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// "-" for negatives, then the digits with "," between groups of three.
QString formatPoints(qint64 value);
// Balances in the account's own corners (the home pill, the settings account block) carry the
// short unit ("1,000 Points"); prices and every other amount the branded one ("1,000 points").
enum class PointsUnit { Branded, Short };
// An amount of points as every screen shows it: formatPoints and the unit (the Chinese unit
// comes from the catalogue).
QString pointsAmount(qint64 value, PointsUnit unit = PointsUnit::Branded);
// The same while the amount is not known yet.
QString unknownPointsAmount(PointsUnit unit = PointsUnit::Branded);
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
    // QML numbers are doubles; amounts of points are whole.
    Q_INVOKABLE QString formatPoints(double value) const { return ::formatPoints(qRound64(value)); }
    Q_INVOKABLE QString pointsAmount(double value) const { return ::pointsAmount(qRound64(value)); }
    Q_INVOKABLE QString unknownPointsAmount() const { return ::unknownPointsAmount(); }
    Q_INVOKABLE QString maskAccountPhone(const QString &phone) const { return ::maskAccountPhone(phone); }
    Q_INVOKABLE QString analysisTierLabel(const QString &label, const QString &tierKey,
                                          const QVariant &fallbackLabel = {}) const;
};
