/*
 * Checks the preferences store on real files, the secret store over fake keychains and, where a
 * session offers one, a real one, and the service that turns both into Results. Store tests often
 * write the file by hand, open a store on it and look at values, bytes, permissions and
 * neighbouring files; a restart is a new store on the same path. Token tests follow the token
 * between keychain, fallback file and preferences. Expected log messages are announced with
 * ignoreMessage before the call that logs them, and a test fails if one does not come.
 */
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QCoroTask>

#include "coro_wait.h"
#include "fake_clock.h"
#include "refusing_preferences_store.h"
#include "settings_writes.h"
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace {

// A store that cannot be read or written at all.
class BrokenStore : public PreferencesStore {
public:
    using PreferencesStore::PreferencesStore;

protected:
    // These three hooks throw whatever the key is, which lets storeFailuresBecomeErrors check that
    // the service turns the exception into a Result.
    std::optional<QVariant> readValue(const QString &) override { throw StorageException("disk gone"); }
    bool writeValue(const QString &, const QVariant &) override { throw StorageException("disk gone"); }
    bool removeValue(const QString &) override { throw StorageException("disk gone"); }
};

// A keychain that answers with a fixed status, counting calls.
class ScriptedKeychain : public SecretBackend {
public:
    explicit ScriptedKeychain(SecretReply::Status status) : status(status) {}
    SecretReply::Status status;
    // Counts reads, writes and removals together; tokenFallsBackToOwnerOnlyFile compares the
    // total.
    int calls = 0;
    QCoro::Task<SecretReply> read(QString) override { co_return answer(); }
    QCoro::Task<SecretReply> write(QString, QString) override { co_return answer(); }
    QCoro::Task<SecretReply> remove(QString) override { co_return answer(); }

private:
    // The reply carries no value for a read either, so this keychain can play a failing service
    // but not one that holds a token.
    SecretReply answer()
    {
        ++calls;
        return SecretReply{status, std::nullopt, QStringLiteral("scripted")};
    }
};

// A keyring in memory that outlives a store, as the desktop's does a restart; it may refuse
// writes as one without a "login" collection does, while reads answer "not found".
class MemoryKeychain : public SecretBackend {
public:
    // Open to the tests, which plant an older token here before a start and look for a leftover
    // after a sign-out.
    QHash<QString, QString> entries;
    bool refuseWrites = false;
    // Counts reads alone, so writes and removals do not disturb the numbers a test expects.
    int reads = 0;
    QCoro::Task<SecretReply> read(QString key) override
    {
        // Counted before the lookup, so a read that finds nothing counts too. The signed-out rows
        // of keychainIsReadOnlyWhereATokenWasSaved need that.
        ++reads;
        if (!entries.contains(key))
            co_return SecretReply{SecretReply::Status::NotFound, std::nullopt, {}};
        co_return SecretReply{SecretReply::Status::Ok, entries.value(key), {}};
    }
    QCoro::Task<SecretReply> write(QString key, QString value) override
    {
        // A refused write leaves the entries as they are, so an older token under the same key
        // stays readable.
        if (refuseWrites)
            co_return SecretReply{SecretReply::Status::Unavailable, std::nullopt, QStringLiteral("no login collection")};
        entries.insert(key, value);
        co_return SecretReply{};
    }
    QCoro::Task<SecretReply> remove(QString key) override
    {
        // Not bound by refuseWrites: an older copy can still be dropped from a keyring that takes
        // no new entries. Removing an absent key succeeds as well.
        entries.remove(key);
        co_return SecretReply{};
    }
};

// Hands one keyring to every store made over it, as each start of the app makes its own.
class SharedKeychain : public SecretBackend {
public:
    // Does not own the keyring. SecretStore owns and destroys this wrapper, while the entries must
    // last for the next start, so a test declares its MemoryKeychain ahead of the services.
    explicit SharedKeychain(MemoryKeychain *keychain) : m_keychain(keychain) {}
    QCoro::Task<SecretReply> read(QString key) override { return m_keychain->read(key); }
    QCoro::Task<SecretReply> write(QString key, QString value) override { return m_keychain->write(key, value); }
    QCoro::Task<SecretReply> remove(QString key) override { return m_keychain->remove(key); }

private:
    MemoryKeychain *m_keychain;
};

// Read and write for the owner and nothing for anyone else, mode 0600.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Group and other bits stay in the mask, so a file open to them does not compare equal to
// kOwnerOnly.
QFileDevice::Permissions permissionsOf(const QString &path)
{
    // The owner-only bits as the file system reports them, without Qt's "user" duplicates.
    return QFile(path).permissions()
        & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
           | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
           | QFileDevice::ExeOther);
}

// A failed check in here ends only this helper; the failure is recorded and the calling test runs
// on. The file is closed on return, so a store opened next reads the full content.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// A file that cannot be opened reads as empty, so a comparison with an empty array does not tell
// an absent file from an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The copies of unreadable files the store kept beside its file.
QStringList keptCopies(const TemporaryPreferences &prefs)
{
    // Only the beginning of the name is fixed; the suffix is left open, and tests go by the number
    // and content of the copies.
    return QDir(prefs.directory()).entryList({QStringLiteral("preferences.ini.unreadable-*")}, QDir::Files);
}

// A write as callers see it: taken, refused, or failed with an exception.
bool takesWrite(PreferencesStore &store, const QString &key, const QString &value)
{
    // Folds a returned false and an AppException into one answer. An exception of another kind
    // still escapes and fails the test.
    try {
        return store.setString(key, value);
    } catch (const AppException &) {
        return false;
    }
}

} // namespace

class TestSharedPreferencesService : public QObject {
    Q_OBJECT

private slots:
    void typedReadersParseTextAndFallBackOnGarbage_data()
    {
        QTest::addColumn<QByteArray>("stored"); // the value as the INI file holds it
        QTest::addColumn<QVariant>("asBool");   // invalid: absent
        QTest::addColumn<QVariant>("asInt");
        QTest::addColumn<QVariant>("asDouble");
        QTest::addColumn<QVariant>("asList");
        const QVariant absent;
        // Text without a comma reads as a list of one entry, so the list column is filled even for
        // a boolean.
        QTest::newRow("true") << QByteArray("true") << QVariant(true) << absent << absent << QVariant(QStringList{"true"});
        QTest::newRow("false") << QByteArray("false") << QVariant(false) << absent << absent << QVariant(QStringList{"false"});
        // An integer reads as a double too, but 42 is not taken for true.
        QTest::newRow("integer") << QByteArray("42") << absent << QVariant(qint64(42)) << QVariant(42.0) << QVariant(QStringList{"42"});
        // A fraction has no integer reading: getInt answers absent and does not cut 1.25 to 1.
        QTest::newRow("fraction") << QByteArray("1.25") << absent << absent << QVariant(1.25) << QVariant(QStringList{"1.25"});
        QTest::newRow("not a number") << QByteArray("nan") << absent << absent << absent << QVariant(QStringList{"nan"});
        QTest::newRow("garbage") << QByteArray("yes please") << absent << absent << absent << QVariant(QStringList{"yes please"});
        // QSettings splits an INI value at an unquoted comma and drops the blank after it, so the
        // store gets a list and not a text here.
        QTest::newRow("list") << QByteArray("a, b") << absent << absent << absent << QVariant(QStringList{"a", "b"});
        // QSettings writes an empty string list as @Invalid(), so this must read as a list that is
        // present and empty, not as an absent one.
        QTest::newRow("empty list") << QByteArray("@Invalid()") << absent << absent << absent << QVariant(QStringList{});
    }
    void typedReadersParseTextAndFallBackOnGarbage()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, asBool);
        QFETCH(QVariant, asInt);
        QFETCH(QVariant, asDouble);
        QFETCH(QVariant, asList);
        TemporaryPreferences prefs;
        {
            // The inner scope flushes and closes the file before the store opens it.
            QFile file(prefs.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nkey=" + stored + "\n");
        }
        PreferencesStore store(prefs.filePath());
        const auto b = store.getBool("key");
        // An absent optional turns into an invalid QVariant, so one column can hold either a value
        // or its absence.
        QCOMPARE(b ? QVariant(*b) : QVariant(), asBool);
        const auto i = store.getInt("key");
        QCOMPARE(i ? QVariant(*i) : QVariant(), asInt);
        const auto d = store.getDouble("key");
        QCOMPARE(d ? QVariant(*d) : QVariant(), asDouble);
        const auto l = store.getStringList("key");
        QCOMPARE(l ? QVariant(*l) : QVariant(), asList);
        // A key that is not in the file is absent for the list reader too, unlike the stored empty
        // list.
        QVERIFY(!store.getBool("missing") && !store.getStringList("missing") && !store.getString("missing"));
    }

    void typedValuesSurviveARestart()
    {
        TemporaryPreferences prefs;
        {
            // This store ends with the scope, so the reads below come from the file and not from
            // its memory.
            PreferencesStore store(prefs.filePath());
            QVERIFY(store.setBool("b", true) && store.setDouble("d", 1.5) && store.setInt("i", 7));
            // Both values are easy to bend in an INI file: a list of one entry could come back as
            // text, and JSON with commas could come back split into a list.
            QVERIFY(store.setStringList("one", {"only"}) && store.setString("json", R"({"a":1,"b":[2,3]})"));
        }
        PreferencesStore store(prefs.filePath());
        QCOMPARE(store.getBool("b"), std::optional<bool>(true));
        QCOMPARE(store.getDouble("d"), std::optional<double>(1.5));
        QCOMPARE(store.getInt("i"), std::optional<qint64>(7));
        QCOMPARE(store.getStringList("one"), std::optional<QStringList>(QStringList{"only"}));
        QCOMPARE(store.getString("json"), std::optional<QString>(R"({"a":1,"b":[2,3]})"));
        QCOMPARE(permissionsOf(prefs.filePath()), kOwnerOnly);
    }

    // At start the store removes only what it knows it made: the lock a killed write of its own
    // left (and says so). Every other file beside it stays, the user's own copies named like
    // QSettings' temporary copy ("<file>.XXXXXX") among them.
    void startKeepsEveryFileBesideTheStoreButALeftLock()
    {
        TemporaryPreferences prefs;
        {
            PreferencesStore store(prefs.filePath());
            QVERIFY(store.setString("kept", "value"));
        }
        const QString path = prefs.filePath();
        // The lock of a process that is gone: a pid no process has, this host, and old.
        writeFile(path + ".lock", "999999999\ntst_shared_preferences_service\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        // The three lines written to the lock are those QLockFile uses: pid, application name and
        // host name. An hour is far beyond the 30 seconds after which QLockFile counts a lock as
        // stale by default.
        QFile(path + ".lock").setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        // Names chosen around the pattern: backup, old123 and aB3dE9 have six characters after the
        // dot as a temporary copy has, bak and aB3dE are too short, and the last one belongs to
        // another file.
        const QStringList others{path + ".backup", path + ".old123", path + ".aB3dE9", path + ".bak", path + ".aB3dE",
                                 prefs.directory() + "/other.ini.aB3dE9"};
        for (const QString &other : others)
            writeFile(other, "[General]\nkept=" + QFileInfo(other).fileName().toUtf8() + "\n");

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("removed the lock left by a write of tst_shared_preferences_service "
                                                           "\\(process 999999999\\) that did not finish"));
        PreferencesStore store(prefs.filePath());
        QCOMPARE(store.getString("kept"), std::optional<QString>("value"));
        QVERIFY(!QFile::exists(path + ".lock"));
        // Each file holds its own name, so one overwritten with a neighbour's content shows up
        // just as a missing one does.
        for (const QString &other : others)
            QCOMPARE(contentOf(other), "[General]\nkept=" + QFileInfo(other).fileName().toUtf8() + "\n");
    }

    // A file whose format cannot be read is kept beside the store with its bytes, owner-only,
    // and a fresh file takes writes that outlive a restart; the notice is owed once. A file
    // that reads, even cut short in a value, is left as it is.
    void unreadableFileIsKeptAndStartedAfresh_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("random bytes") << unreadableSettingsBytes() << true;
        // A section header without its closing bracket is a format error, whereas the later row
        // cut from true to tr still parses as a plain text value.
        QTest::newRow("cut in a section name") << QByteArray("[General]\napp_locale=en\n[Interv") << true;
        for (const auto &[name, content] : lazilyUnreadableSettings())
            QTest::newRow(name.constData()) << content << true;
        QTest::newRow("cut in a value") << QByteArray("[General]\napp_locale=en\nTOKEN_STORED=tr") << false;
        QTest::newRow("valid") << QByteArray("[General]\napp_locale=en\n") << false;
    }
    void unreadableFileIsKeptAndStartedAfresh()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, unreadable);
        TemporaryPreferences prefs;
        writeFile(prefs.filePath(), content);
        {
            PreferencesStore store(prefs.filePath());
            // Announced after the store was built, because the file is judged on first use, here
            // by takeResetNotice. A warning logged in the constructor would leave this one
            // outstanding and fail the test.
            if (unreadable)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences file was not readable; kept as"));
            QCOMPARE(store.takeResetNotice(), unreadable);
            // Taking the notice clears it, so a caller can show it without keeping a flag of its
            // own.
            QVERIFY(!store.takeResetNotice());
            // Still true after the unreadable file was moved aside, as it answers for the moment
            // of opening. Otherwise a reset file would look like a first run.
            QVERIFY(store.existedWhenOpened());
            // contentOf gives an empty array for an absent file too, so in the unreadable case
            // this allows either no file or an empty one.
            QCOMPARE(contentOf(prefs.filePath()), unreadable ? QByteArray() : content); // opening wrote nothing
            QCOMPARE(store.getString("app_locale"), unreadable ? std::nullopt : std::optional<QString>("en"));
            QVERIFY(takesWrite(store, "written", "after opening"));
        }
        const QStringList kept = keptCopies(prefs);
        QCOMPARE(kept.size(), unreadable ? 1 : 0);
        if (unreadable) {
            const QString copy = prefs.directory() + '/' + kept.first();
            QCOMPARE(contentOf(copy), content);
            // The copy can hold the same private values as the store and so gets the same mode,
            // although writeFile made the original with the default permissions of the process.
            QCOMPARE(permissionsOf(copy), kOwnerOnly);
        }

        // The second start meets a readable file, so it owes no notice and adds no copy: the list
        // of copies must equal the one taken before.
        PreferencesStore restarted(prefs.filePath());
        QCOMPARE(restarted.getString("written"), std::optional<QString>("after opening"));
        QVERIFY(!restarted.takeResetNotice());
        QCOMPARE(keptCopies(prefs), kept);
        QCOMPARE(permissionsOf(prefs.filePath()), kOwnerOnly);
    }

    // Each unreadable file is kept, even two within the same second.
    void keptCopiesAreNeverReplaced()
    {
        TemporaryPreferences prefs;
        const QByteArray first = unreadableSettingsBytes();
        // Cut before its bracket like the row above, but with bytes unlike the first file, so the
        // set can tell the two copies apart.
        const QByteArray second = "[General]\nkey=value\n[cut";
        // Announced twice because one ignoreMessage covers one message, and each pass of the loop
        // logs its own.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences file was not readable; kept as"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences file was not readable; kept as"));
        // Both passes normally fall within one second, where a copy named by the time in seconds
        // alone would replace the one before.
        for (const QByteArray &content : {first, second}) {
            writeFile(prefs.filePath(), content);
            PreferencesStore store(prefs.filePath());
            QVERIFY(store.takeResetNotice());
        }
        // Names and order of the copies do not matter here. A replaced copy would leave the set
        // one entry short.
        QSet<QByteArray> contents;
        for (const QString &copy : keptCopies(prefs))
            contents.insert(contentOf(prefs.directory() + '/' + copy));
        QCOMPARE(contents, (QSet<QByteArray>{first, second}));
    }

    // Only a format error is repaired: in a folder that cannot be written, an unreadable file
    // stays unread and a valid one is read; neither is moved, and no notice is owed.
    void fileInAReadOnlyFolderStaysAsItIs_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("unreadable") << unreadableSettingsBytes() << true;
        QTest::newRow("valid") << QByteArray("[General]\napp_locale=en\n") << false;
    }
    void fileInAReadOnlyFolderStaysAsItIs()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, unreadable);
        TemporaryPreferences prefs;
        writeFile(prefs.filePath(), content);
        const QFileDevice::Permissions writable = QFile(prefs.directory()).permissions();
        // The folder can be listed and entered but not changed: files in it still open for
        // reading, while none can be created, renamed or removed.
        QVERIFY(QFile(prefs.directory()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Runs on each way out, a failed check and QSKIP included. Without the old mode the files
        // in the folder could not be deleted afterwards.
        const auto restore = qScopeGuard([&] { QFile(prefs.directory()).setPermissions(writable); });
        // Root is not held back by mode bits, so the test finds out by creating a file and does
        // not read the permissions back.
        if (QFile probe(prefs.directory() + "/probe"); probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("This user writes into read-only folders (root)");
        }
        {
            PreferencesStore store(prefs.filePath());
            if (unreadable)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences file is not readable and could not be moved aside"));
            QVERIFY(!store.takeResetNotice());
            // The read throws where it might have answered absent, since absent would pass off
            // settings that could not be read as settings that were not made.
            if (unreadable)
                QVERIFY_THROWS_EXCEPTION(StorageException, store.getString("app_locale"));
            else
                QCOMPARE(store.getString("app_locale"), std::optional<QString>("en"));
            // The valid file takes no write either: QSettings makes its lock and its temporary
            // copy in the same folder.
            QVERIFY(!takesWrite(store, "written", "refused"));
        }
        QCOMPARE(contentOf(prefs.filePath()), content);
        QVERIFY(keptCopies(prefs).isEmpty());
    }

    // A folder where the file belongs is left exactly as it is, mode included: the store says
    // once that nothing will be kept, reads nothing and takes no write.
    void folderInPlaceOfTheFileIsLeftAsItIs()
    {
        TemporaryPreferences prefs;
        QVERIFY(QDir().mkdir(prefs.filePath()));
        // Mode 0755, set outright so that the umask of the process has no part in the comparison
        // at the end.
        const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(prefs.filePath(), mode));
        {
            PreferencesStore store(prefs.filePath());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences path holds a folder .* settings will not be kept"));
            QVERIFY(!store.takeResetNotice());
            // Reads answer absent here and do not throw, unlike those of an unreadable file that
            // could not be moved aside.
            QVERIFY(!store.getString("app_locale"));
            QVERIFY(!takesWrite(store, "written", "nowhere"));
        }
        QVERIFY(QFileInfo(prefs.filePath()).isDir());
        QCOMPARE(permissionsOf(prefs.filePath()), mode);
        // Being empty shows that neither a lock nor a settings file was put inside the folder.
        QVERIFY(QDir(prefs.filePath()).isEmpty());
    }

    // A lock QSettings cannot take fails the write at once instead of holding the window (a
    // folder there never frees). The change is read back for the rest of the run, and once the
    // lock is whole the next write takes it to disk too.
    void damagedLockFailsTheWriteAndKeepsTheChange_data()
    {
        // The rows name the kinds of damage; damageLock turns such a name into a state on disk,
        // and repairLock undoes it.
        addDamagedLockRows();
    }
    void damagedLockFailsTheWriteAndKeepsTheChange()
    {
        QFETCH(QString, lock);
        TemporaryPreferences prefs;
        const QByteArray before = "[General]\nkept=before\n";
        writeFile(prefs.filePath(), before);
        const QString lockPath = prefs.filePath() + ".lock";
        QVERIFY(damageLock(lockPath, lock));
        PreferencesStore store(prefs.filePath());
        // Reading does not need the lock, so the stored value is available while the lock is
        // damaged.
        QCOMPARE(store.getString("kept"), std::optional<QString>("before"));

        const QRegularExpression notWritten("preferences not written: their lock was not free");
        // Announced again before the second call, as the refused set and the refused removal each
        // log a warning.
        QTest::ignoreMessage(QtWarningMsg, notWritten);
        QVERIFY(!store.setString("written", "while locked"));
        QTest::ignoreMessage(QtWarningMsg, notWritten);
        QVERIFY(!store.remove("kept"));
        // Both refused changes show in reads, the new value and the removal alike, while the file
        // still has its old bytes.
        QCOMPARE(store.getString("written"), std::optional<QString>("while locked"));
        QVERIFY(!store.containsKey("kept"));
        QCOMPARE(contentOf(prefs.filePath()), before);

        QVERIFY(repairLock(lockPath));
        // Three changes land with this one write: after itself, the value held back earlier and
        // the removal of kept.
        QVERIFY(store.setString("after", "freed"));
        const QByteArray onDisk = contentOf(prefs.filePath());
        QVERIFY2(onDisk.contains("written=while locked") && onDisk.contains("after=freed") && !onDisk.contains("kept"),
                 onDisk.constData());
        QCOMPARE(permissionsOf(prefs.filePath()), kOwnerOnly);
    }

    // A change made while another program holds the lock reaches the file, owner-only, once the
    // holder lets go, with no later write: by the retry, or when the store goes.
    void changeMadeWhileTheLockIsHeldReachesTheFileOnceItIsFree_data()
    {
        QTest::addColumn<bool>("storeGoes");
        QTest::newRow("the retry writes it") << false;
        QTest::newRow("the store goes") << true;
    }
    void changeMadeWhileTheLockIsHeldReachesTheFileOnceItIsFree()
    {
        QFETCH(bool, storeGoes);
        TemporaryPreferences prefs;
        FakeClock clock;
        // The store gets its time from the fake clock, so a retry comes due when the test advances
        // it and no real time passes.
        auto store = std::make_unique<PreferencesStore>(prefs.filePath(), &clock);
        QVERIFY(store->setString("app_locale", "zh"));
        // QLockFile turns away a second holder even within one process, so this object can play
        // the other program. tryLock(0) takes the lock at once or not at all.
        QLockFile holder(prefs.filePath() + ".lock");
        QVERIFY(holder.tryLock(0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences not written: their lock was not free"));
        QVERIFY(!store->setString("app_locale", "en"));
        // Ten retry periods pass with the lock held. The file must keep zh meanwhile, and the
        // store must not give the change up, as it is still due after the unlock.
        clock.advance(10 * kSettingsLockRetry.count());
        QVERIFY(contentOf(prefs.filePath()).contains("app_locale=zh"));

        holder.unlock();
        // In one row the clock stands still, so only the end of the store can write the change; in
        // the other a single further period must be enough for the retry.
        if (storeGoes)
            store.reset();
        else
            clock.advance(kSettingsLockRetry.count());
        QVERIFY2(contentOf(prefs.filePath()).contains("app_locale=en"), contentOf(prefs.filePath()).constData());
        QCOMPARE(permissionsOf(prefs.filePath()), kOwnerOnly);
        // Read through a new store, since the first would answer en from memory even if the file
        // did not have it.
        QCOMPARE(PreferencesStore(prefs.filePath()).getString("app_locale"), std::optional<QString>("en"));
    }

    // The lock file QSettings holds while it writes is owner-only like the store, whatever
    // the process's umask. It lives only during a write, so a watcher looks at it meanwhile.
    void lockFileIsOwnerOnly()
    {
        TemporaryPreferences prefs;
        PreferencesStore store(prefs.filePath());
        // Takes only write from group and others, so a file made with mode 0666 would end up as
        // 0644 and be caught. A stricter umask would hide a lock file created with open
        // permissions.
        const mode_t previous = ::umask(S_IWGRP | S_IWOTH);
        const QByteArray lock = (prefs.filePath() + ".lock").toLocal8Bit();
        // Atomic because the watcher and the test thread use these three at the same time.
        std::atomic<bool> stop = false;
        std::atomic<int> seen = 0;
        std::atomic<int> open = 0;
        std::thread watcher([&]() {
            struct stat info {};
            while (!stop) {
                // No lock at this moment. The watcher looks again without sleeping, as a pause
                // could outlast the short life of the file.
                if (::stat(lock.constData(), &info) != 0)
                    continue;
                ++seen;
                // One bit for group or others is enough to count, be it read, write or execute.
                if (info.st_mode & (S_IRWXG | S_IRWXO))
                    ++open;
            }
        });
        QElapsedTimer clock;
        clock.start();
        // Writes until the watcher has met the lock 20 times or ten seconds are over. The value
        // changes with each pass, so no write repeats what is already stored.
        for (int i = 0; seen < 20 && clock.elapsed() < 10'000; ++i)
            store.setInt("n", i);
        // The thread is joined and the umask restored before the first check. A failed check
        // returns from the test, and a std::thread destroyed while still joinable ends the
        // process.
        stop = true;
        watcher.join();
        ::umask(previous);
        qInfo("lock file seen %d times, %d of them readable by others", int(seen), int(open));
        // Without a single sighting the check for zero open locks would pass with nothing looked
        // at.
        QVERIFY(seen > 0);
        QCOMPARE(int(open), 0);
    }

    void recordsAreKeptPerKeyAndRemovedWhenAbsent()
    {
        TemporaryPreferences prefs;
        auto store = std::make_shared<PreferencesStore>(prefs.filePath());
        // No secret store is passed, as this test does not touch the token.
        SharedPreferencesService service(store, nullptr);
        QVERIFY(testsupport::awaitTask(service.saveResumeImportPending("YWNjb3VudDox", QStringLiteral(R"({"job":1})"))).isOk());
        QVERIFY(testsupport::awaitTask(service.saveResumeImportPending("YWNjb3VudDoy", QStringLiteral(R"({"job":2})"))).isOk());
        QVERIFY(testsupport::awaitTask(service.saveResumeAnalysisPendingCreate(42, QStringLiteral("{}"))).isOk());
        // Read past the service, straight from the store, to pin the full key: a fixed prefix and
        // then the caller's part. With another prefix, records already on disk would no longer be
        // found.
        QCOMPARE(store->getString("RESUME_IMPORT_PENDING_V1_YWNjb3VudDox"), std::optional<QString>(R"({"job":1})"));
        QCOMPARE(store->getString("RESUME_ANALYSIS_PENDING_CREATE_42"), std::optional<QString>("{}"));
        QCOMPARE(testsupport::awaitTask(service.fetchResumeImportPending("YWNjb3VudDoy")).value(), std::optional<QString>(R"({"job":2})"));

        // Saving nullopt removes the record. The fetch afterwards is Ok without a value and not an
        // error, and the record under the other key stays.
        QVERIFY(testsupport::awaitTask(service.saveResumeImportPending("YWNjb3VudDox", std::nullopt)).isOk());
        const auto gone = testsupport::awaitTask(service.fetchResumeImportPending("YWNjb3VudDox"));
        QVERIFY(gone.isOk() && !gone.value());
        QVERIFY(testsupport::awaitTask(service.fetchResumeImportPending("YWNjb3VudDoy")).value().has_value());
    }

    void refusedWrites_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expectedError"); // empty: Ok
        QTest::newRow("onboarding") << "onboarding" << "SharedPreferences rejected onboarding progress update";
        QTest::newRow("mock prep") << "mockPrep" << "SharedPreferences rejected mock interview prep update";
        QTest::newRow("default JD") << "defaultJd" << "SharedPreferences rejected default JD";
        QTest::newRow("resume import") << "resumeImport" << "SharedPreferences rejected pending resume import update";
        QTest::newRow("analysis create") << "analysisCreate" << "SharedPreferences rejected pending resume analysis create";
        // A refused removal gives the same text as a refused save, since both are updates of the
        // one record.
        QTest::newRow("removal refused too") << "onboardingRemove" << "SharedPreferences rejected onboarding progress update";
        // The exception in this table: a refused write of the version info still gives Ok. A store
        // that throws makes the same call fail, as storeFailuresBecomeErrors shows.
        QTest::newRow("version info") << "versionInfo" << "";
    }
    void refusedWrites()
    {
        QFETCH(QString, operation);
        QFETCH(QString, expectedError);
        TemporaryPreferences prefs;
        SharedPreferencesService service(std::make_shared<RefusingStore>(prefs.filePath()), nullptr);
        const QString record = QStringLiteral("{}");
        VoidResult result = VoidResult::ok();
        if (operation == "onboarding")
            result = testsupport::awaitTask(service.saveOnboardingProgress("k", record));
        else if (operation == "onboardingRemove")
            result = testsupport::awaitTask(service.saveOnboardingProgress("k", std::nullopt));
        else if (operation == "mockPrep")
            result = testsupport::awaitTask(service.saveMockInterviewPrepPending("k", record));
        else if (operation == "defaultJd")
            result = testsupport::awaitTask(service.saveInterviewDefaultJd("k", record));
        else if (operation == "resumeImport")
            result = testsupport::awaitTask(service.saveResumeImportPending("k", record));
        else if (operation == "analysisCreate")
            result = testsupport::awaitTask(service.saveResumeAnalysisPendingCreate(42, record));
        else
            result = testsupport::awaitTask(service.saveVersionInfo("2.0.0", "1.0.0", "https://example.test/app"));
        if (expectedError.isEmpty()) {
            QVERIFY2(result.isOk(), qPrintable(result.toString()));
        } else {
            // The kind of error is checked ahead of its text; a null pointer stops the test here,
            // before the message is read through it.
            const auto *error = result.errorAs<StorageException>();
            QVERIFY2(error, qPrintable(result.toString()));
            QCOMPARE(error->message, expectedError);
        }
    }

    void storeFailuresBecomeErrors()
    {
        TemporaryPreferences prefs;
        // The exceptions of this store must come out as StorageException inside the Result, for a
        // fetch as for a save. One that escaped the task would end the test instead.
        SharedPreferencesService service(std::make_shared<BrokenStore>(prefs.filePath()), nullptr);
        QVERIFY(testsupport::awaitTask(service.fetchOnboardingProgress("k")).errorAs<StorageException>());
        QVERIFY(testsupport::awaitTask(service.saveResumeImportPending("k", QStringLiteral("{}"))).errorAs<StorageException>());
        QVERIFY(testsupport::awaitTask(service.saveVersionInfo("2", "1", "u")).errorAs<StorageException>());
    }

    void tokenInKeychain()
    {
        // Needs a real secrets service, so it runs only in a session that announces one through
        // the environment.
        if (qEnvironmentVariableIsEmpty("KESTROVA_KEYRING"))
            QSKIP("No secrets service in this session (scripts/test-session.sh starts one)");
        TemporaryPreferences prefs;
        const QString fallbackPath = prefs.directory() + "/secrets.json";
        // Uses the real keychain backend under a service name for tests, which keeps these entries
        // apart from others in the same keyring.
        auto secrets = std::make_shared<SecretStore>(
            std::make_unique<KeychainSecretBackend>(QStringLiteral("com.brevant.kestrova.tests")),
            std::make_unique<OwnerOnlyFileSecretBackend>(fallbackPath));
        auto store = std::make_shared<PreferencesStore>(prefs.filePath());
        SharedPreferencesService service(store, secrets);

        const auto fresh = testsupport::awaitTask(service.fetchToken());
        QVERIFY2(fresh.isOk() && !fresh.value(), qPrintable(fresh.toString()));
        QVERIFY(testsupport::awaitTask(service.saveToken(QStringLiteral("tok-123"))).isOk());
        QCOMPARE(testsupport::awaitTask(service.fetchToken()).value(), std::optional<QString>("tok-123"));
        // The token must be in the keychain alone: the fallback is not in use, its file was not
        // even created, and the preferences have no entry under TOKEN.
        QVERIFY(!secrets->usingFallback());
        QVERIFY(!QFile::exists(fallbackPath));
        QVERIFY(!store->containsKey("TOKEN"));

        // Saving nullopt signs out, which also leaves the real keyring without the token of this
        // test.
        QVERIFY(testsupport::awaitTask(service.saveToken(std::nullopt)).isOk());
        const auto removed = testsupport::awaitTask(service.fetchToken());
        QVERIFY(removed.isOk() && !removed.value());
    }

    void tokenFallsBackToOwnerOnlyFile()
    {
        TemporaryPreferences prefs;
        // The folder secrets is not made by the test, so the file backend has to create it with
        // its first write.
        const QString fallbackPath = prefs.directory() + "/secrets/secrets.json";
        auto keychain = std::make_unique<ScriptedKeychain>(SecretReply::Status::Unavailable);
        // Taken before the keychain moves into the secret store, which owns it from then on. The
        // pointer holds for as long as secrets lives.
        ScriptedKeychain *keychainPtr = keychain.get();
        auto secrets = std::make_shared<SecretStore>(std::move(keychain),
                                                     std::make_unique<OwnerOnlyFileSecretBackend>(fallbackPath));
        SharedPreferencesService service(std::make_shared<PreferencesStore>(prefs.filePath()), secrets);

        // Nothing was saved yet and the preferences are new, so this fetch makes no keychain call.
        // The two calls counted further down are the refused write and the removal after it.
        const auto fresh = testsupport::awaitTask(service.fetchToken());
        QVERIFY2(fresh.isOk() && !fresh.value(), qPrintable(fresh.toString()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No keychain service answers"));
        QVERIFY(testsupport::awaitTask(service.saveToken(QStringLiteral("tok-456"))).isOk());
        QVERIFY(secrets->usingFallback());
        QCOMPARE(testsupport::awaitTask(service.fetchToken()).value(), std::optional<QString>("tok-456"));
        // Once fallen back, the keychain is asked only to drop an older copy (and warns once).
        QCOMPARE(keychainPtr->calls, 2);
        QCOMPARE(permissionsOf(fallbackPath), kOwnerOnly);

        // The sign-out has to clear the fallback file as well, since that is where this token was
        // written.
        QVERIFY(testsupport::awaitTask(service.saveToken(std::nullopt)).isOk());
        QVERIFY(!testsupport::awaitTask(service.fetchToken()).value());
    }

    // Wherever the last write put the token, the next start reads it; a sign-out leaves it
    // nowhere.
    void tokenSurvivesARestartWhereverItWasWritten_data()
    {
        QTest::addColumn<bool>("refuseWrites");
        QTest::addColumn<bool>("olderCopyInKeychain");
        QTest::newRow("keychain") << false << false;
        QTest::newRow("keychain refuses, file") << true << false;
        // A refused write alone would leave tok-old in the keyring. The save has to drop it, or a
        // later start could read the old token back in place of tok-new.
        QTest::newRow("keychain refuses, older copy there") << true << true;
    }

    void tokenSurvivesARestartWhereverItWasWritten()
    {
        QFETCH(bool, refuseWrites);
        QFETCH(bool, olderCopyInKeychain);
        TemporaryPreferences prefs;
        const QString fallbackPath = prefs.directory() + "/secrets/secrets.json";
        MemoryKeychain keyring;
        if (olderCopyInKeychain)
            keyring.entries.insert(QStringLiteral("TOKEN"), QStringLiteral("tok-old"));
        keyring.refuseWrites = refuseWrites;
        // Plays one start of the app: new stores and a new service over the same files and the
        // same keyring, so nothing passes from start to start in memory.
        const auto start = [&] {
            auto secrets = std::make_shared<SecretStore>(std::make_unique<SharedKeychain>(&keyring),
                                                         std::make_unique<OwnerOnlyFileSecretBackend>(fallbackPath));
            return std::make_unique<SharedPreferencesService>(std::make_shared<PreferencesStore>(prefs.filePath()),
                                                              secrets);
        };
        if (refuseWrites)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No keychain service answers"));
        // The service returned by start() is destroyed at the end of this statement, after the
        // task has finished, so each call below begins anew.
        QVERIFY(testsupport::awaitTask(start()->saveToken(QStringLiteral("tok-new"))).isOk());

        // Two restarts, as a start that reads the token may itself change what the next one finds.
        for (int restart = 0; restart < 2; ++restart) {
            const auto read = testsupport::awaitTask(start()->fetchToken());
            QVERIFY2(read.isOk(), qPrintable(read.toString()));
            QCOMPARE(read.value(), std::optional<QString>("tok-new"));
        }

        QVERIFY(testsupport::awaitTask(start()->saveToken(std::nullopt)).isOk());
        const auto signedOut = testsupport::awaitTask(start()->fetchToken());
        QVERIFY(signedOut.isOk() && !signedOut.value());
        // Fetching nothing is not proof enough: the preferences could record a sign-out while the
        // entry stayed behind in the keyring.
        QVERIFY(!keyring.entries.contains(QStringLiteral("TOKEN")));
    }

    // The keychain is read only where a token may have been saved: never on a first run (the
    // preferences file is new), nor after a sign-out; without a mark (an earlier build wrote
    // the file) it is read once and the answer marked.
    void keychainIsReadOnlyWhereATokenWasSaved_data()
    {
        QTest::addColumn<QString>("history");
        // A null text stands for no token expected; the test turns it into nullopt.
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("readsFirstStart");
        QTest::addColumn<int>("readsSecondStart");
        QTest::newRow("first run, old keyring entry") << "first run" << QString() << 0 << 0;
        QTest::newRow("signed in by an earlier build") << "earlier build, signed in" << "tok-old" << 1 << 1;
        // Differs from the row above at the second start. The first read finds nothing and that
        // answer is marked, so the keyring is left alone from then on; a token found is read again
        // at each start.
        QTest::newRow("earlier build, signed out") << "earlier build" << QString() << 1 << 0;
        QTest::newRow("signed in") << "signed in" << "tok-new" << 1 << 1;
        // Saving nullopt leaves a mark of its own, so unlike the earlier build's file this one
        // needs no read to find out.
        QTest::newRow("signed out") << "signed out" << QString() << 0 << 0;
        // An unreadable file is started afresh without the mark it may have held: the
        // keychain answers once, as for an earlier build's file, and the answer is marked.
        QTest::newRow("unreadable file, signed in") << "unreadable, signed in" << "tok-old" << 1 << 1;
        QTest::newRow("unreadable file, signed out") << "unreadable" << QString() << 1 << 0;
    }

    void keychainIsReadOnlyWhereATokenWasSaved()
    {
        QFETCH(QString, history);
        QFETCH(QString, token);
        QFETCH(int, readsFirstStart);
        QFETCH(int, readsSecondStart);
        TemporaryPreferences prefs;
        MemoryKeychain keyring;
        const auto start = [&] {
            auto secrets = std::make_shared<SecretStore>(
                std::make_unique<SharedKeychain>(&keyring),
                std::make_unique<OwnerOnlyFileSecretBackend>(prefs.directory() + "/secrets.json"));
            return std::make_unique<SharedPreferencesService>(std::make_shared<PreferencesStore>(prefs.filePath()),
                                                              secrets);
        };
        // Only the keyring is filled here. Touching the preferences would create the file, and the
        // start would no longer count as a first run.
        if (history == "first run") {
            keyring.entries.insert(QStringLiteral("TOKEN"), QStringLiteral("left by a removed install"));
        } else if (history.startsWith("unreadable")) {
            writeFile(prefs.filePath(), unreadableSettingsBytes());
            if (history.endsWith("signed in"))
                keyring.entries.insert(QStringLiteral("TOKEN"), QStringLiteral("tok-old"));
            // Announced once for both starts: the first moves the file aside, and the second must
            // find a readable one.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences file was not readable; kept as"));
        } else if (history.startsWith("earlier build")) {
            // The key itself does not matter. It makes the file exist without the mark that a save
            // or a sign-out through the service would leave.
            prefs.open()->setValue(QStringLiteral("language"), QStringLiteral("en"));
            if (history.endsWith("signed in"))
                keyring.entries.insert(QStringLiteral("TOKEN"), QStringLiteral("tok-old"));
        } else {
            // These two histories are made through the service, so the preferences hold the marks
            // that real use leaves.
            QVERIFY(testsupport::awaitTask(start()->saveToken(QStringLiteral("tok-new"))).isOk());
            if (history == "signed out")
                QVERIFY(testsupport::awaitTask(start()->saveToken(std::nullopt)).isOk());
        }
        const std::optional<QString> expected = token.isNull() ? std::nullopt : std::optional<QString>(token);
        for (const int reads : {readsFirstStart, readsSecondStart}) {
            // Reset for each start, so the number stands for one fetch by a new service and leaves
            // out reads made while the history was set up.
            keyring.reads = 0;
            const auto read = testsupport::awaitTask(start()->fetchToken());
            QVERIFY2(read.isOk(), qPrintable(read.toString()));
            QCOMPARE(read.value(), expected);
            QCOMPARE(keyring.reads, reads);
        }
        // Whichever way the token was found, it must not have been copied into the preferences.
        QVERIFY(!prefs.open()->contains(QStringLiteral("TOKEN")));
    }

    void keychainRefusalIsAnError()
    {
        TemporaryPreferences prefs;
        // Failed is not Unavailable: this keychain answers but does not do the work, and that must
        // reach the caller as an error without a switch to the file.
        auto secrets = std::make_shared<SecretStore>(std::make_unique<ScriptedKeychain>(SecretReply::Status::Failed),
                                                     std::make_unique<OwnerOnlyFileSecretBackend>(prefs.directory() + "/s.json"));
        SharedPreferencesService service(std::make_shared<PreferencesStore>(prefs.filePath()), secrets);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to set token"));
        const auto result = testsupport::awaitTask(service.saveToken(QStringLiteral("tok")));
        QVERIFY2(result.errorAs<StorageException>(), qPrintable(result.toString()));
        // The error must not quote the token. The quotation mark in the pattern matters, as the
        // plain letters tok also occur in the word token.
        QVERIFY(!result.error().toString().contains("tok\""));
        QVERIFY(!secrets->usingFallback());
    }
};

KESTROVA_TEST_MAIN(TestSharedPreferencesService)
#include "tst_shared_preferences_service.moc"
