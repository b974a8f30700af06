#include "accessible_press.h"

#include "accessible_dialogs.h"

#include <QAccessible>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>

namespace {

const char kForwarded[] = "kestrovaPressForwarded";

// Reads how many handlers a signal has; receivers() is protected.
class SignalReceivers : public QObject {
public:
    static int count(const QObject *object, const char *signal)
    {
        return static_cast<const SignalReceivers *>(object)->receivers(signal);
    }
};

// Carries out a press on its button as a click would: a checkable button changes state,
// then the button reports the click. Nothing happens while the button is disabled or an open
// modal popup covers it.
class PressForwarder : public QObject {
    Q_OBJECT
public:
    explicit PressForwarder(QQuickItem *button) : QObject(button), m_button(button) {}

public slots:
    void press()
    {
        if (!m_button || !m_button->isEnabled() || !m_button->isVisible() || coveredByModalPopup(m_button))
            return;
        if (m_button->property("checkable").toBool()) {
            QMetaObject::invokeMethod(m_button, "toggle");
            QMetaObject::invokeMethod(m_button, "toggled");
        }
        QMetaObject::invokeMethod(m_button, "clicked");
    }

private:
    QPointer<QQuickItem> m_button;
};

void forwardPresses(QObject *object)
{
    auto *button = qobject_cast<QQuickItem *>(object);
    if (!button || button->property(kForwarded).isValid())
        return;
    button->setProperty(kForwarded, true);
    QQmlContext *context = qmlContext(button);
    if (!context)
        return;
    // The signal of the button's Accessible attached object (created here if it has none yet).
    QQmlProperty handler(button, QStringLiteral("Accessible.onPressAction"), context);
    QObject *attached = handler.object();
    if (!handler.isSignalProperty() || !attached || attached == button)
        return;
    if (SignalReceivers::count(attached, SIGNAL(pressAction())) > 0)
        return; // the QML's own handler
    QObject::connect(attached, SIGNAL(pressAction()), new PressForwarder(button), SLOT(press()));
}

// Consulted before Qt Quick's factory: sees each button when assistive technology first asks
// for it, sets up its press, and leaves the interface itself to Qt Quick.
QAccessibleInterface *pressForwardingFactory(const QString &, QObject *object)
{
    if (object && object->inherits("QQuickAbstractButton"))
        forwardPresses(object);
    return nullptr;
}

} // namespace

void installAccessiblePressForwarding()
{
    // Factories installed later are asked first.
    QAccessible::removeFactory(pressForwardingFactory);
    QAccessible::installFactory(pressForwardingFactory);
}

#include "accessible_press.moc"
