#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class Clock;
class ClockTimer;
class QPropertyAnimation;
class QQuickItem;

// Keeps a vertical list at its newest entry while the user stays within 100 px of the end;
// once the user scrolls away it leaves the list alone and raises hasPendingContent when
// content changes, for the "new below" pill. Drives a Flickable (ListView) by its
// properties; scrolls it makes itself are not taken for the user's.
class FollowTailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged FINAL)
    Q_PROPERTY(bool isFollowing READ isFollowing NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool hasPendingContent READ hasPendingContent NOTIFY stateChanged FINAL)
public:
    static constexpr double kTailDistance = 100;
    static constexpr int kSecondJumpMs = 50;
    static constexpr int kAnimateDelayMs = 100;
    static constexpr int kAnimateMs = 150;

    explicit FollowTailController(QObject *parent = nullptr);
    FollowTailController(Clock *clock, QObject *parent);
    ~FollowTailController() override;

    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    bool isFollowing() const { return m_following; }
    bool hasPendingContent() const { return m_pending; }

    // The owner's content changed (a new row, a longer line).
    Q_INVOKABLE void markContentChanged();
    // The pill: follow again and go to the end.
    Q_INVOKABLE void restoreFollowAndScroll();
    // The list's own movement ended (a flick settling): never stops following by itself.
    Q_INVOKABLE void handleScrollEnd();

    double distanceToEnd() const;

signals:
    void flickableChanged();
    void stateChanged();
    // The end-of-frame follow ran (one per burst of changes).
    void followed();

private slots:
    void onContentMoved();

private:
    void scheduleFollow();
    void runFollow();
    void jumpToTail();
    void animateToTail();
    void syncTailState();
    void setPending(bool pending);
    void setFollowState(bool following, bool pending);
    double maxOffset() const;

    QPointer<Clock> m_clock;
    QPointer<QQuickItem> m_flickable;
    ClockTimer *m_jumpTimer = nullptr;
    ClockTimer *m_animateTimer = nullptr;
    QPropertyAnimation *m_animation = nullptr;
    bool m_following = true;
    bool m_pending = false;
    bool m_followScheduled = false;
    bool m_programmatic = false;
};
