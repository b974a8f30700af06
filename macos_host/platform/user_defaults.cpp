/*
 * Keeps a few typed values in an INI file. The typed getters and setters go through value() and
 * write(), which hand the QSettings object to m_writes instead of using it directly. The
 * constructor opens the file and, when it cannot be parsed, moves it aside and opens a fresh one.
 * Getters answer missing or malformed values with false, an empty rectangle or the caller's
 * fallback.
 */
#include "user_defaults.h"

#include "settings_writes.h"
#include "unreadable_file.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUserDefaults, "kestrova.host.defaults")

namespace {

std::unique_ptr<QSettings> openSettings(const QString &filePath)
{
    auto settings = filePath.isEmpty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                                     QStringLiteral("Kestrova"), QStringLiteral("host"))
                                       : std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    syncOnlyWhenAsked(*settings);
    return settings;
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath, Clock *clock)
    : m_settings(openSettings(filePath)),
      m_writes(SettingsWrites::Options{lcUserDefaults, QStringLiteral("host settings"), {}, clock})
{
    // A missing file passes without a warning, as on a first run.
    if (const QFileInfo info(m_settings->fileName()); info.exists() && !info.isFile())
        qCWarning(lcUserDefaults) << "host settings path holds a folder or other non-file, left as it is; settings will not be kept";
    // QSettings keeps what it could parse of an unreadable file and writes all of it back with
    // the next value: the garbage would stay for good and the original be lost. Only a format
    // error is repaired; a file that cannot be written stays as it is.
    if (!settingsUnreadable(*m_settings))
        return;
    if (const std::optional<QString> kept = keepUnreadableFileAside(m_settings->fileName())) {
        qCWarning(lcUserDefaults).noquote()
            << "host settings were not readable; kept as" << QFileInfo(*kept).fileName() << "and started afresh";
        // Opened again because the old object still holds what it parsed and its error status.
        m_settings = openSettings(filePath);
    } else {
        qCWarning(lcUserDefaults) << "host settings are not readable and could not be moved aside";
    }
}

QVariant UserDefaults::value(const QString &key) const
{
    return m_writes.read(*m_settings, key).value_or(QVariant());
}

bool UserDefaults::write(const QString &key, const QVariant &value)
{
    return m_writes.write(*m_settings, key, value) == SettingsWrites::Result::written;
}

bool UserDefaults::boolForKey(const QString &key) const
{
    // The INI backend hands back text; anything but a clear true is false.
    const QVariant stored = value(key);
    // A value that kept its type is used directly. As text, " TRUE " and "1" are true, while "yes"
    // and a missing value are false.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    const QString text = stored.toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

bool UserDefaults::setBool(const QString &key, bool value)
{
    return write(key, value);
}

QRect UserDefaults::rectForKey(const QString &key) const
{
    // The order is that of setRect(): x, y, width, height. "10", "20", "300", "200" gives a 300 by
    // 200 rectangle at 10, 20; a part such as "12.5" makes the whole value count as absent.
    const QStringList parts = value(key).toStringList();
    if (parts.size() != 4)
        return {};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return {};
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

bool UserDefaults::setRect(const QString &key, const QRect &rect)
{
    return write(key, QStringList{QString::number(rect.x()), QString::number(rect.y()), QString::number(rect.width()),
                                  QString::number(rect.height())});
}

int UserDefaults::intForKey(const QString &key, int fallback) const
{
    bool ok = false;
    // Read through text, so a stored number and its INI text give the same result. A missing key
    // becomes an empty text, which does not parse and yields the fallback; a stored 0 stays 0.
    const int number = value(key).toString().toInt(&ok);
    return ok ? number : fallback;
}

bool UserDefaults::setInt(const QString &key, int value)
{
    return write(key, value);
}
