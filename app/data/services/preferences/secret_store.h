#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// The answer of one secret-store operation.
struct SecretReply {
    enum class Status {
        Ok,
        NotFound,
        // No keychain service answers (no session bus, no secrets daemon).
        Unavailable,
        Failed,
    };
    Status status = Status::Ok;
    std::optional<QString> value;
    QString message; // never contains the secret
};

class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    virtual QCoro::Task<SecretReply> read(QString key) = 0;
    virtual QCoro::Task<SecretReply> write(QString key, QString value) = 0;
    virtual QCoro::Task<SecretReply> remove(QString key) = 0;
};

// The system keychain through QtKeychain.
class KeychainSecretBackend : public SecretBackend {
public:
    explicit KeychainSecretBackend(QString service);
    QCoro::Task<SecretReply> read(QString key) override;
    QCoro::Task<SecretReply> write(QString key, QString value) override;
    QCoro::Task<SecretReply> remove(QString key) override;

private:
    QString m_service;
};

// A JSON file readable and writable by its owner only (0600), for machines without a
// keychain service.
class OwnerOnlyFileSecretBackend : public SecretBackend {
public:
    explicit OwnerOnlyFileSecretBackend(QString filePath);
    QString filePath() const { return m_filePath; }
    QCoro::Task<SecretReply> read(QString key) override;
    QCoro::Task<SecretReply> write(QString key, QString value) override;
    QCoro::Task<SecretReply> remove(QString key) override;

private:
    QString m_filePath;
};

// Secrets go to the keychain; when no keychain answers, the owner-only file takes over for
// the rest of the process (one warning in the log). Failures throw StorageException.
class SecretStore {
public:
    SecretStore(std::unique_ptr<SecretBackend> keychain, std::unique_ptr<SecretBackend> fallback);
    virtual ~SecretStore() = default;

    static std::shared_ptr<SecretStore> shared();
    static QString defaultFallbackPath();

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);

    bool usingFallback() const { return m_useFallback; }

private:
    bool _switchToFallbackOn(const SecretReply &reply);

    std::unique_ptr<SecretBackend> m_keychain;
    std::unique_ptr<SecretBackend> m_fallback;
    bool m_useFallback = false;
};
