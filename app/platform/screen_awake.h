#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Keeps the screen awake while a live interview is shown, through the desktop's
// org.freedesktop.ScreenSaver inhibit lock; without that service it only logs.
class ScreenAwake : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    ~ScreenAwake() override;

    Q_INVOKABLE QCoro::Task<> enable();
    Q_INVOKABLE QCoro::Task<> disable();
    bool isEnabled() const { return m_cookie.has_value(); }

private:
    std::optional<uint> m_cookie;
    bool m_busy = false;
};
