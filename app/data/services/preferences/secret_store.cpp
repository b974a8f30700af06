/*
 * Keeps named secrets in the system keychain and, once the keychain reports itself unavailable, in
 * an owner-only JSON file. The backends answer with a SecretReply, and SecretStore turns a bad one
 * into StorageException. Its switch to the file is one-way: read, write and remove share one flag,
 * and nothing here clears it. Since a key may live in either place, a read that finds nothing in
 * the keychain goes on to the file, and a successful write tries to clear the copy in the other
 * place.
 */
#include "secret_store.h"

#include "utils/app_exception.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcSecretStore, "kestrova.preferences.secrets")

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The choice between Unavailable and Failed decides what SecretStore does next: Unavailable moves
// it to the file, Failed reaches the caller as an exception and the keychain stays in use.
SecretReply fromJob(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return {SecretReply::Status::Ok, std::nullopt, {}};
    case QKeychain::EntryNotFound:
        return {SecretReply::Status::NotFound, std::nullopt, {}};
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        return {SecretReply::Status::Unavailable, std::nullopt, job.errorString()};
    // Denied access, for one, lands here: a keychain that answers with a refusal is present, so
    // the secret must not slip into the file instead.
    default:
        return {SecretReply::Status::Failed, std::nullopt, job.errorString()};
    }
}

// Runs a keychain job to its end. Some backends finish inside start(), so the finished
// flag is set by a connection made before the job starts.
QCoro::Task<SecretReply> runJob(QKeychain::Job *job)
{
    // A job deletes itself after finishing by default, but its error and text are read after that
    // point. With that turned off, the unique_ptr frees it when the coroutine ends.
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::Job> owned(job);
    auto finished = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [finished]() { *finished = true; });
    job->start();
    // Awaiting a signal that has already fired would never resume, so a job that finished inside
    // start() skips the wait.
    while (!*finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    SecretReply reply = fromJob(*job);
    // Only a read job carries text; write and delete jobs leave the value empty even on success.
    if (reply.status == SecretReply::Status::Ok) {
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
            reply.value = read->textData();
    }
    co_return reply;
}

} // namespace

KeychainSecretBackend::KeychainSecretBackend(QString service) : m_service(std::move(service)) {}

QCoro::Task<SecretReply> KeychainSecretBackend::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    co_return co_await runJob(job);
}

QCoro::Task<SecretReply> KeychainSecretBackend::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_return co_await runJob(job);
}

QCoro::Task<SecretReply> KeychainSecretBackend::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    SecretReply reply = co_await runJob(job);
    // Removing an entry that is not there counts as done; otherwise SecretStore::remove would
    // throw for a key that was never saved.
    if (reply.status == SecretReply::Status::NotFound)
        reply.status = SecretReply::Status::Ok;
    co_return reply;
}

OwnerOnlyFileSecretBackend::OwnerOnlyFileSecretBackend(QString filePath) : m_filePath(std::move(filePath)) {}

namespace {

// A missing file is an empty set of secrets, not an error. An empty optional comes back only
// together with a text in problem, and remove relies on that pairing.
std::optional<QJsonObject> readSecretsFile(const QString &path, QString &problem)
{
    QFile file(path);
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot open the secrets file");
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // A file of zero bytes or one whose root is an array, such as [], counts as damaged too.
    if (!document.isObject()) {
        problem = QStringLiteral("the secrets file is damaged");
        return std::nullopt;
    }
    return document.object();
}

bool writeSecretsFile(const QString &path, const QJsonObject &secrets)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it over the old one in commit(), so an
    // interrupted write leaves the previous secrets whole. commit() also answers false when an
    // earlier write() failed, which is why that result is not tested on its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner-only before a single byte is written; the rename keeps the mode.
    file.setPermissions(kOwnerOnly);
    file.write(QJsonDocument(secrets).toJson(QJsonDocument::Compact));
    return file.commit() && QFile::setPermissions(path, kOwnerOnly);
}

} // namespace

QCoro::Task<SecretReply> OwnerOnlyFileSecretBackend::read(QString key)
{
    QString problem;
    const auto secrets = readSecretsFile(m_filePath, problem);
    if (!secrets)
        co_return SecretReply{SecretReply::Status::Failed, std::nullopt, problem};
    const QJsonValue value = secrets->value(key);
    // An absent key gives an undefined value, and an entry such as {"k": 5} is not a string: both
    // answer NotFound.
    if (!value.isString())
        co_return SecretReply{SecretReply::Status::NotFound, std::nullopt, {}};
    co_return SecretReply{SecretReply::Status::Ok, value.toString(), {}};
}

QCoro::Task<SecretReply> OwnerOnlyFileSecretBackend::write(QString key, QString value)
{
    QString problem;
    auto secrets = readSecretsFile(m_filePath, problem);
    // A damaged file is replaced rather than kept: it holds nothing readable.
    QJsonObject updated = secrets.value_or(QJsonObject());
    // The whole object is written back, so the other keys of a readable file survive and an older
    // value of this key is replaced.
    updated.insert(key, value);
    if (!writeSecretsFile(m_filePath, updated))
        co_return SecretReply{SecretReply::Status::Failed, std::nullopt, QStringLiteral("cannot write the secrets file")};
    co_return SecretReply{};
}

QCoro::Task<SecretReply> OwnerOnlyFileSecretBackend::remove(QString key)
{
    QString problem;
    auto secrets = readSecretsFile(m_filePath, problem);
    if (!secrets)
        secrets = QJsonObject();
    // With the key absent from a readable file there is nothing to rewrite. A damaged file has set
    // problem, so it goes on and is replaced by an empty object.
    if (!secrets->contains(key) && QFile::exists(m_filePath) && problem.isEmpty())
        co_return SecretReply{};
    secrets->remove(key);
    // No file is created just to hold nothing. SecretStore calls this after each successful
    // keychain write, so a machine with a working keychain gets no secrets file from it.
    if (!QFile::exists(m_filePath) && secrets->isEmpty())
        co_return SecretReply{};
    if (!writeSecretsFile(m_filePath, *secrets))
        co_return SecretReply{SecretReply::Status::Failed, std::nullopt, QStringLiteral("cannot write the secrets file")};
    co_return SecretReply{};
}

SecretStore::SecretStore(std::unique_ptr<SecretBackend> keychain, std::unique_ptr<SecretBackend> fallback)
    : m_keychain(std::move(keychain)), m_fallback(std::move(fallback))
{
}

QString SecretStore::defaultFallbackPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/secrets.json");
}

std::shared_ptr<SecretStore> SecretStore::shared()
{
    // One instance for the process, so its callers share the fallback flag and the switch holds
    // for all of them.
    static std::shared_ptr<SecretStore> store = std::make_shared<SecretStore>(
        std::make_unique<KeychainSecretBackend>(QStringLiteral("com.brevant.kestrova")),
        std::make_unique<OwnerOnlyFileSecretBackend>(defaultFallbackPath()));
    return store;
}

bool SecretStore::_switchToFallbackOn(const SecretReply &reply)
{
    // Once switched this answers false at once, which keeps the warning to a single one. The
    // callers here test the flag rather than the answer, since the switch may date from an earlier
    // call.
    if (m_useFallback || reply.status != SecretReply::Status::Unavailable)
        return false;
    m_useFallback = true;
    qCWarning(lcSecretStore).noquote() << "No keychain service answers; secrets go to an owner-only file:"
                                       << reply.message;
    return true;
}

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    SecretReply reply;
    if (!m_useFallback) {
        reply = co_await m_keychain->read(key);
        _switchToFallbackOn(reply);
    }
    // A keychain that has no such entry may have refused the write that made it, in this run
    // or an earlier one: that write went to the file.
    if (m_useFallback || reply.status == SecretReply::Status::NotFound)
        reply = co_await m_fallback->read(key);
    // An Unavailable from the keychain has been replaced by the file's reply by now, so what
    // throws is a Failed from the keychain or an error of the fallback.
    switch (reply.status) {
    case SecretReply::Status::Ok:
        co_return reply.value;
    case SecretReply::Status::NotFound:
        co_return std::nullopt;
    default:
        // The task carries the exception, and it reaches the caller at its co_await.
        throw StorageException(QStringLiteral("Secret store read failed: ") + reply.message);
    }
}

QCoro::Task<> SecretStore::write(QString key, QString value)
{
    SecretReply reply;
    if (!m_useFallback) {
        reply = co_await m_keychain->write(key, value);
        _switchToFallbackOn(reply);
    }
    // Covers a switch made a moment ago as well: the same call then writes the value to the file,
    // and the caller sees no failure.
    if (m_useFallback) {
        reply = co_await m_fallback->write(key, value);
        // An older value the keychain still holds would be read before the file's.
        if (reply.status == SecretReply::Status::Ok) {
            const SecretReply stale = co_await m_keychain->remove(key);
            // The value is already in the file, and a keychain that still does not answer is to be
            // expected here, so this is logged and does not fail the write.
            if (stale.status != SecretReply::Status::Ok)
                qCDebug(lcSecretStore).noquote() << "no older keychain entry removed:" << stale.message;
        }
    } else if (reply.status == SecretReply::Status::Ok) {
        // Nor may a copy that an earlier write left in the file outlive this one.
        (void)co_await m_fallback->remove(key);
    }
    if (reply.status != SecretReply::Status::Ok)
        throw StorageException(QStringLiteral("Secret store write failed: ") + reply.message);
}

QCoro::Task<> SecretStore::remove(QString key)
{
    SecretReply reply;
    if (!m_useFallback) {
        reply = co_await m_keychain->remove(key);
        _switchToFallbackOn(reply);
    }
    // The file may still hold a copy from a run without a keychain: remove it there too.
    const SecretReply fileReply = co_await m_fallback->remove(key);
    // After a switch the keychain's reply is the Unavailable that caused it, or was never asked
    // for; the file's reply decides instead.
    if (m_useFallback)
        reply = fileReply;
    if (reply.status != SecretReply::Status::Ok)
        throw StorageException(QStringLiteral("Secret store remove failed: ") + reply.message);
}
