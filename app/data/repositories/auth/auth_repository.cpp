/*
 * Default sign-in operations for repositories that have no service behind them, leaving only
 * isAuthenticated() to implement. Requests, logins and password changes all answer with the same
 * error; logout is the exception and succeeds.
 */
#include "auth_repository.h"

namespace {

class NotSignedInException : public AppException {
public:
    QString toString() const override { return QStringLiteral("No sign-in service in this build"); }
    KESTROVA_EXCEPTION_SHARE(NotSignedInException)
};

VoidResult unavailable()
{
    return VoidResult::error(NotSignedInException());
}

} // namespace

QCoro::Task<VoidResult> AuthRepository::requestSmsCode(QString, CaptchaRequest)
{
    co_return unavailable();
}
QCoro::Task<VoidResult> AuthRepository::smsLogin(QString, QString)
{
    co_return unavailable();
}
QCoro::Task<VoidResult> AuthRepository::requestEmailCode(QString, CaptchaRequest)
{
    co_return unavailable();
}
QCoro::Task<VoidResult> AuthRepository::emailLogin(QString, QString)
{
    co_return unavailable();
}
QCoro::Task<VoidResult> AuthRepository::passwordLogin(QString, QString)
{
    co_return unavailable();
}
QCoro::Task<VoidResult> AuthRepository::phoneAuthLogin(QString, QString)
{
    co_return unavailable();
}
QCoro::Task<Result<QString>> AuthRepository::requestPasswordCode(CaptchaRequest)
{
    co_return Result<QString>::error(NotSignedInException());
}
QCoro::Task<VoidResult> AuthRepository::setPassword(QString, QString)
{
    co_return unavailable();
}
// Listeners are notified even though no state is held here, so screens that wait for changed()
// after a sign-out still move on.
QCoro::Task<VoidResult> AuthRepository::logout()
{
    emit changed();
    co_return VoidResult::ok();
}
