#include "ui/home/view_models/home_copilot_session.h"

#include "ui/interview/view_models/copilot_view_model.h"
#include "utils/detach.h"

#include <QCoroSignal>

CopilotViewModelSession::CopilotViewModelSession(CopilotViewModel *copilot, QObject *parent)
    : HomeCopilotSession(parent), m_copilot(copilot)
{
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
    // The copilot view model takes the mode by the start it is asked for (double stream
    // or single stream with recording); it keeps no separate setter to call here.
    Q_UNUSED(mode);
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
    QPointer<CopilotViewModel> copilot = m_copilot;
    QPointer<CopilotViewModelSession> self = this;
    while (copilot && copilot->getResumeCommand()->running()) {
        Command1<Thread, QString> *command = copilot->getResumeCommand();
        co_await qCoro(command, &CommandBase::changed);
    }
    if (!self || !copilot)
        co_return std::nullopt;
    co_await copilot->getResumeCommand()->execute(id);
    if (!self || !copilot)
        co_return std::nullopt;
    const auto &result = copilot->getResumeCommand()->result();
    if (result && result->isOk())
        co_return result->value();
    co_return std::nullopt;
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
    copilot->setParent(nullptr);
    detach(copilot->dispose(), nullptr, "copilot dispose", [copilot] {
        if (copilot)
            copilot->deleteLater();
    });
}
