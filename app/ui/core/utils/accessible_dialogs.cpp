#include "accessible_dialogs.h"

#include "accessible_file_dialog.h"
#include "accessible_texts.h"

#include <QAccessible>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

const char kSeen[] = "kestrovaDialogSeen";

// Qt makes a popup's item with the popup as its QObject parent.
QObject *popupOf(const QQuickItem *item)
{
    QObject *parent = item ? item->parent() : nullptr;
    return parent && parent->inherits("QQuickPopup") ? parent : nullptr;
}

bool isPopupItem(const QQuickItem *item)
{
    return item->inherits("QQuickPopupItem") && popupOf(item);
}

QQuickItem *overlayOf(const QQuickWindow *window)
{
    if (!window || !window->contentItem())
        return nullptr;
    const QList<QQuickItem *> children = window->contentItem()->childItems();
    const auto found = std::find_if(children.begin(), children.end(),
                                    [](const QQuickItem *child) { return child->inherits("QQuickOverlay"); });
    return found == children.end() ? nullptr : *found;
}

// Holds or releases the accessible actions of an item. An item can carry more than one
// Accessible attached object (a control makes one of its own besides the one its QML uses),
// so all of them.
void holdActions(const QQuickItem *item, bool hold)
{
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            child->blockSignals(hold);
    }
}

// What an open modal popup of a window covers: the page under the overlay and every popup
// stacked below the topmost open modal one, as Qt's overlay blocks the pointer.
class ModalCover {
public:
    explicit ModalCover(const QQuickWindow *window) : m_overlay(overlayOf(window))
    {
        if (!m_overlay)
            return;
        m_layers = m_overlay->childItems();
        std::stable_sort(m_layers.begin(), m_layers.end(),
                         [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
        for (qsizetype i = 0; i < m_layers.size(); ++i) {
            const QObject *popup = isPopupItem(m_layers[i]) ? popupOf(m_layers[i]) : nullptr;
            if (popup && m_layers[i]->isVisible() && popup->property("modal").toBool())
                m_topModal = i;
        }
    }

    bool active() const { return m_topModal >= 0; }

    bool covers(const QQuickItem *item) const
    {
        if (!active() || !item)
            return false;
        const QQuickItem *layer = item;
        while (layer && layer->parentItem() != m_overlay)
            layer = layer->parentItem();
        if (!layer)
            return item != m_overlay; // the page under the overlay
        const qsizetype index = m_layers.indexOf(layer);
        // The top popup's own barrier, stacked just before it: pressing it is a press outside.
        if (index == m_topModal - 1 && !isPopupItem(layer))
            return false;
        return index < m_topModal;
    }

private:
    QQuickItem *m_overlay = nullptr;
    QList<QQuickItem *> m_layers;
    qsizetype m_topModal = -1;
};

// Keeps a dialog's accessible name equal to its popup's title and its body texts on the bus.
class DialogNamer : public QObject {
    Q_OBJECT
public:
    DialogNamer(QQuickItem *item, QObject *popup, QQmlContext *context)
        : QObject(item), m_item(item), m_popup(popup), m_context(context),
          m_name(item, QStringLiteral("Accessible.name"), context)
    {
        QQmlProperty(item, QStringLiteral("Accessible.role"), context).write(int(QAccessible::Dialog));
        QQmlProperty title(popup, QStringLiteral("title"));
        if (title.isValid())
            title.connectNotifySignal(this, SLOT(updateName()));
        connect(popup, SIGNAL(aboutToShow()), this, SLOT(exposeTexts()));
        connect(popup, SIGNAL(opened()), this, SLOT(exposeTexts()));
        updateName();
        if (popup->property("visible").toBool())
            exposeTexts();
    }

public slots:
    void updateName()
    {
        if (m_popup)
            m_name.write(m_popup->property("title").toString());
    }

    void exposeTexts()
    {
        if (m_item && m_context)
            exposeAccessibleTexts(m_item, m_context);
    }

private:
    QPointer<QQuickItem> m_item;
    QPointer<QObject> m_popup;
    QPointer<QQmlContext> m_context;
    QQmlProperty m_name;
};

bool isDialog(const QObject *popup)
{
    return popup->property("modal").toBool() && !popup->inherits("QQuickMenu");
}

// One per window: meets each popup as it enters the overlay, names the dialogs, and holds the
// accessible actions of what an open modal popup covers.
class ModalGate : public QObject {
    Q_OBJECT
public:
    explicit ModalGate(QQuickWindow *window) : QObject(window), m_window(window)
    {
        // Queued: the overlay joins the content item from its base class's constructor, before
        // it is known as an overlay.
        connect(window->contentItem(), &QQuickItem::childrenChanged, this, &ModalGate::findOverlay,
                Qt::QueuedConnection);
        findOverlay();
    }

    static void ensure(QQuickWindow *window)
    {
        if (window && window->contentItem() && !window->findChild<ModalGate *>(QString(), Qt::FindDirectChildrenOnly))
            new ModalGate(window);
    }

public slots:
    void findOverlay()
    {
        QQuickItem *overlay = overlayOf(m_window);
        if (!overlay || overlay == m_overlay)
            return;
        m_overlay = overlay;
        connect(overlay, &QQuickItem::childrenChanged, this, &ModalGate::meetPopups);
        meetPopups();
    }

    void meetPopups()
    {
        if (!m_overlay)
            return;
        for (QQuickItem *item : m_overlay->childItems()) {
            if (!isPopupItem(item) || item->property(kSeen).isValid())
                continue;
            item->setProperty(kSeen, true);
            QObject *popup = popupOf(item);
            QQmlContext *context = qmlContext(popup);
            if (context && isDialog(popup))
                new DialogNamer(item, popup, context);
            nameFileDialogParts(popup);
            // Its item hides only once the exit transition ends, after the popup says it is
            // invisible. Queued: a popup also changes while its window takes its items down.
            connect(item, &QQuickItem::visibleChanged, this, &ModalGate::updateGate, Qt::QueuedConnection);
            connect(popup, SIGNAL(visibleChanged()), this, SLOT(updateGate()), Qt::QueuedConnection);
            connect(popup, SIGNAL(modalChanged()), this, SLOT(updateGate()), Qt::QueuedConnection);
        }
        updateGate();
    }

    // Every accessible item of the window takes its actions or holds them.
    void updateGate()
    {
        // A window being taken down has no content item left, while its popups still change.
        if (!m_window || !m_window->contentItem())
            return;
        const ModalCover cover(m_window);
        if (!cover.active() && !m_holding)
            return;
        m_holding = cover.active();
        hold(m_window->contentItem(), cover);
    }

private:
    static void hold(QQuickItem *item, const ModalCover &cover)
    {
        holdActions(item, cover.covers(item));
        for (QQuickItem *child : item->childItems())
            hold(child, cover);
    }

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_overlay;
    bool m_holding = false;
};

// Consulted before Qt Quick's factory: sees windows and items as assistive technology first
// asks for them and leaves the interfaces themselves to Qt Quick.
QAccessibleInterface *dialogFactory(const QString &, QObject *object)
{
    if (auto *window = qobject_cast<QQuickWindow *>(object)) {
        ModalGate::ensure(window);
    } else if (auto *item = qobject_cast<QQuickItem *>(object)) {
        ModalGate::ensure(item->window());
        // An item first met while a modal popup covers it.
        if (coveredByModalPopup(item))
            holdActions(item, true);
    }
    return nullptr;
}

} // namespace

bool coveredByModalPopup(const QQuickItem *item)
{
    return item && ModalCover(item->window()).covers(item);
}

void installAccessibleDialogs()
{
    // Factories installed later are asked first.
    QAccessible::removeFactory(dialogFactory);
    QAccessible::installFactory(dialogFactory);
}

#include "accessible_dialogs.moc"
