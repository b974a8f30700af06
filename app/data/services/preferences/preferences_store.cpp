#include "preferences_store.h"

#include "utils/app_exception.h"

#include "settings_writes.h"
#include "unreadable_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcPreferencesStore, "kestrova.preferences")

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The files QSettings makes beside the store while it writes (its lock file, its temporary
// copy) take their permissions from the process's umask: while one of these lives, files are
// made owner-only. (The umask is the process's; what other threads create meanwhile is only
// ever more private.)
class OwnerOnlyFiles {
public:
    OwnerOnlyFiles() : m_previous(::umask(S_IRWXG | S_IRWXO)) {}
    ~OwnerOnlyFiles() { ::umask(m_previous); }
    OwnerOnlyFiles(const OwnerOnlyFiles &) = delete;
    OwnerOnlyFiles &operator=(const OwnerOnlyFiles &) = delete;

private:
    mode_t m_previous;
};

// A write killed half-way may leave QSettings' lock file behind: it goes at start, under the
// store's lock (a live writer's lock is not stale, and then nothing is removed), and only when
// it reads as a lock of ours, of a process that is gone. A killed write's temporary copy
// ("<file>.XXXXXX") is left alone: Qt on Linux names it only for the instant between its link
// and its rename, so one is almost never left, and its name alone cannot tell it from the
// user's own copy of the file ("preferences.ini.backup").
void removeLockOfKilledWrite(const QString &path)
{
    const QString lockPath = path + QStringLiteral(".lock");
    if (!QFileInfo(lockPath).isFile())
        return;
    const OwnerOnlyFiles ownerOnly;
    QLockFile lock(lockPath);
    qint64 pid = 0;
    QString host;
    QString application;
    // Not a lock Qt can read: QSettings' own wait decides on it, as for any write.
    if (!lock.getLockInfo(&pid, &host, &application))
        return;
    if (!lock.tryLock(0))
        return;
    lock.unlock();
    qCInfo(lcPreferencesStore).noquote()
        << QStringLiteral("removed the lock left by a write of %1 (process %2) that did not finish").arg(application).arg(pid);
}

// Only a regular file is made owner-only: a folder (or anything else) standing in its place
// keeps its mode.
void keepOwnerOnly(const QString &path)
{
    if (QFileInfo(path).isFile())
        QFile::setPermissions(path, kOwnerOnly);
}

// Creates the file empty and owner-only before QSettings ever writes it, so no other
// user can read it even for a moment.
void ensureOwnerOnlyFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    keepOwnerOnly(path);
}

std::unique_ptr<QSettings> openSettings(const QString &path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    syncOnlyWhenAsked(*settings);
    return settings;
}

struct FileStamp {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? FileStamp{info.size(), info.lastModified()} : FileStamp{};
}

enum class SetAside { moved, replacedMeanwhile, failed };

// Moves an unreadable file aside under the lock QSettings writes under, and only if it is
// still the file that was read: another instance may have repaired it in between.
SetAside setAsideUnreadable(const QString &path, const FileStamp &asRead, QString *keptAs)
{
    const OwnerOnlyFiles ownerOnly;
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kSettingsLockWait))
        return SetAside::failed;
    if (stampOf(path) != asRead)
        return SetAside::replacedMeanwhile;
    const std::optional<QString> kept = keepUnreadableFileAside(path);
    if (!kept)
        return SetAside::failed;
    *keptAs = *kept;
    return SetAside::moved;
}
} // namespace

PreferencesStore::PreferencesStore(QString filePath, Clock *clock)
    : m_filePath(std::move(filePath)), m_existedWhenOpened(QFileInfo::exists(m_filePath)),
      m_writes(SettingsWrites::Options{lcPreferencesStore, QStringLiteral("preferences"),
                                       [this](const std::function<void()> &write) {
                                           {
                                               const OwnerOnlyFiles ownerOnly;
                                               write();
                                           }
                                           keepOwnerOnly(m_filePath);
                                       },
                                       clock})
{
}

PreferencesStore::~PreferencesStore() = default;

QString PreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/preferences.ini");
}

std::shared_ptr<PreferencesStore> PreferencesStore::shared()
{
    static std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(defaultFilePath());
    return store;
}

void PreferencesStore::open()
{
    removeLockOfKilledWrite(m_filePath);
    ensureOwnerOnlyFile(m_filePath);
    if (const QFileInfo info(m_filePath); info.exists() && !info.isFile())
        qCWarning(lcPreferencesStore) << "preferences path holds a folder or other non-file, left as it is; settings will not be kept";
    const FileStamp asRead = stampOf(m_filePath);
    m_settings = openSettings(m_filePath);
    // Only a format error is repaired: a file or folder that cannot be written stays as it is.
    if (!settingsUnreadable(*m_settings))
        return;
    QString keptAs;
    switch (setAsideUnreadable(m_filePath, asRead, &keptAs)) {
    case SetAside::failed:
        qCWarning(lcPreferencesStore) << "preferences file is not readable and could not be moved aside";
        return;
    case SetAside::replacedMeanwhile:
        break;
    case SetAside::moved:
        qCWarning(lcPreferencesStore).noquote()
            << "preferences file was not readable; kept as" << QFileInfo(keptAs).fileName() << "and started afresh";
        ensureOwnerOnlyFile(m_filePath);
        m_resetNoticeDue = true;
        break;
    }
    m_settings = openSettings(m_filePath);
}

bool PreferencesStore::takeResetNotice()
{
    if (!m_settings)
        open();
    return std::exchange(m_resetNoticeDue, false);
}

QSettings &PreferencesStore::settings()
{
    if (!m_settings)
        open();
    if (m_settings->status() == QSettings::FormatError)
        throw StorageException(QStringLiteral("Preferences file is not readable"));
    return *m_settings;
}

bool PreferencesStore::commit(const QString &key, std::optional<QVariant> value)
{
    return m_writes.write(settings(), key, std::move(value)) == SettingsWrites::Result::written;
}

std::optional<QVariant> PreferencesStore::readValue(const QString &key)
{
    return m_writes.read(settings(), key);
}

bool PreferencesStore::writeValue(const QString &key, const QVariant &value)
{
    return commit(key, value);
}

bool PreferencesStore::removeValue(const QString &key)
{
    return commit(key, std::nullopt);
}

bool PreferencesStore::containsKey(const QString &key)
{
    return readValue(key).has_value();
}

std::optional<QString> PreferencesStore::getString(const QString &key)
{
    const auto value = readValue(key);
    if (!value || !value->isValid())
        return std::nullopt;
    if (value->typeId() == QMetaType::QString)
        return value->toString();
    if (value->canConvert<QString>() && value->typeId() != QMetaType::QStringList
        && value->typeId() != QMetaType::QVariantList)
        return value->toString();
    return std::nullopt;
}

std::optional<bool> PreferencesStore::getBool(const QString &key)
{
    const auto value = readValue(key);
    if (!value || !value->isValid())
        return std::nullopt;
    if (value->typeId() == QMetaType::Bool)
        return value->toBool();
    const QString text = value->toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString &key)
{
    const auto value = readValue(key);
    if (!value || !value->isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value->toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<double> PreferencesStore::getDouble(const QString &key)
{
    const auto value = readValue(key);
    if (!value || !value->isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value->toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key)
{
    const auto value = readValue(key);
    if (!value)
        return std::nullopt;
    // An empty list is stored as "@Invalid()" and comes back invalid.
    if (!value->isValid())
        return QStringList();
    switch (value->typeId()) {
    case QMetaType::QStringList:
        return value->toStringList();
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant &item : value->toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            list.append(item.toString());
        }
        return list;
    }
    case QMetaType::QString:
        return QStringList{value->toString()};
    default:
        return std::nullopt;
    }
}

bool PreferencesStore::setString(const QString &key, const QString &value)
{
    return writeValue(key, value);
}

bool PreferencesStore::setBool(const QString &key, bool value)
{
    return writeValue(key, value);
}

bool PreferencesStore::setInt(const QString &key, qint64 value)
{
    return writeValue(key, value);
}

bool PreferencesStore::setDouble(const QString &key, double value)
{
    return writeValue(key, value);
}

bool PreferencesStore::setStringList(const QString &key, const QStringList &value)
{
    return writeValue(key, value);
}

bool PreferencesStore::remove(const QString &key)
{
    return removeValue(key);
}
