#pragma once

#include "platform/update/desktop_updater_platform.h"
#include "utils/result.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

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
bool verifyEd25519(const QByteArray &publicKey, const QByteArray &data, const QByteArray &signature);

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

// This program's software-update framework: it reads an appcast feed, downloads the newer
// package with progress, verifies its Ed25519 signature against the key built into the
// program and hands it to the package installer only then. It answers the updater's
// commands and reports on its progress channel.
class AppcastSoftwareUpdater : public DesktopUpdaterPlatform {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPackageBytes = 512LL * 1024 * 1024;
    static constexpr qint64 kMaxFeedBytes = 1024 * 1024;
    static constexpr int kTransferLimitMs = 60'000;

    struct Options {
        QUrl feedUrl;
        QString currentVersion;
        QByteArray publicKey; // raw 32 bytes
        QString downloadDirectory;
    };

    AppcastSoftwareUpdater(QNetworkAccessManager *network, Options options,
                           std::shared_ptr<PackageInstaller> installer, QObject *parent = nullptr);
    ~AppcastSoftwareUpdater() override;

    QCoro::Task<Result<void>> invoke(QString method, QVariantMap arguments) override;
    void listen() override { m_listening = true; }

    // The key built into this program (a build setting), raw.
    static QByteArray builtInPublicKey();

private:
    QCoro::Task<> run(int generation);
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url, qint64 limit, bool reportProgress, int generation);
    void emitEvent(const QString &type, const QVariantMap &data = {});
    void fail(const QString &message);

    QNetworkAccessManager *m_network;
    Options m_options;
    std::shared_ptr<PackageInstaller> m_installer;
    bool m_listening = false;
    bool m_running = false;
    int m_generation = 0;
    QPointer<QNetworkReply> m_reply;
    std::optional<QString> m_readyPackage;
};
