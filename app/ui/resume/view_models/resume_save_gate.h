#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ResumeSaveGateAnswer;

// The question the save gate puts to the user when a resume's latest edit could not be
// saved: retry the save, or stay. ResumeSaveGateDialog shows it while `prompting` is true
// and answers with retry() or cancel().
class ResumeSaveGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to its ResumeViewModel")
    Q_PROPERTY(bool prompting READ prompting NOTIFY promptingChanged FINAL)
public:
    using QObject::QObject;
    // A question still open when the gate goes is answered "stay".
    ~ResumeSaveGate() override;

    bool prompting() const { return bool(m_open); }

    // Shows the question and answers true for "retry". A second ask while one is open
    // waits for the same answer.
    QCoro::Task<bool> ask();

    Q_INVOKABLE void retry() { answer(true); }
    Q_INVOKABLE void cancel() { answer(false); }

signals:
    void promptingChanged();

private:
    void answer(bool retry);

    // Shared with the askers, so an answer reaches them even when the gate is gone.
    std::shared_ptr<ResumeSaveGateAnswer> m_open;
};
