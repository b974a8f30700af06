/*
 * Lets several coroutines wait on one yes/no answer: the first ask() creates a shared answer
 * object, later ones join it, and answer() or the destructor settles it for all of them.
 */
#include "resume_save_gate.h"

#include <QCoroSignal>

// The answer to one open question.
class ResumeSaveGateAnswer : public QObject {
    Q_OBJECT
public:
    std::optional<bool> retry;

    void give(bool value)
    {
        retry = value;
        emit given(value);
    }
signals:
    void given(bool retry);
};

ResumeSaveGate::~ResumeSaveGate()
{
    if (const auto open = std::move(m_open))
        open->give(false);
}

QCoro::Task<bool> ResumeSaveGate::ask()
{
    // This copy keeps the answer object alive through the wait, since answer() and the destructor
    // move m_open away.
    std::shared_ptr<ResumeSaveGateAnswer> open = m_open;
    if (!open) {
        open = m_open = std::make_shared<ResumeSaveGateAnswer>();
        emit promptingChanged(); // a screen may answer right here
    }
    // An answer given during promptingChanged has already emitted given, so waiting for the signal
    // now would never end.
    if (open->retry)
        co_return *open->retry;
    co_return co_await qCoro(open.get(), &ResumeSaveGateAnswer::given);
}

void ResumeSaveGate::answer(bool retry)
{
    // Emptied before the signal, so listeners of promptingChanged read prompting as false.
    const auto open = std::move(m_open);
    if (!open)
        return;
    emit promptingChanged();
    open->give(retry);
}

#include "resume_save_gate.moc"
