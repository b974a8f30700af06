#pragma once

#include "data/services/api/auth/auth_api.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class HtmlLoader;

// The web captcha of one dialog: loads the page for the web view and reads the page's
// messages. It neither closes the dialog nor keeps a result: every message goes out as
// succeeded() or failed(), and whoever opened the dialog decides.
class CaptchaViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that asks for a captcha")
    // The name under which the page finds the app on its web channel.
    Q_PROPERTY(QString channelObjectName READ channelObjectName CONSTANT FINAL)
public:
    static constexpr auto kChannelObjectName = "kestrovaCaptcha";
    static constexpr auto kSdkOptionsMarker = "const sdkOptions = {";

    CaptchaViewModel(HtmlLoader *loader, QString languageCode, QObject *parent = nullptr);

    QString channelObjectName() const { return QString::fromLatin1(kChannelObjectName); }
    QString languageCode() const { return m_languageCode; }

    // The page as loaded for the interface language: an English interface gets the
    // captcha's language option as the first member of the page's options.
    static QString pageForLanguage(QString page, const QString &languageCode);

    // Loads the page (again, for the retry button): pageReady() with its text, or failed().
    Q_INVOKABLE void handleCaptchaRequest();
    QCoro::Task<> loadPage();
    // One message the page posted on the web channel.
    Q_INVOKABLE void handleJsMessage(const QString &message);
    // The view stays on the page it was given: the web channel trusts whatever page is shown,
    // so the main frame goes nowhere but to a page this view model handed over. The
    // provider's own frames inside it may load what they need.
    Q_INVOKABLE bool acceptsNavigation(const QUrl &url, bool mainFrame);

signals:
    // Load this text as HTML without a base address.
    void pageReady(const QString &html);
    void succeeded(const QString &ticket, const QString &randstr);
    void failed(const QString &message);

private:
    HtmlLoader *m_loader;
    QString m_languageCode;
    int m_pagesHandedOver = 0;
};

// The captcha dialog of a screen: shows it, waits until it has closed and tells the screen
// what the captcha gave. The screen shows the dialog while `current` is set and reports its
// closing with dialogClosed(); a message that arrives after that reaches nobody.
class CaptchaPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to a screen's view model")
    Q_PROPERTY(CaptchaViewModel *current READ current NOTIFY currentChanged FINAL)
public:
    using LanguageCode = std::function<QString()>;

    CaptchaPrompt(HtmlLoader *loader, LanguageCode languageCode, QObject *parent = nullptr);

    CaptchaViewModel *current() const { return m_current; }

    // Shows the dialog and completes when it has closed: with the ticket and randstr when the
    // captcha passed, with nothing when it failed or the user closed the dialog. onFailure
    // runs when the page reports a failure while the dialog is open, after it was asked to
    // close. A request while a dialog is shown gives nothing.
    QCoro::Task<std::optional<CaptchaRequest>> request(std::function<void()> onFailure = {});

    // The dialog has closed, however it was closed.
    Q_INVOKABLE void dialogClosed();

signals:
    void currentChanged();
    // The dialog should close now.
    void closeRequested();
    void finished();

private:
    void stopListening();

    HtmlLoader *m_loader;
    LanguageCode m_languageCode;
    QPointer<CaptchaViewModel> m_current;
};
