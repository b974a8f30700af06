#include "ui/interview/session/follow_tail_controller.h"

#include "clock.h"
#include "event_wait.h"
#include "test_environment.h"
#include "ui/qml_text_scene.h"

#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A 300-px list of 50-px rows driven by one controller, as the desktop columns use it.
const char *kScene =
    "import QtQuick\n"
    "import Kestrova\n"
    "Item {\n"
    "    width: 300\n"
    "    height: 300\n"
    "    function add(n) { for (let i = 0; i < n; ++i) rows.append({ n: rows.count }) }\n"
    "    ListModel { id: rows }\n"
    "    ListView {\n"
    "        id: list\n"
    "        objectName: \"list\"\n"
    "        anchors.fill: parent\n"
    "        model: rows\n"
    "        delegate: Rectangle { width: 300; height: 50 }\n"
    "    }\n"
    "    FollowTailController { objectName: \"follow\"; flickable: list }\n"
    "}\n";

struct Scene {
    QTemporaryDir dir;
    QQuickView view;
    QQuickItem *list = nullptr;
    FollowTailController *follow = nullptr;

    bool load()
    {
        if (!showQmlTextScene(view, dir, kScene))
            return false;
        list = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("list"));
        follow = view.rootObject()->findChild<FollowTailController *>(QStringLiteral("follow"));
        return list && follow;
    }
    // Rows arrive and the owner reports them, all within one turn of the event loop.
    void add(int rows)
    {
        QMetaObject::invokeMethod(view.rootObject(), "add", Q_ARG(QVariant, rows));
        follow->markContentChanged();
    }
    // Lets the follow's jump, second jump and animation finish: waits until the follow queued
    // for the end of this turn has run, neither of its timers is armed and no animation runs.
    // A fixed wait of their length is outrun on a loaded machine, and a user's scroll made
    // while the animation still runs is taken for the follow's own.
    [[nodiscard]] bool settle()
    {
        QCoreApplication::sendPostedEvents();
        const auto busy = [this] {
            for (const ClockTimer *timer : follow->findChildren<ClockTimer *>())
                if (timer->isActive())
                    return true;
            for (const QPropertyAnimation *animation : follow->findChildren<QPropertyAnimation *>())
                if (animation->state() != QAbstractAnimation::Stopped)
                    return true;
            return false;
        };
        return QTest::qWaitFor([&] { return !busy(); }, testsupport::kEventWaitMs);
    }
    double contentY() const { return list->property("contentY").toDouble(); }
    void userScrollTo(double y) { list->setProperty("contentY", y); }
};

} // namespace

class TestFollowTailController : public QObject {
    Q_OBJECT
private slots:
    void listThatFitsNeverRaisesThePill()
    {
        Scene scene;
        QVERIFY(scene.load());
        scene.add(3);
        QVERIFY(scene.settle());
        scene.add(2);
        QVERIFY(scene.settle());
        QVERIFY(scene.follow->isFollowing());
        QVERIFY(!scene.follow->hasPendingContent());
        QCOMPARE(scene.contentY(), 0.0);
    }

    void followsTheEndWhileFollowing()
    {
        Scene scene;
        QVERIFY(scene.load());
        scene.add(20);
        QVERIFY(scene.settle());
        QCOMPARE(scene.contentY(), 1000.0 - 300.0);
        scene.add(1);
        QVERIFY(scene.settle());
        QCOMPARE(scene.contentY(), 1050.0 - 300.0);
    }

    void burstWithinOneFrameFollowsOnce()
    {
        Scene scene;
        QVERIFY(scene.load());
        QSignalSpy followed(scene.follow, &FollowTailController::followed);
        for (int i = 0; i < 5; ++i)
            scene.add(4);
        QVERIFY(scene.settle());
        QCOMPARE(followed.count(), 1);
        QCOMPARE(scene.contentY(), 1000.0 - 300.0);
    }

    // Scrolling 101 px up stops following; new content raises the pill instead of moving;
    // coming back within 100 px clears it without a tap.
    void scrollingAwayRaisesThePillOnNewContent()
    {
        Scene scene;
        QVERIFY(scene.load());
        scene.add(20);
        QVERIFY(scene.settle());
        scene.userScrollTo(700 - 101);
        QVERIFY(!scene.follow->isFollowing());
        QVERIFY(!scene.follow->hasPendingContent());
        scene.add(1);
        QVERIFY(scene.settle());
        QVERIFY(scene.follow->hasPendingContent());
        QCOMPARE(scene.contentY(), 599.0);
        // A settling flick alone changes nothing.
        scene.follow->handleScrollEnd();
        QVERIFY(scene.follow->hasPendingContent());
        scene.userScrollTo(750 - 100);
        QVERIFY(scene.follow->isFollowing());
        QVERIFY(!scene.follow->hasPendingContent());
    }

    void scrollingWithinTheTailKeepsFollowing()
    {
        Scene scene;
        QVERIFY(scene.load());
        scene.add(20);
        QVERIFY(scene.settle());
        scene.userScrollTo(700 - 100);
        QVERIFY(scene.follow->isFollowing());
    }

    void pillTapReturnsToTheEnd()
    {
        Scene scene;
        QVERIFY(scene.load());
        scene.add(20);
        QVERIFY(scene.settle());
        scene.userScrollTo(0);
        scene.add(5);
        QVERIFY(scene.follow->hasPendingContent());
        scene.follow->restoreFollowAndScroll();
        QVERIFY(!scene.follow->hasPendingContent());
        QVERIFY(scene.settle());
        QCOMPARE(scene.contentY(), 1250.0 - 300.0);
        QVERIFY(scene.follow->isFollowing());
    }
};

KESTROVA_GUI_TEST_MAIN(TestFollowTailController)
#include "tst_follow_tail_controller.moc"
