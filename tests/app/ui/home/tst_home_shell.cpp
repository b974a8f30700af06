#include "ui/app_scene.h"

#include "account_routes.h"
#include "app_update_routes.h"
#include "jd_analysis_routes.h"
#include "resume_analysis_routes.h"
#include "data/repositories/user/user_repository.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/utils/accessible_press.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/mock_interview/view_models/mock_interview_workbench_route_owner.h"
#include "ui/mock_interview/view_models/mock_interview_workbench_view_model.h"
#include "utils/detach.h"

#include "screen_checks.h"

#include <QPointer>
#include <QQmlComponent>
#include <functional>
#include <algorithm>
#include <QSignalSpy>

// The navigation shell as a signed-in user meets it, against the local stand-in of the
// service: which frame shows at which width, which entry is selected where, the footer.
class TestHomeShell : public QObject {
    Q_OBJECT

    static bool signedInHome(AppScene &app)
    {
        // Signing in is tried only once the app has started; a failure of either ends the helper
        // before the wait.
        if (!app.start() || !app.signIn())
            return false;
        // A finished sign-in does not yet mean the shell is on screen, so the item is polled for.
        // On a timeout this returns false, and the caller's QVERIFY reports it.
        return QTest::qWaitFor([&] { return app.item(QStringLiteral("homeShell")) != nullptr; }, testsupport::kEventWaitMs);
    }
    // Gives the window and the root item the same size and then settles, so that callers read the
    // layout for the new width and not the one before.
    static void resize(AppScene &app, int width, int height = 800)
    {
        app.window.resize(width, height);
        app.root()->setSize(QSizeF(width, height));
        app.settle();
    }
    // An entry that is not in the scene counts as not selected, so asking for sidebar entries on a
    // narrow window gives false, not an error.
    static bool selected(AppScene &app, const QString &name)
    {
        QQuickItem *entry = app.item(name);
        return entry && entry->property("selected").toBool();
    }
    // Joins all selected names with "+", so a double selection cannot pass for a single one: home
    // and materials together give "sidebarHome+sidebarMaterials", which equals neither name. With
    // nothing selected the result is empty.
    static QString selectedOf(AppScene &app, const QStringList &names)
    {
        QString found;
        for (const QString &name : names) {
            if (selected(app, name))
                found += found.isEmpty() ? name : QStringLiteral("+") + name;
        }
        return found;
    }
    // QVERIFY returns only from the function it stands in. A picture that cannot be saved marks
    // the test as failed, but the calling test carries on after this call.
    static void save(const QImage &image, const QString &name)
    {
        QVERIFY(testsupport::savePicture(image, QStringLiteral("shell_pictures"), name));
    }

private slots:
    // Qt Test calls this once before the first test, so both settings hold for the whole run.
    void initTestCase()
    {
        // As when a screen reader is attached, with the app's press handling.
        installAccessiblePressForwarding();
        QAccessible::setActive(true);
    }

    // Qt Test calls this before every test function and again for every data row, so the rule on
    // QML warnings is set for each run.
    void init()
    {
        testsupport::failOnQmlWarnings();
    }

    // Sidebar from 700 logical pixels up, the bottom bar below.
    void frameFollowsTheWidth_data()
    {
        // The rows 699 and 700 pin the change to the exact pixel; 600 and 1280 stand well to
        // either side. Qt Test pairs this with frameFollowsTheWidth by name, so the two need not
        // be neighbours.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("699") << 699 << false;
        QTest::newRow("700") << 700 << true;
        QTest::newRow("1280") << 1280 << true;
        QTest::newRow("600") << 600 << false;
    }
    // The home's copilot reaches the service for its region latencies (without a probe
    // every region read as unreachable).
    void homeCopilotMeasuresLatencies()
    {
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        QQuickItem *page = app.item(QStringLiteral("interviewHomeScreen"));
        QVERIFY(page);
        // The page hands over its view model as a plain QObject. The cast gives null if it is
        // missing or of another class, which is why it is checked before use.
        auto *model = qobject_cast<InterviewHomeScreenModel *>(page->property("viewModel").value<QObject *>());
        QVERIFY(model && model->copilot());
        // The measurement is awaited before the result is read; otherwise the latency could still
        // be in an earlier phase.
        testsupport::awaitTask(model->copilot()->measureInterviewEdgeLatencies());
        const InterviewEdgeLatency main = model->copilot()->mainServerLatency();
        // The phase alone does not prove that the service answered: a finished measurement can
        // still carry no time, so the milliseconds are checked as well.
        QVERIFY(main.phase == InterviewEdgeLatencyPhase::measured);
        QVERIFY2(main.milliseconds.has_value(), "the service was not reached");
    }

    // The phone's sound check opens over the home as its own page; closing it answers the
    // flow with a dismissal and takes the page and its check away.
    void phoneSoundCheckPageAnswersTheFlow()
    {
        AppScene app(QSize(400, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        QQuickItem *page = app.item(QStringLiteral("interviewHomeScreen"));
        QVERIFY(page);
        auto *model = qobject_cast<InterviewHomeScreenModel *>(page->property("viewModel").value<QObject *>());
        QVERIFY(model);
        // The spy has to be in place before the flow starts, because the signal is expected during
        // the very call that starts it.
        QSignalSpy requested(model, &InterviewHomeScreenModel::phoneSoundCheckRequested);
        // Two levels on purpose: the outer optional says whether the flow has ended at all, the
        // inner one is the flow's answer, which may itself be empty.
        std::optional<std::optional<SoundCheckOutcome>> answer;
        // The flow ends only once the page is closed, so awaiting it here would block before the
        // click. The model and the result's address are passed as parameters because a coroutine
        // keeps copies of its parameters in its frame, while captures would live in the temporary
        // lambda, which is gone after this statement.
        detach([](InterviewHomeScreenModel *m, auto *out) -> QCoro::Task<> {
            *out = co_await m->showPhoneSoundCheck(false);
        }(model, &answer), model, "test sound check");
        // Compared without a retry: no event loop has run since the flow was started, so the
        // request must go out before the flow first suspends.
        QCOMPARE(requested.count(), 1);
        // The guarded pointer turns null when the check is destroyed, which is how the test later
        // sees that closing the page took the check with it.
        QPointer<QObject> check = requested.first().first().value<PhoneSoundCheck *>();
        QVERIFY(check);
        QTRY_VERIFY(app.item(QStringLiteral("phoneSoundCheckClose")));
        QVERIFY(app.clickNamed(QStringLiteral("phoneSoundCheckClose")));
        QTRY_VERIFY(answer.has_value());
        // If the inner answer were empty, value_or would give start, which differs from dismissed.
        // An empty answer therefore fails as a wrong one does.
        QCOMPARE(answer->value_or(SoundCheckOutcome::start), SoundCheckOutcome::dismissed);
        QTRY_VERIFY(!check);
        QTRY_VERIFY(!app.item(QStringLiteral("phoneSoundCheckClose")));
    }

    // An optional update shows the updater's banner among the home's notices; the banner
    // checks the feed (nothing newer there: back to the offer with the target version), and
    // Later hides it for the life of the page.
    void optionalUpdateBanner_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        for (const int width : {600, 1440}) {
            QTest::addRow("en-%d", width) << "en" << width << "New version available 1.2.3";
            QTest::addRow("zh_CN-%d", width) << "zh_CN" << width
                                             << QString::fromUtf8("\u6709\u65b0\u7248\u672c\u53ef\u7528 1.2.3");
        }
    }
    void optionalUpdateBanner()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QString, title);
        AppScene app(QSize(width, 800), language);
        // Planted before the app starts, so that whichever update check comes first already gets
        // the optional update.
        appUpdateRoutesState(app.stub()).checkData =
            R"({"action":"optional_update","urls":{"primary":"https://example.com/dl"},"cache_ttl_seconds":600,)"
            R"("target_release":{"version":"1.2.3","build":7}})";
        QVERIFY(signedInHome(app));
        QTRY_VERIFY(app.item(QStringLiteral("desktopUpdateBanner")));
        const auto feedReads = [&app] {
            return int(std::count_if(app.stub().requests().cbegin(), app.stub().requests().cend(),
                                 [](const LocalService::Request &r) { return r.path == QLatin1String("/appcast.xml"); }));
        };
        QTRY_COMPARE(feedReads(), 1);
        // Polled, not read once: the log shows only that the feed was asked for, and the banner
        // may still be on its way back from checking to the offer.
        QTRY_COMPARE(app.text(QStringLiteral("updateBannerTitle")), title);
        const QImage picture = app.picture(); // fails the test on a layout fault
        QVERIFY(!picture.isNull());
        // The picture is written only when the environment variable names a directory; unset reads
        // as empty, and the test goes on without saving.
        if (const QString dir = qEnvironmentVariable("KESTROVA_SHOTS_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            picture.save(QStringLiteral("%1/home-update-banner-%2-%3.png").arg(dir, language).arg(width));
        }
        QVERIFY(app.clickNamed(QStringLiteral("updateBannerLater")));
        QTRY_VERIFY(!app.item(QStringLiteral("desktopUpdateBanner")));
    }

    // The home's banner and the settings' check give one answer: a check on the settings page
    // that finds nothing takes the banner off the home, one that finds an update puts it back.
    // While the banner shows, it stands in the maker's notice's place: one banner, not two.
    void oneAnswerAboutTheNewestVersion()
    {
        // Three rounds in one session: an offer at sign-in, a settings check that finds nothing,
        // and a settings check that finds the offer again. After each, the home must show exactly
        // one of the banner and the notice.
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        const QByteArray offer =
            R"({"action":"optional_update","urls":{"primary":"https://example.com/dl"},"cache_ttl_seconds":600,)"
            R"("target_release":{"version":"1.2.3","build":7}})";
        appUpdateRoutesState(app.stub()).checkData = offer;
        QVERIFY(signedInHome(app));
        QTRY_VERIFY(app.item(QStringLiteral("desktopUpdateBanner")));
        QVERIFY(!app.item(QStringLiteral("homeNotice")));

        appUpdateRoutesState(app.stub()).checkData = R"({"action":"none","cache_ttl_seconds":600})";
        app.mainApp->router()->go(QStringLiteral("/settings"));
        QTRY_VERIFY(app.item(QStringLiteral("checkUpdateRow")));
        QVERIFY(app.clickNamed(QStringLiteral("checkUpdateRow")));
        // The toast marks the end of the check. Going home before it appears would race the
        // answer, and the home might still show the old state.
        QTRY_VERIFY(app.toasts().contains(QStringLiteral("Already latest version")));
        app.mainApp->router()->go(QStringLiteral("/"));
        QTRY_VERIFY(app.item(QStringLiteral("homeNotice")));
        // Read without a retry: once the notice is there, the banner must already be gone, so the
        // two never stand side by side.
        QVERIFY(!app.item(QStringLiteral("desktopUpdateBanner")));

        appUpdateRoutesState(app.stub()).checkData = offer;
        app.mainApp->router()->go(QStringLiteral("/settings"));
        QTRY_VERIFY(app.item(QStringLiteral("checkUpdateRow")));
        QVERIFY(app.clickNamed(QStringLiteral("checkUpdateRow")));
        // The prompt's banner; its Later only closes the prompt.
        QTRY_VERIFY(app.item(QStringLiteral("updateBannerLater")));
        QVERIFY(app.clickNamed(QStringLiteral("updateBannerLater")));
        // Waits until the prompt's own banner has left. Without this the search on the home page
        // could find the prompt's banner and pass without the home showing one.
        QTRY_VERIFY(!app.item(QStringLiteral("desktopUpdateBanner")));
        app.mainApp->router()->go(QStringLiteral("/"));
        QTRY_VERIFY(app.item(QStringLiteral("desktopUpdateBanner")));
        QVERIFY(!app.item(QStringLiteral("homeNotice")));
    }

    // A popup in the window's overlay, and the switch in it, take the theme's accent and
    // primary colour, not the style's defaults.
    void popupsTakeTheThemeColours()
    {
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        // Starting is enough here; the probe needs the app's engine and window, not an account.
        QVERIFY(app.start());
        QQmlComponent component(app.engine.qmlEngine());
        // The probe copies the attached Material values into ordinary properties so that C++ can
        // read them by name. One of them reads through the switch's id, to show that the colour
        // also reaches a control inside the popup.
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Controls.Material\n"
                          "Popup {\n"
                          "  readonly property color accent: Material.accent\n"
                          "  readonly property color primary: Material.primary\n"
                          "  readonly property color switchAccent: probe.Material.accent\n"
                          "  Switch { id: probe; checked: true }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/popup-probe.qml")));
        // A popup made from C++ has no place in a window until it has a parent item, so the root
        // item is given at creation and open can then show it. The caller owns the created object;
        // declared after the app and the component, it is destroyed before them.
        std::unique_ptr<QObject> popup(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(app.root())}}));
        QVERIFY2(popup, qPrintable(component.errorString()));
        QMetaObject::invokeMethod(popup.get(), "open");
        // The opened property turns true only when the popup is fully open, after any enter
        // transition, so the colours are read in the finished state.
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(popup->property("accent").value<QColor>(), AppPalette::accent);
        QCOMPARE(popup->property("switchAccent").value<QColor>(), AppPalette::accent);
        QCOMPARE(popup->property("primary").value<QColor>(), AppPalette::ink);
    }

    // A top card that is dismissed leaves without a warning, on narrow and wide windows.
    void topCardLeavesQuietly_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("600") << 600;
        QTest::newRow("1280") << 1280;
    }
    void topCardLeavesQuietly()
    {
        QFETCH(int, width);
        // No sign-in: the notification manager is there once the app has started.
        AppScene app(QSize(width, 800), QStringLiteral("zh"));
        QVERIFY(app.start());
        FlashNotificationManager *notifications = app.mainApp->notifications();
        // A guarded pointer, because the card is expected to be destroyed after it is dismissed;
        // the test watches for it to turn null.
        QPointer<TopCard> card = testsupport::awaitTask(
            notifications->showTopSnackBar(5, QStringLiteral("Message"), QStringLiteral("Title"), TopCard::Options{}));
        QVERIFY(card);
        QTRY_VERIFY(app.item(QStringLiteral("topCard")));
        QVERIFY(testsupport::waitUntilStill(&app.window)); // the card has come in
        card->dismiss();
        // Three separate steps are awaited: the manager lets go of the card, the card object is
        // destroyed, and its item leaves the scene. A card that only disappeared from view would
        // fail the second.
        QTRY_VERIFY(!notifications->currentCard());
        QTRY_VERIFY(!card);
        QTRY_VERIFY(!app.item(QStringLiteral("topCard")));
        // Keeps the event loop running a little longer, so that a QML warning raised late in the
        // teardown still falls within this test.
        QTest::qWait(100);
    }

    // The window starts at 1280 in every row and is resized afterwards, so the test covers the
    // change of frame in a running app and not just the frame chosen at start.
    void frameFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sidebar);
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        resize(app, width);
        QTRY_COMPARE(bool(app.item(QStringLiteral("sidebar"))), sidebar);
        // Compared at once after the sidebar has settled: exactly one of the two frames may be
        // there, never both and never neither.
        QCOMPARE(bool(app.item(QStringLiteral("bottomNavBar"))), !sidebar);
        // The page takes what the frame leaves.
        QQuickItem *page = app.item(QStringLiteral("interviewHomeScreen"));
        QVERIFY(page);
        // The sidebar frame takes 241 pixels of the width: at 700 the page gets 459, at 1280 it
        // gets 1039. Below 700 the bottom bar takes nothing from the width, so at 699 the page is
        // 699 wide.
        QCOMPARE(page->width(), sidebar ? width - 241.0 : double(width));
    }

    // The selected entry follows the location's path, in the sidebar and in the bottom bar.
    void selectionFollowsTheLocation_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("sidebarEntry");
        QTest::addColumn<QString>("bottomEntry");
        // An empty name in a row means that no entry is selected, which is what selectedOf returns
        // then. The two frames may disagree: the mock interview has its own sidebar entry, while
        // the bottom bar falls back to home.
        QTest::newRow("home") << "/" << "sidebarHome" << "bottomHome";
        QTest::newRow("materials") << "/resumes" << "sidebarMaterials" << "bottomMaterials";
        QTest::newRow("jd analysis with a query") << "/jd-analysis?view=create" << "sidebarMaterials"
                                                  << "bottomMaterials";
        QTest::newRow("mock interview") << "/mock-interview" << "sidebarMockInterview" << "bottomHome";
        QTest::newRow("copilot: nothing, home fallback") << "/copilot" << "" << "bottomHome";
        QTest::newRow("settings") << "/settings" << "sidebarSettings" << "bottomProfile";
    }
    void selectionFollowsTheLocation()
    {
        QFETCH(QString, location);
        QFETCH(QString, sidebarEntry);
        QFETCH(QString, bottomEntry);
        // The lists also hold entries that no row expects, such as the written test, so that one
        // selected by mistake turns up in the joined result.
        const QStringList sidebarNames{"sidebarHome", "sidebarMaterials", "sidebarMockInterview",
                                       "sidebarWrittenTest", "sidebarQuestionBank", "sidebarSettings", "sidebarHelp"};
        const QStringList bottomNames{"bottomHome", "bottomMaterials", "bottomProfile"};
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        app.mainApp->router()->go(location);
        // The whole location is compared, query included; only the choice of entry looks at the
        // path alone.
        QTRY_COMPARE(app.location(), location);
        QTRY_COMPARE(selectedOf(app, sidebarNames), sidebarEntry);
        // The location stays as it is while the frame changes, so the bottom bar has to work out
        // its selection from where the router already stands.
        resize(app, 600);
        QTRY_COMPARE(selectedOf(app, bottomNames), bottomEntry);
    }

    // The bottom bar's entries are page tabs to assistive technology, the current one selected;
    // a press there goes as a tap does.
    void bottomEntriesArePageTabs()
    {
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        resize(app, 600);
        QTRY_VERIFY(app.item(QStringLiteral("bottomMaterials")));
        // Looks the item up again on every call, so the reads after the press see the state at
        // that moment.
        const auto read = [&](const char *name) { return testsupport::accessibleRead(app.item(QLatin1String(name)), true); };
        using Read = testsupport::AccessibleRead;
        QCOMPARE(read("bottomHome"), Read(QAccessible::PageTab, true));
        QCOMPARE(read("bottomMaterials"), Read(QAccessible::PageTab, false));
        QCOMPARE(read("bottomProfile"), Read(QAccessible::PageTab, false));
        // The press goes in through the accessibility action, as a screen reader would send it,
        // and not through a simulated click.
        QAccessibleInterface *materials = QAccessible::queryAccessibleInterface(app.item(QStringLiteral("bottomMaterials")));
        QVERIFY(materials->actionInterface());
        materials->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(app.location(), QStringLiteral("/resumes"));
        QTRY_COMPARE(read("bottomMaterials"), Read(QAccessible::PageTab, true));
        // Once materials reads as selected, home must already have given its selection up, so
        // there is no second wait.
        QCOMPARE(read("bottomHome"), Read(QAccessible::PageTab, false));
    }

    // The knowledge base and its capacity page sit in the shell from 700 px, the materials
    // entry selected; the capacity page's card and notes are centred in the page.
    void knowledgePagesSitInTheShell_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("700") << 700;
        QTest::newRow("1000") << 1000;
        QTest::newRow("1440") << 1440;
    }
    void knowledgePagesSitInTheShell()
    {
        QFETCH(int, width);
        AppScene app(QSize(width, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        app.mainApp->router()->go(QStringLiteral("/resumes"));
        QTRY_COMPARE(app.location(), QStringLiteral("/resumes"));
        // Pushed on top of the materials page instead of replacing it; the shell must stay around
        // the new page and keep the materials entry selected.
        app.mainApp->router()->push(QStringLiteral("/knowledge-base"));
        QTRY_VERIFY(app.item(QStringLiteral("knowledgeBaseScreen")));
        QVERIFY(app.item(QStringLiteral("sidebar")));
        QCOMPARE(selectedOf(app, {QStringLiteral("sidebarHome"), QStringLiteral("sidebarMaterials")}),
                 QStringLiteral("sidebarMaterials"));
        // The same 241 pixels as in frameFollowsTheWidth: at 700 the knowledge page is 459 wide.
        QCOMPARE(app.item(QStringLiteral("knowledgeBaseScreen"))->width(), width - 241.0);

        QTRY_VERIFY(app.item(QStringLiteral("knowledge-base-expand")));
        QVERIFY(app.clickNamed(QStringLiteral("knowledge-base-expand")));
        QTRY_VERIFY(app.item(QStringLiteral("knowledgeBasePurchaseScreen")));
        QVERIFY(app.item(QStringLiteral("sidebar")));
        QQuickItem *page = app.item(QStringLiteral("knowledgeBasePurchaseScreen"));
        QQuickItem *card = app.item(QStringLiteral("knowledge-base-purchase-card"));
        QQuickItem *notes = app.item(QStringLiteral("knowledge-base-purchase-notes"));
        QVERIFY(page && card && notes);
        app.settle();
        // The card and the notes are measured as one group: the left margin is taken from the
        // card's left edge, the right margin from the notes' right edge. On a page 759 wide, a
        // card starting at 20 and notes ending at 739 leave 20 on both sides. One pixel of
        // difference is allowed for rounding.
        const qreal left = card->mapToItem(page, QPointF(0, 0)).x();
        const qreal right = page->width() - notes->mapToItem(page, QPointF(notes->width(), 0)).x();
        QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("left %1, right %2").arg(left).arg(right)));
    }

    // Nothing in the sidebar is cut (a long entry, a five-digit balance), and the card's
    // labels keep a gap before their values, in both languages and at every width.
    void textsFitTheirRoom_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char *language : {"en", "zh"})
            for (const int width : {600, 700, 1000, 1440})
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
    }
    void textsFitTheirRoom()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        AppScene app(QSize(width, 800), language);
        QVERIFY(app.start());
        accountStandIn(app.stub())->signIn(QStringLiteral("+8613800000000"), QStringLiteral("+8613800000000"), QString());
        accountStandIn(app.stub())->account(QStringLiteral("+8613800000000"))->points = 14000;
        QVERIFY(app.signIn());
        QTRY_VERIFY(app.item(QStringLiteral("homeShell")));
        QTRY_VERIFY(app.item(QStringLiteral("settingsRow")));
        // The footer belongs to the sidebar, so at 600 there is no balance to wait for.
        if (width >= 700)
            QTRY_VERIFY(app.text(QStringLiteral("footerBalance")).startsWith(QStringLiteral("14,000")));
        QVERIFY(testsupport::waitUntilStill(&app.window));
        // At 600 there is no sidebar, the list stays empty and the loop below does nothing; that
        // row checks only the card's labels.
        QList<QQuickItem *> shown;
        if (QQuickItem *sidebar = app.item(QStringLiteral("sidebar")))
            shown.append(sidebar);
        // Walks the sidebar's items with an explicit stack. An invisible item is dropped before
        // its children are added, so its whole subtree is left out. Being a plain loop in the test
        // itself, a failing QVERIFY2 ends the test and not just a helper.
        while (!shown.isEmpty()) {
            QQuickItem *item = shown.takeLast();
            if (!item->isVisible())
                continue;
            // The class is asked for by name because Qt keeps QQuickText in its private headers.
            // Its truncated property is true when the text was elided or cut at its line limit.
            if (item->inherits("QQuickText"))
                QVERIFY2(!item->property("truncated").toBool(), qPrintable(item->property("text").toString()));
            shown.append(item->childItems());
        }
        for (const char *row : {"resumeRow", "jobRow", "settingsRow"}) {
            // The names rowLabel and rowText repeat in each row, so they are searched for inside
            // the row and not in the whole scene.
            QQuickItem *label = AppScene::find(app.item(QLatin1String(row)), QStringLiteral("rowLabel"));
            QQuickItem *value = AppScene::find(app.item(QLatin1String(row)), QStringLiteral("rowText"));
            QVERIFY(label && value);
            // Uses contentWidth, the width of the text itself, since the item may be wider than
            // what it shows. A label starting at 300 with 60 pixels of text ends at 360; a value
            // starting at 368 leaves the 8 pixels needed, one at 367 fails.
            const qreal labelEnd = label->mapToScene(QPointF(label->property("contentWidth").toReal(), 0)).x();
            const qreal valueStart = value->mapToScene(QPointF(0, 0)).x();
            QVERIFY2(valueStart - labelEnd >= 8, qPrintable(QStringLiteral("%1: %2 px between label and value")
                                                               .arg(QLatin1String(row)).arg(valueStart - labelEnd)));
        }
    }

    void tappingEntries()
    {
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        // Kept to compare identity: a new entry for the same path would have the same location but
        // another address, so only the pointer tells a kept page from a rebuilt one.
        RouteEntry *home = app.mainApp->router()->visibleEntry();
        // The selected tab stays as it is.
        QVERIFY(app.clickNamed(QStringLiteral("sidebarHome")));
        // Nothing is supposed to happen, so there is no change to poll for. The pause gives an
        // unwanted navigation time to show itself before the entry is compared.
        QTest::qWait(100);
        QCOMPARE(app.mainApp->router()->visibleEntry(), home);
        QVERIFY(app.clickNamed(QStringLiteral("sidebarMaterials")));
        QTRY_COMPARE(app.location(), QStringLiteral("/resumes"));
        QVERIFY(app.clickNamed(QStringLiteral("sidebarSettings")));
        QTRY_COMPARE(app.location(), QStringLiteral("/settings"));

        // Back on a tab, its page is the one left there.
        QVERIFY(app.clickNamed(QStringLiteral("sidebarHome")));
        QTRY_COMPARE(app.location(), QStringLiteral("/"));
        QCOMPARE(app.mainApp->router()->visibleEntry(), home);

        // The bottom bar goes to its route even when it is selected: back to the tab's page.
        resize(app, 600);
        QVERIFY(app.clickNamed(QStringLiteral("bottomProfile")));
        QTRY_COMPARE(app.location(), QStringLiteral("/settings"));
        // Puts a page above the settings page, so that the next tap on the entry has something to
        // leave.
        app.mainApp->router()->push(QStringLiteral("/copilot"));
        QTRY_COMPARE(app.location(), QStringLiteral("/copilot"));
        QVERIFY(app.clickNamed(QStringLiteral("bottomProfile")));
        QTRY_COMPARE(app.location(), QStringLiteral("/settings"));
    }

    // The footer shows the masked phone and the balance; a purchase elsewhere re-reads it.
    void footerShowsTheAccount_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("points");
        QTest::newRow("en") << "en" << "points";
        QTest::newRow("zh") << "zh" << "Kestrova\u70b9";
    }
    void footerShowsTheAccount()
    {
        QFETCH(QString, language);
        QFETCH(QString, points);
        AppScene app(QSize(1280, 800), language);
        QVERIFY(signedInHome(app));
        // The country code is dropped, and of the eleven digits the first three and the last four
        // stay, with the four between them turned into stars.
        QTRY_COMPARE(app.text(QStringLiteral("footerPhone")), QStringLiteral("138****0000"));
        QTRY_COMPARE(app.text(QStringLiteral("footerBalance")), QStringLiteral("1,000 ") + points);
        // The product goes by another name in English than in the other language tested.
        QCOMPARE(app.text(QStringLiteral("sidebarProductName")),
                 language == QLatin1String("en") ? QStringLiteral("Quendrel") : QStringLiteral("Kestrova"));
    }

    // Cancels first and confirms second within one session, so the second round also shows that a
    // cancelled logout leaves the footer menu usable.
    void logoutAsksFirst()
    {
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        QVERIFY(app.clickNamed(QStringLiteral("footerArea")));
        QVERIFY(app.clickNamed(QStringLiteral("footerLogout")));
        QVERIFY(app.clickNamed(QStringLiteral("logoutCancel")));
        QTRY_VERIFY(!app.item(QStringLiteral("logoutCancel"))); // the dialog has gone, its overlay with it
        // Still on the home page: cancelling has not signed the user out, which would have led to
        // the landing page as the confirmation does below.
        QCOMPARE(app.location(), QStringLiteral("/"));

        QVERIFY(app.clickNamed(QStringLiteral("footerArea")));
        QVERIFY(app.clickNamed(QStringLiteral("footerLogout")));
        QVERIFY(app.clickNamed(QStringLiteral("logoutConfirmButton")));
        QTRY_COMPARE(app.location(), QStringLiteral("/landing"));
    }

    void everyControlHasAName()
    {
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        QStringList names = app.pressableNames();
        // An empty string in the list is a control without a name. The names are joined in the
        // message so that the gap shows between its neighbours.
        QVERIFY2(!names.contains(QString()), qPrintable(names.join(QStringLiteral(" | "))));
        for (const char *expected : {"Home", "Materials", "Mock Interview", "Assessment Copilot",
                                     "Interview Question Bank", "Settings", "Help", "Account menu", "Purchase"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
        // The bottom bar's entries exist only below 700, so the names are collected again for the
        // narrow frame.
        resize(app, 600);
        names = app.pressableNames();
        QVERIFY2(!names.contains(QString()), qPrintable(names.join(QStringLiteral(" | "))));
        for (const char *expected : {"Home", "Materials", "Profile"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
    }

    // The jobs page opened from the materials tab leads back to it every way a user tries:
    // its back link, the materials entry (selected while the jobs page shows), Escape,
    // Alt+Left; and after a visit home, the materials entry opens the materials page.
    void jobsPageLeadsBackToMaterials_data()
    {
        QTest::addColumn<int>("width");
        // Two widths with the sidebar and one with the bottom bar, since the entries and the back
        // control differ between them.
        for (const int width : {1440, 800, 600})
            QTest::addRow("%d", width) << width;
    }
    void jobsPageLeadsBackToMaterials()
    {
        QFETCH(int, width);
        AppScene app(QSize(width, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        const bool sidebar = width >= 700;
        const QString materialsEntry = sidebar ? QStringLiteral("sidebarMaterials") : QStringLiteral("bottomMaterials");
        const QString homeEntry = sidebar ? QStringLiteral("sidebarHome") : QStringLiteral("bottomHome");
        QVERIFY(app.clickNamed(materialsEntry));
        QTRY_COMPARE(app.location(), QStringLiteral("/resumes"));
        // Stands for the materials page in the comparison at the end of each round. If the page
        // were destroyed, this would turn null and the comparison would fail, even if a new page
        // looked the same.
        QPointer<QObject> materials = app.mainApp->router()->visibleEntry()->viewModel();

        // All five ways run in one session, each starting and ending on the materials page, so one
        // that leaves the router in a wrong state also upsets the next. The text in "tried" names
        // the way in failure messages.
        for (const char *way : {"back link", "entry", "Escape", "Alt+Left", "home then entry"}) {
            const QByteArray tried = QByteArray("back by ") + way;
            QVERIFY2(app.clickNamed(QStringLiteral("materials-jd-create")), tried);
            QTRY_VERIFY2(app.item(QStringLiteral("jdAnalysisScreen")), tried);
            // Only the beginning is compared, because the location may carry a query.
            QTRY_VERIFY2(app.location().startsWith(QStringLiteral("/jd-analysis")), tried);
            QVERIFY2(selected(app, materialsEntry), tried);
            // A click goes to where the item is at that moment, so the page must have stopped
            // moving before its back control is pressed.
            app.waitUntilStill(app.item(QStringLiteral("jdAnalysisScreen")));
            if (qstrcmp(way, "back link") == 0) {
                // The app bar's arrow below the sidebar's width, a link on the page beside it.
                QVERIFY2(app.clickNamed(sidebar ? QStringLiteral("jdAnalysisBack") : QStringLiteral("appBarBack")), tried);
            } else if (qstrcmp(way, "entry") == 0) {
                QVERIFY2(app.clickNamed(materialsEntry), tried);
            } else if (qstrcmp(way, "Escape") == 0) {
                QTest::keyClick(&app.window, Qt::Key_Escape);
            } else if (qstrcmp(way, "Alt+Left") == 0) {
                QTest::keyClick(&app.window, Qt::Key_Left, Qt::AltModifier);
            } else {
                // Leaves the tab while the jobs page is open. The materials entry must then lead
                // to the materials page and not bring back the jobs page that was last shown
                // there.
                QVERIFY2(app.clickNamed(homeEntry), tried);
                QTRY_COMPARE(app.location(), QStringLiteral("/"));
                QVERIFY2(app.clickNamed(materialsEntry), tried);
            }
            QTRY_COMPARE(app.location(), QStringLiteral("/resumes"));
            QTRY_VERIFY2(app.item(QStringLiteral("resumeListScreen")), tried);
            QTRY_VERIFY2(!app.item(QStringLiteral("jdAnalysisScreen")), tried);
            // The same materials page, as it was left.
            QCOMPARE(app.mainApp->router()->visibleEntry()->viewModel(), materials.data());
        }
    }

    // The mock interview workbench reads the analyses again whenever it shows again: a resume
    // analysis and a job analysis finished while its own links had the user away show on
    // return, and the create button comes on. Back by the page's own route and by the tab.
    void workbenchSeesAnalysesFinishedMeanwhile()
    {
        AppScene app(QSize(1440, 900), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        QVERIFY(app.clickNamed(QStringLiteral("sidebarMockInterview")));
        QTRY_VERIFY(app.item(QStringLiteral("mock-interview-open-resumes")));
        QTRY_VERIFY(app.item(QStringLiteral("mock-interview-open-jd-analysis")));
        // Its first read is over: what it reads from here on is a read on showing again.
        auto *owner = qobject_cast<MockInterviewWorkbenchRouteOwner *>(app.mainApp->router()->visibleEntry()->viewModel());
        QVERIFY(owner);
        QTRY_VERIFY(!owner->workbench()->isLoading());
        // False both for a disabled button and for none at all, so the negative checks hold in
        // either case, while the positive one needs the button to be there and enabled.
        const auto createEnabled = [&app] {
            QQuickItem *button = app.item(QStringLiteral("mock-interview-create-button"));
            return button && button->isEnabled();
        };
        QVERIFY(!createEnabled());

        QVERIFY(app.clickNamed(QStringLiteral("mock-interview-open-resumes")));
        QTRY_VERIFY(app.item(QStringLiteral("resumeListScreen")));
        // Added only after the workbench has been left, so its first read cannot have seen it;
        // only a new read on return can.
        resumeAnalysisRoutesState(app.stub()).addAttempt(101, QStringLiteral("succeeded"));
        QTest::keyClick(&app.window, Qt::Key_Escape);
        QTRY_VERIFY(app.item(QStringLiteral("mock-interview-resume-dropdown")));
        // A resume analysis alone is not enough: the create button also needs a job analysis,
        // which the next part adds.
        QVERIFY(!createEnabled());

        QVERIFY(app.clickNamed(QStringLiteral("mock-interview-open-jd-analysis")));
        QTRY_VERIFY(app.item(QStringLiteral("jdAnalysisScreen")));
        jdAnalysisRoutesState(app.stub()).addFinishedAttempt(QStringLiteral("Platform engineer"),
                                                             JdAnalysisRoutesState::ReportLayout::V2);
        // Returns by the sidebar entry this time, where the first return went by Escape, so both
        // ways of showing the page again must start a new read.
        QVERIFY(app.clickNamed(QStringLiteral("sidebarMockInterview")));
        QTRY_VERIFY(app.item(QStringLiteral("mock-interview-jd-dropdown")));
        QVERIFY(!app.item(QStringLiteral("mock-interview-open-jd-analysis")));
        QTRY_VERIFY(createEnabled());
    }

    // A new font scale reaches every text shown, the sidebar's included, at once: each text
    // grows by the scale (within a pixel of rounding) and takes more height.
    void textFollowsTheFontScale_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("page");
        QTest::newRow("home") << "/" << "interviewHomeScreen";
        QTest::newRow("settings") << "/settings" << "settingScreen";
    }
    void textFollowsTheFontScale()
    {
        QFETCH(QString, location);
        QFETCH(QString, page);
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        QVERIFY(signedInHome(app));
        // The scale is a stored setting, so it is put to 1.0 first; the sizes collected below are
        // then the unscaled ones whatever was stored before.
        testsupport::awaitTask(app.mainApp->settings()->setFontScale(1.0));
        app.mainApp->router()->go(location);
        QTRY_VERIFY(app.item(page));
        QVERIFY(testsupport::waitUntilStill(&app.window));
        app.settle();
        // Holds a text's size before the change. The item is guarded because the new scale may
        // make the page rebuild some of its items; those that are gone are skipped in the
        // comparison.
        struct Shown {
            QPointer<QQuickItem> item;
            int pixelSize;
            double height;
        };
        QList<Shown> before;
        // A std::function, because a lambda has to have a name it can call itself by. An invisible
        // or fully transparent item ends the descent, so texts beneath it are not collected.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (!item->isVisible() || item->opacity() == 0)
                return;
            const bool text = item->inherits("QQuickText") || item->inherits("QQuickTextEdit")
                || item->inherits("QQuickTextInput");
            if (text && !item->property("text").toString().isEmpty())
                before.append({item, item->property("font").value<QFont>().pixelSize(), item->implicitHeight()});
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(app.item(QStringLiteral("homeShell")));
        // Guards against passing on nothing: with an empty list no text could be found unchanged
        // and the test would succeed without having compared anything.
        QVERIFY(before.size() > 10);

        testsupport::awaitTask(app.mainApp->settings()->setFontScale(1.5));
        app.settle();
        // Misses are collected instead of failing on the first, because a failing check leaves the
        // function at once and the scale would not be put back.
        QStringList unchanged;
        for (const Shown &shown : std::as_const(before)) {
            if (!shown.item)
                continue;
            const int now = shown.item->property("font").value<QFont>().pixelSize();
            // The new size may be one pixel short of the rounded product: 13 px gives 19.5, rounds
            // to 20, and 19 still passes while 18 fails. The implicit height must grow as well, so
            // a larger font in a line of fixed height is also reported.
            if (now < qRound(shown.pixelSize * 1.5) - 1 || shown.item->implicitHeight() <= shown.height)
                unchanged << QStringLiteral("%1 (%2: %3 px -> %4 px)")
                                 .arg(shown.item->property("text").toString().left(30),
                                      shown.item->objectName())
                                 .arg(shown.pixelSize)
                                 .arg(now);
        }
        testsupport::awaitTask(app.mainApp->settings()->setFontScale(1.0)); // stored for the next tests
        QVERIFY2(unchanged.isEmpty(), qPrintable(unchanged.join(QStringLiteral("; "))));
    }

    // Pictures of the shell for a look: wide and narrow, in both languages.
    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        // Six rows, with tags such as "600-zh" that also become part of the picture names, so no
        // row overwrites another's files.
        for (const char *language : {"zh", "en"})
            for (int width : {600, 1000, 1440})
                QTest::addRow("%d-%s", width, language) << width << QString::fromLatin1(language);
    }
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        AppScene app(QSize(width, 800), language);
        QVERIFY(signedInHome(app));
        if (width >= 700)
            QTRY_COMPARE(app.text(QStringLiteral("footerPhone")), QStringLiteral("138****0000"));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QImage image = app.picture();
        QVERIFY2(!image.isNull(), "the shell drew next to nothing");
        save(image, QStringLiteral("shell-%1").arg(tag));

        // An error and a confirmation: one place, centred 30% of the way down the room the
        // toasts leave, and one look, told apart by the text's colour alone.
        const bool zh = language == QLatin1String("zh");
        // The error goes first and the confirmation second; the colour checks below rely on the
        // toasts standing in that order.
        app.mainApp->notifications()->showErrorToast(zh ? QStringLiteral("\u52a0\u8f7d\u5931\u8d25") : QStringLiteral("Failed to load"));
        app.mainApp->notifications()->showInfoToast(zh ? QStringLiteral("\u5df2\u590d\u5236\u5230\u526a\u8d34\u677f")
                                                       : QStringLiteral("Copied to clipboard"));
        QQuickItem *stack = app.item(QStringLiteral("toastStack"));
        QVERIFY(stack);
        // The stack may have other children, so only those named "toast" are taken, in the order
        // in which the stack holds them.
        const auto shownToasts = [stack] {
            QList<QQuickItem *> found;
            for (QQuickItem *child : stack->childItems()) {
                if (child->objectName() == QLatin1String("toast"))
                    found.append(child);
            }
            return found;
        };
        QList<QQuickItem *> toasts;
        // The assignment stands inside the macro so that each retry fetches the list again;
        // afterwards the variable holds the list that had two toasts.
        QTRY_COMPARE((toasts = shownToasts()).size(), 2);
        app.settle();
        // Both toasts must have faded in completely before their places and colours are measured
        // and the picture is taken.
        QTRY_COMPARE(toasts.at(0)->opacity(), 1.0);
        QTRY_COMPARE(toasts.at(1)->opacity(), 1.0);
        // The room is the window's height less the stack's own. With a window of 800 and a stack
        // of 100 it is 700, so the stack's top belongs at 210.
        const double room = app.window.height() - stack->height();
        QVERIFY(std::abs(stack->mapToScene(QPointF()).y() - 0.3 * room) < 1);
        for (QQuickItem *toast : toasts) {
            const QRectF box = toast->mapRectToScene(toast->boundingRect());
            QVERIFY(std::abs(box.center().x() - app.window.width() / 2.0) < 1);
            QVERIFY(box.width() <= 420);
            QCOMPARE(toast->property("color"), toasts.at(0)->property("color"));
            QCOMPARE(toast->property("radius").toDouble(), 10.0);
        }
        // Looks up the text inside a toast, since the toast's own colour property is its
        // background, which was just found to be the same for both.
        const auto textColour = [](QQuickItem *toast) {
            return toast->findChild<QQuickItem *>(QStringLiteral("toastText"))->property("color").value<QColor>();
        };
        QCOMPARE(textColour(toasts.at(0)), AppPalette::danger);
        QCOMPARE(textColour(toasts.at(1)), AppPalette::ink);
        save(app.picture(), QStringLiteral("shell-toasts-%1").arg(tag));

        // The jobs page the materials tab opens, with its way back.
        QVERIFY(app.clickNamed(width >= 700 ? QStringLiteral("sidebarMaterials") : QStringLiteral("bottomMaterials")));
        QTRY_VERIFY(app.item(QStringLiteral("resumeListScreen")));
        QVERIFY(app.clickNamed(QStringLiteral("materials-jd-create")));
        QTRY_VERIFY(app.item(QStringLiteral("jdAnalysisScreen")));
        app.waitUntilStill(app.item(QStringLiteral("jdAnalysisScreen")));
        // Waits for the toasts to leave, so that they do not cover part of the jobs page in the
        // picture saved next.
        QTRY_VERIFY_WITH_TIMEOUT(app.toasts().isEmpty(), testsupport::kEventWaitMs); // their time is up
        save(app.picture(), QStringLiteral("jobs-%1").arg(tag));
    }
};

// The class with Q_OBJECT is defined in this source file, so moc's output has to be included after
// it; Qt Test finds the private slots through that meta-object.
KESTROVA_WEB_VIEW_TEST_MAIN(TestHomeShell)
#include "tst_home_shell.moc"
