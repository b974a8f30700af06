#include "appcast_software_updater.h"

#include "utils/app_exception.h"
#include "utils/detach.h"

#include <QCoroNetworkReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include <openssl/evp.h>

Q_LOGGING_CATEGORY(lcSoftwareUpdater, "kestrova.updates.feed")

namespace {

constexpr auto kSparkleNs = "http://www.andymatuschak.org/xml-namespaces/sparkle";

struct PkeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &data, const QByteArray &signature)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), 32));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size()))
        == 1;
}

int compareVersions(const QString &a, const QString &b)
{
    return QVersionNumber::compare(QVersionNumber::fromString(a), QVersionNumber::fromString(b));
}

Result<std::optional<AppcastItem>> newestAppcastItem(const QByteArray &feed)
{
    using Reading = Result<std::optional<AppcastItem>>;
    const auto unreadable = [](const QString &why) {
        return Reading::error(FormatException(QStringLiteral("Unreadable update feed: ") + why));
    };
    QXmlStreamReader xml(feed);
    std::optional<AppcastItem> newest;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // An appcast needs no DTD, and its entities are how a feed could grow without end.
        if (xml.tokenType() == QXmlStreamReader::DTD)
            return unreadable(QStringLiteral("it declares a DTD"));
        if (!xml.isStartElement())
            continue;
        if (!rootSeen) {
            rootSeen = true;
            if (xml.name() != QLatin1String("rss"))
                return unreadable(QStringLiteral("its root is not rss"));
            continue;
        }
        if (xml.name() != QLatin1String("enclosure"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        AppcastItem item;
        item.url = QUrl(attributes.value(QLatin1String("url")).toString());
        item.version = attributes.value(QLatin1String(kSparkleNs), QLatin1String("version")).toString();
        item.length = attributes.value(QLatin1String("length")).toLongLong();
        item.signature = QByteArray::fromBase64(
            attributes.value(QLatin1String(kSparkleNs), QLatin1String("edSignature")).toLatin1());
        if (!item.url.isValid() || item.version.isEmpty())
            continue;
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = item;
    }
    if (xml.hasError())
        return unreadable(xml.errorString());
    if (!rootSeen)
        return unreadable(QStringLiteral("it is empty"));
    return Reading::ok(newest);
}

QCoro::Task<Result<void>> DesktopPackageInstaller::install(QString packagePath)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(packagePath)))
        co_return Result<void>::error(PlatformException(QStringLiteral("install_failed"),
                                                        QStringLiteral("The package installer did not start")));
    co_return Result<void>::ok();
}

QByteArray AppcastSoftwareUpdater::builtInPublicKey()
{
    return QByteArray::fromBase64(QByteArrayLiteral(KESTROVA_UPDATE_PUBLIC_KEY));
}

AppcastSoftwareUpdater::AppcastSoftwareUpdater(QNetworkAccessManager *network, Options options,
                                               std::shared_ptr<PackageInstaller> installer, QObject *parent)
    : DesktopUpdaterPlatform(parent), m_network(network), m_options(std::move(options)),
      m_installer(std::move(installer))
{
}

AppcastSoftwareUpdater::~AppcastSoftwareUpdater()
{
    ++m_generation;
    if (m_reply)
        m_reply->abort();
}

void AppcastSoftwareUpdater::emitEvent(const QString &type, const QVariantMap &data)
{
    if (m_listening)
        emit event(QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}});
}

void AppcastSoftwareUpdater::fail(const QString &message)
{
    m_running = false;
    emitEvent(QStringLiteral("error"), {{QStringLiteral("error"), message}});
}

QCoro::Task<Result<void>> AppcastSoftwareUpdater::invoke(QString method, QVariantMap arguments)
{
    if (method == QLatin1String("setScheduledCheckInterval"))
        co_return Result<void>::ok(); // this framework never checks on its own
    if (method == QLatin1String("setFeedURL")) {
        const QUrl url(arguments.value(QStringLiteral("feedURL")).toString());
        if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
            co_return Result<void>::error(PlatformException(QStringLiteral("invalid_feed"), QStringLiteral("Invalid feed URL")));
        m_options.feedUrl = url;
        co_return Result<void>::ok();
    }
    if (method == QLatin1String("checkForUpdates")) {
        if (m_options.feedUrl.isEmpty())
            co_return Result<void>::error(PlatformException(QStringLiteral("no_feed"), QStringLiteral("No update feed")));
        if (!m_running) {
            m_running = true;
            detach(run(++m_generation), this, "update feed check");
        }
        co_return Result<void>::ok();
    }
    if (method == QLatin1String("installUpdate")) {
        if (!m_readyPackage)
            co_return Result<void>::error(PlatformException(QStringLiteral("not_ready"), QStringLiteral("No update is ready")));
        emitEvent(QStringLiteral("installing"));
        QPointer<AppcastSoftwareUpdater> self = this;
        const Result<void> handed = co_await m_installer->install(*m_readyPackage);
        if (!self)
            co_return handed;
        if (handed.isOk())
            emitEvent(QStringLiteral("installed"));
        co_return handed;
    }
    if (method == QLatin1String("cancelUpdate")) {
        ++m_generation;
        m_running = false;
        if (m_reply)
            m_reply->abort();
        emitEvent(QStringLiteral("dismissed"));
        co_return Result<void>::ok();
    }
    co_return Result<void>::error(PlatformException(QStringLiteral("not_implemented"), method));
}

QCoro::Task<std::optional<QByteArray>> AppcastSoftwareUpdater::fetch(QUrl url, qint64 limit, bool reportProgress,
                                                                     int generation)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferLimitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    QPointer<AppcastSoftwareUpdater> self = this;
    QByteArray body;
    bool tooLarge = false;
    connect(reply, &QNetworkReply::readyRead, reply, [&body, &tooLarge, reply, limit]() {
        body += reply->readAll();
        if (body.size() > limit && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    if (reportProgress) {
        connect(reply, &QNetworkReply::downloadProgress, this, [this, generation](qint64 received, qint64 total) {
            if (generation == m_generation)
                emitEvent(QStringLiteral("download-progress"),
                          {{QStringLiteral("received"), received}, {QStringLiteral("total"), total}});
        });
    }
    co_await reply;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    if (!self || generation != m_generation)
        co_return std::nullopt;
    if (!tooLarge)
        body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge || reply->error() != QNetworkReply::NoError || status != 200) {
        qCWarning(lcSoftwareUpdater).noquote() << "Download failed:" << url.toString(QUrl::RemoveQuery) << status;
        co_return std::nullopt;
    }
    co_return body;
}

QCoro::Task<> AppcastSoftwareUpdater::run(int generation)
{
    QPointer<AppcastSoftwareUpdater> self = this;
    m_readyPackage.reset();
    emitEvent(QStringLiteral("checking"));
    const std::optional<QByteArray> feed = co_await fetch(m_options.feedUrl, kMaxFeedBytes, false, generation);
    if (!self || generation != m_generation)
        co_return;
    if (!feed) {
        fail(tr("Update check failed"));
        co_return;
    }
    const Result<std::optional<AppcastItem>> reading = newestAppcastItem(*feed);
    if (reading.isError()) {
        qCWarning(lcSoftwareUpdater).noquote() << reading.error().toString();
        fail(tr("Update check failed"));
        co_return;
    }
    const std::optional<AppcastItem> item = reading.value();
    if (!item || compareVersions(item->version, m_options.currentVersion) <= 0) {
        m_running = false;
        emitEvent(QStringLiteral("update-not-available"));
        co_return;
    }
    if (item->url.scheme() != QLatin1String("https") && item->url.scheme() != QLatin1String("http")) {
        fail(tr("Update failed"));
        co_return;
    }
    emitEvent(QStringLiteral("update-available"), {{QStringLiteral("version"), item->version}});
    emitEvent(QStringLiteral("download-started"));
    const std::optional<QByteArray> package = co_await fetch(item->url, kMaxPackageBytes, true, generation);
    if (!self || generation != m_generation)
        co_return;
    if (!package) {
        fail(tr("Update failed"));
        co_return;
    }
    emitEvent(QStringLiteral("extracting"), {{QStringLiteral("progress"), 0.0}});
    // Nothing unsigned, or signed by another key, reaches the installer.
    if ((item->length > 0 && package->size() != item->length)
        || !verifyEd25519(m_options.publicKey, *package, item->signature)) {
        qCWarning(lcSoftwareUpdater) << "Refused an update whose signature does not verify";
        fail(tr("Package verification failed, please retry"));
        co_return;
    }
    const QString directory = m_options.downloadDirectory.isEmpty() ? QDir::tempPath() : m_options.downloadDirectory;
    QDir().mkpath(directory);
    const QString path = QDir(directory).filePath(QFileInfo(item->url.path()).fileName().isEmpty()
                                                      ? QStringLiteral("kestrova-update.deb")
                                                      : QFileInfo(item->url.path()).fileName());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*package) != package->size()) {
        fail(tr("Update failed"));
        co_return;
    }
    file.close();
    m_readyPackage = path;
    m_running = false;
    emitEvent(QStringLiteral("extracting"), {{QStringLiteral("progress"), 1.0}});
    emitEvent(QStringLiteral("update-ready"), {{QStringLiteral("version"), item->version}});
}
