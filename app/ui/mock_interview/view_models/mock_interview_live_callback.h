#pragma once

#include <QObject>
#include <QString>

// What the live mock interview tells the screen that opened it, handed over in the route
// extra. The opener makes it as its own child and connects to notified(); the live screen
// calls notify() once, with the end reason, when a session ends normally. Once the opener
// is gone, so is the callback.
class MockInterviewLiveCallback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void notify(const QString &reason) { emit notified(reason); }

signals:
    void notified(const QString &reason);
};
