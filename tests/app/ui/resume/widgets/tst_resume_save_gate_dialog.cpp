/*
 * Puts a real save gate behind its dialog and checks that the two agree. A coroutine asks the gate
 * a question, which opens the dialog; a click answers it, and the coroutine stores the result
 * where the test can poll for it. One test goes through retry, cancel and a click outside on the
 * same scene, and the other reads the dialog's texts with the Chinese translation installed.
 */
#include "ui/resume/view_models/resume_save_gate.h"

#include "test_environment.h"
#include "ui/qml_text_scene.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

const char *kScene = "\n"
                   "import QtQuick\n"
                   "import Kestrova\n"
                   "Item {\n"
                   "    id: root\n"
                   "    width: 640\n"
                   "    height: 480\n"
                   "    required property ResumeSaveGate gate\n"
                   "    ResumeSaveGateDialog { objectName: \"dialog\"; gate: root.gate }\n"
                   "}\n"
                   "";

// The gate is declared before the view, so it is destroyed after it: the QML scene holds a plain
// pointer to the gate and must not outlive it.
struct Scene {
    QTemporaryDir dir;
    ResumeSaveGate gate;
    QQuickView view;
    QObject *dialog = nullptr;

    bool load()
    {
        if (!showQmlTextScene(view, dir, kScene, {{QStringLiteral("gate"), QVariant::fromValue(&gate)}}))
            return false;
        dialog = view.rootObject()->findChild<QObject *>(QStringLiteral("dialog"));
        return dialog;
    }

    // Searches the content item's QObject descendants, and gives null when there is no content
    // item or no match.
    QQuickItem *part(const char *name) const
    {
        auto *content = dialog->property("contentItem").value<QQuickItem *>();
        return content ? content->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
    }
    QString text(const char *name) const { return part(name)->property("text").toString(); }
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }
    bool open() const { return dialog->property("opened").toBool(); }
};

// The gate's answer, once it is given.
struct Asked {
    // Empty while the question is open, so "not answered yet" stays distinct from false, the
    // answer for cancel.
    std::optional<bool> retry;
};
// Both parameters are taken by value, so the coroutine keeps its own share of the result while it
// is suspended. The gate is only a pointer and has to live until the answer arrives.
QCoro::Task<> ask(ResumeSaveGate *gate, std::shared_ptr<Asked> out)
{
    out->retry = co_await gate->ask();
}

} // namespace

class TestResumeSaveGateDialog : public QObject {
    Q_OBJECT
private slots:
    void asksAndAnswers()
    {
        Scene scene;
        QVERIFY(scene.load());
        QVERIFY(!scene.open());

        auto first = std::make_shared<Asked>();
        auto running = ask(&scene.gate, first);
        QTRY_VERIFY(scene.open());
        QCOMPARE(scene.text("saveGateTitle"), QStringLiteral("Your latest changes are not saved"));
        QCOMPARE(scene.text("saveGateMessage"),
                 QStringLiteral("Retry saving before analysis so the report includes your latest edits."));
        QCOMPARE(scene.text("saveGateCancel"), QStringLiteral("Cancel"));
        QCOMPARE(scene.text("saveGateRetry"), QStringLiteral("Retry save"));
        scene.click(scene.part("saveGateRetry"));
        // The answer reaches the coroutine through the event loop, so wait for a value before
        // reading it; dereferencing an empty optional is undefined.
        QTRY_VERIFY(first->retry.has_value());
        QVERIFY(*first->retry);
        QTRY_VERIFY(!scene.open());

        // A fresh result for each question: reusing the first would satisfy the wait at once with
        // the old answer.
        auto second = std::make_shared<Asked>();
        auto again = ask(&scene.gate, second);
        QTRY_VERIFY(scene.open());
        scene.click(scene.part("saveGateCancel"));
        QTRY_VERIFY(second->retry.has_value());
        QVERIFY(!*second->retry);

        // A tap outside answers like Cancel.
        auto third = std::make_shared<Asked>();
        auto outside = ask(&scene.gate, third);
        QTRY_VERIFY(scene.open());
        // The point (5, 5) is in the top left corner of the 640 by 480 scene, away from the
        // dialog.
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(third->retry.has_value());
        QVERIFY(!*third->retry);
        QVERIFY(!scene.gate.prompting());
    }

    void readsInChinese()
    {
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        // Installed before the scene loads, so the texts are already translated when QML first
        // evaluates them.
        QCoreApplication::installTranslator(&chinese);
        Scene scene;
        QVERIFY(scene.load());
        auto asked = std::make_shared<Asked>();
        auto running = ask(&scene.gate, asked);
        QTRY_VERIFY(scene.open());
        // The texts are copied while the dialog is open and the translator is still in place. A
        // failed comparison returns from the test at once, so the comparisons wait until the gate
        // is cancelled and the translator removed.
        const QString title = scene.text("saveGateTitle");
        const QString message = scene.text("saveGateMessage");
        const QString cancel = scene.text("saveGateCancel");
        const QString retry = scene.text("saveGateRetry");
        scene.gate.cancel();
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(title, QStringLiteral(u"\u6700\u65b0\u4fee\u6539\u8fd8\u6ca1\u6709\u4fdd\u5b58"));
        QCOMPARE(message, QStringLiteral(u"\u8bf7\u5148\u91cd\u8bd5\u4fdd\u5b58\uff0c\u518d\u5f00\u59cb\u5206\u6790\uff0c"
                                         u"\u907f\u514d\u62a5\u544a\u9057\u6f0f\u521a\u624d\u7684\u4fee\u6539\u3002"));
        QCOMPARE(cancel, QStringLiteral(u"\u53d6\u6d88"));
        QCOMPARE(retry, QStringLiteral(u"\u91cd\u8bd5\u4fdd\u5b58"));
    }
};

KESTROVA_GUI_TEST_MAIN(TestResumeSaveGateDialog)
#include "tst_resume_save_gate_dialog.moc"
