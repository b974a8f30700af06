#pragma once

#include "ui/purchase/view_models/purchase_view_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AnalyticsContextProvider;
class AppAnalyticsService;
class Completion;

// The one points paywall of the main window. View models await showPaywall(); the host in
// the window (PaywallHost.qml) registers itself, shows the paywall over the view model this
// service made for the opening, and the view model's finished() answers everyone waiting.
// A caller that asks while it is open waits for the same answer.
class PaywallService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged FINAL)
    // The open paywall's view model; null while none is open.
    Q_PROPERTY(PurchaseViewModel *current READ current NOTIFY showingChanged FINAL)
public:
    // Makes the view model of one opening for the caller's analytics source.
    using ViewModelFactory = std::function<PurchaseViewModel *(const QString &source)>;

    explicit PaywallService(ViewModelFactory factory = {}, AnalyticsContextProvider *analyticsContext = nullptr,
                            AppAnalyticsService *analytics = nullptr, QObject *parent = nullptr);
    // A paywall still open answers "nothing bought" to everyone waiting.
    ~PaywallService() override;

    // Opens the paywall for the screen named by source (an analytics source), or joins the
    // one that is open; completes when it closes with whether points were bought. Without a
    // host (before the first frame, in the floating panel) it answers false at once. While it
    // is open the analytics screen is "paywall" with the source as its section.
    QCoro::Task<bool> showPaywall(QString source);
    bool showing() const { return m_open != nullptr; }
    PurchaseViewModel *current() const { return m_current; }

    // The host: set when it is created; a destroyed host is forgotten and its open paywall
    // counts as closed without a purchase.
    Q_INVOKABLE void registerHost(QObject *host);
    bool hasHost() const { return !m_host.isNull(); }
    // The open paywall is over: answers everyone waiting.
    Q_INVOKABLE void finish(bool purchased);

signals:
    void showingChanged();
    // The host opens the paywall for this source.
    void showRequested(const QString &source);

private:
    struct Opening;

    ViewModelFactory m_factory;
    AnalyticsContextProvider *m_analyticsContext;
    AppAnalyticsService *m_analytics;
    QPointer<QObject> m_host;
    QPointer<PurchaseViewModel> m_current;
    std::shared_ptr<Opening> m_open;
};
