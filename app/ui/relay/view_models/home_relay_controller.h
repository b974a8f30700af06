#pragma once

#include "ui/relay/view_models/pc_relay_view_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class Completion;

// What the home relay would collide with: a live interview started on this computer, or
// the written-test relay screen.
enum class HomeRelayCollision { localInterview, writtenTestRelay };

// The application's one home relay: the home card's view model, made on first use and kept
// while the application runs, so a relay goes on while the user is on other screens. It is
// also where the window asks before something else stops it: the guards below await
// confirmStop(), the window's host (HomeRelayCollisionHost.qml) shows the dialog and
// answers through answerPrompt().
class HomeRelayController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    // Made when QML first reads it; null when the relay is switched off or disposed.
    Q_PROPERTY(PcRelayViewModel *viewModel READ viewModel NOTIFY changed FINAL)
    Q_PROPERTY(bool relaying READ isRelaying NOTIFY changed FINAL)
    Q_PROPERTY(bool phoneConnected READ phoneConnected NOTIFY changed FINAL)
    // The open confirmation's texts; empty while none is open.
    Q_PROPERTY(QString promptTitle READ promptTitle NOTIFY promptChanged FINAL)
    Q_PROPERTY(QString promptMessage READ promptMessage NOTIFY promptChanged FINAL)
public:
    using ViewModelFactory = std::function<PcRelayViewModel *()>;

    HomeRelayController(bool enabled, ViewModelFactory factory, QObject *parent = nullptr);
    // An open confirmation answers "cancel".
    ~HomeRelayController() override;

    PcRelayViewModel *viewModel();
    bool isRelaying() const;
    bool phoneConnected() const;
    // Waits out a start or stop in progress, then stops a running relay; a failed one stays.
    QCoro::Task<> stopRelay();
    void dispose();

    // Asks the user whether to stop the relay; false without a host, on cancel or dismissal.
    // A second caller while it is open waits for the same answer.
    QCoro::Task<bool> confirmStop(QString message);
    QString promptTitle() const { return m_prompt ? title() : QString(); }
    QString promptMessage() const { return m_promptMessage; }
    Q_INVOKABLE void registerPromptHost(QObject *host);
    Q_INVOKABLE void answerPrompt(bool proceed);

    static QString title();
    static QString collisionMessage(HomeRelayCollision collision, bool phoneConnected);

signals:
    void changed();
    void promptChanged();
    // The host opens the confirmation with promptTitle and promptMessage.
    void promptRequested();

private:
    struct Prompt;

    bool m_enabled;
    ViewModelFactory m_factory;
    QPointer<PcRelayViewModel> m_viewModel;
    bool m_disposed = false;
    QPointer<QObject> m_promptHost;
    std::shared_ptr<Prompt> m_prompt;
    QString m_promptMessage;
};

// True when the caller may go on: no home relay runs, or the user chose to stop it (it has
// stopped by the time this returns).
QCoro::Task<bool> ensureHomeRelayStoppedBeforeLocalInterview(QPointer<HomeRelayController> controller);
QCoro::Task<bool> ensureHomeRelayStoppedBeforeRelay(QPointer<HomeRelayController> controller);
