/*
 * Pins a scrollable item to its end by writing its contentY property. A content change queues one
 * runFollow(), which lays the list out, jumps to the end and arms two timers: a second jump after
 * 50 ms and a short animation after 100 ms. Movement reported by the item decides whether
 * following goes on, unless m_programmatic marks it as the controller's own. The following and
 * pending flags change through setPending() and setFollowState(), which signal real changes only.
 */
#include "follow_tail_controller.h"

#include "clock.h"

#include <QEasingCurve>
#include <QMetaObject>
#include <QPropertyAnimation>
#include <QQuickItem>

FollowTailController::FollowTailController(QObject *parent) : FollowTailController(Clock::system(), parent) {}

FollowTailController::FollowTailController(Clock *clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_jumpTimer = clock->createTimer(this);
    m_jumpTimer->setSingleShot(true);
    connect(m_jumpTimer, &ClockTimer::timeout, this, [this] {
        // The user may have scrolled away in the 50 ms since runFollow(); a jump now would pull
        // the list back from under them.
        if (m_following)
            jumpToTail();
    });
    m_animateTimer = clock->createTimer(this);
    m_animateTimer->setSingleShot(true);
    connect(m_animateTimer, &ClockTimer::timeout, this, [this] {
        if (m_following)
            animateToTail();
    });
}

// Timers, the animation and queued calls are children or guarded by this object: nothing
// runs after it is gone.
FollowTailController::~FollowTailController() = default;

void FollowTailController::setFlickable(QQuickItem *flickable)
{
    if (m_flickable == flickable)
        return;
    if (m_flickable)
        disconnect(m_flickable, nullptr, this, nullptr);
    m_flickable = flickable;
    if (flickable) {
        // The string form looks the signal up at run time, because QQuickItem itself declares no
        // contentYChanged. The slot must therefore stay a declared slot under this exact name.
        connect(flickable, SIGNAL(contentYChanged()), this, SLOT(onContentMoved()));
    }
    emit flickableChanged();
}

double FollowTailController::maxOffset() const
{
    if (!m_flickable)
        return 0;
    const double contentHeight = m_flickable->property("contentHeight").toDouble();
    const double originY = m_flickable->property("originY").toDouble();
    const double bottomMargin = m_flickable->property("bottomMargin").toDouble();
    // The largest contentY that still shows the end. With originY 0, content 1000, margin 20 and
    // height 600 it is 420; content shorter than the view gives 0 instead of a negative offset.
    return std::max(0.0, originY + contentHeight + bottomMargin - m_flickable->height());
}

double FollowTailController::distanceToEnd() const
{
    if (!m_flickable)
        return 0;
    return std::max(0.0, maxOffset() - m_flickable->property("contentY").toDouble());
}

void FollowTailController::markContentChanged()
{
    if (m_following) {
        setPending(false);
        scheduleFollow();
    } else {
        setPending(true);
    }
}

void FollowTailController::restoreFollowAndScroll()
{
    setFollowState(true, false);
    scheduleFollow();
}

void FollowTailController::scheduleFollow()
{
    if (m_followScheduled)
        return;
    m_followScheduled = true;
    // After the current event the list lays out its new rows (forced below), so the end
    // includes them.
    QMetaObject::invokeMethod(this, &FollowTailController::runFollow, Qt::QueuedConnection);
}

void FollowTailController::runFollow()
{
    m_followScheduled = false;
    if (!m_following)
        return;
    // A ListView has forceLayout() but a plain Flickable does not, so the method is looked up
    // before the call. The layout must come before the jump, or maxOffset() would measure the old
    // content height.
    if (m_flickable && m_flickable->metaObject()->indexOfMethod("forceLayout()") >= 0)
        QMetaObject::invokeMethod(m_flickable, "forceLayout");
    jumpToTail();
    m_jumpTimer->stop();
    m_animateTimer->stop();
    m_jumpTimer->start(kSecondJumpMs);
    m_animateTimer->start(kAnimateDelayMs);
    emit followed();
}

void FollowTailController::jumpToTail()
{
    if (!m_flickable)
        return;
    // A running animation would write contentY again on its next tick and undo the jump.
    if (m_animation)
        m_animation->stop();
    m_programmatic = true;
    m_flickable->setProperty("contentY", maxOffset());
    // The movement events of the jump itself arrive synchronously; they are not the user's.
    QMetaObject::invokeMethod(this, [this] { m_programmatic = false; }, Qt::QueuedConnection);
    syncTailState();
}

void FollowTailController::animateToTail()
{
    if (!m_flickable)
        return;
    if (!m_animation) {
        m_animation = new QPropertyAnimation(this);
        m_animation->setPropertyName("contentY");
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        m_animation->setDuration(kAnimateMs);
        connect(m_animation, &QPropertyAnimation::finished, this, [this] {
            m_programmatic = false;
            syncTailState();
        });
    }
    // Stopped in mid-run, the animation emits no finished(), so restarting it does not clear
    // m_programmatic early. Start and end are read anew because the content may have grown since
    // the last run.
    m_animation->stop();
    m_animation->setTargetObject(m_flickable);
    m_animation->setStartValue(m_flickable->property("contentY"));
    m_animation->setEndValue(maxOffset());
    m_programmatic = true;
    m_animation->start();
}

void FollowTailController::syncTailState()
{
    if (m_flickable && distanceToEnd() <= kTailDistance)
        setFollowState(true, false);
}

void FollowTailController::onContentMoved()
{
    if (m_programmatic || !m_flickable)
        return;
    // With the largest offset at 420, contentY 330 is 90 from the end and keeps following, while
    // 300 is 120 away and stops it. Leaving the end keeps the pending flag as it was; only new
    // content raises it.
    if (distanceToEnd() <= kTailDistance)
        setFollowState(true, false);
    else
        setFollowState(false, m_pending);
}

void FollowTailController::handleScrollEnd()
{
    if (m_programmatic || !m_flickable)
        return;
    if (distanceToEnd() <= kTailDistance)
        setFollowState(true, false);
}

void FollowTailController::setPending(bool pending)
{
    if (pending == m_pending)
        return;
    m_pending = pending;
    emit stateChanged();
}

void FollowTailController::setFollowState(bool following, bool pending)
{
    if (following == m_following && pending == m_pending)
        return;
    m_following = following;
    m_pending = pending;
    emit stateChanged();
}
