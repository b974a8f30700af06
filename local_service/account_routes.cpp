/*
 * Answers the sign-in, password, profile, redeem, feedback and account deletion endpoints from two
 * in-memory hashes: accounts by phone or e-mail, and tokens that name an account key. A sign-in
 * finds or creates the account and issues a token; the client sends it back as a Bearer header,
 * and signedRoute turns it into the account before the endpoint's handler runs. The state is a
 * named child of the service, so signed routes answer 401 until registerAccountRoutes has created
 * it. Handlers get references into the account hash, so these hold only while no account is added
 * or removed.
 */
#include "account_routes.h"

#include "local_service.h"

#include <QJsonObject>
#include <QUuid>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;
using Status = QHttpServerResponder::StatusCode;

// A missing key and a value that is not a string both come back empty, so the handlers need only
// one isEmpty() test. A code sent as the JSON number 246810 therefore reads as empty and is
// refused, while the string "246810" matches.
QString text(const QJsonObject &body, const char *key)
{
    return body.value(QLatin1String(key)).toString();
}

// The default is Undefined rather than JSON null, which keeps "no data" distinct from a null value
// when it reaches envelope().
void ok(const Responder &responder, const QJsonValue &data = QJsonValue(QJsonValue::Undefined))
{
    LocalService::sendJson(responder, LocalService::envelope(data));
}

// The analytics id must stay built as it is in the profile route, so that a client sees one id for
// one account: user 1 is "user-1" in both.
QJsonObject loginData(const QString &token, const AccountStandIn::Account &account)
{
    return {{QStringLiteral("token"), token},
            {QStringLiteral("analytics_distinct_id"), QStringLiteral("user-") + account.userId}};
}

} // namespace

AccountStandIn::AccountStandIn(QObject *parent) : QObject(parent)
{
    // accountStandIn() finds the object by this exact name; if the two strings differ, each signed
    // route answers 401.
    setObjectName(QStringLiteral("accountStandIn"));
}

// Accounts keep their points and passwords; signing in again under the same key reaches the same
// account with a new token.
void AccountStandIn::expireAllTokens()
{
    m_tokens.clear();
}

// An unknown key is not reported: value() yields a default Account, so the result is its starting
// 1000 points, and no account is created.
int AccountStandIn::points(const QString &accountKey) const
{
    return int(m_accounts.value(accountKey).points);
}

// Finds or creates the account, then issues a further token; tokens issued earlier stay valid. The
// phone and email arguments count only on creation and are ignored for an existing key. Callers
// check the credentials first, as nothing is checked here.
QString AccountStandIn::signIn(const QString &accountKey, const QString &phone, const QString &email)
{
    auto it = m_accounts.find(accountKey);
    if (it == m_accounts.end()) {
        Account account;
        // The counter only goes up, so the first account is "1" and a key that signs up again
        // after its account was deleted gets a new id.
        account.userId = QString::number(m_nextUser++);
        account.phone = phone;
        account.email = email;
        it = m_accounts.insert(accountKey, account);
    }
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_tokens.insert(token, accountKey);
    return token;
}

// Goes from token to key to account, and gives null when either step finds nothing. An empty
// token, which bearerToken returns for a missing header, finds nothing because signIn issues only
// UUIDs.
AccountStandIn::Account *AccountStandIn::accountForToken(const QString &token)
{
    const auto it = m_tokens.constFind(token);
    return it == m_tokens.constEnd() ? nullptr : account(*it);
}

// The pointer leads into the hash's own storage: use it within the request and do not keep it past
// an insertion or removal in m_accounts. An unknown key gives null and adds no entry.
AccountStandIn::Account *AccountStandIn::account(const QString &accountKey)
{
    const auto it = m_accounts.find(accountKey);
    return it == m_accounts.end() ? nullptr : &*it;
}

void AccountStandIn::revoke(const QString &token)
{
    m_tokens.remove(token);
}

void AccountStandIn::remove(const QString &accountKey)
{
    m_accounts.remove(accountKey);
    for (auto it = m_tokens.begin(); it != m_tokens.end();) {
        if (*it == accountKey)
            it = m_tokens.erase(it);
        else
            ++it;
    }
}

AccountStandIn *accountStandIn(LocalService &service)
{
    return service.findChild<AccountStandIn *>(QStringLiteral("accountStandIn"), Qt::FindDirectChildrenOnly);
}

QString bearerToken(const LocalService::Request &request)
{
    const QByteArray value = request.header("authorization");
    // The prefix is matched with its exact case and single space, seven characters in all: "Bearer
    // abc" gives "abc", while "bearer abc" gives an empty token.
    return value.startsWith("Bearer ") ? QString::fromUtf8(value.mid(7)) : QString();
}

LocalService::Handler signedRoute(LocalService &service, SignedHandler handler)
{
    return [&service, handler = std::move(handler)](const Request &request, const Responder &responder) {
        AccountStandIn *accounts = accountStandIn(service);
        AccountStandIn::Account *account = accounts ? accounts->accountForToken(bearerToken(request)) : nullptr;
        if (!account) {
            // The 401 is given twice, in the envelope and as the HTTP status, unlike the business
            // errors of the other handlers.
            LocalService::sendJson(responder,
                                   LocalService::envelope(QJsonValue(QJsonValue::Undefined), 401,
                                                          QStringLiteral("unauthorized")),
                                   Status::Unauthorized);
            return;
        }
        handler(request, responder, *account);
    };
}

void registerAccountRoutes(LocalService &service)
{
    auto *state = new AccountStandIn(&service);
    const QString devCode = QLatin1String(AccountStandIn::kDevelopmentCode);

    // These handlers also take the token itself (sign-out revokes it).
    const auto signed_ = [&service](auto handler) {
        // The token is read again from the header that signedRoute has just accepted, so the inner
        // handler never sees an empty one.
        return signedRoute(service, [handler](const Request &request, const Responder &responder,
                                              AccountStandIn::Account &account) {
            handler(request, responder, account, bearerToken(request));
        });
    };
    // Builds the handler for both address kinds. It keeps the bare pointer addressKey, so pass a
    // string literal. No code is stored: sign-in compares with the fixed development code, and
    // works without this request.
    const auto requestCode = [](const char *addressKey) {
        return [addressKey](const Request &request, const Responder &responder) {
            const QJsonObject body = request.jsonBody();
            if (text(body, addressKey).isEmpty() || text(body, "ticket").isEmpty()) {
                LocalService::sendBusinessError(responder, 400100, QStringLiteral("missing address or captcha"));
                return;
            }
            ok(responder);
        };
    };

    service.addRoute("POST", QStringLiteral("/api/user/login_sms/request_code"), requestCode("phone"));
    service.addRoute("POST", QStringLiteral("/api/user/login_ses/request_code"), requestCode("email"));

    service.addRoute("POST", QStringLiteral("/api/user/login_sms"),
                     [state, devCode](const Request &request, const Responder &responder) {
                         const QJsonObject body = request.jsonBody();
                         const QString phone = text(body, "phone");
                         // The empty test keeps an account from being created under an empty key.
                         if (phone.isEmpty() || text(body, "code") != devCode) {
                             LocalService::sendBusinessError(responder, AccountStandIn::kWrongCode, QStringLiteral("验证码错误"));
                             return;
                         }
                         // The phone is both the key and the stored field. signIn has made sure
                         // that the entry exists, so the lookup on the next line can be
                         // dereferenced.
                         const QString token = state->signIn(phone, phone, QString());
                         ok(responder, loginData(token, *state->account(phone)));
                     });
    service.addRoute("POST", QStringLiteral("/api/user/login_ses"),
                     [state, devCode](const Request &request, const Responder &responder) {
                         const QJsonObject body = request.jsonBody();
                         const QString email = text(body, "email");
                         if (email.isEmpty() || text(body, "code") != devCode) {
                             LocalService::sendBusinessError(responder, AccountStandIn::kWrongCode, QStringLiteral("验证码错误"));
                             return;
                         }
                         // An e-mail account has an empty phone; the password change relies on
                         // that when it works out the key from the account's fields.
                         const QString token = state->signIn(email, QString(), email);
                         ok(responder, loginData(token, *state->account(email)));
                     });
    service.addRoute("POST", QStringLiteral("/api/user/login_password"),
                     [state](const Request &request, const Responder &responder) {
                         const QJsonObject body = request.jsonBody();
                         const QString phone = text(body, "phone");
                         AccountStandIn::Account *account = state->account(phone);
                         // Unlike sign-in by code, this never creates an account. A new account's
                         // password is empty, and so is a password missing from the body; without
                         // the isEmpty() test the two would match. Unknown phone, no password set
                         // and wrong password all get the same answer.
                         if (!account || account->password.isEmpty()
                             || account->password != text(body, "password")) {
                             LocalService::sendBusinessError(responder, AccountStandIn::kWrongPassword, QStringLiteral("密码错误"));
                             return;
                         }
                         // The account already exists, so signIn inserts nothing into m_accounts
                         // and the account pointer is still valid on the next line.
                         const QString token = state->signIn(phone, phone, QString());
                         ok(responder, loginData(token, *account));
                     });
    service.addRoute("POST", QStringLiteral("/api/user/login_phone_auth"),
                     [](const Request &, const Responder &responder) {
                         LocalService::sendBusinessError(responder, AccountStandIn::kUnsupported, QStringLiteral("unsupported"));
                     });

    service.addRoute("POST", QStringLiteral("/api/user/password/request_code"),
                     signed_([](const Request &request, const Responder &responder, AccountStandIn::Account &account,
                                const QString &) {
                         if (text(request.jsonBody(), "ticket").isEmpty()) {
                             LocalService::sendBusinessError(responder, 400100, QStringLiteral("missing captcha"));
                             return;
                         }
                         const QString phone = account.phone;
                         // Seven is the shortest length at which the first three and last four
                         // digits do not overlap. 12345678901 becomes 123****8901; a shorter
                         // number, or the empty phone of an e-mail account, becomes just ****.
                         const QString masked = phone.size() >= 7 ? phone.left(3) + QStringLiteral("****") + phone.right(4)
                                                                  : QStringLiteral("****");
                         ok(responder, QJsonObject{{QStringLiteral("masked_phone"), masked}});
                     }));
    service.addRoute("PUT", QStringLiteral("/api/user/password"),
                     signed_([state, devCode](const Request &request, const Responder &responder,
                                              AccountStandIn::Account &account, const QString &token) {
                         const QJsonObject body = request.jsonBody();
                         // The code alone authorises the change; the old password is not asked
                         // for. An empty new password is refused with the same error, since an
                         // empty one means elsewhere that none is set.
                         if (text(body, "code") != devCode || text(body, "new_password").isEmpty()) {
                             LocalService::sendBusinessError(responder, AccountStandIn::kWrongCode, QStringLiteral("验证码错误"));
                             return;
                         }
                         account.password = text(body, "new_password");
                         // The old token is replaced by a new one.
                         const QString key = account.phone.isEmpty() ? account.email : account.phone;
                         // Only the token of this request is revoked; the account's other tokens
                         // go on working. The account itself stays, so the signIn that follows
                         // finds it under the key and only adds a token.
                         state->revoke(token);
                         ok(responder, QJsonObject{{QStringLiteral("token"), state->signIn(key, account.phone, account.email)}});
                     }));

    service.addRoute("GET", QStringLiteral("/api/user/profile"),
                     signed_([state](const Request &, const Responder &responder, AccountStandIn::Account &account,
                                     const QString &) {
                         // Counted after the token check, so a read refused with 401 does not use
                         // one up. Set to 2, the next two signed reads fail and the third gets the
                         // profile.
                         if (state->failingProfileReads > 0) {
                             --state->failingProfileReads;
                             LocalService::sendRaw(responder, "Service Unavailable", "text/plain",
                                                   QHttpServerResponder::StatusCode::ServiceUnavailable);
                             return;
                         }
                         QJsonObject profile{
                                           {QStringLiteral("user_id"), account.userId},
                                           {QStringLiteral("phone"), account.phone},
                                           {QStringLiteral("email"), account.email},
                                           {QStringLiteral("type"), QStringLiteral("free")},
                                           {QStringLiteral("pro_until"), 0},
                                           {QStringLiteral("has_successful_payment"), account.hasSuccessfulPayment},
                                           {QStringLiteral("extra_num_qa_pair_limit"), 0},
                                           {QStringLiteral("point"),
                                            account.pointsAsText ? QJsonValue(QString::number(account.points))
                                                                 : QJsonValue(double(account.points))},
                                           {QStringLiteral("num_import_cv"),
                                            account.numImportCv ? QJsonValue(double(*account.numImportCv))
                                                                : QJsonValue(QJsonValue::Undefined)},
                                           {QStringLiteral("resume_import_point_price"),
                                            account.resumeImportPointPrice
                                                ? QJsonValue(double(*account.resumeImportPointPrice))
                                                : QJsonValue(QJsonValue::Undefined)},
                                           {QStringLiteral("analytics_distinct_id"),
                                            QStringLiteral("user-") + account.userId},
                                           {QStringLiteral("has_password"), !account.password.isEmpty()},
                                       };
                         // A missing value is left out of the profile.
                         for (const QString &key : profile.keys()) {
                             // keys() returned a separate list, so removing entries does not
                             // disturb the loop.
                             if (profile.value(key).isUndefined())
                                 profile.remove(key);
                         }
                         ok(responder, profile);
                     }));
    service.addRoute("POST", QStringLiteral("/api/user/promotion/redeem"),
                     signed_([](const Request &request, const Responder &responder, AccountStandIn::Account &account,
                                const QString &) {
                         const QString code = text(request.jsonBody(), "code");
                         // This test must come before the invalid-code test, which would otherwise
                         // report the used code as invalid. The redeemed flag belongs to the
                         // account, so another account can still redeem the same code.
                         if (code == QLatin1String(AccountStandIn::kUsedRedeemCode)
                             || (code == QLatin1String(AccountStandIn::kRedeemCode) && account.redeemed)) {
                             LocalService::sendBusinessError(responder, AccountStandIn::kRedeemUsed, QStringLiteral("code already used"));
                             return;
                         }
                         // A missing or empty code ends here too.
                         if (code != QLatin1String(AccountStandIn::kRedeemCode)) {
                             LocalService::sendBusinessError(responder, AccountStandIn::kRedeemInvalid, QStringLiteral("invalid code"));
                             return;
                         }
                         // The flag is set together with the credit, so a repeat is refused above:
                         // a new account goes from 1000 to 1500 points and stays there.
                         account.redeemed = true;
                         account.points += 500;
                         ok(responder, QStringLiteral("five_hundred_points"));
                     }));
    service.addRoute("POST", QStringLiteral("/api/user/feedback"),
                     signed_([](const Request &request, const Responder &responder, AccountStandIn::Account &,
                                const QString &) {
                         // Only the presence of the content is checked; the text is not kept.
                         if (text(request.jsonBody(), "content").isEmpty()) {
                             LocalService::sendBusinessError(responder, 400100, QStringLiteral("empty feedback"));
                             return;
                         }
                         ok(responder);
                     }));
    service.addRoute("DELETE", QStringLiteral("/api/user/account"),
                     signed_([state](const Request &, const Responder &responder, AccountStandIn::Account &account,
                                     const QString &) {
                         state->remove(account.phone.isEmpty() ? account.email : account.phone);
                         ok(responder);
                     }));
}
