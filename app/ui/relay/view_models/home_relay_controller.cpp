/*
 * Holds the one home relay view model and sees to it that the user is asked before another feature
 * stops the relay. The view model is made by the factory on first use, and its changes are passed
 * on as the controller's own. The two guards at the end check isRelaying(), await confirmStop()
 * and then stopRelay(). confirmStop() parks its callers on a shared Prompt, and answerPrompt()
 * wakes them, so a host has to be registered before a question can be put.
 */
#include "home_relay_controller.h"

#include "utils/completion.h"

// One open question, shared by the coroutines waiting on it, so the answer can still be read after
// the controller has let go of it. A completion without an answer leaves proceed false, which
// reads as cancel.
struct HomeRelayController::Prompt {
    std::shared_ptr<Completion> done = Completion::create();
    bool proceed = false;
};

HomeRelayController::HomeRelayController(bool enabled, ViewModelFactory factory, QObject *parent)
    : QObject(parent), m_enabled(enabled), m_factory(std::move(factory))
{
}

HomeRelayController::~HomeRelayController()
{
    if (m_prompt) {
        // Emptied before completing, so a waiter that resumes at once finds no open prompt.
        const std::shared_ptr<Prompt> prompt = std::exchange(m_prompt, nullptr);
        prompt->done->complete();
    }
    dispose();
}

PcRelayViewModel *HomeRelayController::viewModel()
{
    if (!m_enabled || m_disposed)
        return nullptr;
    // A factory that returned null is tried again on the next read.
    if (!m_viewModel && m_factory) {
        m_viewModel = m_factory();
        if (m_viewModel) {
            m_viewModel->setParent(this);
            connect(m_viewModel, &PcRelayViewModel::changed, this, &HomeRelayController::changed);
        }
    }
    return m_viewModel;
}

// A stop in progress still counts as relaying, so the guards wait it out; idle and failed do not.
bool HomeRelayController::isRelaying() const
{
    if (!m_viewModel)
        return false;
    const auto state = m_viewModel->state();
    return state == PcRelayViewModel::State::starting || state == PcRelayViewModel::State::running
        || state == PcRelayViewModel::State::stopping;
}

bool HomeRelayController::phoneConnected() const
{
    return m_viewModel && m_viewModel->state() == PcRelayViewModel::State::running && m_viewModel->clientConnected();
}

QCoro::Task<> HomeRelayController::stopRelay()
{
    const QPointer<PcRelayViewModel> viewModel = m_viewModel;
    if (!viewModel)
        co_return;
    // A view model that has been destroyed counts as settled, as nothing is left to wait for.
    auto settled = [viewModel] {
        return !viewModel || (viewModel->state() != PcRelayViewModel::State::starting
                              && viewModel->state() != PcRelayViewModel::State::stopping);
    };
    if (!settled()) {
        const std::shared_ptr<Completion> done = Completion::create();
        // Receiver of the two connections below. It is destroyed on leaving this block, which ends
        // them with the wait.
        QObject context;
        connect(viewModel, &PcRelayViewModel::changed, &context, [settled, done] {
            if (settled())
                done->complete();
        });
        // Without this, a view model destroyed in mid-change would leave the caller waiting
        // forever.
        connect(viewModel, &QObject::destroyed, &context, [done] { done->complete(); });
        co_await *done;
    }
    // Read anew after the wait: the start may have failed, or the view model may be gone.
    if (viewModel && viewModel->state() == PcRelayViewModel::State::running)
        co_await viewModel->stop();
}

void HomeRelayController::dispose()
{
    if (m_disposed)
        return;
    // Set first, so viewModel() cannot make a new one from here on.
    m_disposed = true;
    if (m_viewModel) {
        // Cut before disposing, so its last changes are not passed on as the controller's.
        m_viewModel->disconnect(this);
        m_viewModel->dispose();
        m_viewModel->deleteLater();
        m_viewModel = nullptr;
    }
}

QString HomeRelayController::title()
{
    return tr("Relaying to the phone");
}

QString HomeRelayController::collisionMessage(HomeRelayCollision collision, bool phoneConnected)
{
    if (collision == HomeRelayCollision::localInterview)
        return phoneConnected ? tr("Relaying to the phone. Starting an interview on this computer stops the relay "
                                   "first, and the interview running on the phone disconnects.")
                              : tr("Relaying to the phone. Starting an interview on this computer stops the relay first.");
    return phoneConnected ? tr("The written-test screenshot relay and the interview relay cannot run together. "
                               "Continuing stops the interview relay first, and the interview running on the phone "
                               "disconnects.")
                          : tr("The written-test screenshot relay and the interview relay cannot run together. "
                               "Continuing stops the home interview relay first.");
}

QCoro::Task<bool> HomeRelayController::confirmStop(QString message)
{
    if (!m_promptHost)
        co_return false;
    // A caller that joins an open prompt shares its answer; its own message is dropped and the
    // first one stays on show.
    std::shared_ptr<Prompt> prompt = m_prompt;
    if (!prompt) {
        // The local pointer keeps the prompt alive once answerPrompt() has emptied the member.
        // Nothing after the await touches the controller, so it may be gone by then.
        prompt = m_prompt = std::make_shared<Prompt>();
        m_promptMessage = std::move(message);
        emit promptChanged();
        emit promptRequested();
    }
    co_await *prompt->done;
    co_return prompt->proceed;
}

void HomeRelayController::registerPromptHost(QObject *host)
{
    m_promptHost = host;
    // A host that goes away can no longer answer, so its open question is cancelled.
    if (host)
        connect(host, &QObject::destroyed, this, [this] { answerPrompt(false); });
}

void HomeRelayController::answerPrompt(bool proceed)
{
    if (!m_prompt)
        return;
    // The member and message are cleared and announced before the waiters wake. One that asks
    // again at once therefore opens a new prompt instead of joining the answered one.
    const std::shared_ptr<Prompt> prompt = std::exchange(m_prompt, nullptr);
    prompt->proceed = proceed;
    m_promptMessage.clear();
    emit promptChanged();
    prompt->done->complete();
}

namespace {

QCoro::Task<bool> ensureStopped(QPointer<HomeRelayController> controller, HomeRelayCollision collision)
{
    if (!controller || !controller->isRelaying())
        co_return true;
    const QString message = HomeRelayController::collisionMessage(collision, controller->phoneConnected());
    const bool proceed = co_await controller->confirmStop(message);
    // A controller that vanished during the question gives false even if the user agreed, since
    // the stop cannot be carried out.
    if (!proceed || !controller)
        co_return false;
    co_await controller->stopRelay();
    co_return true;
}

} // namespace

QCoro::Task<bool> ensureHomeRelayStoppedBeforeLocalInterview(QPointer<HomeRelayController> controller)
{
    return ensureStopped(std::move(controller), HomeRelayCollision::localInterview);
}

QCoro::Task<bool> ensureHomeRelayStoppedBeforeRelay(QPointer<HomeRelayController> controller)
{
    return ensureStopped(std::move(controller), HomeRelayCollision::writtenTestRelay);
}
