#pragma once

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

// Moves a settings file nobody can parse out of the way as "<path>.unreadable-<time>", under
// a name no earlier copy has (a rename never replaces a file), so the user's bytes are kept
// and a fresh file can take the place. The name it got, or nothing when it could not move.
inline std::optional<QString> keepUnreadableFileAside(const QString &path)
{
    const QString stem = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString candidate = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        if (QFileInfo::exists(candidate))
            continue;
        if (!QFile::rename(path, candidate))
            return std::nullopt;
        return candidate;
    }
    return std::nullopt;
}
