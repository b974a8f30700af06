#pragma once

#include <QObject>

// What the live mock interview tells the screen that opened it, handed over in the route
// extra. The opener makes it as its own child and connects to notified(); the live screen
// calls notify(). Once the opener is gone, so is the callback.
class MockInterviewLiveCallback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void notify() { emit notified(); }

signals:
    void notified();
};
