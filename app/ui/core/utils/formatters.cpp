/*
 * Turns point amounts, tier names, phone numbers and page counts into the texts and totals that
 * screens show. The free functions hold the rules and keep no state; the Formatters method at the
 * end only adapts a QML value and hands over to its free namesake. All translated texts share the
 * "Formatters" context, whether they go through tr() or through the table of tier names.
 */
#include "formatters.h"

#include <QCoreApplication>

namespace {

struct BuiltInTierName {
    const char *key;
    const char *name;
};

// The macro only marks the names for extraction; analysisTierLabel translates them on each call,
// so they follow the current language.
constexpr BuiltInTierName kBuiltInTierNames[] = {
    {"free", QT_TRANSLATE_NOOP("Formatters", "Free")},
    {"general", QT_TRANSLATE_NOOP("Formatters", "Standard")},
    {"good", QT_TRANSLATE_NOOP("Formatters", "Good")},
    {"best", QT_TRANSLATE_NOOP("Formatters", "Best")},
};

} // namespace

QString formatPoints(qint64 value)
{
    // Unsigned so the most negative value has an absolute value too.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    QString out;
    if (value < 0)
        out += QLatin1Char('-');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in when the digits left are a multiple of three: 1234567 gets one at i = 1
        // (six left) and i = 4 (three left). The i > 0 test keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

QString pointsAmount(qint64 value, PointsUnit unit)
{
    const QString amount = formatPoints(value);
    return unit == PointsUnit::Short ? Formatters::tr("%1 Points").arg(amount)
                                     : Formatters::tr("%1 points").arg(amount);
}

QString unknownPointsAmount(PointsUnit unit)
{
    return unit == PointsUnit::Short ? Formatters::tr("\u2014 Points") : Formatters::tr("\u2014 points");
}

QString analysisTierLabel(const QString &label, const QString &tierKey,
                          const std::optional<QString> &fallbackLabel)
{
    const QString trimmed = label.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (fallbackLabel && !fallbackLabel->trimmed().isEmpty())
        return fallbackLabel->trimmed();
    for (const BuiltInTierName &tier : kBuiltInTierNames) {
        if (tierKey == QLatin1String(tier.key))
            return QCoreApplication::translate("Formatters", tier.name);
    }
    return tierKey;
}

QString maskAccountPhone(const QString &phone)
{
    // The country code goes first, or its digits would count among the three shown: "+86
    // 123-4567-8901" gives "123****8901".
    QString rest = phone.startsWith(QLatin1String("+86")) ? phone.mid(3) : phone;
    QString digits;
    for (const QChar c : rest) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.size() < 7)
        return QStringLiteral("****");
    return digits.left(3) + QStringLiteral("****") + digits.right(4);
}

QCoro::Task<std::optional<qint64>> resolvePagedTotal(int firstPageCount, PageCountLoader loadPage,
                                                      int pageCount)
{
    // A single page is its own total, so an empty list gives 0 and no page is loaded.
    if (pageCount <= 1)
        co_return qint64(firstPageCount);
    if (firstPageCount <= 0)
        co_return std::nullopt;
    // The first page's count is taken as the page size: 20 rows, 5 pages and 7 rows on the last
    // give 20 * 4 + 7 = 87. A last page that is empty or larger than the first contradicts that,
    // so there is no total.
    const Result<int> last = co_await loadPage(pageCount);
    if (last.isOk() && last.value() > 0 && last.value() <= firstPageCount)
        co_return qint64(firstPageCount) * (pageCount - 1) + last.value();
    co_return std::nullopt;
}

QString Formatters::analysisTierLabel(const QString &label, const QString &tierKey,
                                      const QVariant &fallbackLabel) const
{
    std::optional<QString> fallback;
    // Both undefined and null from QML mean that there is no fallback.
    if (fallbackLabel.isValid() && !fallbackLabel.isNull())
        fallback = fallbackLabel.toString();
    return ::analysisTierLabel(label, tierKey, fallback);
}
