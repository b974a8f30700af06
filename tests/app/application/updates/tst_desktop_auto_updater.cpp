/*
 * Tests desktop updates at two levels. With FakePlatform, events and refusals are sent by hand to
 * check how DesktopAutoUpdater turns them into its state. With AppcastSoftwareUpdater, a local
 * server supplies a feed and a package, which pass through parsing, download, signature and
 * version checks before a fake installer may get the file. Awaiting check() does not mean that the
 * download has ended, so these tests wait for a final phase or event before they compare. The
 * later tests serve endless, slow or refused transfers and check that these end cleanly and are
 * fetched again only when they should be.
 */
#include "app_update_routes.h"
#include "application/updates/desktop_auto_updater.h"
#include "case_cost.h"
#include "coro_wait.h"
#include "fake_clock.h"
#include "hostile_server.h"
#include "local_service_fixture.h"
#include "platform/update/appcast_software_updater.h"
#include "ui/core/update/desktop_update_banner_model.h"
#include "utils/app_exception.h"

#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>

#include <atomic>

using testsupport::awaitTask;

namespace {

// The framework as the updater sees it: commands recorded, refusals on request, events sent
// by the test. Like the real channel it answers on a later turn of the event loop, so a test
// can look at the state before the answer.
class FakePlatform : public DesktopUpdaterPlatform {
public:
    // Filled in step with arguments: the same index in both lists is one command.
    QStringList methods;
    QList<QVariantMap> arguments;
    int listens = 0;
    QHash<QString, QString> refuse; // method → message of its PlatformException

    QCoro::Task<Result<void>> invoke(QString method, QVariantMap args) override
    {
        methods.append(method);
        arguments.append(args);
        // The command is recorded before this pause, so a test sees it at once, while the answer
        // needs a turn of the event loop. The refusal is looked up after the pause.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (refuse.contains(method))
            co_return Result<void>::error(PlatformException(QStringLiteral("failed"), refuse.value(method)));
        co_return Result<void>::ok();
    }
    void listen() override { ++listens; }
    // Wraps the data in the map form the updater expects. The signal is delivered directly, so a
    // test can compare the state on the next line.
    void send(const QString &type, const QVariantMap &data = {})
    {
        emit event(QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}});
    }
};

// An Ed25519 key pair made for the test.
struct SigningKey {
    // Owned by this object and freed in its destructor. Each SigningKey generates a new pair,
    // which is how signatures() gets a foreign key.
    EVP_PKEY *key = nullptr;
    SigningKey()
    {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~SigningKey() { EVP_PKEY_free(key); }
    QByteArray publicKey() const
    {
        QByteArray raw(32, 0);
        // Goes in as the room in the buffer and comes out as the length written; a raw Ed25519
        // public key takes 32 bytes.
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &size);
        return raw;
    }
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray signature(64, 0);
        size_t size = 64;
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so no digest may be named, and the message has to be
        // signed in one call instead of in pieces.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return signature;
    }
};

class FakeInstaller : public PackageInstaller {
public:
    QStringList installed;
    QCoro::Task<Result<void>> install(QString packagePath) override
    {
        installed.append(packagePath);
        co_return Result<void>::ok();
    }
};

// Builds a feed with an old item first and the offered one second, so taking the first item would
// be wrong. Length and signature are written as given and not checked against any package, which
// lets a test announce what it does not serve.
QByteArray appcastFor(const QString &baseUrl, const QString &version, qint64 length, const QByteArray &signature)
{
    // Plain literals: moc cannot read past a raw string here.
    return QStringLiteral("<?xml version=\"1.0\"?>\n"
                          "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>\n"
                          "<item><title>Old</title><enclosure url=\"%1/updates/old.deb\" sparkle:version=\"0.9.0\" "
                          "length=\"3\" sparkle:edSignature=\"AA==\"/></item>\n"
                          "<item><title>New</title><enclosure url=\"%1/updates/kestrova_%2.deb\" sparkle:version=\"%2\" "
                          "length=\"%3\" sparkle:edSignature=\"%4\"/></item>\n"
                          "</channel></rss>")
        .arg(baseUrl, version, QString::number(length), QString::fromLatin1(signature.toBase64()))
        .toUtf8();
}

// A Debian package of the given version whose control and data members are compressed as
// dpkg-deb's -Z names it, carrying payload as its one file; empty when dpkg-deb failed.
QByteArray debianPackage(const QString &version, const QString &compression, const QByteArray &payload = "k")
{
    // The directory goes away on return, so the package is handed back as bytes and not as a path.
    QTemporaryDir dir;
    QDir root(dir.path());
    if (!root.mkpath(QStringLiteral("tree/DEBIAN")) || !root.mkpath(QStringLiteral("tree/usr/share/kestrova")))
        return {};
    QFile control(root.filePath(QStringLiteral("tree/DEBIAN/control")));
    QFile file(root.filePath(QStringLiteral("tree/usr/share/kestrova/payload")));
    if (!control.open(QIODevice::WriteOnly) || !file.open(QIODevice::WriteOnly))
        return {};
    control.write("Package: kestrova\nVersion: " + version.toUtf8()
                  + "\nArchitecture: all\nMaintainer: Brevant <support@kestrova.example>\nDescription: test\n");
    file.write(payload);
    // Both files are closed before dpkg-deb starts, so that it does not read them while text is
    // still buffered.
    control.close();
    file.close();
    QProcess build;
    // The option --root-owner-group records root as the owner of the files, so the build needs no
    // root rights.
    build.start(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("-Z") + compression,
                                             QStringLiteral("--build"), root.filePath(QStringLiteral("tree")),
                                             root.filePath(QStringLiteral("out.deb"))});
    // A dpkg-deb that is not installed also ends here, since waiting for a process that never
    // started fails. Callers have to check for an empty result.
    if (!build.waitForFinished(30'000) || build.exitStatus() != QProcess::NormalExit || build.exitCode() != 0)
        return {};
    QFile out(root.filePath(QStringLiteral("out.deb")));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

constexpr qint64 kMiB = 1024 * 1024;

QByteArray head(const QByteArray &contentType, const QByteArray &more = {})
{
    // Each line passed in more has to bring its own line end; the last one added here is the blank
    // line that closes the header.
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n" + more + "\r\n";
}

QByteArray contentLength(qint64 length)
{
    return "Content-Length: " + QByteArray::number(length) + "\r\n";
}

// A whole answer on a connection of its own.
void answer(HostileConnection &c, const QByteArray &contentType, const QByteArray &body)
{
    // Closing after each answer makes the client open a new connection for its next request, so a
    // handler deals with one request each time.
    c.send(head(contentType, contentLength(body.size()) + "Connection: close\r\n") + body);
    c.close();
}

// The framework, the updater over it and what both report, against one feed.
struct UpdaterRig {
    // The order of these members matters: the framework is built from the network, the directory
    // and the installer, and the updater from the framework. They are destroyed the other way
    // round.
    QNetworkAccessManager network;
    QTemporaryDir downloads;
    std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
    AppcastSoftwareUpdater framework;
    DesktopAutoUpdater updater{&framework};
    QStringList events;

    UpdaterRig(const QUrl &feed, const QString &running, const QByteArray &publicKey, AppcastLimits limits = {},
               Clock *clock = nullptr)
        : framework(&network, {feed, running, publicKey, downloads.path()}, installer, limits, clock)
    {
        // Keeps only the type of each event, in order, so a test can tell a new failure from one
        // already shown in the state.
        QObject::connect(&framework, &DesktopUpdaterPlatform::event, &framework, [this](const QVariant &message) {
            events.append(message.toMap().value(QStringLiteral("type")).toString());
        });
    }
    // True at the two phases where a check that found an offer comes to rest. A check that finds
    // nothing newer goes back to the initial state and is not covered, because that state cannot
    // be told from not having started.
    bool ended() const
    {
        return updater.state().phase == DesktopUpdatePhase::readyToInstall
            || updater.state().phase == DesktopUpdatePhase::error;
    }
};

} // namespace

class TestDesktopAutoUpdater : public QObject {
    Q_OBJECT
private slots:
    // Each event of the framework moves the state as the table says.
    void nativeEvents()
    {
        FakePlatform platform;
        DesktopAutoUpdater updater(&platform);
        awaitTask(updater.init());
        platform.send(QStringLiteral("checking"));
        QCOMPARE(updater.state().phase, DesktopUpdatePhase::checking);
        platform.send(QStringLiteral("update-available"), {{QStringLiteral("version"), QStringLiteral("1.2.3")}});
        QCOMPARE(updater.state(), (DesktopUpdateState{DesktopUpdatePhase::downloading, 0, QStringLiteral("1.2.3"), {}}));
        // No version, or an empty one: the one shown before stays.
        platform.send(QStringLiteral("update-available"), {{QStringLiteral("version"), QString()}});
        QCOMPARE(updater.state().version, std::optional<QString>(QStringLiteral("1.2.3")));
        // A total of 0 gives a progress of 0 instead of a division by zero.
        platform.send(QStringLiteral("download-progress"), {{QStringLiteral("received"), 50}, {QStringLiteral("total"), 0}});
        QCOMPARE(updater.state().progress, 0.0);
        // 150 of 100 would be 1.5; progress is capped at 1.
        platform.send(QStringLiteral("download-progress"), {{QStringLiteral("received"), 150}, {QStringLiteral("total"), 100}});
        QCOMPARE(updater.state().progress, 1.0);
        // A number sent as text does not count: this gives 0, not 0.7.
        platform.send(QStringLiteral("download-progress"), {{QStringLiteral("received"), QStringLiteral("7")}, {QStringLiteral("total"), 10}});
        QCOMPARE(updater.state().progress, 0.0);
        platform.send(QStringLiteral("extracting"), {{QStringLiteral("progress"), 2.5}});
        QCOMPARE(updater.state().phase, DesktopUpdatePhase::extracting);
        QCOMPARE(updater.state().progress, 1.0);
        // Without a version in the event the earlier 1.2.3 stays, and progress becomes 1.
        platform.send(QStringLiteral("update-ready"));
        QCOMPARE(updater.state(), (DesktopUpdateState{DesktopUpdatePhase::readyToInstall, 1, QStringLiteral("1.2.3"), {}}));
        // An unknown type changes nothing, so a framework that sends further events does not
        // disturb the state.
        platform.send(QStringLiteral("something-new"));
        QCOMPARE(updater.state().phase, DesktopUpdatePhase::readyToInstall);
        // Neither a payload that is no map nor a map without a type may move the state.
        emit platform.event(QStringLiteral("not a map"));
        emit platform.event(QVariantMap{{QStringLiteral("data"), QVariantMap{}}});
        QCOMPARE(updater.state().phase, DesktopUpdatePhase::readyToInstall);
        // Without a message a general text is used; the version and progress shown before are
        // cleared.
        platform.send(QStringLiteral("error"));
        QCOMPARE(updater.state(), (DesktopUpdateState{DesktopUpdatePhase::error, 0, {}, QStringLiteral("Update error")}));
        platform.send(QStringLiteral("update-not-available"));
        QCOMPARE(updater.state(), DesktopUpdateState{});
    }

    // init subscribes and switches scheduled checks off once; install shows installing at once
    // and a refusal as an error; the same state twice notifies once.
    void commands()
    {
        FakePlatform platform;
        DesktopAutoUpdater updater(&platform);
        QSignalSpy changed(&updater, &DesktopAutoUpdater::stateChanged);
        awaitTask(updater.init());
        // The second call neither subscribes again, which would deliver each event twice, nor
        // sends the command again.
        awaitTask(updater.init());
        QCOMPARE(platform.listens, 1);
        QCOMPARE(platform.methods, QStringList{QStringLiteral("setScheduledCheckInterval")});
        QCOMPARE(platform.arguments.first().value(QStringLiteral("interval")).toInt(), 0);

        awaitTask(updater.check());
        QCOMPARE(platform.methods.last(), QStringLiteral("checkForUpdates"));
        QCOMPARE(platform.arguments.last().value(QStringLiteral("inBackground")).toBool(), true);
        // Asking for a check does not change the state by itself; that waits for the framework's
        // "checking" event.
        QCOMPARE(changed.count(), 0);

        platform.send(QStringLiteral("update-ready"), {{QStringLiteral("version"), QStringLiteral("1.2.3")}});
        platform.send(QStringLiteral("update-ready"), {{QStringLiteral("version"), QStringLiteral("1.2.3")}});
        QCOMPARE(changed.count(), 1);

        platform.refuse.insert(QStringLiteral("installUpdate"), QStringLiteral("disk full"));
        // Not awaited yet: the call runs up to the fake's pause, which leaves the installing phase
        // visible before the refusal arrives.
        auto installing = updater.install();
        QCOMPARE(updater.state().phase, DesktopUpdatePhase::installing);
        awaitTask(std::move(installing));
        QCOMPARE(updater.state(), (DesktopUpdateState{DesktopUpdatePhase::error, 0, {}, QStringLiteral("disk full")}));

        // A refused cancel is not shown to the user: dismissing still ends in the initial state,
        // without the text "busy".
        platform.refuse.insert(QStringLiteral("cancelUpdate"), QStringLiteral("busy"));
        awaitTask(updater.dismiss());
        QCOMPARE(updater.state(), DesktopUpdateState{});
    }

    // Against a feed: the signed package is downloaded with progress, verified and handed to
    // the installer; a tampered one is refused and never reaches it.
    void feedDownloadVerifyInstall_data()
    {
        QTest::addColumn<bool>("tampered");
        QTest::newRow("signed") << false;
        QTest::newRow("tampered") << true;
    }
    void feedDownloadVerifyInstall()
    {
        QFETCH(bool, tampered);
        LocalServiceFixture service;
        SigningKey key;
        // Stored uncompressed, because 300,000 equal bytes would otherwise shrink to almost
        // nothing and the download would be too small to be a useful trial.
        const QByteArray package = debianPackage(QStringLiteral("1.2.3"), QStringLiteral("none"), QByteArray(300'000, 'k'));
        QVERIFY(package.size() > 300'000);
        AppUpdateRoutesState &state = appUpdateRoutesState(service.service());
        QByteArray served = package;
        if (tampered)
            served[1000] = 'x';
        state.updateFiles.insert(QStringLiteral("kestrova_1.2.3.deb"), served);
        state.appcast = appcastFor(service.baseUrl(), QStringLiteral("1.2.3"), package.size(), key.sign(package));

        QNetworkAccessManager network;
        QTemporaryDir downloads;
        auto installer = std::make_shared<FakeInstaller>();
        AppcastSoftwareUpdater framework(&network,
                                         {QUrl(service.baseUrl() + QStringLiteral("/appcast.xml")),
                                          QStringLiteral("1.0.0"), key.publicKey(), downloads.path()},
                                         installer);
        DesktopAutoUpdater updater(&framework);
        QList<DesktopUpdateState> seen;
        // Copies the state at each change, because the downloading phase is over by the time the
        // final one is compared.
        connect(&updater, &DesktopAutoUpdater::stateChanged, this, [&] { seen.append(updater.state()); });
        awaitTask(updater.check());
        QTRY_VERIFY(updater.state().phase == DesktopUpdatePhase::readyToInstall
                    || updater.state().phase == DesktopUpdatePhase::error);
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](const DesktopUpdateState &s) {
            return s.phase == DesktopUpdatePhase::downloading && s.version == QStringLiteral("1.2.3");
        }));
        if (tampered) {
            QCOMPARE(updater.state().phase, DesktopUpdatePhase::error);
            QCOMPARE(updater.errorText(), QStringLiteral("Package verification failed, please retry"));
            // Installing after the failure must not reach the installer, and the refused file must
            // already be gone from the download directory.
            awaitTask(updater.install());
            QVERIFY(installer->installed.isEmpty());
            QVERIFY(QDir(downloads.path()).isEmpty());
            return;
        }
        QCOMPARE(updater.state().version, std::optional<QString>(QStringLiteral("1.2.3")));
        awaitTask(updater.install());
        QCOMPARE(installer->installed.size(), 1);
        QFile file(installer->installed.first());
        // Reads back the file that was handed over, to show that it holds exactly the signed
        // bytes.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), package);
        QCOMPARE(updater.state().phase, DesktopUpdatePhase::installed);
    }

    // Nothing newer than the running version: back to idle.
    void nothingNewer()
    {
        LocalServiceFixture service;
        QNetworkAccessManager network;
        SigningKey key;
        // The newest item carries the running version itself, so equal does not count as newer. No
        // package is fetched, and the updater below gets no download directory.
        appUpdateRoutesState(service.service()).appcast =
            appcastFor(service.baseUrl(), QStringLiteral("1.0.0"), 3, key.sign("abc"));
        AppcastSoftwareUpdater framework(&network,
                                         {QUrl(service.baseUrl() + QStringLiteral("/appcast.xml")),
                                          QStringLiteral("1.0.0"), key.publicKey(), QString()},
                                         std::make_shared<FakeInstaller>());
        DesktopAutoUpdater updater(&framework);
        QSignalSpy changed(&updater, &DesktopAutoUpdater::stateChanged);
        awaitTask(updater.check());
        // Waiting for two changes shows that the check went through its checking phase; the final
        // state alone equals the one before the check.
        QTRY_COMPARE(changed.count(), 2); // checking, then idle
        QCOMPARE(updater.state(), DesktopUpdateState{});
    }

    // A feed that is no appcast is a failed check, never "up to date".
    void brokenFeedIsAnError_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::newRow("malformed XML") << QByteArray("<?xml version=\"1.0\"?><rss><channel><item></rss>");
        QTest::newRow("JSON") << QByteArray("{\"version\":\"9.9.9\",\"url\":\"http://127.0.0.1/x.deb\"}");
        // Nested entities: c is eight times b, b is eight times a, and a has ten characters, so
        // the title would grow to 640. Even this small expansion has to make the feed unreadable.
        QTest::newRow("entity expansion") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><rss version=\"2.0\"><channel><title>&c;</title></channel></rss>");
        QTest::newRow("empty") << QByteArray();
        // Well-formed XML, so only the name of the root element can give it away.
        QTest::newRow("another root") << QByteArray("<?xml version=\"1.0\"?><feed><entry/></feed>");
    }
    void brokenFeedIsAnError()
    {
        QFETCH(QByteArray, feed);
        // The parser is tried on its own first, then through a whole check, where its error must
        // reach the user as a failed check.
        QVERIFY(newestAppcastItem(feed).isError());
        LocalServiceFixture service;
        QNetworkAccessManager network;
        SigningKey key;
        appUpdateRoutesState(service.service()).appcast = feed;
        AppcastSoftwareUpdater framework(&network,
                                         {QUrl(service.baseUrl() + QStringLiteral("/appcast.xml")),
                                          QStringLiteral("1.0.0"), key.publicKey(), QString()},
                                         std::make_shared<FakeInstaller>());
        DesktopAutoUpdater updater(&framework);
        // Has to be set before the check. It also demands the warning: the test fails when the
        // message is never logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unreadable update feed"));
        awaitTask(updater.check());
        QTRY_COMPARE(updater.state().phase, DesktopUpdatePhase::error);
        QCOMPARE(updater.errorText(), QStringLiteral("Update check failed"));
    }

    // The version inside the signed package decides, in Debian's ordering, whatever the feed
    // labels it: only a package newer than the running program reaches the installer, in an
    // owner-only file, whichever way its control member is compressed.
    void packageVersionDecides_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("packaged"); // none: signed bytes that are no package
        QTest::addColumn<QString>("compression");
        QTest::addColumn<QString>("refusal"); // none: handed over
        const QString older = QStringLiteral("This update is not newer than the installed version");
        QTest::newRow("newer, gzip") << "1.0.0" << "1.2.3" << "gzip" << QString();
        QTest::newRow("newer, xz") << "1.0.0" << "1.2.3" << "xz" << QString();
        QTest::newRow("newer, zstd") << "1.0.0" << "1.2.3" << "zstd" << QString();
        // A version without an epoch counts as epoch 0, so 1:1.0.0 is newer than 1.2.0 although
        // its other numbers are lower.
        QTest::newRow("an epoch outranks the rest") << "1.2.0" << "1:1.0.0" << "xz" << QString();
        QTest::newRow("older, labelled newer") << "1.0.0" << "0.9.0" << "xz" << older;
        QTest::newRow("the running version") << "1.0.0" << "1.0.0" << "gzip" << older;
        // In Debian's ordering a tilde sorts before the end of the text, so 1.2.0~rc1 comes before
        // 1.2.0.
        QTest::newRow("a pre-release of the running version") << "1.2.0" << "1.2.0~rc1" << "zstd" << older;
        // The bytes are signed correctly but are no package, so no version can be read; the user
        // sees the same text as for a bad signature.
        QTest::newRow("no package") << "1.0.0" << QString() << QString()
                                    << QStringLiteral("Package verification failed, please retry");
    }
    void packageVersionDecides()
    {
        QFETCH(QString, running);
        QFETCH(QString, packaged);
        QFETCH(QString, compression);
        QFETCH(QString, refusal);
        const QByteArray package = packaged.isEmpty() ? QByteArray(5000, 'k') : debianPackage(packaged, compression);
        QVERIFY(!package.isEmpty());
        LocalServiceFixture service;
        SigningKey key;
        AppUpdateRoutesState &state = appUpdateRoutesState(service.service());
        state.updateFiles.insert(QStringLiteral("kestrova_1.2.3.deb"), package);
        // The feed says 1.2.3 and the signature fits in every row, so the rows differ only in the
        // running version and in what the package holds.
        state.appcast = appcastFor(service.baseUrl(), QStringLiteral("1.2.3"), package.size(), key.sign(package));
        UpdaterRig rig(QUrl(service.baseUrl() + QStringLiteral("/appcast.xml")), running, key.publicKey());
        awaitTask(rig.updater.check());
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 10'000);
        if (!refusal.isEmpty()) {
            QCOMPARE(rig.updater.state().phase, DesktopUpdatePhase::error);
            QCOMPARE(rig.updater.errorText(), refusal);
            // The refused package is removed before any install is tried, not only when one is
            // asked for.
            QVERIFY(QDir(rig.downloads.path()).isEmpty());
            awaitTask(rig.updater.install());
            QVERIFY(rig.installer->installed.isEmpty());
            return;
        }
        awaitTask(rig.updater.install());
        QCOMPARE(rig.installer->installed.size(), 1);
        QFile file(rig.installer->installed.first());
        // Masks out read and write for the owner and the current user; any bit left over would
        // mean access for group or others, or an executable file.
        QCOMPARE(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), package);
        // One file under its final name: no partial download is left beside it.
        QCOMPARE(QDir(rig.downloads.path()).entryList(QDir::Files), QStringList{QStringLiteral("kestrova_1.2.3.deb")});
    }

    // A feed or package without end fails at its cap, soon and in little memory, whether its
    // length is announced, never told or hidden under a compression; the package's cap is above
    // the memory bound, so it must go to disk as it comes, and nothing of it stays there.
    void endlessTransferFailsAtItsCap_data()
    {
        QTest::addColumn<bool>("package");
        QTest::addColumn<QString>("framing");
        QTest::newRow("endless feed") << false << "until close";
        QTest::newRow("endless gzip-encoded feed") << false << "gzip";
        QTest::newRow("feed announced past its cap") << false << "announced";
        QTest::newRow("endless package") << true << "until close";
        QTest::newRow("endless gzip-encoded package") << true << "gzip";
        QTest::newRow("package announced past its cap") << true << "announced";
    }
    void endlessTransferFailsAtItsCap()
    {
        QFETCH(bool, package);
        QFETCH(QString, framing);
        const AppcastLimits limits{.maxFeedBytes = 64 * 1024, .maxPackageBytes = 96 * kMiB};
        const qint64 cap = package ? limits.maxPackageBytes : limits.maxFeedBytes;
        // A mebibyte of one byte, gzip-compressed: a small member sent again and again.
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-1c")});
        gzip.write(QByteArray(kMiB, '<'));
        // gzip ends its output only when its input ends, so without this the wait below would run
        // out.
        gzip.closeWriteChannel();
        QVERIFY(gzip.waitForFinished(10'000));
        // Gzip members may follow one another in a stream, so repeating this one never makes the
        // data invalid. Each unpacks to 1 MiB from roughly a thousandth of that, so the bytes on
        // the wire say little about what the client has to hold.
        const QByteArray member = gzip.readAllStandardOutput();
        QVERIFY(!member.isEmpty());
        SigningKey key;
        // Filled in only after the server exists, because the package address needs its port. The
        // handler holds a reference and is not asked before the check starts.
        QByteArray feed;
        HostileServer server([&feed, &member, package, framing, cap](HostileConnection &c) {
            const bool feedAsked = c.requestHead().startsWith("GET /appcast.xml");
            // In the package rows the feed is served whole, so that the transfer under test is the
            // package and not the feed.
            if (package && feedAsked) {
                answer(c, "application/rss+xml", feed);
                return;
            }
            const QByteArray type = feedAsked ? "application/rss+xml" : "application/vnd.debian.binary-package";
            if (framing == QLatin1String("announced")) {
                // One byte past the cap is announced and a single byte sent. Nothing more follows,
                // so the failure has to come from the announced length and not from counting what
                // arrives.
                c.send(head(type, contentLength(cap + 1)) + "<");
                return; // and nothing more
            }
            const bool gzipped = framing == QLatin1String("gzip");
            c.send(head(type, gzipped ? "Content-Encoding: gzip\r\nConnection: close\r\n" : "Connection: close\r\n"));
            // 1024 * 1024 * kMiB is 2 to the power of 40, far above either cap, so the client has
            // to be the one that stops.
            c.flood([&member, gzipped]() { return gzipped ? member : QByteArray(64 * 1024, '<'); }, 1024 * 1024 * kMiB);
        });
        // The feed names a length equal to the cap, so the offer itself is within the limit. The
        // signature fits no real package, but the transfer fails before it would be compared.
        feed = appcastFor(QStringLiteral("http://127.0.0.1:%1").arg(server.port()), QStringLiteral("1.2.3"), cap,
                          key.sign("k"));
        UpdaterRig rig(server.url(QStringLiteral("/appcast.xml")), QStringLiteral("1.0.0"), key.publicKey(), limits);
        // Created after the gzip member and the server are ready, so that preparing them is not
        // counted as the updater's cost.
        const testsupport::CaseCost cost;
        awaitTask(rig.updater.check());
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 20'000);
        cost.report(QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(rig.updater.state().phase, DesktopUpdatePhase::error);
        // These are the general failure texts, not the timed-out ones: it is the cap that ends the
        // transfer and not a deadline.
        QCOMPARE(rig.updater.errorText(), package ? QStringLiteral("Update failed") : QStringLiteral("Update check failed"));
        // The package cap is 96 MiB and the allowed growth 64 MiB, so holding the whole download
        // in memory would fail here.
        KESTROVA_VERIFY_GROWTH(cost, 64 * kMiB);
        QVERIFY(QDir(rig.downloads.path()).isEmpty());
        // The client has to drop the connection, not just stop reading. A feed served whole was
        // closed by the server, so it does not add to this count.
        QTRY_COMPARE(server.closedByClient(), 1);
    }

    // A feed or package that drips a byte at a time ends by its deadline with a failure that
    // says so, and the next check runs.
    void drippingTransferEndsByItsDeadline_data()
    {
        QTest::addColumn<bool>("package");
        QTest::addColumn<QString>("failure");
        QTest::newRow("feed") << false << "Update check timed out, please retry";
        QTest::newRow("package") << true << "Update download timed out, please retry";
    }
    void drippingTransferEndsByItsDeadline()
    {
        QFETCH(bool, package);
        QFETCH(QString, failure);
        SigningKey key;
        QByteArray feed;
        QByteArray quiet;
        // Tells the test that the slow transfer has begun, so the clock is not moved before there
        // is a deadline to pass.
        std::atomic<int> dripping = 0;
        HostileServer server([&feed, &quiet, &dripping, package](HostileConnection &c) {
            if (c.requestHead().startsWith("GET /quiet.xml")) {
                answer(c, "application/rss+xml", quiet);
            } else if (package && c.requestHead().startsWith("GET /appcast.xml")) {
                answer(c, "application/rss+xml", feed);
            } else {
                ++dripping;
                c.send(head("application/octet-stream", contentLength(100'000)));
                // The length announced above is honest and within the limits; only the speed is
                // wrong, so nothing but the deadline can end this.
                c.drip(QByteArray(100'000, '<'), 1, 200);
            }
        });
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        feed = appcastFor(base, QStringLiteral("1.2.3"), 100'000, key.sign("k"));
        // Offers the running version, so the check after the failure can end without a download.
        quiet = appcastFor(base, QStringLiteral("1.0.0"), 3, key.sign("abc"));
        // The deadlines pass when the test says: the transfers that must finish in time never
        // race the machine's speed.
        FakeClock clock;
        // Both deadlines are 1000 ms. In the package row the clock stands still while the feed is
        // read, so the advance below can only end the package transfer.
        UpdaterRig rig(server.url(QStringLiteral("/appcast.xml")), QStringLiteral("1.0.0"), key.publicKey(),
                       AppcastLimits{.feedDeadlineMs = 1000, .packageDeadlineMs = 1000}, &clock);
        awaitTask(rig.updater.check());
        QTRY_COMPARE(dripping.load(), 1);
        clock.advance(1000);
        QTRY_VERIFY(rig.ended());
        QCOMPARE(rig.updater.state().phase, DesktopUpdatePhase::error);
        QCOMPARE(rig.updater.errorText(), failure);
        QVERIFY(QDir(rig.downloads.path()).isEmpty());
        // Leaves only the events of the second check in the list, which is compared as a whole.
        rig.events.clear();
        // Passes another feed address for this one check. It has to run to its end, which shows
        // that the failed transfer no longer blocks the updater.
        awaitTask(rig.updater.check(server.url(QStringLiteral("/quiet.xml")).toString()));
        QTRY_COMPARE(rig.events, (QStringList{QStringLiteral("checking"), QStringLiteral("update-not-available")}));
        QCOMPARE(rig.updater.state(), DesktopUpdateState{});
    }

    // Each home page's banner starts a check, and the feed is read each time; a package
    // refused in this run is not fetched again until the user retries or the feed offers
    // another version or address. A package that merely did not arrive is asked for again.
    void refusedPackageIsFetchedOnce_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("downloads"); // package requests after each step
        const QString unverified = QStringLiteral("Package verification failed, please retry");
        const QString visits3 = QStringLiteral("visit,visit,visit,");
        // Makes five steps: steps("retry") gives visit, visit, visit, retry, visit. The last visit
        // shows whether a refusal after the fourth step is remembered as well.
        const auto steps = [&visits3](const QString &then) { return (visits3 + then + ",visit").split(','); };
        QTest::newRow("bad signature, home visits") << "signature" << unverified << steps("visit") << QList<int>{1, 1, 1, 1, 1};
        // The first visit downloads, the next two reuse the refusal, and the retry downloads again
        // and is refused again. The last visit adds nothing, so the count stays 2.
        QTest::newRow("bad signature, retry") << "signature" << unverified << steps("retry") << QList<int>{1, 1, 1, 2, 2};
        QTest::newRow("bad signature, new version")
            << "signature" << unverified << steps("new version") << QList<int>{1, 1, 1, 2, 2};
        QTest::newRow("bad signature, new address")
            << "signature" << unverified << steps("new address") << QList<int>{1, 1, 1, 2, 2};
        QTest::newRow("not newer, home visits") << "not newer" << "This update is not newer than the installed version"
                                                << steps("visit") << QList<int>{1, 1, 1, 1, 1};
        // Going past the size cap is remembered like a bad signature, although the text shown is
        // the general one.
        QTest::newRow("too large, home visits") << "too large" << "Update failed" << steps("visit") << QList<int>{1, 1, 1, 1, 1};
        // The package never arrived, so there is nothing to remember and each of the five visits
        // asks for it once more.
        QTest::newRow("missing, home visits") << "missing" << "Update failed" << steps("visit") << QList<int>{1, 2, 3, 4, 5};
    }
    void refusedPackageIsFetchedOnce()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, downloads);
        LocalServiceFixture service;
        SigningKey key;
        AppUpdateRoutesState &state = appUpdateRoutesState(service.service());
        const QByteArray package =
            refusal == QLatin1String("not newer") ? debianPackage(QStringLiteral("0.9.0"), QStringLiteral("gzip"))
                                                  : QByteArray(5000, 'k');
        QVERIFY(!package.isEmpty());
        // Puts a version on offer under a file name of its own, so a row can change the address
        // and keep the version. Called again, it replaces the feed, while files added before stay
        // available.
        const auto offer = [&](const QString &version, const QString &file) {
            QByteArray feed = appcastFor(service.baseUrl(), version, package.size(), key.sign(package));
            // The feed builder derives the file name from the version. For the first offer both
            // names are equal and this changes nothing; for "new address" only the name in the URL
            // changes.
            feed.replace("kestrova_" + version.toUtf8() + ".deb", file.toUtf8());
            state.appcast = feed;
            QByteArray served = package;
            // Changes one byte of the served copy only; the feed keeps the signature of the
            // original.
            if (refusal == QLatin1String("signature"))
                served[100] = 'x';
            // In the "missing" rows the feed still names the file, but the service has nothing to
            // send for it.
            if (refusal != QLatin1String("missing"))
                state.updateFiles.insert(file, served);
        };
        offer(QStringLiteral("1.2.3"), QStringLiteral("kestrova_1.2.3.deb"));
        AppcastLimits limits;
        if (refusal == QLatin1String("too large"))
            limits.maxPackageBytes = 1000;
        UpdaterRig rig(QUrl(service.baseUrl() + QStringLiteral("/appcast.xml")), QStringLiteral("1.0.0"),
                       key.publicKey(), limits);
        const auto requests = [&service](const QString &prefix) {
            // Counts by the start of the path, so that packages under different names are added
            // together.
            const QList<LocalService::Request> &all = service.service().requests();
            return int(std::count_if(all.cbegin(), all.cend(),
                                     [&prefix](const LocalService::Request &r) { return r.path.startsWith(prefix); }));
        };
        // Lives outside the loop because a retry presses the button of the banner from the step
        // before; a row therefore cannot begin with "retry".
        std::unique_ptr<DesktopUpdateBannerModel> banner;
        for (int i = 0; i < steps.size(); ++i) {
            const QString &step = steps.at(i);
            if (step == QLatin1String("new version"))
                offer(QStringLiteral("1.2.4"), QStringLiteral("kestrova_1.2.4.deb"));
            else if (step == QLatin1String("new address"))
                offer(QStringLiteral("1.2.3"), QStringLiteral("kestrova_1.2.3-1.deb"));
            // The state is already in its error phase from the step before, so only a fresh
            // "error" event shows that this step has finished.
            rig.events.clear();
            if (step == QLatin1String("retry")) {
                QCOMPARE(banner->actionLabel(), QStringLiteral("Retry"));
                banner->runAction();
            } else {
                // A new home page: a new banner, shown.
                banner = std::make_unique<DesktopUpdateBannerModel>(&rig.updater, nullptr);
                banner->start();
            }
            // The event is expected even when nothing is downloaded: a remembered refusal is
            // reported anew, so each new banner can show it.
            QTRY_VERIFY_WITH_TIMEOUT(rig.events.contains(QStringLiteral("error")), 10'000);
            QCOMPARE(rig.updater.state().phase, DesktopUpdatePhase::error);
            QCOMPARE(banner->detail(), message);
            // The feed is read once in every step, whether or not the package is fetched;
            // otherwise a new version or address would go unnoticed.
            QCOMPARE(requests(QStringLiteral("/appcast.xml")), i + 1);
            // Checked with a message of its own, since the two numbers alone would not say which
            // step of the row went wrong.
            QVERIFY2(requests(QStringLiteral("/updates/")) == downloads.at(i),
                     qPrintable(QStringLiteral("step %1 (%2): %3 package downloads, expected %4")
                                    .arg(i + 1)
                                    .arg(step)
                                    .arg(requests(QStringLiteral("/updates/")))
                                    .arg(downloads.at(i))));
        }
        QVERIFY(rig.installer->installed.isEmpty());
    }

    void signatures()
    {
        SigningKey key;
        const QByteArray data("package bytes");
        // One good case, then one change at a time: other data, another key pair, and an empty
        // signature, which has to be refused as well.
        QVERIFY(verifyEd25519(key.publicKey(), data, key.sign(data)));
        QVERIFY(!verifyEd25519(key.publicKey(), data + "!", key.sign(data)));
        QVERIFY(!verifyEd25519(SigningKey().publicKey(), data, key.sign(data)));
        QVERIFY(!verifyEd25519(key.publicKey(), data, QByteArray()));
        // Checks the size only: 32 bytes is the length of a raw Ed25519 public key.
        QCOMPARE(AppcastSoftwareUpdater::builtInPublicKey().size(), 32);
    }
};

QTEST_GUILESS_MAIN(TestDesktopAutoUpdater)
#include "tst_desktop_auto_updater.moc"
