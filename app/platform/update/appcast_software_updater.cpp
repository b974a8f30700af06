/*
 * Checks an update feed, downloads the newest package, verifies it and keeps it ready for the
 * installer, reporting each stage as an event. invoke() takes the commands and starts run(), which
 * calls fetch() once for the feed and once for the package. Each run carries a generation number;
 * cancelling or destroying the updater raises the current number, and a coroutine that wakes with
 * an older one leaves without touching shared state. A package becomes ready only after its
 * signature and then its own Debian version have been checked.
 */
#include "appcast_software_updater.h"

#include "clock.h"
#include "data/services/api/reply_limits.h"
#include "platform/crypto/openssl_functions.h"
#include "utils/app_exception.h"
#include "utils/detach.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QCoroProcess>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryFile>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSoftwareUpdater, "kestrova.updates.feed")

namespace {

// Attributes are matched by this namespace and not by their prefix, so the feed may bind any
// prefix to it.
constexpr auto kSparkleNs = "http://www.andymatuschak.org/xml-namespaces/sparkle";

// Ed25519 takes its message whole (OpenSSL has no streaming form of it), so the package is
// read through a mapping of its file: the page cache the download has just filled, which the
// kernel can drop, rather than a copy on the heap.
bool verifyEd25519File(const QByteArray &publicKey, QFile &file, const QByteArray &signature)
{
    const qint64 size = file.size();
    // An empty file cannot be mapped, so its signature is checked against empty data instead.
    if (size == 0)
        return verifyEd25519(publicKey, {}, signature);
    uchar *bytes = file.map(0, size);
    if (!bytes)
        return false;
    const bool verified = verifyEd25519(publicKey, QByteArrayView(bytes, size), signature);
    file.unmap(bytes);
    return verified;
}

struct ToolRun {
    int exitCode = -1;
    QByteArray output;
};

// Runs one of the system's tools with a fixed argument list. None when it does not start,
// crashes or runs past limitMs (it is killed then).
QCoro::Task<std::optional<ToolRun>> runTool(QString program, QStringList arguments, int limitMs)
{
    QProcess process;
    // With no input to wait for, a tool that tries to read gets the end of the file at once.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const std::chrono::milliseconds limit(limitMs);
    // The limit applies to starting and to finishing separately, so a slow tool may take nearly
    // twice limitMs before it is given up.
    if (!co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly, limit))
        co_return std::nullopt;
    if (!co_await qCoro(process).waitForFinished(limit)) {
        process.kill();
        // Gives the killed process a moment to end, since destroying a QProcess whose child still
        // runs blocks the thread.
        co_await qCoro(process).waitForFinished(std::chrono::milliseconds(1000));
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    co_return ToolRun{process.exitCode(), process.readAllStandardOutput()};
}

// Whether the Debian package at path carries a version above `running` in Debian's ordering
// (what the installer goes by); none when either tool cannot tell.
QCoro::Task<std::optional<bool>> packageNewerThan(QString path, QString running, int limitMs)
{
    // Arguments as locals: GCC 12 mishandles temporaries inside a co_await expression.
    const QString reader = QStringLiteral("dpkg-deb");
    const QStringList fieldArguments{QStringLiteral("--field"), path, QStringLiteral("Version")};
    const std::optional<ToolRun> field = co_await runTool(reader, fieldArguments, limitMs);
    // A non-zero exit means that the file could not be read as a package or the field could not be
    // printed.
    if (!field || field->exitCode != 0)
        co_return std::nullopt;
    const QString version = QString::fromUtf8(field->output).trimmed();
    // The tool ends its answer with a newline, which trimmed() has removed; one still inside means
    // more than a single version, and no part of it is guessed at.
    if (version.isEmpty() || version.contains(QLatin1Char('\n')))
        co_return std::nullopt;
    // 0 when the relation holds, 1 when it does not.
    const QString comparer = QStringLiteral("dpkg");
    // Debian's order differs from a plain numeric one: 1.10 is above 1.9, and 1.0~rc1 is below
    // 1.0. The arguments go to the tool as a list without a shell, so the version text needs no
    // quoting.
    const QStringList compareArguments{QStringLiteral("--compare-versions"), version, QStringLiteral("gt"), running};
    const std::optional<ToolRun> compared = co_await runTool(comparer, compareArguments, limitMs);
    // Any other exit code is an error of the tool and not an answer, so it must not be read as
    // "not newer".
    if (!compared || (compared->exitCode != 0 && compared->exitCode != 1))
        co_return std::nullopt;
    if (compared->exitCode != 0)
        qCWarning(lcSoftwareUpdater).noquote() << "The update package's version" << version << "is not above" << running;
    co_return compared->exitCode == 0;
}

// What a transfer has taken; shared with the reply's handlers.
struct Intake {
    qint64 bytes = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    bool stopped() const { return tooLarge || writeFailed; }
};

} // namespace

bool verifyEd25519(const QByteArray &publicKey, QByteArrayView data, const QByteArray &signature)
{
    // The raw sizes of an Ed25519 key and signature. A missing or badly encoded value from the
    // feed or the options ends here as a plain refusal, before the fixed length 32 is passed on
    // below.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    // Without libcrypto nothing can be verified, so nothing is accepted.
    const OpenSslFunctions *ssl = openSslFunctions();
    if (!ssl)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(ssl->pkeyFree)> key(
        ssl->pkeyNewRawPublicKey(EVP_PKEY_ED25519, nullptr,
                                 reinterpret_cast<const unsigned char *>(publicKey.constData()), 32),
        ssl->pkeyFree);
    std::unique_ptr<EVP_MD_CTX, decltype(ssl->mdCtxFree)> ctx(ssl->mdCtxNew(), ssl->mdCtxFree);
    // The digest argument is null because Ed25519 does its own hashing and OpenSSL refuses a
    // separate digest for it.
    if (!key || !ctx || ssl->digestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a valid signature; both 0 and the negative error codes count as a refusal.
    return ssl->digestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size()))
        == 1;
}

// Compares the numeric segments, so "1.10.0" is above "1.9.3". A suffix is ignored: "1.2.0-beta"
// equals "1.2.0" here and would not be offered over it.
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
            // Only the first element is judged; a page of HTML served in place of the feed fails
            // here instead of passing for a feed without updates.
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
        // A missing or unreadable length becomes 0, which run() takes as "not announced" and does
        // not compare.
        item.length = attributes.value(QLatin1String("length")).toLongLong();
        // A missing signature decodes to an empty array. The entry may still be chosen as the
        // newest, and its package then fails the size check in verifyEd25519.
        item.signature = QByteArray::fromBase64(
            attributes.value(QLatin1String(kSparkleNs), QLatin1String("edSignature")).toLatin1());
        // An entry without a usable address or version is passed over, and the rest of the feed
        // still counts.
        if (!item.url.isValid() || item.version.isEmpty())
            continue;
        // The feed need not be sorted. Between equal versions the earlier entry stays, as only a
        // higher one replaces it.
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = item;
    }
    // A parse error also ends the loop, so it is asked for afterwards. A feed cut off halfway is
    // refused whole, even when an entry had already been found.
    if (xml.hasError())
        return unreadable(xml.errorString());
    if (!rootSeen)
        return unreadable(QStringLiteral("it is empty"));
    return Reading::ok(newest);
}

QCoro::Task<Result<void>> DesktopPackageInstaller::install(QString packagePath)
{
    // Success means that the desktop accepted the file for opening; the installation itself goes
    // on outside this process and is not followed.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(packagePath)))
        co_return Result<void>::error(PlatformException(QStringLiteral("install_failed"),
                                                        QStringLiteral("The package installer did not start")));
    co_return Result<void>::ok();
}

QByteArray AppcastSoftwareUpdater::builtInPublicKey()
{
    // The decoded length is not checked here: verifyEd25519 refuses a key that is not 32 bytes
    // long.
    return QByteArray::fromBase64(QByteArrayLiteral(KESTROVA_UPDATE_PUBLIC_KEY));
}

AppcastSoftwareUpdater::AppcastSoftwareUpdater(QNetworkAccessManager *network, Options options,
                                               std::shared_ptr<PackageInstaller> installer, AppcastLimits limits,
                                               Clock *clock, QObject *parent)
    : DesktopUpdaterPlatform(parent), m_network(network), m_options(std::move(options)),
      m_installer(std::move(installer)), m_limits(limits), m_clock(clock ? clock : Clock::system())
{
}

AppcastSoftwareUpdater::~AppcastSoftwareUpdater()
{
    // Raised before the abort, which resumes a waiting fetch() at once. QPointers to this object
    // are not cleared yet at this point, so the changed number is what makes that coroutine leave.
    ++m_generation;
    if (m_reply)
        m_reply->abort();
}

void AppcastSoftwareUpdater::emitEvent(const QString &type, const QVariantMap &data)
{
    // Without a listener the event is dropped and not kept for later.
    if (m_listening)
        emit event(QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}});
}

QString AppcastSoftwareUpdater::refusalText(Refusal why)
{
    // The same text serves a fresh refusal and a repeated one that run() finds in m_refused.
    switch (why) {
    case Refusal::tooLarge:
        return tr("Update failed");
    case Refusal::unverified:
        return tr("Package verification failed, please retry");
    case Refusal::notNewer:
        return tr("This update is not newer than the installed version");
    }
    return tr("Update failed");
}

void AppcastSoftwareUpdater::fail(const QString &message)
{
    // Cleared before the event goes out, so a listener that answers the error with a new check can
    // start one.
    m_running = false;
    emitEvent(QStringLiteral("error"), {{QStringLiteral("error"), message}});
}

QCoro::Task<Result<void>> AppcastSoftwareUpdater::invoke(QString method, QVariantMap arguments)
{
    if (method == QLatin1String("setScheduledCheckInterval"))
        co_return Result<void>::ok(); // this framework never checks on its own
    if (method == QLatin1String("setFeedURL")) {
        const QUrl url(arguments.value(QStringLiteral("feedURL")).toString());
        // Other schemes, such as file, are refused here, and the feed address in use stays as it
        // was.
        if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
            co_return Result<void>::error(PlatformException(QStringLiteral("invalid_feed"), QStringLiteral("Invalid feed URL")));
        m_options.feedUrl = url;
        co_return Result<void>::ok();
    }
    if (method == QLatin1String("checkForUpdates")) {
        if (m_options.feedUrl.isEmpty())
            co_return Result<void>::error(PlatformException(QStringLiteral("no_feed"), QStringLiteral("No update feed")));
        // The user asked (a retry): what this run refused may have been fixed at its address.
        if (!arguments.value(QStringLiteral("inBackground"), true).toBool())
            m_refused.clear();
        // A check asked for during a run joins it: the call succeeds, and the events of the
        // running one serve both.
        if (!m_running) {
            m_running = true;
            detach(run(++m_generation), this, "update feed check");
        }
        co_return Result<void>::ok();
    }
    if (method == QLatin1String("installUpdate")) {
        // Set by run() only after all its checks, so the installer cannot be handed a package that
        // is still being downloaded or verified.
        if (!m_readyPackage)
            co_return Result<void>::error(PlatformException(QStringLiteral("not_ready"), QStringLiteral("No update is ready")));
        emitEvent(QStringLiteral("installing"));
        QPointer<AppcastSoftwareUpdater> self = this;
        const Result<void> handed = co_await m_installer->install(*m_readyPackage);
        // The installer may take long enough for the updater to be destroyed; the result is then
        // still returned, but no event is sent.
        if (!self)
            co_return handed;
        if (handed.isOk())
            emitEvent(QStringLiteral("installed"));
        co_return handed;
    }
    if (method == QLatin1String("cancelUpdate")) {
        // The number must change before the abort, because the resumed fetch() compares it at
        // once. A run waiting elsewhere, as on the package tools, notices the change when it
        // wakes. Clearing m_running lets a new check start without waiting for the old one to
        // unwind.
        ++m_generation;
        m_running = false;
        if (m_reply)
            m_reply->abort();
        emitEvent(QStringLiteral("dismissed"));
        co_return Result<void>::ok();
    }
    co_return Result<void>::error(PlatformException(QStringLiteral("not_implemented"), method));
}

// Streams one address into sink and sorts the ending into a Transfer. The sink belongs to the
// caller and must live until this returns; superseded tells the caller to leave without using the
// updater.
QCoro::Task<AppcastSoftwareUpdater::Transfer> AppcastSoftwareUpdater::fetch(QUrl url, qint64 limit, qint64 deadlineMs,
                                                                            QIODevice *sink, bool reportProgress,
                                                                            int generation)
{
    QNetworkRequest request(url);
    // This limits silence on the line, while the deadline armed below limits the whole transfer,
    // so a server that trickles bytes cannot hold it open.
    request.setTransferTimeout(m_limits.inactivityMs);
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The bytes as sent: Qt's decompression would count, and buffer, what the cap does not see.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = m_network->get(request);
    // Qt then reads from the socket only as fast as the body goes to the sink.
    reply->setReadBufferSize(kReadBufferBytes);
    m_reply = reply;
    const QPointer<QNetworkReply> alive = reply;
    const QPointer<AppcastSoftwareUpdater> self = this;
    const std::shared_ptr<ReplyDeadline> deadline = ReplyDeadline::arm(reply, m_clock, deadlineMs);
    const auto intake = std::make_shared<Intake>();
    // abort() finishes the reply, which resumes this coroutine at once: nothing runs after it.
    const auto take = [intake, reply, sink, limit]() {
        while (!intake->stopped() && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(kReadBufferBytes);
            intake->bytes += piece.size();
            // Counted before writing, so the sink never receives a byte past the limit. With a
            // limit of 100 and 60 bytes in, a piece of 50 makes 110 and is dropped whole.
            if (intake->bytes > limit)
                intake->tooLarge = true;
            else if (sink->write(piece) != piece.size())
                intake->writeFailed = true;
            if (intake->stopped())
                reply->abort();
        }
    };
    const QMetaObject::Connection reading = connect(reply, &QNetworkReply::readyRead, reply, take);
    // A body announced past the cap is refused before any of it is read.
    const QMetaObject::Connection heading = connect(reply, &QNetworkReply::metaDataChanged, reply, [intake, reply, limit]() {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Only a 200 is judged by its length, as a redirect or an error page is not the body that
        // was asked for. Without an announced length, the count in take() does the work.
        if (intake->stopped() || status != 200 || !length.isValid() || length.toLongLong() <= limit)
            return;
        intake->tooLarge = true;
        reply->abort();
    });
    QMetaObject::Connection progress;
    if (reportProgress) {
        progress = connect(reply, &QNetworkReply::downloadProgress, this, [this, generation](qint64 received, qint64 total) {
            // An older transfer may still report progress after a cancel, which must not appear as
            // that of a newer run.
            if (generation == m_generation)
                emitEvent(QStringLiteral("download-progress"),
                          {{QStringLiteral("received"), received}, {QStringLiteral("total"), total}});
        });
    }
    co_await reply;
    // Qt may still deliver what it had queued before an abort; none of it is ours any more.
    disconnect(reading);
    disconnect(heading);
    disconnect(progress);
    // The reply may have been destroyed together with its network manager during the wait, so it
    // is tested before anything reads it.
    if (!alive)
        co_return Transfer::superseded;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    // The updater must be known to exist before its generation is read. From here on the reply is
    // released on every way out.
    if (!self || generation != m_generation)
        co_return Transfer::superseded;
    // The last bytes can sit in the reply's buffer when it finishes, and without this they would
    // be missing from the sink.
    if (!intake->stopped())
        take();
    // The query is left out of the log lines.
    const QString where = url.toString(QUrl::RemoveQuery);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the cancelled state below, because exceeding the cap also aborts the reply and
    // would otherwise be reported as a timeout.
    if (intake->tooLarge) {
        qCWarning(lcSoftwareUpdater).noquote() << "Download is larger than" << limit << "bytes:" << where;
        co_return Transfer::tooLarge;
    }
    // Qt's inactivity limit ends a transfer as an abort does.
    if (deadline->passed() || reply->error() == QNetworkReply::OperationCanceledError) {
        qCWarning(lcSoftwareUpdater).noquote() << "Download timed out:" << where << intake->bytes << "bytes in";
        co_return Transfer::timedOut;
    }
    if (intake->writeFailed || reply->error() != QNetworkReply::NoError || status != 200
        || replyBodyCutShort(reply, intake->bytes)) {
        qCWarning(lcSoftwareUpdater).noquote() << "Download failed:" << where << status;
        co_return Transfer::failed;
    }
    co_return Transfer::complete;
}

QCoro::Task<> AppcastSoftwareUpdater::run(int generation)
{
    QPointer<AppcastSoftwareUpdater> self = this;
    // From here until this run succeeds, installUpdate answers not_ready.
    m_readyPackage.reset();
    emitEvent(QStringLiteral("checking"));
    QByteArray feed;
    QBuffer feedSink(&feed);
    feedSink.open(QIODevice::WriteOnly);
    const Transfer fetched =
        co_await fetch(m_options.feedUrl, m_limits.maxFeedBytes, m_limits.feedDeadlineMs, &feedSink, false, generation);
    // The updater may already be destroyed, so not even an event is sent.
    if (fetched == Transfer::superseded)
        co_return;
    if (fetched != Transfer::complete) {
        fail(fetched == Transfer::timedOut ? tr("Update check timed out, please retry") : tr("Update check failed"));
        co_return;
    }
    const Result<std::optional<AppcastItem>> reading = newestAppcastItem(feed);
    if (reading.isError()) {
        qCWarning(lcSoftwareUpdater).noquote() << reading.error().toString();
        fail(tr("Update check failed"));
        co_return;
    }
    const std::optional<AppcastItem> item = reading.value();
    // An equal version counts as no update, and so does a feed without a usable entry.
    if (!item || compareVersions(item->version, m_options.currentVersion) <= 0) {
        m_running = false;
        emitEvent(QStringLiteral("update-not-available"));
        co_return;
    }
    // The package address comes from the feed and gets the same scheme check that setFeedURL
    // applies to the feed's own.
    if (item->url.scheme() != QLatin1String("https") && item->url.scheme() != QLatin1String("http")) {
        fail(tr("Update failed"));
        co_return;
    }
    // Every home page starts a check; what this run refused is not fetched again unasked.
    const auto known = std::find_if(m_refused.cbegin(), m_refused.cend(), [&item](const RefusedPackage &refused) {
        // Both must match: a new version, or the same one at another address, is fetched again.
        return refused.version == item->version && refused.url == item->url;
    });
    if (known != m_refused.cend()) {
        qCInfo(lcSoftwareUpdater).noquote() << "Not fetching again the update" << item->version << "refused earlier";
        fail(refusalText(known->why));
        co_return;
    }
    emitEvent(QStringLiteral("update-available"), {{QStringLiteral("version"), item->version}});
    emitEvent(QStringLiteral("download-started"));
    const QString directory = m_options.downloadDirectory.isEmpty() ? QDir::tempPath() : m_options.downloadDirectory;
    QDir().mkpath(directory);
    // Owner-only, and removed unless it becomes the ready package.
    QTemporaryFile part(QDir(directory).filePath(QStringLiteral("kestrova-update-XXXXXX.part")));
    if (!part.open()) {
        qCWarning(lcSoftwareUpdater).noquote() << "Cannot write the update to" << directory;
        fail(tr("Update failed"));
        co_return;
    }
    const Transfer downloaded =
        co_await fetch(item->url, m_limits.maxPackageBytes, m_limits.packageDeadlineMs, &part, true, generation);
    if (downloaded == Transfer::superseded)
        co_return;
    // For failures that may pass, such as a timeout or a full disk: nothing is remembered, and the
    // next check downloads again.
    const auto refuse = [this, &part](const QString &message) {
        part.remove();
        fail(message);
    };
    // Remembered for the run: the same package would be refused again.
    const auto reject = [this, &part, &item](Refusal why) {
        m_refused.append({item->version, item->url, why});
        part.remove();
        fail(refusalText(why));
    };
    if (downloaded == Transfer::tooLarge) {
        reject(Refusal::tooLarge);
        co_return;
    }
    // Bytes still in the file's buffer must reach the disk first, since the mapping and dpkg-deb
    // read the file itself.
    if (downloaded != Transfer::complete || !part.flush()) {
        refuse(downloaded == Transfer::timedOut ? tr("Update download timed out, please retry") : tr("Update failed"));
        co_return;
    }
    emitEvent(QStringLiteral("extracting"), {{QStringLiteral("progress"), 0.0}});
    // Nothing unsigned, or signed by another key, reaches the installer.
    if ((item->length > 0 && part.size() != item->length)
        || !verifyEd25519File(m_options.publicKey, part, item->signature)) {
        qCWarning(lcSoftwareUpdater) << "Refused an update whose signature does not verify";
        reject(Refusal::unverified);
        co_return;
    }
    // The feed's version is not signed; the package's own is, and only a newer one may go on.
    const std::optional<bool> newer =
        co_await packageNewerThan(QFileInfo(part.fileName()).absoluteFilePath(), m_options.currentVersion,
                                  m_limits.toolLimitMs);
    // Reading the version takes time, and a cancel or the updater's destruction may have come
    // meanwhile. The temporary file is removed as this coroutine ends.
    if (!self || generation != m_generation)
        co_return;
    if (!newer) {
        qCWarning(lcSoftwareUpdater) << "Refused an update whose version cannot be read";
        reject(Refusal::unverified);
        co_return;
    }
    if (!*newer) {
        reject(Refusal::notNewer);
        co_return;
    }
    const QString name = QFileInfo(item->url.path()).fileName();
    const QString path = QDir(directory).filePath(name.isEmpty() ? QStringLiteral("kestrova-update.deb") : name);
    // rename() does not replace an existing file, so a package left from an earlier run has to go
    // first.
    QFile::remove(path);
    if (!part.rename(path)) {
        refuse(tr("Update failed"));
        co_return;
    }
    // Only now, after the rename, does the file outlive this coroutine; each earlier return leaves
    // it to be deleted.
    part.setAutoRemove(false);
    // Path and running state are settled before the events, so a listener can call installUpdate
    // straight from update-ready.
    m_readyPackage = path;
    m_running = false;
    emitEvent(QStringLiteral("extracting"), {{QStringLiteral("progress"), 1.0}});
    emitEvent(QStringLiteral("update-ready"), {{QStringLiteral("version"), item->version}});
}
