#pragma once

#include <QObject>

class LocalService;

// The captcha as the stand-in gives it: a test page with the provider page's interface to
// the app (one JSON message per outcome on the "kestrovaCaptcha" web channel object), and
// the pages the app links to (terms, privacy, account deletion, customer service).
class CaptchaStandIn : public QObject {
    Q_OBJECT
public:
    // What the page does once the app's channel is there: wait for a button, or answer at once.
    enum class Answer { manual, pass, cancel, fail };

    explicit CaptchaStandIn(QObject *parent = nullptr);

    Answer answer() const { return m_answer; }
    void setAnswer(Answer answer) { m_answer = answer; }
    int pagesServed() const { return m_pagesServed; }
    void countPage() { ++m_pagesServed; }

    // The ticket a passed captcha gives for an interface language ("zh" unless the page was
    // told otherwise).
    static QString ticketFor(const QString &language) { return QStringLiteral("stand-in-ticket-") + language; }

private:
    Answer m_answer = Answer::manual;
    int m_pagesServed = 0;
};

void registerCaptchaRoutes(LocalService &service);
CaptchaStandIn *captchaStandIn(LocalService &service);
