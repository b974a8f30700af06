#include "accessible_press.h"

#include "accessible_dialogs.h"

#include <QAccessible>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>

namespace {

const char kForwarded[] = "kestrovaPressForwarded";

// Reads how many handlers a signal has. receivers() is protected: reached through a member
// pointer named in a subclass, since the object is not one of ours to cast.
class SignalReceivers : public QObject {
public:
    static int count(const QObject *object, const char *signal)
    {
        int (QObject::*receivers)(const char *) const = &SignalReceivers::receivers;
        return (object->*receivers)(signal);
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

// A control carries more than one Accessible attached object (one of its own besides the one
// its QML uses) and a press arrives through one of them: listen on all, unless the QML handles
// the press itself on any.
void connectPress(QQuickItem *button)
{
    QObjectList attached;
    for (QObject *child : button->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            attached.append(child);
    }
    for (const QObject *each : std::as_const(attached)) {
        if (SignalReceivers::count(each, SIGNAL(pressAction())) > 0
            || SignalReceivers::count(each, SIGNAL(toggleAction())) > 0)
            return; // the QML's own handler
    }
    if (attached.isEmpty())
        return;
    auto *forwarder = new PressForwarder(button);
    // A check box also offers Toggle, which Qt carries out by flipping `checked` alone: the
    // box would show the new state while nothing that listens to `toggled` hears of it.
    const bool checkable = button->property("checkable").toBool();
    for (QObject *each : std::as_const(attached)) {
        QObject::connect(each, SIGNAL(pressAction()), forwarder, SLOT(press()));
        if (checkable)
            QObject::connect(each, SIGNAL(toggleAction()), forwarder, SLOT(press()));
    }
}

void forwardPresses(QObject *object)
{
    auto *button = qobject_cast<QQuickItem *>(object);
    if (!button || button->property(kForwarded).isValid())
        return;
    button->setProperty(kForwarded, true);
    // Its Accessible attached object now, if it has none yet: without one Qt Quick gives the
    // button no interface at all.
    if (QQmlContext *context = qmlContext(button))
        QQmlProperty(button, QStringLiteral("Accessible.onPressAction"), context).object();
    // With assistive technology already listening, a button is met while QML still builds it:
    // its own press handler is not connected yet, so look once it is complete.
    QMetaObject::invokeMethod(button, [button] { connectPress(button); }, Qt::QueuedConnection);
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
