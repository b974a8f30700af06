/*
 * Runs one captcha at a time and hands its ticket and randstr to the caller. CaptchaPrompt makes a
 * CaptchaViewModel for each request; that one loads the page, reads the messages the page sends
 * and keeps the view from leaving it. The first outcome only asks for the dialog to close, and
 * request() goes on when dialogClosed() emits finished. Whoever shows the dialog must therefore
 * report its closing in every case, or the request stays open and later ones are turned away.
 */
#include "captcha_view_model.h"

#include "data/services/captcha/html_loader.h"
#include "utils/detach.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCaptcha, "kestrova.captcha")

namespace {

// The text form of a JSON value, as the failure detail of a page message.
QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers are printed as integers, since the default format for doubles keeps six
        // digits: 1234567 would come out as "1.23457e+06".
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        return QString::number(number);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and a missing key (undefined) both end here.
    default:
        return QStringLiteral("null");
    }
}

QString typeError(const char *key)
{
    return QStringLiteral("TypeError: \"%1\" is not a String").arg(QLatin1String(key));
}

} // namespace

CaptchaViewModel::CaptchaViewModel(HtmlLoader *loader, QString languageCode, QObject *parent)
    : QObject(parent), m_loader(loader), m_languageCode(std::move(languageCode))
{
}

QString CaptchaViewModel::pageForLanguage(QString page, const QString &languageCode)
{
    if (languageCode != QLatin1String("en"))
        return page;
    const QString marker = QString::fromLatin1(kSdkOptionsMarker);
    const qsizetype at = page.indexOf(marker);
    // Only the first marker gets the option, directly after it; a page without the marker goes out
    // unchanged.
    if (at >= 0)
        page.insert(at + marker.size(), QStringLiteral("\n          userLanguage: 'en',"));
    return page;
}

void CaptchaViewModel::handleCaptchaRequest()
{
    detach(loadPage(), this, "captcha page");
}

QCoro::Task<> CaptchaViewModel::loadPage()
{
    QPointer<CaptchaViewModel> self = this;
    const Result<QString> page = co_await m_loader->loadCaptchaHtml();
    // The view model may be destroyed during the load, so no member is touched before this check.
    if (!self)
        co_return;
    if (page.isError()) {
        qCWarning(lcCaptcha).noquote() << "captcha page not loaded:" << page.error().toString();
        emit failed(page.error().toString());
        co_return;
    }
    // Counted before the signal, because a handler may load the page at once and acceptsNavigation
    // needs the count by then.
    ++m_pagesHandedOver;
    emit pageReady(pageForLanguage(page.value(), m_languageCode));
}

// Each message ends in exactly one signal: ret 0 with both texts succeeds, ret 4 is the user's
// cancel, and anything else fails with errorCode as the detail.
void CaptchaViewModel::handleJsMessage(const QString &message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        emit failed(QStringLiteral("FormatException: ")
                    + (error.error != QJsonParseError::NoError ? error.errorString()
                                                               : QStringLiteral("not a JSON object")));
        return;
    }
    const QJsonObject object = document.object();
    const QJsonValue ret = object.value(QStringLiteral("ret"));
    // A number, not its text: "0" as a string is a failure.
    const bool isNumber = ret.isDouble();
    if (isNumber && ret.toDouble() == 0) {
        const QJsonValue ticket = object.value(QStringLiteral("ticket"));
        const QJsonValue randstr = object.value(QStringLiteral("randstr"));
        if (!ticket.isString()) {
            emit failed(typeError("ticket"));
            return;
        }
        if (!randstr.isString()) {
            emit failed(typeError("randstr"));
            return;
        }
        emit succeeded(ticket.toString(), randstr.toString());
    } else if (isNumber && ret.toDouble() == 4) {
        emit failed(QStringLiteral("User cancelled captcha"));
    } else {
        emit failed(valueText(object.value(QStringLiteral("errorCode"))));
    }
}

bool CaptchaViewModel::acceptsNavigation(const QUrl &url, bool mainFrame)
{
    if (!mainFrame)
        return true;
    // A page handed over with loadHtml arrives as a data: address.
    if (m_pagesHandedOver > 0 && url.scheme() == QLatin1String("data")) {
        // Each page handed over pays for one data: navigation, so a second one without a new page
        // is refused.
        --m_pagesHandedOver;
        return true;
    }
    qCWarning(lcCaptcha) << "captcha view refused to leave its page for" << url.scheme() << url.host();
    return false;
}

CaptchaPrompt::CaptchaPrompt(HtmlLoader *loader, LanguageCode languageCode, QObject *parent)
    : QObject(parent), m_loader(loader), m_languageCode(std::move(languageCode))
{
}

QCoro::Task<std::optional<CaptchaRequest>> CaptchaPrompt::request(std::function<void()> onFailure)
{
    // A request made while another is open gets nothing at once, and its onFailure is not called.
    if (m_current)
        co_return std::nullopt;
    auto *captcha = new CaptchaViewModel(m_loader, m_languageCode ? m_languageCode() : QStringLiteral("zh"), this);
    // Shared between the handler that fills it and the coroutine that reads it after the wait. It
    // stays empty when the captcha fails or the dialog is closed without an outcome.
    auto kept = std::make_shared<std::optional<CaptchaRequest>>();
    connect(captcha, &CaptchaViewModel::succeeded, this, [this, kept](const QString &ticket, const QString &randstr) {
        *kept = CaptchaRequest{ticket, randstr};
        stopListening();
        emit closeRequested();
    });
    connect(captcha, &CaptchaViewModel::failed, this, [this, onFailure](const QString &detail) {
        qCInfo(lcCaptcha).noquote() << "captcha did not pass:" << detail.left(200);
        stopListening();
        emit closeRequested();
        // Runs for a reported failure only, not when the user just closes the dialog.
        if (onFailure)
            onFailure();
    });
    // Announced after both connections are made, so an outcome that comes while the dialog is
    // being set up is still heard.
    m_current = captcha;
    emit currentChanged();

    QPointer<CaptchaPrompt> self = this;
    co_await qCoro(this, &CaptchaPrompt::finished);
    if (!self)
        co_return std::nullopt;
    co_return *kept;
}

void CaptchaPrompt::stopListening()
{
    // From the first outcome on, nothing more reaches the screen: the dialog is closing.
    if (m_current)
        disconnect(m_current, nullptr, this, nullptr);
}

void CaptchaPrompt::dialogClosed()
{
    if (!m_current)
        return;
    stopListening();
    // Deleted later because closing may be reported from inside a handler of this object's own
    // signal: an outcome emits closeRequested while succeeded or failed is still being delivered.
    m_current->deleteLater();
    // Cleared before finished is emitted, so a caller that resumes can ask for a new captcha right
    // away. A second dialogClosed() stops at the check above.
    m_current = nullptr;
    emit currentChanged();
    emit finished();
}
