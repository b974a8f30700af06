#pragma once

#include "application/mock_interview/mock_interview_session_coordinator.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Whose turn it is in a live mock interview, as the turn indicators show it, and what they
// draw from it: the text, the candidate's answering time with its wrap-up hint, and the
// microphone level as a bar, five volume bars and the stage ring's pulse.
class MockTurnIndicator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Turn turn READ turn WRITE setTurn NOTIFY changed FINAL)
    // The coordinator's microphone level, 0 to 1.
    Q_PROPERTY(double inputLevel READ inputLevel WRITE setInputLevel NOTIFY changed FINAL)
    // Milliseconds since the candidate started speaking; negative: none.
    Q_PROPERTY(qint64 answeringMs READ answeringMs WRITE setAnsweringMs NOTIFY changed FINAL)

    Q_PROPERTY(QString text READ text NOTIFY changed FINAL)
    Q_PROPERTY(QString stageTitle READ stageTitle NOTIFY changed FINAL)
    Q_PROPERTY(bool hasAnsweringTime READ hasAnsweringTime NOTIFY changed FINAL)
    Q_PROPERTY(QString answeredText READ answeredText NOTIFY changed FINAL)
    Q_PROPERTY(bool wrapUp READ wrapUp NOTIFY changed FINAL)
    Q_PROPERTY(Look look READ look NOTIFY changed FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY changed FINAL)
    Q_PROPERTY(bool showsLevel READ showsLevel NOTIFY changed FINAL)
    Q_PROPERTY(double levelFraction READ levelFraction NOTIFY changed FINAL)
    Q_PROPERTY(double ringScale READ ringScale NOTIFY changed FINAL)
    Q_PROPERTY(QList<qreal> volumeBarHeights READ volumeBarHeights NOTIFY changed FINAL)
public:
    enum class Turn { Connecting, Reconnecting, Asking, FollowingUp, YourTurn, Listening, Ending };
    Q_ENUM(Turn)
    // The stage's colours and icon.
    enum class Look { LookInterviewer, LookReady, LookListening, LookWrapUp, LookWaiting };
    Q_ENUM(Look)

    static constexpr qint64 kWrapUpMs = 50'000;

    explicit MockTurnIndicator(QObject *parent = nullptr);

    Turn turn() const { return m_turn; }
    void setTurn(Turn turn);
    double inputLevel() const { return m_inputLevel; }
    void setInputLevel(double level);
    qint64 answeringMs() const { return m_answeringMs; }
    void setAnsweringMs(qint64 ms);

    QString text() const { return turnText(m_turn); }
    QString stageTitle() const;
    // Only while listening.
    bool hasAnsweringTime() const { return m_turn == Turn::Listening && m_answeringMs >= 0; }
    QString answeredText() const;
    bool wrapUp() const { return hasAnsweringTime() && m_answeringMs >= kWrapUpMs; }
    Look look() const;
    bool busy() const { return look() == Look::LookWaiting; }
    bool showsLevel() const { return m_turn == Turn::YourTurn || m_turn == Turn::Listening; }
    double levelFraction() const;
    double ringScale() const;
    QList<qreal> volumeBarHeights() const { return volumeBarHeights(m_inputLevel); }

    static QString turnText(Turn turn);
    // Minutes unpadded, seconds two digits: 0:07, 12:30.
    static QString answeredFor(qint64 ms);
    static QList<qreal> volumeBarHeights(double level);
    // The turn of a session: its connection phase, then the turn state.
    static Turn turnOf(MockInterviewConnectionPhase phase, MockInterviewTurnPhase turnPhase, bool awaitingQuestionCard,
                       bool hasQuestionCards);

signals:
    void changed();

private:
    Turn m_turn = Turn::Connecting;
    double m_inputLevel = 0;
    qint64 m_answeringMs = -1;
};

using MockTurn = MockTurnIndicator::Turn;
