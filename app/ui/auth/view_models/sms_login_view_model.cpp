#include "sms_login_view_model.h"

#include "data/repositories/auth/auth_repository.h"

SmsLoginViewModel::SmsLoginViewModel(AuthRepository *auth, PhoneAuthClient *phoneAuth, QObject *parent)
    : QObject(parent), m_auth(auth), m_phoneAuth(phoneAuth)
{
    // The repository is a container service: it outlives every view model.
    m_requestSmsVerificationCode = new Command1<void, CodeRequest>(
        [this](CodeRequest request) { return m_auth->requestSmsCode(request.first, request.second); }, this);
    m_smsLogin = new Command1<void, Credentials>(
        [this](Credentials c) { return m_auth->smsLogin(c.first, c.second); }, this);
    m_requestEmailVerificationCode = new Command1<void, CodeRequest>(
        [this](CodeRequest request) { return m_auth->requestEmailCode(request.first, request.second); }, this);
    m_emailLogin = new Command1<void, Credentials>(
        [this](Credentials c) { return m_auth->emailLogin(c.first, c.second); }, this);
    m_passwordLogin = new Command1<void, Credentials>(
        [this](Credentials c) { return m_auth->passwordLogin(c.first, c.second); }, this);
    m_phoneAuthLogin = new Command0<void>([this]() { return _phoneAuthLogin(); }, this);
}

QCoro::Task<VoidResult> SmsLoginViewModel::_phoneAuthLogin()
{
    AuthRepository *auth = m_auth; // a container service; this view model may go meanwhile
    const Result<QString> token = co_await m_phoneAuth->getLoginToken();
    if (token.isError())
        co_return VoidResult::error(token.errorPtr());
    // No one-tap provider exists on this desktop, so the platform name is fixed.
    VoidResult result = co_await auth->phoneAuthLogin(token.value(), QStringLiteral("unsupported"));
    co_return result;
}
