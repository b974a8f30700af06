#pragma once

#include "event_wait.h"

#include <QAccessible>
#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

// Checks that every screen test runs over what it renders.
namespace testsupport {

// A warning from QML (a file position, a type or reference error, a binding or polish loop)
// fails the running test unless the test expected it with QTest::ignoreMessage.
inline void failOnQmlWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        R"(\.qml:\d+|TypeError|ReferenceError|is not a type|Cannot assign|Cannot instantiate|[Bb]inding loop|polish\(\) loop)")));
}

// What assistive technology reads of an item: its role and whether it is checked (or, with
// `selected`, selected); NoRole when the item or its interface is missing.
using AccessibleRead = std::pair<QAccessible::Role, bool>;
inline AccessibleRead accessibleRead(QObject *item, bool selected = false)
{
    QAccessibleInterface *node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!node)
        return {QAccessible::NoRole, false};
    return {node->role(), bool(selected ? node->state().selected : node->state().checked)};
}

namespace screencheck {

// How much two boxes may touch, in pixels, before it counts: antialiased edges and
// fractional positions.
constexpr double kSlack = 1.5;

inline bool shown(const QQuickItem *item)
{
    double opacity = 1;
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible())
            return false;
        opacity *= i->opacity();
    }
    return opacity > 0.01;
}

inline QString describe(const QQuickItem *item)
{
    QStringList path;
    for (const QQuickItem *i = item; i && path.size() < 4; i = i->parentItem()) {
        if (!i->objectName().isEmpty())
            path.prepend(i->objectName());
    }
    QString text = item->property("text").toString().simplified();
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("...");
    return QStringLiteral("%1 \"%2\" [%3]")
        .arg(QString::fromLatin1(item->metaObject()->className()), text, path.join(QLatin1Char('/')));
}

// Texts that hold words but are not shown (hidden, or faded out to nothing). The scene graph
// still lays such a text out and puts its glyphs in the window's glyph caches, so a page that
// keeps them pays for words nobody sees.
inline QStringList hiddenTexts(QQuickItem *item)
{
    QStringList found;
    if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty() && !shown(item))
        found << describe(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        found << hiddenTexts(child);
    return found;
}

inline QString describe(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x(), 0, 'f', 0).arg(r.y(), 0, 'f', 0).arg(r.width(), 0, 'f', 0)
        .arg(r.height(), 0, 'f', 0);
}

// A surface drawn over the page: a popup, or a notification card or toast, which float
// above every page and hide what lies under them while they show.
inline bool isLayer(const QQuickItem *item)
{
    return item->inherits("QQuickPopupItem") || item->objectName() == QLatin1String("topCard")
        || item->objectName() == QLatin1String("toast");
}

// The surface an item is drawn on, or null for the window itself. Texts on different
// surfaces do not collide: the upper one covers the lower.
inline const QQuickItem *layerOf(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (isLayer(i))
            return i;
    }
    return nullptr;
}

// The item's scene box cut to what its clipping ancestors let through.
inline QRectF clippedToAncestors(const QQuickItem *item, QRectF box)
{
    for (const QQuickItem *i = item->parentItem(); i && !box.isEmpty(); i = i->parentItem()) {
        if (i->clip())
            box &= i->mapRectToScene(i->clipRect());
    }
    return box;
}

// Whether a scrolling ancestor lets the user bring the rest of the item into view.
inline bool scrollsAlong(const QQuickItem *item, Qt::Orientation orientation)
{
    for (const QQuickItem *i = item->parentItem(); i; i = i->parentItem()) {
        if (!i->inherits("QQuickFlickable"))
            continue;
        const char *extent = orientation == Qt::Horizontal ? "contentWidth" : "contentHeight";
        const double size = orientation == Qt::Horizontal ? i->width() : i->height();
        if (i->property(extent).toDouble() > size + 0.5)
            return true;
    }
    return false;
}

// The painted text of a Text item (Label too), in scene coordinates, before clipping.
inline QRectF paintedTextBox(const QQuickItem *text)
{
    const double left = text->property("leftPadding").toDouble();
    const double right = text->property("rightPadding").toDouble();
    const double top = text->property("topPadding").toDouble();
    const double bottom = text->property("bottomPadding").toDouble();
    const double w = text->property("contentWidth").toDouble();
    const double h = text->property("contentHeight").toDouble();
    const double roomW = text->width() - left - right;
    const double roomH = text->height() - top - bottom;
    const int hAlign = text->property("effectiveHorizontalAlignment").toInt();
    const int vAlign = text->property("verticalAlignment").toInt();
    double x = left;
    if (hAlign & Qt::AlignRight)
        x += roomW - w;
    else if (hAlign & Qt::AlignHCenter)
        x += (roomW - w) / 2;
    double y = top;
    if (vAlign & Qt::AlignBottom)
        y += roomH - h;
    else if (vAlign & Qt::AlignVCenter)
        y += (roomH - h) / 2;
    return text->mapRectToScene(QRectF(x, y, w, h));
}

struct ShownText {
    const QQuickItem *item;
    QRectF box;     // as drawn: clipped by its ancestors
    QRectF painted; // before clipping
    const QQuickItem *layer;
    size_t order;   // in paint order among everything collected
};

// A fully opaque rectangle, with where it is drawn in paint order: what it covers of an
// earlier item is not seen (a sheet over the page it was opened from).
struct Cover {
    QRectF box;
    size_t order;
};

inline bool opaqueRectangle(const QQuickItem *item)
{
    if (!item->inherits("QQuickRectangle") || item->rotation() != 0 || !shown(item))
        return false;
    double opacity = 1;
    for (const QQuickItem *i = item; i; i = i->parentItem())
        opacity *= i->opacity();
    return opacity > 0.99 && item->property("color").value<QColor>().alphaF() > 0.99;
}

struct Collected {
    std::vector<ShownText> texts;
    std::vector<QQuickItem *> pressables;
    std::vector<Cover> covers;
    size_t order = 0;
};

inline void collect(QQuickItem *item, Collected &into)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    const size_t order = into.order++;
    if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty() && shown(item)) {
        const QRectF painted = paintedTextBox(item);
        const QRectF box = clippedToAncestors(item, painted);
        if (box.width() > kSlack && box.height() > kSlack)
            into.texts.push_back({item, box, painted, layerOf(item), order});
    }
    if (opaqueRectangle(item)) {
        const QRectF box = clippedToAncestors(item, item->mapRectToScene(item->boundingRect()));
        if (!box.isEmpty())
            into.covers.push_back({box, order});
    }
    if ((item->inherits("QQuickAbstractButton") || item->inherits("QQuickMouseArea")) && item->isEnabled())
        into.pressables.push_back(item);
    // Siblings are drawn by z, in their order where z is equal.
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        collect(child, into);
}

// What of the text stays in sight under the opaque rectangles drawn after it: a cover that
// spans the text's height (or width) cuts its box from that side; one that holds it whole
// hides it.
inline QRectF uncovered(const ShownText &text, const std::vector<Cover> &covers)
{
    QRectF box = text.box;
    for (const Cover &cover : covers) {
        if (cover.order < text.order || box.isEmpty())
            continue;
        const QRectF c = cover.box.adjusted(-kSlack, -kSlack, kSlack, kSlack);
        if (!c.intersects(box))
            continue;
        const bool spansHeight = c.top() <= box.top() && c.bottom() >= box.bottom();
        const bool spansWidth = c.left() <= box.left() && c.right() >= box.right();
        if (spansHeight && spansWidth)
            return {};
        if (spansHeight && c.left() <= box.left())
            box.setLeft(c.right());
        else if (spansHeight && c.right() >= box.right())
            box.setRight(c.left());
        else if (spansWidth && c.top() <= box.top())
            box.setTop(c.bottom());
        else if (spansWidth && c.bottom() >= box.bottom())
            box.setBottom(c.top());
    }
    return box.isValid() ? box : QRectF();
}

inline bool within(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (i == ancestor)
            return true;
    }
    return false;
}

} // namespace screencheck

// What is wrong with the layout the window shows now: two shown texts that overlap, a text
// that runs outside its dialog or the window, a pressable control narrower than its own
// label. Empty when nothing is.
inline QStringList layoutFaults(QQuickWindow *window)
{
    using namespace screencheck;
    Collected all;
    collect(window->contentItem(), all);
    std::vector<ShownText> texts;
    for (ShownText text : all.texts) {
        text.box = uncovered(text, all.covers);
        if (text.box.width() > kSlack && text.box.height() > kSlack)
            texts.push_back(text);
    }
    const std::vector<QQuickItem *> &pressables = all.pressables;
    const QRectF windowBox(QPointF(0, 0), QSizeF(window->size()));
    QStringList faults;

    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            if (texts[i].layer != texts[j].layer)
                continue;
            const QRectF both = texts[i].box & texts[j].box;
            if (both.width() > kSlack && both.height() > kSlack)
                faults << QStringLiteral("texts overlap: %1 %2 and %3 %4")
                              .arg(describe(texts[i].item), describe(texts[i].box), describe(texts[j].item),
                                   describe(texts[j].box));
        }
    }

    for (const ShownText &text : texts) {
        const QRectF frame = text.layer ? text.layer->mapRectToScene(text.layer->boundingRect()) : windowBox;
        const bool outLeft = text.box.left() < frame.left() - kSlack;
        const bool outRight = text.box.right() > frame.right() + kSlack;
        const bool outTop = text.box.top() < frame.top() - kSlack;
        const bool outBottom = text.box.bottom() > frame.bottom() + kSlack;
        const bool sideways = (outLeft || outRight) && !scrollsAlong(text.item, Qt::Horizontal);
        const bool upDown = (outTop || outBottom) && !scrollsAlong(text.item, Qt::Vertical);
        const bool seen = !(text.box & frame).isEmpty() || text.layer;
        if (seen && (sideways || upDown))
            faults << QStringLiteral("text runs outside its %1 %2: %3 %4")
                          .arg(!text.layer                                 ? QStringLiteral("window")
                               : text.layer->inherits("QQuickPopupItem") ? QStringLiteral("dialog")
                                                                         : QStringLiteral("card"),
                               describe(frame),
                               describe(text.item), describe(text.box));
    }

    for (QQuickItem *control : pressables) {
        const QRectF area = control->mapRectToScene(control->boundingRect());
        if (area.width() < kSlack || area.height() < kSlack)
            continue;
        // A control that covers its parent (a button over its drawn label, a mouse area
        // over a row) is labelled by what its parent holds.
        QQuickItem *scope = control;
        if (QQuickItem *parent = control->parentItem()) {
            const QRectF parentArea = parent->mapRectToScene(parent->boundingRect());
            if (std::abs(parentArea.left() - area.left()) < 1 && std::abs(parentArea.right() - area.right()) < 1)
                scope = parent;
        }
        for (const ShownText &text : texts) {
            if (!within(text.item, scope))
                continue;
            if (text.box.left() < area.left() - kSlack || text.box.right() > area.right() + kSlack)
                faults << QStringLiteral("control narrower than its label: %1 %2, label %3 %4")
                              .arg(describe(control), describe(area), describe(text.item), describe(text.box));
        }
    }
    faults.removeDuplicates();
    return faults;
}

namespace still {

// Where everything drawn shows and how: the centre in the window, the size and the opacity of
// each item that draws, and the scale of each. A transition or a Behavior that still runs
// changes some of them at each tick. Items that draw nothing (a view's highlight following at
// its own pace) and turning about the centre (a spinning status icon) do not count.
inline void sample(const QQuickItem *item, qreal opacity, QList<qreal> &into)
{
    if (!item->isVisible())
        return;
    opacity *= item->opacity();
    if (item->flags().testFlag(QQuickItem::ItemHasContents)) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        into << centre.x() << centre.y() << item->width() << item->height() << opacity << item->scale();
    }
    const QList<QQuickItem *> children = item->childItems();
    for (const QQuickItem *child : children)
        sample(child, opacity, into);
}

} // namespace still

// Until nothing drawn in the window moves, fades or changes size: its transitions and
// animations have ended. Each look lasts long enough for an animation tick to come due, however
// busy the machine, so two looks in a row that find the same scene mean it has stopped. False
// when it is still moving at the limit.
inline bool waitUntilStill(QQuickWindow *window, int limitMs = kEventWaitMs)
{
    QDeadlineTimer limit(limitMs);
    QList<qreal> last;
    still::sample(window->contentItem(), 1, last);
    for (int unchanged = 0; unchanged < 2;) {
        if (limit.hasExpired())
            return false;
        QTest::qWait(40);
        QList<qreal> now;
        still::sample(window->contentItem(), 1, now);
        unchanged = now == last ? unchanged + 1 : 0;
        last = std::move(now);
    }
    return true;
}

// Fails the running test, naming each fault, when the window's layout has any. The layout is
// judged once the window has stopped moving: halfway through a transition two pages overlap.
inline bool verifyLayout(QQuickWindow *window, const QString &where, const char *file, int line)
{
    waitUntilStill(window);
    const QStringList faults = layoutFaults(window);
    if (faults.isEmpty())
        return true;
    const QString message = QStringLiteral("layout faults in %1 at %2x%3:\n  %4")
                                .arg(where)
                                .arg(window->width())
                                .arg(window->height())
                                .arg(faults.mid(0, 12).join(QStringLiteral("\n  ")));
    QTest::qFail(qPrintable(message), file, line);
    return false;
}

// Saves a picture for a person to look at: into KESTROVA_SHOTS_DIR when it is set, else into
// the test's own folder where it runs (the build folder under ctest).
// Where a test's pictures go: KESTROVA_SHOTS_DIR when set, else the temporary folder, so a
// test run from the checkout never writes into it. Made when missing.
inline QString picturesDir(const QString &folder)
{
    const QString chosen = qEnvironmentVariable("KESTROVA_SHOTS_DIR");
    const QString dir = chosen.isEmpty() ? QDir::temp().filePath(QStringLiteral("kestrova-pictures/") + folder) : chosen;
    QDir().mkpath(dir);
    return dir;
}

inline bool savePicture(const QImage &image, const QString &folder, const QString &name)
{
    return !image.isNull() && image.save(QStringLiteral("%1/%2.png").arg(picturesDir(folder), name));
}

} // namespace testsupport

// In a test function: fails it when the window's layout has a fault.
#define KESTROVA_VERIFY_LAYOUT(window, where)                                                  \
    do {                                                                                       \
        if (!testsupport::verifyLayout((window), (where), __FILE__, __LINE__))                 \
            return;                                                                            \
    } while (false)
