/*
 * Shows the payment dialog in a real QML window and works it with mouse clicks, reading the
 * outcome from its signals. Scene holds the window, finds the dialog and its parts by object name,
 * and turns a part's position into a click. Each data row sets price and balance before opening,
 * presses the main button, then opens the same dialog again to cancel it.
 */
#include "ui/purchase/resume_import_payment_choice.h"

#include "quick_item_search.h"
#include "ui/qml_text_scene.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

namespace {

const char *kScene = "\n"
                     "import QtQuick\n"
                     "import Kestrova\n"
                     "Item {\n"
                     "    width: 640\n"
                     "    height: 480\n"
                     "    ResumeImportPaymentDialog { objectName: \"dialog\" }\n"
                     "}\n";

// Members are destroyed in reverse order, so the view goes before the directory it was shown with.
struct Scene {
    QTemporaryDir dir;
    QQuickView view;
    QObject *dialog = nullptr;

    // False means the scene was not shown or holds no object named "dialog". The other helpers
    // dereference that pointer, so a test must stop when this fails.
    bool load()
    {
        if (!showQmlTextScene(view, dir, kScene))
            return false;
        dialog = view.rootObject()->findChild<QObject *>(QStringLiteral("dialog"));
        return dialog;
    }
    // Through the item tree: the dialog's body and buttons are not its content item's
    // QObject children.
    QQuickItem *part(const char *name) const
    {
        return testsupport::findItem(dialog->property("contentItem").value<QQuickItem *>(), QLatin1String(name));
    }
    // Where the next frame draws it: a dialog lays out its buttons after it has opened.
    void click(QQuickItem *item)
    {
        QQuickTest::qWaitForPolish(&view);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }
    bool open() const { return dialog->property("opened").toBool(); }
};

} // namespace

// The paid import's dialog: the main button confirms while the balance covers the price and
// offers the paywall otherwise; cancelling answers no choice.
class TestResumeImportPaymentDialog : public QObject {
    Q_OBJECT
private slots:
    void mainButtonFollowsTheBalance_data()
    {
        QTest::addColumn<int>("balance");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("shortOfPoints");
        QTest::addColumn<int>("choice");
        // The two rows sit on either side of the limit for the price of 10 set in the test: 10
        // covers it exactly, 9 does not.
        QTest::newRow("balance equals price") << 10 << "Confirm import" << false << int(ResumeImportPaymentChoice::Confirm);
        QTest::newRow("one point short") << 9 << "Add points" << true << int(ResumeImportPaymentChoice::TopUp);
    }
    void mainButtonFollowsTheBalance()
    {
        QFETCH(int, balance);
        QFETCH(QString, label);
        QFETCH(bool, shortOfPoints);
        QFETCH(int, choice);
        Scene scene;
        QVERIFY(scene.load());
        // The spies are attached before the first opening and live through both rounds, so their
        // counts add up.
        QSignalSpy chosen(scene.dialog, SIGNAL(chosen(int)));
        QSignalSpy cancelled(scene.dialog, SIGNAL(cancelled()));
        scene.dialog->setProperty("price", 10);
        scene.dialog->setProperty("balance", balance);
        QMetaObject::invokeMethod(scene.dialog, "open");
        // Opening and closing may take several turns of the event loop, so the state is polled.
        QTRY_VERIFY(scene.open());
        QQuickItem *shortNote = scene.part("paymentShort");
        QQuickItem *confirm = scene.part("paymentConfirm");
        QVERIFY(shortNote && confirm && scene.part("paymentCancel"));
        QCOMPARE(shortNote->isVisible(), shortOfPoints);
        QCOMPARE(confirm->property("label").toString(), label);
        scene.click(confirm);
        QTRY_VERIFY(!scene.open());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toInt(), choice);
        QCOMPARE(cancelled.count(), 0);

        // Opened again and cancelled: no choice.
        QMetaObject::invokeMethod(scene.dialog, "open");
        QTRY_VERIFY(scene.open());
        scene.click(scene.part("paymentCancel"));
        QTRY_VERIFY(!scene.open());
        // Still 1 from the first round, which shows that cancelling added no choice.
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(cancelled.count(), 1);
    }
};

QTEST_MAIN(TestResumeImportPaymentDialog)
#include "tst_resume_import_payment_dialog.moc"
