#include "user_defaults.h"

UserDefaults::UserDefaults(const QString &filePath)
    : m_settings(filePath.isEmpty()
                     ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                   QStringLiteral("Kestrova"), QStringLiteral("host"))
                     : std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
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
