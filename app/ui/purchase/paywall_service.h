#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Completion;

// The one points paywall of the main window. View models await showPaywall(); the host in
// the window (PaywallHost.qml) registers itself, opens the paywall when asked and answers
// finish() when it closes. A caller that asks while it is open waits for the same answer.
class PaywallService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged FINAL)
public:
    explicit PaywallService(QObject *parent = nullptr);
    // A paywall still open answers "nothing bought" to everyone waiting.
    ~PaywallService() override;

    // Opens the paywall for the screen named by source (an analytics source), or joins the
    // one that is open; completes when it closes with whether points were bought. Without a
    // host (before the first frame, in the floating panel) it answers false at once.
    QCoro::Task<bool> showPaywall(QString source);
    bool showing() const { return m_open != nullptr; }

    // The host: set when it is created; a destroyed host is forgotten and its open paywall
    // counts as closed without a purchase.
    Q_INVOKABLE void registerHost(QObject *host);
    bool hasHost() const { return !m_host.isNull(); }
    // The host's paywall closed.
    Q_INVOKABLE void finish(bool purchased);

signals:
    void showingChanged();
    // The host opens the paywall for this source.
    void showRequested(const QString &source);

private:
    struct Opening;

    QPointer<QObject> m_host;
    std::shared_ptr<Opening> m_open;
};
