/*
 * Passes the home screen's reads, choices and commands on to a CopilotViewModel that the session
 * takes over as its child. The view model is held in a QPointer, so once it is gone the calls do
 * nothing or give an empty, false or failed value. Its state changes and those of two of its
 * commands come out as the single changed() signal, after which a listener reads the getters
 * again. The coroutines work from local copies of the pointer, as the session may go while they
 * wait. dispose() ends the pairing by letting the view model finish its teardown without the
 * session.
 */
#include "ui/home/view_models/home_copilot_session.h"

#include "ui/interview/view_models/copilot_view_model.h"
#include "utils/detach.h"

#include <QCoroSignal>

CopilotViewModelSession::CopilotViewModelSession(CopilotViewModel *copilot, QObject *parent)
    : HomeCopilotSession(parent), m_copilot(copilot)
{
    // As a child, the view model is deleted with the session, unless dispose() has released it
    // first.
    copilot->setParent(this);
    connect(copilot, &CopilotViewModel::stateChanged, this, &HomeCopilotSession::changed);
    // The load command's running flag tells when the edge-node list is being loaded.
    connect(copilot->loadCommand(), &CommandBase::changed, this, &HomeCopilotSession::changed);
    connect(copilot->getResumeCommand(), &CommandBase::changed, this, &HomeCopilotSession::changed);
}

InterviewCopilotSessionSettings CopilotViewModelSession::settings() const
{
    return m_copilot ? m_copilot->sessionSettings() : InterviewCopilotSessionSettings{};
}

void CopilotViewModelSession::setSessionMode(InterviewCopilotSessionMode mode)
{
    // On the desktop this also picks the capture sources of the sound check and the session.
    if (m_copilot)
        m_copilot->setInterviewMode(mode);
}

void CopilotViewModelSession::setInterviewResume(std::optional<Thread> resume)
{
    if (m_copilot)
        m_copilot->setInterviewResume(std::move(resume));
}

void CopilotViewModelSession::setInterviewJdAttachment(std::optional<InterviewJdAttachment> attachment)
{
    if (m_copilot)
        m_copilot->setInterviewJdAttachment(std::move(attachment));
}

bool CopilotViewModelSession::selectInterviewEdgeNode(std::optional<std::pair<QString, QString>> node)
{
    return m_copilot && m_copilot->selectInterviewEdgeNode(std::move(node));
}

QList<Thread> CopilotViewModelSession::resumes() const
{
    return m_copilot ? m_copilot->resumes() : QList<Thread>{};
}

bool CopilotViewModelSession::resumesSettled() const
{
    // A failed load counts as settled too, so a caller waiting for the list can go on without it.
    // A view model that is gone never reads as settled.
    return m_copilot && (m_copilot->resumesLoaded() || m_copilot->resumesLoadFailed());
}

QList<InterviewEdgeNode> CopilotViewModelSession::edgeNodes() const
{
    return m_copilot ? m_copilot->interviewEdgeNodes() : QList<InterviewEdgeNode>{};
}

bool CopilotViewModelSession::edgeNodesLoading() const
{
    return m_copilot && m_copilot->loadCommand()->running();
}

bool CopilotViewModelSession::edgeNodesLoadFailed() const
{
    return m_copilot && m_copilot->loadCommand()->failed();
}

QCoro::Task<std::optional<Thread>> CopilotViewModelSession::fetchResume(QString id)
{
    // Both pointers live in the coroutine frame: after a wait the session may be deleted, and
    // m_copilot could then no longer be read.
    QPointer<CopilotViewModel> copilot = m_copilot;
    QPointer<CopilotViewModelSession> self = this;
    // The command is shared with other callers. This is a loop because a change does not prove
    // that the command is idle: it may still be running, or running again for someone else.
    while (copilot && copilot->getResumeCommand()->running()) {
        Command1<Thread, QString> *command = copilot->getResumeCommand();
        co_await qCoro(command, &CommandBase::changed);
    }
    // The loop also ends when the view model goes, so both pointers are tested before the command
    // is used.
    if (!self || !copilot)
        co_return std::nullopt;
    co_await copilot->getResumeCommand()->execute(id);
    if (!self || !copilot)
        co_return std::nullopt;
    // The outcome stays on the command and is read from there. An error and a missing result both
    // become nullopt, so the caller can't tell them apart.
    const auto &result = copilot->getResumeCommand()->result();
    if (result && result->isOk())
        co_return result->value();
    co_return std::nullopt;
}

bool CopilotViewModelSession::canStartWithInterviewLanguages() const
{
    return m_copilot && m_copilot->canStartWithInterviewLanguages();
}

void CopilotViewModelSession::restartLoad()
{
    if (m_copilot)
        m_copilot->loadCommand()->trigger();
}

bool CopilotViewModelSession::startRunning(InterviewCopilotSessionMode mode) const
{
    if (!m_copilot)
        return false;
    // Only singleStream has its own command; any other mode uses startCommand(). start() chooses
    // the same way, so this flag is about the command that start() runs for the mode.
    return (mode == InterviewCopilotSessionMode::singleStream ? m_copilot->startSingleStreamCommand()
                                                              : m_copilot->startCommand())
        ->running();
}

QCoro::Task<Result<InterviewSessionStartOutcome>> CopilotViewModelSession::start(InterviewCopilotSessionMode mode)
{
    QPointer<CopilotViewModel> copilot = m_copilot;
    // A missing view model gives an ok Result that holds the outcome failed. Callers must
    // therefore look at the outcome and not just at isOk().
    if (!copilot)
        co_return Result<InterviewSessionStartOutcome>::ok(InterviewSessionStartOutcome::failed);
    Command0<InterviewSessionStartOutcome> *command = mode == InterviewCopilotSessionMode::singleStream
        ? copilot->startSingleStreamCommand()
        : copilot->startCommand();
    // The command is watched by itself, since the result is read from it after the wait and it may
    // be deleted by then.
    QPointer<Command0<InterviewSessionStartOutcome>> guard = command;
    co_await command->execute();
    if (!guard || !guard->result())
        co_return Result<InterviewSessionStartOutcome>::ok(InterviewSessionStartOutcome::failed);
    // Copied out, so the returned value does not depend on the command staying alive.
    Result<InterviewSessionStartOutcome> outcome = *guard->result();
    co_return outcome;
}

bool CopilotViewModelSession::returnToLanguageSettings() const
{
    return m_copilot && m_copilot->returnToLanguageSettings();
}

QCoro::Task<> CopilotViewModelSession::closeConnection()
{
    QPointer<CopilotViewModel> copilot = m_copilot;
    if (copilot)
        co_await copilot->closeConnection(true);
}

void CopilotViewModelSession::reloadInterviewLanguages()
{
    // Nobody waits for this reload; the caller goes on before the languages are in.
    if (m_copilot)
        detach(m_copilot->reloadInterviewLanguages(), m_copilot.data(), "reload interview languages");
}

bool CopilotViewModelSession::capturesNatively() const
{
    return m_copilot && m_copilot->usesNativeAudioCapture();
}

QCoro::Task<> CopilotViewModelSession::checkNativeAudioPermissions()
{
    QPointer<CopilotViewModel> copilot = m_copilot;
    if (copilot)
        co_await copilot->checkNativeAudioPermissions();
}

bool CopilotViewModelSession::nativeAudioPermissionsReady() const
{
    return m_copilot && m_copilot->nativeAudioPermissionsReady();
}

QCoro::Task<> CopilotViewModelSession::stopNativeAudioCheck()
{
    QPointer<CopilotViewModel> copilot = m_copilot;
    if (copilot)
        co_await copilot->stopNativeAudioCheck();
}

bool CopilotViewModelSession::microphonePermissionGranted() const
{
    return m_copilot && m_copilot->microphonePermissionGranted();
}

void CopilotViewModelSession::setMicrophonePermissionGranted(bool granted)
{
    if (m_copilot)
        m_copilot->setMicrophonePermissionGranted(granted);
}

std::optional<QString> CopilotViewModelSession::networkConnectionHost() const
{
    return m_copilot ? m_copilot->networkConnectionHost() : std::nullopt;
}

std::optional<int> CopilotViewModelSession::networkConnectionPort() const
{
    return m_copilot ? m_copilot->networkConnectionPort() : std::nullopt;
}

void CopilotViewModelSession::setNetworkConnection(QString host, int port)
{
    if (!m_copilot)
        return;
    m_copilot->setNetworkConnectionHost(std::move(host));
    m_copilot->setNetworkConnectionPort(port);
}

QCoro::Task<std::optional<QUrl>> CopilotViewModelSession::savedNetworkConnectionUrl()
{
    QPointer<CopilotViewModel> copilot = m_copilot;
    if (!copilot)
        co_return std::nullopt;
    const std::optional<QUrl> url = co_await copilot->savedNetworkConnectionUrl();
    co_return url;
}

QCoro::Task<Result<void>> CopilotViewModelSession::saveNetworkConnectionUrl()
{
    QPointer<CopilotViewModel> copilot = m_copilot;
    // Without a view model there is nothing to save and the answer is still ok, so ok alone does
    // not prove that an address was stored.
    if (!copilot)
        co_return Result<void>::ok();
    const Result<void> saved = co_await copilot->saveNetworkConnectionUrl();
    co_return saved;
}

void CopilotViewModelSession::clearErrorNotice()
{
    if (m_copilot)
        m_copilot->clearErrorMessage();
}

QObject *CopilotViewModelSession::viewModel() const
{
    return m_copilot;
}

void CopilotViewModelSession::dispose()
{
    if (!m_copilot)
        return;
    // The teardown may outlive this session: the view model goes once it has finished.
    QPointer<CopilotViewModel> copilot = m_copilot;
    // Without this, deleting the session would delete the view model as its child in the middle of
    // the teardown.
    copilot->setParent(nullptr);
    // The callback holds its own QPointer and not the session, so it can run after the session is
    // gone. The null test covers a view model deleted in the meantime, and deleteLater() leaves
    // the deletion to the event loop.
    detach(copilot->dispose(), nullptr, "copilot dispose", [copilot] {
        if (copilot)
            copilot->deleteLater();
    });
}
