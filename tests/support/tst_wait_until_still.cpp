/*
 * Runs waitUntilStill() against a real window holding one small box that a QML animation moves,
 * fades, grows or turns. Each data row supplies the animation source, whether the wait should
 * succeed, and optionally a property with its final value. The test builds the scene from that
 * text, shows it, waits, and then reads the property to prove the wait did not return midway.
 */
#include "screen_checks.h"
#include "test_environment.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// The layout checks and the screen tests judge a window once it has stopped moving: the wait
// must last until the animations end, however slowly the machine runs them, and not wait for
// what never stops counting as movement.
class TestWaitUntilStill : public QObject {
    Q_OBJECT
private slots:
    void waitsForTheAnimationsToEnd_data()
    {
        QTest::addColumn<QByteArray>("animation");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<double>("end");
        QTest::newRow("a move") << QByteArray("NumberAnimation on x { to: 300; duration: 400 }") << true
                                << QByteArray("x") << 300.0;
        QTest::newRow("a fade") << QByteArray("NumberAnimation on opacity { from: 0; to: 1; duration: 400 }") << true
                                << QByteArray("opacity") << 1.0;
        QTest::newRow("a growth") << QByteArray("NumberAnimation on height { to: 160; duration: 400 }") << true
                                  << QByteArray("height") << 160.0;
        // This animation never ends, yet the wait must succeed: a turn about the centre leaves the
        // box in place. With no final value to compare, the property stays empty.
        QTest::newRow("a turn about the centre, for ever")
            << QByteArray("RotationAnimation on rotation { to: 360; duration: 800; loops: Animation.Infinite }") << true
            << QByteArray() << 0.0;
        QTest::newRow("a move for ever")
            << QByteArray("NumberAnimation on x { to: 300; duration: 400; loops: Animation.Infinite }") << false
            << QByteArray() << 0.0;
    }
    void waitsForTheAnimationsToEnd()
    {
        QFETCH(QByteArray, animation);
        QFETCH(bool, stops);
        QFETCH(QByteArray, property);
        QFETCH(double, end);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Item {\n"
                          "    width: 400; height: 200\n"
                          "    Rectangle { objectName: \"box\"; width: 40; height: 40; color: \"teal\"\n        "
                              + animation + "\n    }\n"
                          "}\n",
                          QUrl());
        // The caller owns what create() returns, and a QML error gives null. The engine is
        // declared earlier, so it outlives the item.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(400, 200);
        // This sets only the visual parent; root still owns the item.
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The endless move is expected to use up its whole limit, so it gets 1000 ms, two and a
        // half of its 400 ms loops. The other rows can return early and take the long limit.
        QCOMPARE(testsupport::waitUntilStill(&window, stops ? testsupport::kEventWaitMs : 1000), stops);
        if (!property.isEmpty()) {
            auto *box = root->findChild<QQuickItem *>(QStringLiteral("box"));
            QCOMPARE(box->property(property.constData()).toDouble(), end);
        }
        // The window is declared after root and so destroyed first; the item leaves its scene
        // while both still exist.
        root->setParentItem(nullptr);
    }
};

KESTROVA_GUI_TEST_MAIN(TestWaitUntilStill)
#include "tst_wait_until_still.moc"
