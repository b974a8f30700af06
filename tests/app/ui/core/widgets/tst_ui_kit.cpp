/*
 * Drives the shared QML controls in real windows, both as a user with mouse and keyboard does and
 * as assistive technology does through the accessibility tree. Tests of the kit load KitScene.qml
 * through makeView and read counters on its root item to see what was activated; the others load
 * one of the small inline scenes. Accessibility is switched on once, before the first test, and
 * the handlers for presses and dialogs are installed ahead of that. One notification manager on a
 * fake clock serves all the tests, so a test that shows messages has to clear them before it ends.
 */
#include "fake_clock.h"
#include "test_environment.h"
#include "ui/core/layout/app_layout.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/utils/accessible_dialogs.h"
#include "ui/core/utils/accessible_press.h"
#include "ui/qml_text_scene.h"

#include <QAccessible>
#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QFile>
#include <QQuickItem>
#include "screen_checks.h"

#include <QQuickView>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

namespace {

// Qt's own file dialog, as the app opens it where the desktop offers no chooser.
const char *kFileDialogScene = R"qml(
import QtQuick
import QtQuick.Dialogs
import QtQuick.Window
Item {
    id: scene
    width: 900
    height: 700
    property url folder
    FileDialog {
        objectName: "picker"
        title: "Choose a resume file"
        parentWindow: scene.Window.window
        currentFolder: scene.folder
        nameFilters: ["Resume files (*.pdf *.docx)"]
    }
}
)qml";

// Each activation adds to a counter on the root, so a press delivered twice shows as 2. The button
// named handled has both a click handler and a press handler on the same counter for that reason.
// The check box starts checked, so a single press has to leave it unchecked.
const char *kPressScene = R"(
import QtQuick
import QtQuick.Controls
import Kestrova
Item {
    id: scene
    property int clicks: 0
    property int toggles: 0
    width: 600
    height: 500
    Column {
        Button { objectName: "button"; text: "Plain"; onClicked: scene.clicks++ }
        Button { objectName: "named"; text: "Named"; Accessible.name: text; onClicked: scene.clicks++ }
        ToolButton { objectName: "tool"; text: "Tool"; onClicked: scene.clicks++ }
        ItemDelegate { objectName: "delegate"; text: "Row"; onClicked: scene.clicks++ }
        Button { objectName: "toggle"; text: "Toggle"; checkable: true; onClicked: scene.clicks++ }
        CheckBox {
            objectName: "check"
            text: "Agree"
            checked: true
            onToggled: scene.toggles++
            onClicked: scene.clicks++
        }
        Button {
            objectName: "handled"
            text: "Own"
            onClicked: scene.clicks++
            Accessible.onPressAction: scene.clicks++
        }
        Button { objectName: "disabled"; text: "Off"; enabled: false; onClicked: scene.clicks++ }
    }
}
)";

// A page with buttons under a modal popup, a menu-like popup that may open above it, and the
// popup's own button.
const char *kModalScene = R"(
import QtQuick
import QtQuick.Controls
import Kestrova
Item {
    id: scene
    property int behind: 0
    property int inside: 0
    property int above: 0
    property int barrier: 0
    width: 600
    height: 500
    Column {
        Button { objectName: "plain"; text: "Plain"; onClicked: scene.behind++ }
        Button { objectName: "handled"; text: "Own"; Accessible.onPressAction: scene.behind++ }
        TabButton {
            objectName: "tab"
            text: "Tab"
            checkable: false
            checked: false
            onClicked: scene.behind++
            Accessible.onPressAction: scene.behind++
        }
        Rectangle {
            objectName: "tile"
            width: 80; height: 40
            Accessible.role: Accessible.Button
            Accessible.name: "Tile"
            Accessible.onPressAction: scene.behind++
        }
    }
    Popup {
        objectName: "modal"
        parent: Overlay.overlay
        modal: true
        exit: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 150 } }
        Overlay.modal: Item {
            objectName: "modalBarrier"
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: scene.barrier++
        }
        Button { objectName: "inside"; text: "Inside"; onClicked: scene.inside++ }
    }
    Popup {
        objectName: "above"
        parent: Overlay.overlay
        y: 200
        Button { objectName: "aboveButton"; text: "Above"; onClicked: scene.above++ }
    }
}
)";


// Every kind of link the screens use, each counting its activations.
const char *kLinkScene = R"(
import QtQuick
import Kestrova
Column {
    id: scene
    property var presses: ({})
    function count(name: string): void {
        const next = Object.assign({}, scene.presses)
        next[name] = (next[name] || 0) + 1
        scene.presses = next
    }
    width: 600
    height: 500
    AppLink { objectName: "plain"; label: "Plain"; width: 80; height: 24; onClicked: scene.count("plain") }
    AppLink { objectName: "off"; label: "Off"; enabled: false; width: 80; height: 24; onClicked: scene.count("off") }
    MaterialsSeeAllLink { objectName: "seeAll"; label: "All 4 resumes"; onClicked: scene.count("seeAll") }
    KnowledgeBaseBackLink { objectName: "back"; label: "Materials"; onClicked: scene.count("back") }
    KnowledgeBaseInlineLink { objectName: "inline"; label: "Retry"; onClicked: scene.count("inline") }
    RelayLink { objectName: "relay"; label: "Check again"; onClicked: scene.count("relay") }
    AgreementInline { width: 400; onTermsRequested: scene.count("termsLink"); onPrivacyRequested: scene.count("privacyLink") }
    LandingAgreementLine { width: 400; onTermsRequested: scene.count("landing-terms"); onPrivacyRequested: scene.count("landing-privacy") }
}
)";
} // namespace

// Loads every control of the kit in one scene, checks the rules that carry meaning, and
// renders the scene to PNG files in both languages for a person to look at.
class TestUiKit : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> makeView(QSize size, bool zh)
    {
        // Loads the kit scene in the wanted language and size, and hands the view over once its
        // window is exposed. The result is null when the scene does not load or the window does
        // not show, so callers check it before anything else.
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        // Initial properties are given to the root item as it is created, so they have to be set
        // before setSource loads the scene.
        view->setInitialProperties({{QStringLiteral("zh"), zh}, {QStringLiteral("manager"), QVariant::fromValue(&m_manager)}});
        view->setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(qgetenv("KESTROVA_SOURCE_DIR"))
                                            + QStringLiteral("/tests/app/ui/core/widgets/KitScene.qml")));
        if (view->status() != QQuickView::Ready) {
            // The errors are printed here because the caller sees only a null view.
            for (const auto &e : view->errors())
                qWarning() << e.toString();
            return nullptr;
        }
        view->resize(size);
        // By default a QQuickView follows the size of its root item and not the other way round,
        // so resizing the view alone would leave the scene at its own size.
        view->rootObject()->setSize(size);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }

    // Searches the whole object tree below the root and gives null when no item has that name. The
    // caller has to check, as focusTarget and the mouse helpers use the item at once.
    QQuickItem *item(QQuickView *view, const char *name)
    {
        return view->rootObject()->findChild<QQuickItem *>(QLatin1String(name));
    }

    // The part of a kit control that takes the keyboard focus.
    static QQuickItem *focusTarget(QQuickItem *control)
    {
        // The outer item of a button or row is only a wrapper; the focus belongs to the inner
        // control. A control that has neither inner name is taken to hold the focus itself.
        for (const char *name : {"buttonControl", "rowControl"}) {
            if (auto *inner = control->findChild<QQuickItem *>(QLatin1String(name)))
                return inner;
        }
        return control;
    }

    // Every showing node of the accessibility tree that a user can press.
    static void pressable(QAccessibleInterface *node, QList<QAccessibleInterface *> &out)
    {
        // An invisible node ends the walk for its whole subtree, so controls in a closed popup are
        // not collected through it.
        if (!node || node->state().invisible)
            return;
        const QAccessibleActionInterface *actions = node->actionInterface();
        if (actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            out.append(node);
        // The walk goes on below a pressable node as well, so a pressable control nested in
        // another one is found too.
        for (int i = 0; i < node->childCount(); ++i)
            pressable(node->child(i), out);
    }

    // Looks at each third pixel in both directions, which is enough to tell a drawn scene from a
    // blank one at about a ninth of the work. A picture of 600 by 700 gives 200 * 234 = 46,800
    // samples.
    static int distinctColours(const QImage &image)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }

    // The clock is declared before the manager because the manager keeps working with its address:
    // members are built in this order and destroyed in reverse.
    FakeClock m_clock;
    FlashNotificationManager m_manager{&m_clock};
    QString m_outDir;

private slots:
    // Qt Test calls init() before each row of each test, whereas initTestCase() below runs once
    // before them all.
    void init() { testsupport::failOnQmlWarnings(); }

    void initTestCase()
    {
        // As when a screen reader or UI automation is attached, with the app's press handling.
        installAccessiblePressForwarding();
        // Both handlers are installed before setActive(true), so they are in place when the first
        // accessible objects are made.
        installAccessibleDialogs();
        // As the AT-SPI bridge does: an item that names itself is looked up as the name is set,
        // which is while QML still builds it.
        QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            // Asking for the interface here forces it into being while the item is only half
            // built. Items that set Accessible.name, such as the button called named in the press
            // scene, go through this path.
            if (event->type() == QAccessible::NameChanged && event->object())
                QAccessible::queryAccessibleInterface(event->object());
        });
        // Without this the accessibility layer stays idle on a machine where no assistive tool is
        // running, and the tests would not meet the update handler.
        QAccessible::setActive(true);
        // The folder lies below the working directory of the test run, and mkpath also succeeds
        // when it is already there from an earlier run.
        m_outDir = QDir::currentPath() + QStringLiteral("/ui_kit_pictures");
        QDir().mkpath(m_outDir);
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<double>("opacity");
        QTest::newRow("enabled") << "primary" << 1 << 1.0;
        QTest::newRow("not enabled") << "disabled" << 0 << 0.45;
        // This button has a click handler, so a count of 0 shows that loading itself blocks the
        // click. It is also dimmed just as a disabled button is.
        QTest::newRow("loading with handler") << "loading" << 0 << 0.45;
    }
    void buttons()
    {
        QFETCH(QString, name);
        QFETCH(int, clicks);
        QFETCH(double, opacity);
        auto view = makeView({960, 1180}, false);
        QVERIFY(view);
        QQuickItem *button = item(view.get(), qPrintable(name));
        QVERIFY(button);
        QCOMPARE(button->opacity(), opacity);
        // The click is sent to the window, so the middle of the button has to be mapped from the
        // button's own coordinates to those of the scene.
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QCOMPARE(view->rootObject()->property("buttonClicks").toInt(), clicks);

        // Only a loading button makes its spinner, in the colour of its label; it goes with
        // the loading and comes back with it.
        const bool loading = button->property("loading").toBool();
        // The spinner is looked up afresh on each call, because it is destroyed and made again
        // while the test runs; a stored pointer would be left dangling after the first round.
        const auto spinner = [button] { return button->findChild<QQuickItem *>(QStringLiteral("buttonSpinner")); };
        QCOMPARE(spinner() != nullptr, loading);
        if (!loading)
            return;
        auto *label = button->findChild<QQuickItem *>(QStringLiteral("buttonLabel"));
        // The second round checks the spinner that was made anew, so a rebuilt one has to match
        // the first in size, colour and place.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(spinner()->isVisible());
            QVERIFY(spinner()->property("running").toBool());
            QCOMPARE(spinner()->size(), QSizeF(24, 24));
            QCOMPARE(spinner()->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>(),
                     label->property("color").value<QColor>());
            QVERIFY(spinner()->mapToScene(spinner()->boundingRect().center())
                    == button->mapToScene(button->boundingRect().center()));
            button->setProperty("loading", false);
            // The removal may need a turn of the event loop, hence the waiting check. The new
            // spinner, in contrast, is expected as soon as loading is set back to true.
            QTRY_VERIFY(!spinner());
            button->setProperty("loading", true);
        }
    }

    void keysPressButtonsAndRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<int>("count");
        QTest::newRow("button, Space") << "primary" << int(Qt::Key_Space) << "buttonClicks" << 1;
        QTest::newRow("button, Return") << "primary" << int(Qt::Key_Return) << "buttonClicks" << 1;
        QTest::newRow("button, Enter") << "primary" << int(Qt::Key_Enter) << "buttonClicks" << 1;
        QTest::newRow("button, other key") << "primary" << int(Qt::Key_A) << "buttonClicks" << 0;
        QTest::newRow("row, Return") << "rowArrow" << int(Qt::Key_Return) << "rowTaps" << 1;
        QTest::newRow("row, Space") << "rowTrailing" << int(Qt::Key_Space) << "rowTaps" << 1;
        // The retry button lies inside the error view and has a name of its own, so the test looks
        // it up separately instead of going through focusTarget.
        QTest::newRow("retry, Return") << "retry" << int(Qt::Key_Return) << "retries" << 1;
    }
    void keysPressButtonsAndRows()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(QString, counter);
        QFETCH(int, count);
        auto view = makeView({960, 1180}, false);
        QVERIFY(view);
        QQuickItem *control = item(view.get(), qPrintable(name));
        QVERIFY(control);
        // Picks the item that takes the keys: errorRetry for the error view, and the inner button
        // or row control for the rest.
        QQuickItem *target = name == QLatin1String("retry")
            ? control->findChild<QQuickItem *>(QStringLiteral("errorRetry")) : focusTarget(control);
        target->forceActiveFocus(Qt::TabFocusReason);
        // Key events go to the item with the active focus. Without this check the row that expects
        // 0 could pass merely because the key went elsewhere.
        QVERIFY(target->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key(key));
        QCOMPARE(view->rootObject()->property(qPrintable(counter)).toInt(), count);
    }

    // Tab walks the kit's actions in reading order and passes over what cannot act.
    void tabSkipsWhatCannotAct()
    {
        auto view = makeView({960, 1180}, false);
        QVERIFY(view);
        // The walk starts from a known control, so that one Tab press is enough to show which
        // controls are passed over.
        focusTarget(item(view.get(), "danger"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QVERIFY(focusTarget(item(view.get(), "dense"))->hasActiveFocus()); // past disabled and loading
        focusTarget(item(view.get(), "rowTrailing"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        // The plain row takes no focus: next is the retry button.
        QVERIFY(item(view.get(), "retry")->findChild<QQuickItem *>(QStringLiteral("errorRetry"))->hasActiveFocus());
        // Pressing Space shows that the button reached by Tab also acts, and does not merely hold
        // the focus.
        QTest::keyClick(view.get(), Qt::Key_Space);
        QCOMPARE(view->rootObject()->property("retries").toInt(), 1);
    }

    void escapeClosesPopups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("settings sheet") << "sheet";
    }
    void escapeClosesPopups()
    {
        QFETCH(QString, name);
        auto view = makeView({1280, 800}, false);
        QVERIFY(view);
        QObject *popup = view->rootObject()->findChild<QObject *>(name);
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        // opened turns true only when the enter transition is over, so the Escape key does not
        // arrive in the middle of the opening.
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        // visible stays true during the exit transition, so the end of the closing is waited for.
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // What assistive technology sees: every control a user can press has a name, and
    // pressing it through its action does what a click does.
    void pressableControlsHaveNames()
    {
        auto view = makeView({960, 1180}, false);
        QVERIFY(view);
        QList<QAccessibleInterface *> nodes;
        // The query starts at the window, so the list covers what is showing in the whole scene
        // and not a chosen set of controls.
        pressable(QAccessible::queryAccessibleInterface(view.get()), nodes);
        QStringList names;
        for (QAccessibleInterface *node : nodes) {
            const QString name = node->text(QAccessible::Name);
            // A nameless node cannot be found by its name, so the message gives its role in
            // hexadecimal and the parent object to help locate it.
            QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("a pressable %1 without a name: %2")
                                                     .arg(int(node->role()), 0, 16)
                                                     .arg(QDebug::toString(node->object()->parent()))));
            names.append(name);
        }
        for (const char *expected : {"Back", "Start interview", "Cancel", "Learn more", "Delete account",
                                        "Dense button", "Account & security", "Font size", "Retry"})
            QVERIFY2(names.contains(QLatin1String(expected)),
                     qPrintable(QLatin1String(expected) + QStringLiteral(" not in ") + names.join(", ")));
        QVERIFY2(!names.contains(QStringLiteral("Version")), "a row without a tap is not pressable");

        // Presses each node that carries the name and does not stop at the first. The counts of 1
        // below therefore also show that no second node, such as a label inside the button, passes
        // on the same press.
        const auto pressByName = [&](const QString &name) {
            for (QAccessibleInterface *node : nodes) {
                if (node->text(QAccessible::Name) == name)
                    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            }
        };
        pressByName(QStringLiteral("Start interview"));
        pressByName(QStringLiteral("Account & security"));
        pressByName(QStringLiteral("Retry"));
        QCOMPARE(view->rootObject()->property("buttonClicks").toInt(), 1);
        QCOMPARE(view->rootObject()->property("rowTaps").toInt(), 1);
        QCOMPARE(view->rootObject()->property("retries").toInt(), 1);
    }

    // Qt's own buttons, used bare on many screens: a press over the accessibility bus does
    // what a click does, once, and nothing while the button is disabled.
    void accessiblePressActsAsAClick_data()
    {
        // The checked column is the state after the action. The check box starts checked and ends
        // false, while the checkable button starts unchecked and ends true. The toggles column
        // counts only the check box, as no other control in the scene adds to it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("toggles");
        const QString press = QAccessibleActionInterface::pressAction();
        const QString toggle = QAccessibleActionInterface::toggleAction();
        QTest::newRow("Button") << "button" << press << 1 << false << 0;
        QTest::newRow("Button naming itself") << "named" << press << 1 << false << 0;
        QTest::newRow("ToolButton") << "tool" << press << 1 << false << 0;
        QTest::newRow("ItemDelegate") << "delegate" << press << 1 << false << 0;
        QTest::newRow("checkable Button") << "toggle" << press << 1 << true << 0;
        // Whichever of its actions is asked for, the box tells its listeners.
        QTest::newRow("CheckBox pressed") << "check" << press << 1 << false << 1;
        QTest::newRow("CheckBox toggled") << "check" << toggle << 1 << false << 1;
        QTest::newRow("own handler, not twice") << "handled" << press << 1 << false << 0;
        QTest::newRow("disabled") << "disabled" << press << 0 << false << 0;
    }
    void accessiblePressActsAsAClick()
    {
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(int, clicks);
        QFETCH(bool, checked);
        QFETCH(int, toggles);
        QQuickView view;
        QTemporaryDir dir;
        QVERIFY(showQmlTextScene(view, dir, kPressScene));

        auto *control = view.rootObject()->findChild<QQuickItem *>(name);
        QVERIFY(control);
        QCOMPARE(control->isEnabled(), name != QLatin1String("disabled"));
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
        QVERIFY(node && node->actionInterface());
        QCoreApplication::processEvents(); // a screen reader asks later than the scene's build
        // This holds for the disabled button as well: it still lists the press action, and only
        // doing the action must have no effect.
        QVERIFY(node->actionInterface()->actionNames().contains(action));
        // The action is done once per row, so a count of 2 would mean that the forwarded press and
        // the control's own handler both ran.
        node->actionInterface()->doAction(action);
        QCOMPARE(view.rootObject()->property("clicks").toInt(), clicks);
        QCOMPARE(control->property("checked").toBool(), checked);
        QCOMPARE(view.rootObject()->property("toggles").toInt(), toggles);
    }

    // A link reaches assistive technology as a link with its label, not as a push button;
    // a press there does what a click does, and nothing while it is disabled.
    void linksAreLinks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        // Number of activations expected from the single accessible press. A row with 0 also tells
        // the test to skip the mouse and keyboard steps.
        QTest::addColumn<int>("presses");
        QTest::newRow("AppLink") << "plain" << "Plain" << 1;
        QTest::newRow("disabled") << "off" << "Off" << 0;
        QTest::newRow("see all") << "seeAll" << "All 4 resumes" << 1;
        QTest::newRow("knowledge base back") << "back" << "Materials" << 1;
        QTest::newRow("knowledge base inline") << "inline" << "Retry" << 1;
        QTest::newRow("relay") << "relay" << "Check again" << 1;
        QTest::newRow("sign-in terms") << "termsLink" << "Terms of Service" << 1;
        QTest::newRow("sign-in privacy") << "privacyLink" << "Privacy Policy" << 1;
        QTest::newRow("landing terms") << "landing-terms" << "Terms of Service" << 1;
        QTest::newRow("landing privacy") << "landing-privacy" << "Privacy Policy" << 1;
    }
    void linksAreLinks()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(int, presses);
        QQuickView view;
        QTemporaryDir dir;
        QVERIFY(showQmlTextScene(view, dir, kLinkScene));
        auto *link = view.rootObject()->findChild<QQuickItem *>(name);
        QVERIFY(link);
        QCoreApplication::processEvents(); // a screen reader asks later than the scene's build
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(link);
        QVERIFY(node);
        // The role and the label are checked for the disabled link too, so it still appears as a
        // link and differs only in that it does not act.
        QCOMPARE(node->role(), QAccessible::Link);
        QCOMPARE(node->text(QAccessible::Name), label);
        QVERIFY(node->actionInterface());
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The scene counts by object name. A name without an entry reads as an invalid value,
        // which toInt() turns into 0, so the disabled link needs no entry of its own.
        QCOMPARE(view.rootObject()->property("presses").toMap().value(name).toInt(), presses);
        if (presses == 0)
            return;
        QTest::mouseClick(&view, Qt::LeftButton, {}, link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
        // The counter is not reset between the steps, so the total runs 1 after the accessible
        // press, 2 after the click and 3 after the Return key.
        QCOMPARE(view.rootObject()->property("presses").toMap().value(name).toInt(), 2);
        link->forceActiveFocus();
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.rootObject()->property("presses").toMap().value(name).toInt(), 3);
    }

    // Qt 6.4 takes no Accessible on a Popup: the dialog's own item carries the role and the
    // title, and its body texts are on the bus once it opens.
    void dialogsHaveNamesAndBodies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("dialog") << "dialog" << "Sign out?" << "You will need to sign in again to keep using the copilot.";
        QTest::newRow("settings sheet")
            << "sheet" << "Settings" << "Choose the interface language; the whole app switches at once.";
    }
    void dialogsHaveNamesAndBodies()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, body);
        auto view = makeView({1280, 800}, false);
        QVERIFY(view);
        QVERIFY(QAccessible::queryAccessibleInterface(view.get())); // as assistive technology does first
        QObject *popup = view->rootObject()->findChild<QObject *>(name);
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());

        auto *content = popup->property("contentItem").value<QQuickItem *>();
        QVERIFY(content && content->parentItem());
        // The parent of the content item is the item that Qt Quick makes for the popup. The Popup
        // itself is not an Item, so the dialog role is looked for on that parent.
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(content->parentItem());
        QVERIFY(dialog);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), title);
        QStringList texts;
        // A std::function is used so that the lambda can call itself by name. It gathers the
        // static texts at any depth below the dialog.
        const std::function<void(QAccessibleInterface *)> collect = [&](QAccessibleInterface *node) {
            if (node->role() == QAccessible::StaticText)
                texts.append(node->text(QAccessible::Name));
            for (int i = 0; i < node->childCount(); ++i)
                collect(node->child(i));
        };
        collect(dialog);
        QVERIFY2(texts.contains(body), qPrintable(texts.join(" | ")));

        // The title is changed while the dialog is open, and the same interface is read again: the
        // name has to follow the property and not be a copy made at opening.
        popup->setProperty("title", QStringLiteral("Renamed"));
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Renamed"));
    }

    // Qt's file dialog, where the desktop offers no chooser of its own: each entry is named by
    // its file (the folder's entries pass the filter), the folder bar by the folder, its up
    // button by what it does, and the filter box as the filter.
    void qtFileDialogNamesItsParts()
    {
        QTemporaryDir files;
        // Of these three files only two match the name filter. With the folder made below, the
        // dialog has three entries to show, and notes.txt must not be one of them.
        for (const char *name : {"resume.pdf", "letter.docx", "notes.txt"}) {
            QFile file(files.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("older")));
        QQuickView view;
        QTemporaryDir dir;
        QVERIFY(showQmlTextScene(view, dir, kFileDialogScene,
                                 {{QStringLiteral("folder"), QUrl::fromLocalFile(files.path())}}));
        QVERIFY(QAccessible::queryAccessibleInterface(&view)); // as assistive technology does first
        QObject *picker = view.rootObject()->findChild<QObject *>(QStringLiteral("picker"));
        QVERIFY(picker);
        QMetaObject::invokeMethod(picker, "open");

        QMap<QString, QAccessibleInterface *> byName;
        QStringList entries;
        const std::function<void(QAccessibleInterface *)> collect = [&](QAccessibleInterface *node) {
            if (!node)
                return;
            // A name that occurs twice keeps the node visited last, and nodes without a name share
            // the empty key. The map is therefore meant for names that are unique in the dialog.
            byName.insert(node->text(QAccessible::Name), node);
            // Hidden list items are left out, since they would raise the count of entries above
            // what the user sees.
            if (node->role() == QAccessible::ListItem && !node->state().invisible)
                entries << node->text(QAccessible::Name);
            for (int i = 0; i < node->childCount(); ++i)
                collect(node->child(i));
        };
        // Each attempt starts from empty collections. The dialog fills its list after it opens and
        // may replace items meanwhile, so nodes from an earlier attempt must not be used again.
        const auto look = [&] {
            entries.clear();
            byName.clear();
            collect(QAccessible::queryAccessibleInterface(&view));
            return entries.size() == 3;
        };
        const bool found = QTest::qWaitFor(look, testsupport::kEventWaitMs);
        // If the three entries do not appear in time, the message lists the names that were found,
        // which shows how far the dialog came.
        QVERIFY2(found, qPrintable(QStringList(byName.keys()).join(" | ")));
        // Sorted because the test is about the names of the entries and not about the order in
        // which the dialog lists them.
        entries.sort();
        QCOMPARE(entries, (QStringList{"letter.docx", "older", "resume.pdf"}));
        QVERIFY(byName.contains(QStringLiteral("Folder: ") + files.path()));
        QCOMPARE(byName.value(QStringLiteral("Up one folder"))->role(), QAccessible::Button);
        QCOMPARE(byName.value(QStringLiteral("Filter: Resume files (*.pdf *.docx)"))->role(), QAccessible::ComboBox);
    }

    // While a modal popup is open, what it covers takes no accessible press, whether the press
    // is Qt's button click or a handler of the QML's own; the popup and a popup above it do.
    void pressesBehindAModalPopupDoNothing()
    {
        QQuickView view;
        QTemporaryDir dir;
        QVERIFY(showQmlTextScene(view, dir, kModalScene));
        QVERIFY(QAccessible::queryAccessibleInterface(&view));
        QObject *root = view.rootObject();
        // Presses a control found below the scene's root. A failed check inside the lambda by
        // default ends only the lambda, with the failure recorded, and the test then goes on with
        // its next line.
        const auto press = [&](const char *name) {
            auto *item = root->findChild<QQuickItem *>(QLatin1String(name));
            QVERIFY2(item, name);
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
            QVERIFY2(node && node->actionInterface(), name);
            QCoreApplication::processEvents(); // the screen reader's press comes later
            node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        // The four controls take a press in different ways: through Qt's click only, through a
        // click beside a handler of their own, or, for the tile, through a handler on a plain
        // Rectangle.
        const auto pressBehind = [&] {
            press("plain");
            press("handled");
            press("tab");
            press("tile");
        };
        pressBehind();
        // One for each control. The two that have both a click handler and a press handler count
        // once, so this also sets the base for the comparisons below.
        QCOMPARE(root->property("behind").toInt(), 4);

        QObject *modal = root->findChild<QObject *>(QStringLiteral("modal"));
        QMetaObject::invokeMethod(modal, "open");
        // The presses must come after the popup is fully open; during the enter transition the
        // result would depend on timing.
        QTRY_VERIFY(modal->property("opened").toBool());
        QVERIFY(coveredByModalPopup(root->findChild<QQuickItem *>(QStringLiteral("plain"))));
        pressBehind();
        // Still 4: none of the four presses got through. The next check makes sure that the tab
        // was not switched on either, which the counter alone would not show.
        QCOMPARE(root->property("behind").toInt(), 4);
        QVERIFY(!root->findChild<QQuickItem *>(QStringLiteral("tab"))->property("checked").toBool());
        press("inside");
        QCOMPARE(root->property("inside").toInt(), 1);
        // The open popup's own barrier is not covered: pressing it is a press outside.
        QQuickItem *barrier = nullptr;
        // The barrier is not below the scene's root, so findChild on the root cannot reach it. It
        // is a child of the window's overlay, which itself is found among the children of the
        // content item by its class name.
        for (QQuickItem *top : view.contentItem()->childItems()) {
            if (!top->inherits("QQuickOverlay"))
                continue;
            for (QQuickItem *layer : top->childItems())
                barrier = layer->objectName() == QLatin1String("modalBarrier") ? layer : barrier;
        }
        QVERIFY(barrier);
        // The barrier covers the page but belongs to the open popup, so it has to be told apart
        // from the items behind it.
        QVERIFY(!coveredByModalPopup(barrier));
        QAccessibleInterface *barrierNode = QAccessible::queryAccessibleInterface(barrier);
        QVERIFY(barrierNode && barrierNode->actionInterface());
        barrierNode->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(root->property("barrier").toInt(), 1);

        // This popup is not modal and is opened after the modal one, so it lies above it. It takes
        // presses, and the page below stays blocked.
        QObject *above = root->findChild<QObject *>(QStringLiteral("above"));
        QMetaObject::invokeMethod(above, "open");
        QTRY_VERIFY(above->property("opened").toBool());
        press("aboveButton");
        QCOMPARE(root->property("above").toInt(), 1);
        pressBehind();
        QCOMPARE(root->property("behind").toInt(), 4);

        QMetaObject::invokeMethod(above, "close");
        QMetaObject::invokeMethod(modal, "close");
        // Only once the exit transition has ended.
        QTRY_VERIFY(!modal->property("contentItem").value<QQuickItem *>()->parentItem()->isVisible());
        QTRY_VERIFY(!above->property("visible").toBool());
        pressBehind();
        // The count goes from 4 to 8, so the four controls work again once both popups are gone
        // and no block is left behind.
        QCOMPARE(root->property("behind").toInt(), 8);
    }

    // The host's window goes before the screens the engine owns, here over an open dialog
    // (the app quitting while a dialog is up).
    void windowGoesBeforeItsScreensOverAnOpenDialog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Scene.qml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kModalScene);
        // The file has to be closed before the component reads it, so that the buffered text is on
        // disk.
        file.close();
        // Declared before the root item, and so destroyed after it: an object made by an engine
        // must not outlive that engine.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl::fromLocalFile(path));
        // The root belongs to this pointer and not to the window, which lets the test destroy the
        // window first and still look at the item.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto window = std::make_unique<QQuickWindow>();
        window->resize(600, 500);
        // setParentItem puts the item into the window's scene but does not make the window its
        // owner.
        root->setParentItem(window->contentItem());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(QAccessible::queryAccessibleInterface(window.get()));
        QObject *modal = root->findChild<QObject *>(QStringLiteral("modal"));
        QMetaObject::invokeMethod(modal, "open");
        QTRY_VERIFY(modal->property("opened").toBool());
        QTRY_VERIFY(coveredByModalPopup(root->findChild<QQuickItem *>(QStringLiteral("plain"))));
        QTest::qWait(20); // the gate holds what the dialog covers
        // The window is destroyed while the modal popup is open and the page is covered, without
        // closing the popup first.
        window.reset();
        // The item has outlived its window and no longer refers to it. Reading it here also shows
        // that it was not deleted along with the window.
        QVERIFY(!root->window());
    }

    // A counting clock keeps its width: every digit takes the widest digit's room.
    void tabularTextKeepsItsWidthAsItCounts()
    {
        QQuickView view;
        QTemporaryDir dir;
        QVERIFY(showQmlTextScene(view, dir, R"(
import QtQuick
import Kestrova
Row {
    TabularText { objectName: "clock"; text: "11:11"; font: AppTheme.font(13, 600) }
}
)"));
        auto *clock = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("clock"));
        QVERIFY(clock);
        // The digit 1 is narrow in many fonts, so a text of ones shows a difference in width most
        // clearly if digits were laid out at their own widths.
        const qreal ones = clock->implicitWidth();
        for (const char *shown : {"00:00", "48:59", "1:07:38"}) {
            clock->setProperty("text", QString::fromLatin1(shown));
            // Only texts of five characters can have the same width as 11:11. The longer 1:07:38
            // is there for the accessible name checked below, which has to be the latest text in
            // one piece.
            if (QByteArray(shown).size() == 5)
                QCOMPARE(clock->implicitWidth(), ones);
        }
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(clock);
        QVERIFY(node);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("1:07:38"));
    }

    void listRowEnds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("arrow");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<int>("taps");
        // The arrow appears only on a row that can be tapped and has no trailing content; a
        // trailing item takes its place.
        QTest::newRow("tappable without trailing") << "rowArrow" << true << false << 1;
        QTest::newRow("tappable with trailing") << "rowTrailing" << false << true << 1;
        QTest::newRow("neither") << "rowPlain" << false << false << 0;
    }
    void listRowEnds()
    {
        QFETCH(QString, name);
        QFETCH(bool, arrow);
        QFETCH(bool, trailing);
        QFETCH(int, taps);
        auto view = makeView({960, 1180}, true);
        QVERIFY(view);
        QQuickItem *row = item(view.get(), qPrintable(name));
        QVERIFY(row);
        // The search starts below the row, so it finds the arrow inside it although the row in the
        // first case has the same object name.
        QCOMPARE(row->findChild<QQuickItem *>(QStringLiteral("rowArrow"))->isVisible(), arrow);
        QCOMPARE(row->findChild<QObject *>(QStringLiteral("rowTrailing"))->property("active").toBool(), trailing);
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QCOMPARE(view->rootObject()->property("rowTaps").toInt(), taps);
    }

    void dialogFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("maxHeight");
        QTest::addColumn<bool>("actionBar");
        // Expected sizes worked out by hand. The room left free in height is not constant: 500 -
        // 468 = 32, 300 - 280 = 20 and 800 - 736 = 64. A change to the layout limits therefore has
        // to be followed here.
        QTest::newRow("compact, 500 high") << QSize(400, 500) << "dialog" << 368.0 << 468.0 << true;
        QTest::newRow("compact, 300 high") << QSize(400, 300) << "dialog" << 368.0 << 280.0 << true;
        QTest::newRow("expanded") << QSize(1280, 800) << "dialog" << 560.0 << 736.0 << true;
        QTest::newRow("no actions") << QSize(1280, 800) << "bareDialog" << 560.0 << 736.0 << false;
    }
    void dialogFitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QString, name);
        QFETCH(double, width);
        QFETCH(double, maxHeight);
        QFETCH(bool, actionBar);
        auto view = makeView(window, false);
        QVERIFY(view);
        QObject *dialog = view->rootObject()->findChild<QObject *>(name);
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("width").toDouble(), width);
        // The dialog may be lower than its limit when the content is short, so the height is only
        // bounded here, while the limit itself is compared exactly on the next line.
        QVERIFY(dialog->property("height").toDouble() <= maxHeight);
        QCOMPARE(dialog->property("limits").value<AdaptiveFrameLimits>().maxHeight, maxHeight);
        auto *actions = dialog->findChild<QQuickItem *>(QStringLiteral("dialogActions"));
        // The action bar exists in both dialogs; without actions it is hidden and not left out, so
        // the test asks for visibility and not for presence.
        QVERIFY(actions);
        QCOMPARE(actions->isVisible(), actionBar);
    }

    void responsiveBuilderFollowsTheWidth()
    {
        auto view = makeView({1280, 800}, false);
        QVERIFY(view);
        QObject *builder = view->rootObject()->findChild<QObject *>(QStringLiteral("responsive"));
        // Reads the loaded item again on each call, because a change of width replaces one branch
        // by the other.
        const auto branch = [builder]() { return builder->property("item").value<QObject *>()->objectName(); };
        QCOMPARE(branch(), QStringLiteral("expandedBranch"));
        // 979 and 980 lie on either side of the border: at 979 the compact branch is used, and 980
        // is the first width of the expanded one. The branch is read at once, so the switch has to
        // happen within setWidth.
        view->rootObject()->setWidth(979);
        QCOMPARE(branch(), QStringLiteral("compactBranch")); // medium gets the compact branch
        view->rootObject()->setWidth(980);
        QCOMPARE(branch(), QStringLiteral("expandedBranch"));
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("zh");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("popup");
        // Two languages with two kit widths and three widths for each of the two popups give 2 *
        // (2 + 3 * 2) = 16 pictures.
        for (bool zh : {true, false}) {
            const char *lang = zh ? "zh" : "en";
            for (int width : {1000, 1440})
                QTest::addRow("kit %s %d", lang, width) << zh << QSize(width, 1180) << "";
            for (int width : {600, 1000, 1440}) {
                // The row name also becomes the file name of the picture, so it has to differ from
                // row to row: "dialog zh 600" is saved as dialog_zh_600.png.
                QTest::addRow("dialog %s %d", lang, width) << zh << QSize(width, 700) << "dialog";
                QTest::addRow("sheet %s %d", lang, width) << zh << QSize(width, 700) << "sheet";
            }
        }
    }
    void pictures()
    {
        QFETCH(bool, zh);
        QFETCH(QSize, window);
        QFETCH(QString, popup);
        auto view = makeView(window, zh);
        QVERIFY(view);
        // Rows without a popup name show the kit itself with an error toast and a warning card on
        // top of it; the others open the named popup.
        if (popup.isEmpty()) {
            m_manager.showErrorToast(zh ? QStringLiteral("登录已过期，请重新登录")
                                        : QStringLiteral("Could not save your changes"));
            TopCard::Options options;
            options.tone = NotificationTone::warning;
            options.actionLabel = zh ? QStringLiteral("购买点数") : QStringLiteral("Buy points");
            options.onTap = []() {};
            auto pending = m_manager.showTopSnackBar(
                10,
                zh ? QStringLiteral("剩余点数仅够约 5 分钟，请及时充值以免面试中断。")
                   : QStringLiteral("About 5 minutes of points left; top up so the interview is not cut off."),
                zh ? QStringLiteral("点数即将用完") : QStringLiteral("Points running low"), options);
            // The call gives back a task that is kept here, and the picture is not taken until
            // that task is ready.
            QTRY_VERIFY(pending.isReady());
        } else {
            QObject *target = view->rootObject()->findChild<QObject *>(popup);
            QMetaObject::invokeMethod(target, "open");
            QTRY_VERIFY(target->property("opened").toBool());
        }
        QTest::qWait(450); // let the entry animations finish
        // The layout is checked before the picture is taken, and the row name is passed along to
        // tell which case is meant.
        KESTROVA_VERIFY_LAYOUT(view.get(), QString::fromLatin1(QTest::currentDataTag()));
        const QImage image = view->grabWindow();
        QVERIFY(!image.isNull());
        // grabWindow works in device pixels, so this equality holds only at a pixel ratio of 1,
        // where the picture has the size asked for.
        QCOMPARE(image.size(), window);
        // Guards against a picture that is blank or nearly so, which would otherwise be saved as
        // if the scene had been drawn.
        QVERIFY(distinctColours(image) > 40);
        const QString file = m_outDir + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png");
        QVERIFY(image.save(file));
        // Toasts go after their three seconds.
        m_clock.advance(FlashNotificationManager::kToastMs);
        // The manager is shared by the rows, so a toast left here would turn up in the next
        // picture. In the popup rows no toast was shown and the count is 0 already.
        QCOMPARE(m_manager.toasts()->rowCount(), 0);
    }
};

// The moc output is included after this line because the class with Q_OBJECT is declared in a
// source file and not in a header.
KESTROVA_GUI_TEST_MAIN(TestUiKit)
#include "tst_ui_kit.moc"
