/*
 * Turns a session's phases, microphone level and answering time into the text, look and sizes the
 * turn indicators draw. The owner works out the turn with turnOf and sets it along with the level
 * and the time; each setter emits the shared changed signal only when its value differs. The rest
 * is computed from those three values when read, so there is no derived state to keep in step.
 */
#include "mock_turn.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Four times gain, so quiet speech already moves the display: 0.1 gives 0.4, and 0.25 or more
// gives 1.0. low must not exceed 1.0, since std::clamp needs ordered bounds.
double scaledLevel(double level, double low)
{
    return std::clamp(4.0 * level, low, 1.0);
}

} // namespace

MockTurnIndicator::MockTurnIndicator(QObject *parent) : QObject(parent) {}

void MockTurnIndicator::setTurn(Turn turn)
{
    if (m_turn == turn)
        return;
    m_turn = turn;
    emit changed();
}

void MockTurnIndicator::setInputLevel(double level)
{
    // qFuzzyCompare is relative and does not work against 0, the level at silence; adding 1.0 to
    // both sides avoids that.
    if (qFuzzyCompare(m_inputLevel + 1.0, level + 1.0))
        return;
    m_inputLevel = level;
    emit changed();
}

void MockTurnIndicator::setAnsweringMs(qint64 ms)
{
    // Negative times all become -1, so -5 after -1 emits nothing.
    ms = std::max<qint64>(ms, -1);
    if (m_answeringMs == ms)
        return;
    m_answeringMs = ms;
    emit changed();
}

QString MockTurnIndicator::stageTitle() const
{
    return wrapUp() ? QCoreApplication::translate("MockTurnIndicator", "Time to wrap up") : text();
}

QString MockTurnIndicator::answeredText() const
{
    return hasAnsweringTime() ? answeredFor(m_answeringMs) : QString();
}

MockTurnIndicator::Look MockTurnIndicator::look() const
{
    switch (m_turn) {
    case Turn::Asking:
    case Turn::FollowingUp:
        return Look::LookInterviewer;
    case Turn::YourTurn:
        return Look::LookReady;
    case Turn::Listening:
        return wrapUp() ? Look::LookWrapUp : Look::LookListening;
    case Turn::Connecting:
    case Turn::Reconnecting:
    case Turn::Ending:
        break;
    }
    return Look::LookWaiting;
}

double MockTurnIndicator::levelFraction() const
{
    return scaledLevel(m_inputLevel, 0.0);
}

double MockTurnIndicator::ringScale() const
{
    return m_turn == Turn::Listening ? 1.0 + 0.1 * scaledLevel(m_inputLevel, 0.0) : 1.0;
}

QString MockTurnIndicator::turnText(Turn turn)
{
    switch (turn) {
    case Turn::Connecting:
        return QCoreApplication::translate("MockTurnIndicator", "Connecting to the interviewer");
    case Turn::Reconnecting:
        return QCoreApplication::translate("MockTurnIndicator", "Network lost, reconnecting");
    case Turn::Asking:
        return QCoreApplication::translate("MockTurnIndicator", "The interviewer is asking");
    case Turn::FollowingUp:
        return QCoreApplication::translate("MockTurnIndicator", "The interviewer is following up");
    case Turn::YourTurn:
        return QCoreApplication::translate("MockTurnIndicator", "Your turn to answer");
    case Turn::Listening:
        return QCoreApplication::translate("MockTurnIndicator", "Listening to your answer");
    case Turn::Ending:
        return QCoreApplication::translate("MockTurnIndicator", "Ending the interview");
    }
    return {};
}

QString MockTurnIndicator::answeredFor(qint64 ms)
{
    // Whole seconds, rounded down: 67,900 ms is 67 s and shows as 1:07. There are no hours:
    // 3,600,000 ms shows as 60:00.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QString::number(seconds / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QList<qreal> MockTurnIndicator::volumeBarHeights(double level)
{
    static constexpr qreal kBase[] = {8, 18, 12, 22, 10};
    // At silence f is 0.15: the bar of 22 shrinks to 3.3 and the others stop at the minimum of 3.
    // From level 0.25 up, each bar has its full height.
    const double f = scaledLevel(level, 0.15);
    QList<qreal> heights;
    for (const qreal base : kBase)
        heights.append(std::clamp(base * f, 3.0, base));
    return heights;
}

MockTurnIndicator::Turn MockTurnIndicator::turnOf(MockInterviewConnectionPhase phase, MockInterviewTurnPhase turnPhase,
                                                  bool awaitingQuestionCard, bool hasQuestionCards)
{
    using P = MockInterviewConnectionPhase;
    switch (phase) {
    case P::idle:
    case P::preparingAudio:
    case P::connecting:
        return Turn::Connecting;
    case P::reconnecting:
        return Turn::Reconnecting;
    case P::stopping:
    case P::ended:
    case P::error:
    case P::detached:
        return Turn::Ending;
    case P::live:
        break;
    }
    // A pending question card counts as the interviewer's turn whatever the turn phase says; cards
    // already shown make it a follow-up.
    if (awaitingQuestionCard || turnPhase == MockInterviewTurnPhase::interviewerPreparing
        || turnPhase == MockInterviewTurnPhase::interviewerSpeaking)
        return hasQuestionCards ? Turn::FollowingUp : Turn::Asking;
    return turnPhase == MockInterviewTurnPhase::candidateSpeaking ? Turn::Listening : Turn::YourTurn;
}
