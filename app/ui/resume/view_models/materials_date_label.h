#pragma once

#include <QDateTime>
#include <QString>

// The day a material was last touched, in local time: month and day within the current
// local year, with the year in front otherwise.
QString materialsDateLabel(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());
