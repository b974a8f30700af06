#pragma once

#include "utils/result.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QVariantMap>

// What the desktop updater needs of the system's software-update framework: a command
// channel ("setScheduledCheckInterval", "setFeedURL", "checkForUpdates", "installUpdate",
// "cancelUpdate") and a progress channel of event maps {"type", "data"}. A refused command
// is an Error with a PlatformException.
class DesktopUpdaterPlatform : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<Result<void>> invoke(QString method, QVariantMap arguments) = 0;
    // Starts delivering events; called once.
    virtual void listen() = 0;

signals:
    void event(const QVariant &message);
    // The progress channel itself failed.
    void streamError(const QString &error);
};
