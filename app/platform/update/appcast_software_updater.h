#pragma once

#include "platform/update/desktop_updater_platform.h"
#include "utils/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// Hands a verified package to the system's package installer.
class PackageInstaller {
public:
    virtual ~PackageInstaller() = default;
    // Ok once the installer has the package.
    virtual QCoro::Task<Result<void>> install(QString packagePath) = 0;
};

// Opens the package with the desktop's package installer (whatever handles .deb files).
class DesktopPackageInstaller : public PackageInstaller {
public:
    QCoro::Task<Result<void>> install(QString packagePath) override;
};

// Whether data carries a valid Ed25519 signature by the key (32 raw bytes).
bool verifyEd25519(const QByteArray &publicKey, QByteArrayView data, const QByteArray &signature);

// One release an appcast feed offers.
struct AppcastItem {
    QString version;
    QUrl url;
    qint64 length = 0;
    QByteArray signature; // raw Ed25519 signature
};

// The newest release of an RSS appcast (items with an enclosure naming its url,
// sparkle:version, length and sparkle:edSignature), or none; an error for a feed that is not
// one (malformed XML, another format, a DTD).
Result<std::optional<AppcastItem>> newestAppcastItem(const QByteArray &feed);
// -1, 0 or 1 comparing dotted version texts number by number.
int compareVersions(const QString &a, const QString &b);

// What one update check may cost. Qt's inactivity limit restarts on every byte, so a peer
// dripping a byte at a time never trips it: each transfer also has an overall deadline.
struct AppcastLimits {
    qint64 maxFeedBytes = 1024 * 1024;
    qint64 maxPackageBytes = 512LL * 1024 * 1024;
    int inactivityMs = 60'000;
    qint64 feedDeadlineMs = 2 * 60'000;
    // Half an hour: a package near its cap still arrives at a few Mbit/s.
    qint64 packageDeadlineMs = 30 * 60'000;
    // Reading the package's version with Debian's tools.
    int toolLimitMs = 30'000;
};

// This program's software-update framework: it reads an appcast feed, downloads the newer
// package with progress, verifies its Ed25519 signature against the key built into the
// program, checks that the package's own version is newer than the running one and hands it
// to the package installer only then. The package goes to an owner-only file as it arrives,
// through a bounded read buffer. It answers the updater's commands and reports on its
// progress channel. A package it refused is not fetched again in this run by a background
// check (every home page starts one); a check the user asks for ("inBackground" false) does.
class AppcastSoftwareUpdater : public DesktopUpdaterPlatform {
    Q_OBJECT
public:
    // Qt's buffer of a reply: a peer sending faster than we write waits on its socket.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    struct Options {
        QUrl feedUrl;
        QString currentVersion;
        QByteArray publicKey; // raw 32 bytes
        QString downloadDirectory;
    };

    // The transfers' deadlines run on clock (the system's when null).
    AppcastSoftwareUpdater(QNetworkAccessManager *network, Options options,
                           std::shared_ptr<PackageInstaller> installer, AppcastLimits limits = {},
                           Clock *clock = nullptr, QObject *parent = nullptr);
    ~AppcastSoftwareUpdater() override;

    QCoro::Task<Result<void>> invoke(QString method, QVariantMap arguments) override;
    void listen() override { m_listening = true; }

    // The key built into this program (a build setting), raw.
    static QByteArray builtInPublicKey();

private:
    enum class Transfer { complete, failed, tooLarge, timedOut, superseded };
    // What was wrong with a package itself, as against its transfer.
    enum class Refusal { tooLarge, unverified, notNewer };
    struct RefusedPackage {
        QString version;
        QUrl url;
        Refusal why;
    };
    static QString refusalText(Refusal why);

    QCoro::Task<> run(int generation);
    // Writes the body to sink as it arrives, up to limit bytes and within deadlineMs.
    QCoro::Task<Transfer> fetch(QUrl url, qint64 limit, qint64 deadlineMs, QIODevice *sink, bool reportProgress,
                                int generation);

    void emitEvent(const QString &type, const QVariantMap &data = {});
    void fail(const QString &message);

    QNetworkAccessManager *m_network;
    Options m_options;
    std::shared_ptr<PackageInstaller> m_installer;
    AppcastLimits m_limits;
    Clock *m_clock;
    bool m_listening = false;
    bool m_running = false;
    int m_generation = 0;
    QPointer<QNetworkReply> m_reply;
    std::optional<QString> m_readyPackage;
    QList<RefusedPackage> m_refused;
};
