#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The signed-out user's first page: whether the agreement is accepted and whether the wide
// view's hint asks for it. Both live only as long as the page.
class LandingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(bool agreementAccepted READ agreementAccepted NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool hintShown READ hintShown NOTIFY stateChanged FINAL)
public:
    LandingViewModel(QString termsUrl, QString privacyUrl, QObject *parent = nullptr);

    bool agreementAccepted() const { return m_agreementAccepted; }
    bool hintShown() const { return m_hintShown; }

    // The agreement box changed; in the wide view a tick also takes the hint away.
    Q_INVOKABLE void setAgreement(bool accepted, bool wideView);
    // Start: the login screen when accepted; otherwise the sheet (compact) or the hint (wide).
    Q_INVOKABLE void start(bool wideView);
    // The sheet's "Agree".
    Q_INVOKABLE void agreeInSheet();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();

    // What the login route receives from this page.
    static QVariant loginExtra();

signals:
    void stateChanged();
    void agreementSheetRequested();
    void pushRequested(const QString &location, const QVariant &extra);
    void webPageRequested(const QString &title, const QString &url);

private:
    void openLogin();

    QString m_termsUrl;
    QString m_privacyUrl;
    bool m_agreementAccepted = true;
    bool m_hintShown = false;
};
