#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QTextStream;

// One running program per user: a second launch asks the first to show its window (the
// counterpart of clicking the Dock icon) and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);

    // True when another instance answered and was asked to show itself.
    bool notifyRunningInstance(int timeoutMs = 1000);
    // A launch that finds the program running: asks it to bring its window to the front and
    // tells the person who started it on `err`. False when none answered.
    bool handOverToRunningInstance(QTextStream &err, int timeoutMs = 1000);
    // Starts listening for later launches.
    bool listen();

signals:
    void reopenRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
