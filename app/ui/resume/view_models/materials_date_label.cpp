/*
 * Formats a time as a short local date that names the year only when it is not the current one.
 */
#include "ui/resume/view_models/materials_date_label.h"

#include <QCoreApplication>

QString materialsDateLabel(const QDateTime &time, const QDateTime &now)
{
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    const QString month = QString::number(day.month());
    const QString dayOfMonth = QString::number(day.day());
    if (day.year() == today.year())
        return QCoreApplication::translate("MaterialsDateLabel", "%1/%2", "month/day").arg(month, dayOfMonth);
    // Translations may reorder the parts: 5 March 2023 gives 2023/3/5.
    return QCoreApplication::translate("MaterialsDateLabel", "%3/%1/%2", "year/month/day")
        .arg(month, dayOfMonth, QString::number(day.year()));
}
