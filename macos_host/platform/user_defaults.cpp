#include "user_defaults.h"

#include "unreadable_file.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUserDefaults, "kestrova.host.defaults")

namespace {

std::unique_ptr<QSettings> openSettings(const QString &filePath)
{
    return filePath.isEmpty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                            QStringLiteral("Kestrova"), QStringLiteral("host"))
                              : std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath) : m_settings(openSettings(filePath))
{
    // QSettings keeps what it could parse of an unreadable file and writes all of it back with
    // the next value: the garbage would stay for good and the original be lost. Only a format
    // error is repaired; a file that cannot be written stays as it is.
    if (m_settings->status() != QSettings::FormatError)
        return;
    if (const std::optional<QString> kept = keepUnreadableFileAside(m_settings->fileName())) {
        qCWarning(lcUserDefaults).noquote()
            << "host settings were not readable; kept as" << QFileInfo(*kept).fileName() << "and started afresh";
        m_settings = openSettings(filePath);
    } else {
        qCWarning(lcUserDefaults) << "host settings are not readable and could not be moved aside";
    }
}

bool UserDefaults::boolForKey(const QString &key) const
{
    // The INI backend hands back text; anything but a clear true is false.
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

void UserDefaults::setBool(const QString &key, bool value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

QRect UserDefaults::rectForKey(const QString &key) const
{
    const QStringList parts = m_settings->value(key).toStringList();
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

void UserDefaults::setRect(const QString &key, const QRect &rect)
{
    m_settings->setValue(key, QStringList{QString::number(rect.x()), QString::number(rect.y()),
                                         QString::number(rect.width()), QString::number(rect.height())});
    m_settings->sync();
}

int UserDefaults::intForKey(const QString &key, int fallback) const
{
    bool ok = false;
    const int value = m_settings->value(key).toString().toInt(&ok);
    return ok ? value : fallback;
}

void UserDefaults::setInt(const QString &key, int value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}
