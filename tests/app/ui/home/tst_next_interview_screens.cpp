/*
 * Loads the next-interview card and its dialogs from QML and checks what they show, which signals
 * they send and how they are laid out, then tests the screen model behind them without any QML.
 * Home builds an interview controller over fakes, a presenter wraps that controller, and Scene
 * creates the QML object with both as initial properties. The fakes and the controller's mode or
 * surface are set before the QML is loaded. In the screen model tests the controller is handed
 * over to the model, while pointers taken beforehand let the test read what reached the session.
 * FakePairing plays the user's answers on the pairing screens, and a fake clock moves the rating
 * delay.
 */
#include "home_fakes.h"
#include "quick_item_search.h"
#include "screen_checks.h"

#include "../interview/view_models/copilot_fixture.h"
#include "data/repositories/rating/user_rating_repository.h"
#include "fake_clock.h"
#include "l10n/app_translator.h"
#include "kestrova_qml_module.h"
#include "temp_preferences.h"
#include "ui/home/view_models/home_interview_controller.h"
#include "ui/home/view_models/home_interview_presenter.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/home/view_models/interview_home_view_model.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QDir>
#include <QTest>

#include <deque>
#include <memory>

using namespace homefakes;


using testsupport::findItem;
using testsupport::shows;

namespace {

// A home controller over fakes (mode, surface, balance) for the card and sheet.
struct Home {
    // The fakes come before the controller that points to them: members are destroyed in reverse
    // order, so the controller goes first.
    FakePrefs prefs;
    FakeUsers users;
    FakeAnalytics analytics;
    // A plain pointer, so a test can still script the session and read it after the controller has
    // moved on to a screen model.
    FakeSession *session = new FakeSession;
    std::unique_ptr<HomeInterviewController> controller;

    // Without a balance the controller stays in the "not read yet" state; desktop false makes the
    // home a phone's.
    explicit Home(std::optional<qint64> balance, bool desktop = true)
    {
        if (balance)
            users.balances.assign(10, *balance);
        // Tier and platform are set on the session before the controller is built on it, so it
        // meets them from its first read.
        auto tier = std::make_shared<InterviewModelTier>();
        tier->id = QStringLiteral("standard");
        session->current.modelTier = tier;
        session->native = desktop;
        // Only analytics, users and preferences are supplied; the null services are ones these
        // tests do without.
        HomeInterviewController::Services services{&analytics, &users, &prefs, nullptr, nullptr, nullptr};
        controller = std::make_unique<HomeInterviewController>(services, session, desktop);
        // Runs the event loop once, so that work queued during construction is done before a test
        // looks at the controller.
        QTest::qWait(0);
    }
};

// The phone's pairing screens: each answers from its queue (none once empty) and notes the call.
class FakePairing : public PcPairingScreens {
public:
    // One list for all four screens, so a test compares the order of the screens as well as their
    // arguments.
    QStringList calls;
    // Scanner and address entry draw from the same queue: the answers are listed in the order the
    // flow asks, whichever screen does the asking.
    std::deque<std::optional<PcScanResult>> scans;
    std::deque<std::optional<PcConnectFailureAction>> failureActions;

    // Writes a missing value as "-", so the call list tells "no prefill" from a given one.
    static QString prefillOf(const std::optional<QString> &prefill) { return prefill.value_or(QStringLiteral("-")); }
    std::optional<PcScanResult> next()
    {
        // An exhausted queue answers like a queued empty result, which is a user who closes the
        // screen, so a flow that asks too often ends instead of hanging.
        if (scans.empty())
            return std::nullopt;
        auto result = scans.front();
        scans.pop_front();
        return result;
    }
    QCoro::Task<std::optional<PcScanResult>> showScanner(PcScanAccept accept, std::optional<QString> prefill) override
    {
        // Logs for example "scanner interview -" for a scan that takes interviews only and has no
        // prefill.
        calls << QStringLiteral("scanner %1 %2").arg(accept == PcScanAccept::interviewOnly ? "interview" : "both", prefillOf(prefill));
        co_return next();
    }
    QCoro::Task<std::optional<PcScanResult>> showAddressEntry(PcScanAccept accept, std::optional<QString> prefill) override
    {
        calls << QStringLiteral("entry %1 %2").arg(accept == PcScanAccept::interviewOnly ? "interview" : "both", prefillOf(prefill));
        co_return next();
    }
    QCoro::Task<std::optional<PcConnectFailureAction>> showConnectFailure(QString address) override
    {
        calls << QStringLiteral("failed ") + address;
        // Stays empty when nothing is queued, which stands for closing the failure sheet.
        std::optional<PcConnectFailureAction> action;
        if (!failureActions.empty()) {
            action = failureActions.front();
            failureActions.pop_front();
        }
        co_return action;
    }
    QCoro::Task<> showDesktopAppNotInstalled(std::optional<QString> maskedPhone) override
    {
        calls << QStringLiteral("help ") + prefillOf(maskedPhone);
        co_return;
    }
};

// Loads a QML file of the module into a window; popups open over its overlay.
struct Scene {
    // The order matters on destruction: root goes first, while the window it sits in and the
    // engine that made it still exist.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    explicit Scene(QSize size = {1280, 900}) { window.resize(size); }
    // Returns null if the component can't be created, after printing the QML errors; callers check
    // the result before they use the scene.
    QObject *load(const char *file, const QVariantMap &properties)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestrova/ui/home/widgets/") + QLatin1String(file)));
        QVariantMap all = properties;
        // Given as an initial property so that the object belongs to the window from its creation.
        // An item and a popup both have a parent property, so one path serves cards and dialogs.
        all.insert(QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem()));
        root.reset(component.createWithInitialProperties(all));
        if (!root)
            qWarning() << component.errors();
        return root.get();
    }
    // The item tree of an item, or of a popup's content.
    QQuickItem *item(const char *name) const
    {
        // Needs a loaded root. A card is an item and can be searched directly; a popup is not an
        // item, so its content and then its background are searched as two separate trees.
        if (auto *quick = qobject_cast<QQuickItem *>(root.get()))
            return findItem(quick, QLatin1String(name));
        auto *content = root->property("contentItem").value<QQuickItem *>();
        if (QQuickItem *found = findItem(content, QLatin1String(name)))
            return found;
        return findItem(root->property("background").value<QQuickItem *>(), QLatin1String(name));
    }
};

} // namespace

// Each test builds its own home, presenter and scene, so a mode, surface or balance chosen in one
// does not reach the next.
class TstNextInterviewScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::requireKestrovaQmlModule(); }
    // Qt Test calls init before every data row, so the warning check is armed afresh for each.
    void init() { testsupport::failOnQmlWarnings(); }

    // The session settings at each width and in both languages: its two columns (wide) or
    // one keep every title and value inside the dialog, and a row's title opens its picker.
    void sessionSettingsLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("zh");
        // Makes six rows, tagged like "zh 600"; the tag later becomes part of the picture's file
        // name.
        for (bool zh : {true, false})
            for (int width : {600, 1000, 1440})
                QTest::addRow("%s %d", zh ? "zh" : "en", width) << width << zh;
    }
    void sessionSettingsLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, zh);
        AppTranslator translator(nullptr);
        // Applied before the view models and the dialog exist, so their texts are made in the
        // chosen language from the start.
        translator.apply(AppLocale(zh ? QStringLiteral("zh") : QStringLiteral("en")));
        Copilot c;
        QVERIFY(c.waitForLoad());
        Home home(500);
        HomeInterviewPresenter presenter(home.controller.get(), c.vm.get(), nullptr);
        Scene scene(QSize(width, 900));
        QVERIFY(scene.load("next_interview/SessionSettingsDialog.qml",
                           {{QStringLiteral("presenter"), QVariant::fromValue(&presenter)},
                            {QStringLiteral("interview"), QVariant::fromValue(home.controller.get())}}));
        scene.window.show();
        // Both the picture and the mouse press below need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        QMetaObject::invokeMethod(scene.root.get(), "open");
        QTRY_VERIFY(scene.root->property("opened").toBool());
        // Gives the scene another 400 ms after the popup reports itself open, before the layout is
        // measured and the picture taken.
        QTest::qWait(400);
        KESTROVA_VERIFY_LAYOUT(&scene.window, QStringLiteral("session settings"));
        // The variable chooses where the pictures go; without it they land in a folder under the
        // working directory.
        const QString dir = qEnvironmentVariable("KESTROVA_SHOTS_DIR", QStringLiteral("next_interview_pictures"));
        QDir().mkpath(dir);
        // The space in the tag becomes a dash: "zh 600" is saved as session-settings-zh-600.png. A
        // picture that can't be written fails the test.
        QVERIFY(scene.window.grabWindow().save(
            QStringLiteral("%1/session-settings-%2.png").arg(dir, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')))));

        // A press on a row's title, where the user sees it, opens that row's picker.
        QQuickItem *language = scene.item("settingLanguage");
        // Searched inside the language row, because other rows may hold an item of the same name.
        QQuickItem *title = findItem(language, QStringLiteral("settingTitle"));
        QVERIFY(title);
        // The signal is declared in QML and has no C++ member to point to, so the spy takes it by
        // its signature.
        QSignalSpy picker(scene.root.get(), SIGNAL(languagePickerRequested()));
        // Presses the middle of the title in window coordinates. Unlike calling a handler, this
        // goes through hit testing, so an item lying over the title would make it fail.
        QTest::mouseClick(&scene.window, Qt::LeftButton, {},
                          title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint());
        QCOMPARE(picker.size(), 1);
    }

    void cardStartArea_data()
    {
        QTest::addColumn<QVariant>("balance"); // invalid: not read yet
        QTest::addColumn<bool>("notice");
        QTest::addColumn<QString>("pill"); // the home's balance pill
        QTest::newRow("too low: the notice replaces the start area") << QVariant(qint64(3)) << true << "3 Points";
        QTest::newRow("enough") << QVariant(qint64(5000)) << false << "5,000 Points";
        // An unknown balance is not treated as too low: the pill shows a dash and the start area
        // stays.
        QTest::newRow("not read yet") << QVariant() << false << "\u2014 Points";
    }
    void cardStartArea()
    {
        QFETCH(QVariant, balance);
        QFETCH(bool, notice);
        QFETCH(QString, pill);
        Home home(balance.isValid() ? std::optional<qint64>(balance.toLongLong()) : std::nullopt);
        HomeInterviewPresenter presenter(home.controller.get(), nullptr, nullptr);
        // Checked on the presenter alone, before any QML is involved.
        QCOMPARE(presenter.balanceText(), pill);
        Scene scene;
        QVERIFY(scene.load("next_interview/NextInterviewCard.qml",
                           {{QStringLiteral("presenter"), QVariant::fromValue(&presenter)},
                            {QStringLiteral("interview"), QVariant::fromValue(home.controller.get())},
                            {QStringLiteral("errorText"), QStringLiteral("pending reason")},
                            {QStringLiteral("width"), 520}}));
        // The notice with its buy button and the start area with its error text exclude each
        // other; every row passes an error text, so hiding it is tested too.
        QCOMPARE(shows(scene.item("lowPointsNotice")), notice);
        QCOMPARE(shows(scene.item("buyPoints")), notice);
        QCOMPARE(shows(scene.item("startInterview")), !notice);
        // A pending error text is not shown under the notice.
        QCOMPARE(shows(scene.item("startError")), !notice);
        if (notice) {
            // The 10 is the least balance that can start an interview and the 3 comes from the
            // row.
            QCOMPARE(scene.item("lowPointsNotice")->property("text").toString(),
                     QStringLiteral("Not enough points: an interview needs at least 10 points to start; you have 3."));
            QSignalSpy buy(scene.root.get(), SIGNAL(buyPoints()));
            // The window is not shown in this test, so the button's signal is raised by name
            // instead of by a mouse press.
            QMetaObject::invokeMethod(scene.item("buyPoints"), "clicked");
            QCOMPARE(buy.count(), 1);
            QVERIFY(home.analytics.actions().contains(QStringLiteral("buy_points_clicked")));
        }
    }

    void cardRelayHidesTheRows_data()
    {
        QTest::addColumn<int>("surface");
        QTest::addColumn<bool>("relay");
        QTest::addColumn<bool>("rows");
        QTest::newRow("phone with a relay section") << 1 << true << false;
        QTest::newRow("phone without one") << 1 << false << true;
        // A relay section is passed here too, yet the rows stay: it takes their place only when
        // answers go to the phone as well.
        QTest::newRow("this computer") << 0 << true << true;
    }
    void cardRelayHidesTheRows()
    {
        QFETCH(int, surface);
        QFETCH(bool, relay);
        QFETCH(bool, rows);
        Home home(500);
        // Chosen before the card is loaded, so the card is created with this surface.
        home.controller->selectAnswerSurface(surface);
        HomeInterviewPresenter presenter(home.controller.get(), nullptr, nullptr);
        Scene scene;
        // A bare item stands in for the relay section; the implicit height gives its holder
        // something to show.
        QQuickItem section;
        section.setObjectName(QStringLiteral("relaySection"));
        section.setImplicitHeight(80);
        QVariantMap properties{{QStringLiteral("presenter"), QVariant::fromValue(&presenter)},
                               {QStringLiteral("interview"), QVariant::fromValue(home.controller.get())},
                               {QStringLiteral("width"), 520}};
        // Left out altogether rather than passed as null, so the card's own default is what gets
        // tested.
        if (relay)
            properties.insert(QStringLiteral("relaySection"), QVariant::fromValue<QQuickItem *>(&section));
        QVERIFY(scene.load("next_interview/NextInterviewCard.qml", properties));
        QCOMPARE(shows(scene.item("materialRows")), rows);
        QCOMPARE(shows(scene.item("startInterview")), rows);
        QCOMPARE(shows(scene.item("relayHolder")), !rows);
        // The surface picker stays in all three rows, otherwise a user on the relay could not
        // switch back.
        QVERIFY(shows(scene.item("surfacePicker")));
        // Takes the section out of the card's tree while both still exist: it is a local object,
        // declared after the scene and so destroyed before it.
        section.setParentItem(nullptr);
    }

    // A phone: the advanced mode scans the computer's code and links the desktop program.
    void phoneCardControls_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("scan");
        QTest::newRow("advanced") << 0 << true;
        QTest::newRow("automatic") << 1 << false;
    }
    void phoneCardControls()
    {
        QFETCH(int, mode);
        QFETCH(bool, scan);
        // False makes this a phone's home, which has no surface picker in either mode.
        Home home(500, false);
        home.controller->selectMode(mode);
        HomeInterviewPresenter presenter(home.controller.get(), nullptr, nullptr);
        Scene scene;
        QVERIFY(scene.load("next_interview/NextInterviewCard.qml",
                           {{QStringLiteral("presenter"), QVariant::fromValue(&presenter)},
                            {QStringLiteral("interview"), QVariant::fromValue(home.controller.get())},
                            {QStringLiteral("width"), 400}}));
        // Scanning replaces the start button: the three scan items appear together and only when
        // the button is gone.
        QCOMPARE(shows(scene.item("scanComputer")), scan);
        QCOMPARE(shows(scene.item("scanHint")), scan);
        QCOMPARE(shows(scene.item("desktopAppMissing")), scan);
        QCOMPARE(shows(scene.item("startInterview")), !scan);
        QVERIFY(!shows(scene.item("surfacePicker")));
        QVERIFY(scene.item("modeDescription")->property("text").toString().contains(QStringLiteral("phone")));
        if (scan) {
            // Both signals are watched while both buttons are clicked, so a button wired to the
            // other's signal would be caught by the counts only if it also missed its own.
            QSignalSpy scanned(scene.root.get(), SIGNAL(scanComputer()));
            QSignalSpy help(scene.root.get(), SIGNAL(desktopAppMissing()));
            QMetaObject::invokeMethod(scene.item("scanComputer"), "clicked");
            QMetaObject::invokeMethod(scene.item("desktopAppMissing"), "clicked");
            QCOMPARE(scanned.count(), 1);
            QCOMPARE(help.count(), 1);
        }
    }

    // What a scan leads to: a computer's address starts the interview with it (in the
    // advanced mode); a failed connection offers a new scan or the typed address, prefilled.
    void scanResults_data()
    {
        QTest::addColumn<bool>("fromHeader");
        QTest::addColumn<QStringList>("scans");   // what each scanner or entry answers: computer, test, none
        QTest::addColumn<QStringList>("actions"); // the failure sheet's answers: rescan, entry, none
        QTest::addColumn<int>("startBusinessCode"); // 0: the session starts
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("results"); // "scan_result" events
        // Closing the scanner is no scan result, so neither a start nor a "scan_result" event is
        // expected.
        QTest::newRow("nothing scanned") << false << QStringList{"none"} << QStringList{} << 0
                                         << QStringList{"scanner interview -"} << 0 << 0;
        QTest::newRow("computer") << false << QStringList{"computer"} << QStringList{} << 0
                                  << QStringList{"scanner interview -"} << 1 << 1;
        // A written test is recognised and counted as a result but starts no interview; only the
        // scan from the header accepts it.
        QTest::newRow("written test from the header") << true << QStringList{"test"} << QStringList{} << 0
                                                       << QStringList{"scanner both -"} << 0 << 1;
        // The scan starts a session, which fails; the sheet shows the address, "entry" opens the
        // typed form prefilled with it, and its empty answer ends the flow after one start and one
        // result.
        QTest::newRow("fails, typed again, gives up")
            << false << QStringList{"computer", "none"} << QStringList{"entry"} << 500
            << QStringList{"scanner interview -", "failed 10.0.0.5:9000", "entry interview 10.0.0.5:9000"} << 1 << 1;
        // The repeated scan keeps accepting both kinds and now carries the failed address as its
        // prefill. Two computers give two starts and two results; the second sheet is closed,
        // which ends the loop.
        QTest::newRow("fails, scans again, fails, closes the sheet")
            << true << QStringList{"computer", "computer"} << QStringList{"rescan", "none"} << 500
            << QStringList{"scanner both -", "failed 10.0.0.5:9000", "scanner both 10.0.0.5:9000", "failed 10.0.0.5:9000"}
            << 2 << 2;
    }
    void scanResults()
    {
        QFETCH(bool, fromHeader);
        QFETCH(QStringList, scans);
        QFETCH(QStringList, actions);
        QFETCH(int, startBusinessCode);
        QFETCH(QStringList, calls);
        QFETCH(int, starts);
        QFETCH(int, results);
        FakeClock clock;
        FakeJobs jobs;
        FakeResumes noAnalysis;
        FakePairing pairing;
        for (const QString &scan : scans) {
            // Each word of the row becomes one queued answer, and "none" is queued as an empty one
            // so that it takes its turn in the order.
            if (scan == QLatin1String("computer"))
                pairing.scans.push_back(InterviewRelayScanResult{QStringLiteral("10.0.0.5"), 9000});
            else if (scan == QLatin1String("test"))
                pairing.scans.push_back(WrittenTestPairingScanResult{QStringLiteral("kestrova-pair://secret")});
            else
                pairing.scans.push_back(std::nullopt);
        }
        for (const QString &action : actions) {
            // The first two branches are wrapped in std::optional because a conditional needs a
            // common type with std::nullopt.
            pairing.failureActions.push_back(action == QLatin1String("rescan") ? std::optional(PcConnectFailureAction::rescan)
                                             : action == QLatin1String("entry") ? std::optional(PcConnectFailureAction::manualEntry)
                                                                                : std::nullopt);
        }
        Home fakes(500, false);
        fakes.controller->selectMode(1); // a scanned computer switches to the advanced mode
        // Session, analytics and controller are picked out now because the controller leaves the
        // fakes below, and the checks at the end still read all three.
        FakeSession *session = fakes.session;
        // Set once for the session, so in the row with two computers both starts fail the same
        // way.
        if (startBusinessCode)
            session->startAnswer = Result<InterviewSessionStartOutcome>::error(
                ApiError(200, startBusinessCode, QStringLiteral("{}")));
        FakeAnalytics &analytics = fakes.analytics;
        HomeInterviewController *controller = fakes.controller.get();
        // Members not named here take their defaults. Once release() has run, fakes.controller is
        // empty and the plain pointer above is the way to the controller.
        InterviewHomeScreenModel model({.home = new InterviewHomeViewModel(nullptr, nullptr, nullptr, nullptr),
                                        .controller = fakes.controller.release(),
                                        .copilot = nullptr,
                                        .questions = new LikelyQuestionsViewModel(&jobs, &noAnalysis, &clock),
                                        .clock = &clock,
                                        .pairing = &pairing});
        // The entrance decides both what the scanner accepts and the name under which the click is
        // logged.
        const PcScanAccept accept = fromHeader ? PcScanAccept::interviewAndWrittenTest : PcScanAccept::interviewOnly;
        const QString action = fromHeader ? QStringLiteral("header_scan_clicked") : QStringLiteral("scan_computer_clicked");
        // Awaits the whole flow, including each failure sheet and the scan or entry after it, so
        // the counts below are final.
        testsupport::awaitTask(model.scan(accept, action));
        QCOMPARE(pairing.calls, calls);
        QCOMPARE(session->starts.size(), starts);
        const QStringList events = analytics.actions();
        QCOMPARE(events.count(action), 1);
        QCOMPARE(events.count(QStringLiteral("scan_result")), results);
        // Each failed start is logged once, and a successful one logs no failure.
        QCOMPARE(events.count(QStringLiteral("computer_connect_failed")), startBusinessCode ? starts : 0);
        if (starts) {
            // The mode was set to automatic above, so this shows that the scanned computer
            // switched it.
            QCOMPARE(controller->mode(), HomeInterviewMode::advanced);
            QCOMPARE(session->host, std::optional(QStringLiteral("10.0.0.5")));
            QCOMPARE(session->port, std::optional(9000));
            // The computer path reports its own failure: no start error text.
            QCOMPARE(model.startFlow()->startErrorText(), QString());
        }
    }

    void settingsRatesFollowTranslation()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        Home home(500);
        HomeInterviewPresenter presenter(home.controller.get(), c.vm.get(), nullptr);
        Scene scene;
        QVERIFY(scene.load("next_interview/SessionSettingsDialog.qml",
                           {{QStringLiteral("presenter"), QVariant::fromValue(&presenter)},
                            {QStringLiteral("interview"), QVariant::fromValue(home.controller.get())}}));
        QMetaObject::invokeMethod(scene.root.get(), "open");
        QQuickItem *region = scene.item("settingRegion");
        QVERIFY(region);
        // Finds and reads the text anew at each call, so the second comparison sees the current
        // binding and not a stored string.
        auto subtitle = [&] { return findItem(region, QStringLiteral("settingSubtitle"))->property("text").toString(); };
        QCOMPARE(subtitle(), QStringLiteral("Beijing 10 points per minute, overseas 20"));
        // Changed while the dialog is open: the row has to follow without being reopened.
        // Translation adds 20 points to each rate, so 10 and 20 become 30 and 40.
        c.vm->setTranslateToCode(QStringLiteral("en-US"));
        QCOMPARE(subtitle(), QStringLiteral("Beijing 30 points per minute, overseas 40"));
        QCOMPARE(findItem(scene.item("settingTranslation"), QStringLiteral("settingValue"))->property("text").toString()
                     .startsWith(QStringLiteral("Translate to")), true);
    }

    void silenceSliderRange()
    {
        Scene scene;
        QObject *dialog = scene.load("next_interview/SilenceTimeoutDialog.qml", {{QStringLiteral("initialValue"), 800}});
        QVERIFY(dialog);
        // Kept through both openings, so the count shows that the cancelled one saved nothing.
        QSignalSpy saved(dialog, SIGNAL(saved(int)));
        QMetaObject::invokeMethod(dialog, "open");
        QQuickItem *slider = scene.item("silenceSlider");
        QVERIFY(slider);
        QCOMPARE(slider->property("from").toDouble(), 250.0);
        QCOMPARE(slider->property("to").toDouble(), 2000.0);
        QCOMPARE(slider->property("stepSize").toDouble(), 50.0);
        QCOMPARE(slider->property("value").toDouble(), 800.0);
        // One step with the keys moves 50 ms; cancelling after a move keeps nothing.
        QMetaObject::invokeMethod(slider, "increase");
        QCOMPARE(dialog->property("currentValue").toInt(), 850);
        // An empty value means cancel. The argument is a QVariant because functions written in QML
        // take their parameters as such.
        QMetaObject::invokeMethod(dialog, "closeWith", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY(!dialog->property("opened").toBool());
        QCOMPARE(saved.count(), 0);
        // Reopened it starts from the given value; "Save" at the far left stores 250.
        QMetaObject::invokeMethod(dialog, "open");
        QCOMPARE(slider->property("value").toDouble(), 800.0);
        // From 800 to 250 takes 11 steps of 50; the other 29 must leave the slider at its lower
        // end.
        for (int i = 0; i < 40; ++i)
            QMetaObject::invokeMethod(slider, "decrease");
        QCOMPARE(dialog->property("currentValue").toInt(), 250);
        // Closing with a value is what raises saved, with that value as its argument.
        QMetaObject::invokeMethod(dialog, "closeWith", Q_ARG(QVariant, dialog->property("currentValue")));
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(saved.first().first().toInt(), 250);
    }

    // The close button answers "dismissed"; the start waits for both sources in advanced mode.
    void soundCheckDialogAnswers()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        Home home(500);
        HomeInterviewPresenter presenter(home.controller.get(), c.vm.get(), nullptr);
        Scene scene;
        QObject *dialog = scene.load("next_interview/DesktopSoundCheckDialog.qml",
                                     {{QStringLiteral("presenter"), QVariant::fromValue(&presenter)},
                                      {QStringLiteral("advanced"), true}});
        QVERIFY(dialog);
        QSignalSpy answered(dialog, SIGNAL(answered(int)));
        QMetaObject::invokeMethod(dialog, "open");
        QVERIFY(scene.item("sourceSystem"));
        QVERIFY(scene.item("sourceMeter"));
        // No source has been heard yet, so in advanced mode the start is disabled and skipping is
        // the way on; "done" is not offered.
        QVERIFY(!scene.item("soundCheckStart")->isEnabled());
        QVERIFY(shows(scene.item("soundCheckSkip")));
        QVERIFY(!shows(scene.item("soundCheckDone")));
        QMetaObject::invokeMethod(scene.item("dialogClose"), "clicked");
        // Polled, since the answer may follow only after the dialog has begun to close.
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(answered.first().first().toInt(), int(SoundCheckOutcome::dismissed));
    }

    void networkErrorGetsTheLocalNetworkHelp_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("network error") << "network error" << true;
        QTest::newRow("other text") << "Session closed by the service" << false;
        // The match is exact, capitals included: only the first row's text is replaced, and other
        // errors reach the user as they are.
        QTest::newRow("differently written") << "Network Error" << false;
    }
    void networkErrorGetsTheLocalNetworkHelp()
    {
        QFETCH(QString, error);
        QFETCH(bool, replaced);
        // A static function, so no screen model has to be built for it.
        const QString shown = InterviewHomeScreenModel::bannerMessageFor(error);
        QCOMPARE(shown == error, !replaced);
        if (replaced)
            QVERIFY(shown.contains(QStringLiteral("same trusted local network")));
    }

    // Two homes in one run: only the first asks, one second after it opens.
    void ratingPromptOncePerRun()
    {
        TemporaryPreferences file;
        auto store = std::make_shared<PreferencesStore>(file.filePath());
        UserRatingRepository ratings(nullptr, store);
        // Recorded before either home is built, so the first one can find it in the stored
        // preferences.
        testsupport::awaitTask(ratings.recordInterviewDuration(25));
        FakeClock clock;
        FakeJobs jobs;
        FakeResumes noAnalysis;
        // Returns the fakes along with the model because the model's controller still uses them. A
        // pair destroys its second member first, so the model goes before its fakes.
        auto makeHome = [&] {
            Home *fakes = new Home(500);
            auto *model = new InterviewHomeScreenModel(
                {.home = new InterviewHomeViewModel(nullptr, nullptr, &ratings, nullptr),
                 .controller = fakes->controller.release(),
                 .copilot = nullptr,
                 .questions = new LikelyQuestionsViewModel(&jobs, &noAnalysis, &clock),
                 .notifications = nullptr,
                 .clock = &clock});
            return std::make_pair(std::unique_ptr<Home>(fakes), std::unique_ptr<InterviewHomeScreenModel>(model));
        };
        // The flag belongs to the process and not to a model, so this test needs every test before
        // it to have left the prompt unshown.
        QVERIFY(!InterviewHomeScreenModel::ratingPromptShownThisRun());
        auto first = makeHome();
        QSignalSpy firstAsked(first.second.get(), &InterviewHomeScreenModel::ratingPromptRequested);
        // 999 ms is one short of the delay and must stay silent; the single millisecond after it
        // completes the second.
        clock.advance(999);
        QTest::qWait(10);
        QCOMPARE(firstAsked.count(), 0);
        clock.advance(1);
        QTRY_COMPARE(firstAsked.count(), 1);
        // The first home is gone before the second opens, so the silence below is owed to the
        // run's flag and not to a home still showing the prompt.
        first.second.reset();

        auto second = makeHome();
        QSignalSpy secondAsked(second.second.get(), &InterviewHomeScreenModel::ratingPromptRequested);
        // Twice the delay, and then a turn of the event loop for a signal that might come late.
        clock.advance(2'000);
        QTest::qWait(50);
        QCOMPARE(secondAsked.count(), 0);
        QVERIFY(InterviewHomeScreenModel::ratingPromptShownThisRun());
    }

    // The job row's picker lists the JD analyses afresh on each opening, and its choice
    // becomes the interview's job.
    void jobPickerChoiceBecomesTheJob()
    {
        FakeClock clock;
        FakeJobs jobs;
        FakeResumes noAnalysis;
        Home fakes(500);
        FakeSession *session = fakes.session;
        InterviewHomeScreenModel model({.home = new InterviewHomeViewModel(nullptr, nullptr, nullptr, nullptr),
                                        .controller = fakes.controller.release(),
                                        .copilot = nullptr,
                                        .questions = new LikelyQuestionsViewModel(&jobs, &noAnalysis, &clock),
                                        .notifications = nullptr,
                                        .jdAnalyses = &jobs,
                                        .clock = &clock});
        // Each call makes a new selector that the caller owns. Both are alive when compared, so
        // different addresses mean that the first was not handed out again.
        std::unique_ptr<InterviewJdSelectorViewModel> first(model.newJdSelector());
        std::unique_ptr<InterviewJdSelectorViewModel> second(model.newJdSelector());
        QVERIFY(first && second && first != second);
        // The choice goes through the model and the controller into the session, where id and
        // title must arrive together.
        model.selectJob(5, QStringLiteral("Backend"));
        QCOMPARE(session->current.jdAttachment, std::optional(InterviewJdAttachment{5, QStringLiteral("Backend")}));
    }
};

QTEST_MAIN(TstNextInterviewScreens)
#include "tst_next_interview_screens.moc"
