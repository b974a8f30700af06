#pragma once

#include <optional>
#include "local_service.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// The account side of the stand-in: sign-in by code or password, profile with points,
// redeem codes, feedback, account deletion, and 401 for tokens it no longer accepts.
class AccountStandIn : public QObject {
    Q_OBJECT
public:
    // The one sign-in code of this stand-in; any captcha ticket is accepted.
    static constexpr const char *kDevelopmentCode = "246810";
    // One code that grants points once, and one that was used before.
    static constexpr const char *kRedeemCode = "KESTROVA500";
    static constexpr const char *kUsedRedeemCode = "USED100";

    static constexpr int kWrongCode = 400101;
    static constexpr int kWrongPassword = 400102;
    static constexpr int kUnsupported = 400103;
    static constexpr int kRedeemInvalid = 401001;
    static constexpr int kRedeemUsed = 406002;

    explicit AccountStandIn(QObject *parent = nullptr);

    // Every token issued so far stops working: the next signed request gets 401.
    void expireAllTokens();
    // The next this many profile reads answer HTTP 503, as a proxy would, for tests.
    int failingProfileReads = 0;
    int points(const QString &accountKey) const;

    struct Account {
        QString userId;
        QString phone;
        QString email;
        QString password;
        qint64 points = 1000;
        bool redeemed = false;
        bool hasSuccessfulPayment = false;
        bool pointsAsText = false; // breaks the wire format of the balance, for tests
        // Free resume imports left and the points price of one more; none: left out.
        std::optional<qint64> numImportCv = 0;
        std::optional<qint64> resumeImportPointPrice = 10;
    };

    QString signIn(const QString &accountKey, const QString &phone, const QString &email);
    Account *accountForToken(const QString &token);
    Account *account(const QString &accountKey);
    void revoke(const QString &token);
    void remove(const QString &accountKey);

private:
    QHash<QString, Account> m_accounts;  // by phone or e-mail
    QHash<QString, QString> m_tokens;    // token → account key
    int m_nextUser = 1;
};

void registerAccountRoutes(LocalService &service);
// The stand-in's account state, for tests and the start-up banner.
AccountStandIn *accountStandIn(LocalService &service);

// The token of an "Authorization: Bearer …" header; empty without one.
QString bearerToken(const LocalService::Request &request);

// A signed endpoint: 401 to a missing, revoked or expired token, else the handler with the
// account the token belongs to.
using SignedHandler = std::function<void(const LocalService::Request &request,
                                         const LocalService::Responder &responder, AccountStandIn::Account &account)>;
LocalService::Handler signedRoute(LocalService &service, SignedHandler handler);
