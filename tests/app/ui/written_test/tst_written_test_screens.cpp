/*
 * Drives the written-test page and the models behind it with no service or real computer involved,
 * then checks what a user would see, hear through a screen reader, or be asked to confirm. A
 * Screen wires scripted answers, a silent computer, a manual clock and a notification recorder
 * into a session and the page model on top of it; a WrittenTestScene then shows the QML page bound
 * to that model. Tests push images into the session or click in the window, and read back from the
 * page, the recorded cards and the session. Results mostly arrive through the event loop, so
 * checks that follow an action tend to be retried rather than made once. Anything the fakes should
 * answer has to be set before the action that asks for it.
 */
#include "written_test_screen_fixture.h"

#include "coro_wait.h"
#include "routing/interview_route_extras.h"
#include "routing/route_table.h"
#include "routing/written_test_route_factories.h"

#include "ui/core/utils/accessible_press.h"

#include "screen_checks.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QGuiApplication>
#include <QtTest>

using testsupport::awaitTask;

namespace {

const QString kPairing = QStringLiteral("ws://192.168.1.23:1212/?v=2&purpose=written_test&token=") + QString(43, QLatin1Char('b'));

// A session over scripted answers and a silent computer, with the screen's page on a fake clock.
struct Screen {
    // The session and the model keep bare pointers to these fakes, so the fakes are declared
    // first. Members are destroyed in reverse order, which takes down the model, then the session,
    // and only then what they point to.
    ScriptedWrittenTestRepository repository;
    SilentComputer computer;
    FakeClock clock;
    RecordingNotifications notifications;
    std::unique_ptr<WrittenTestCopilotViewModel> session;
    std::unique_ptr<WrittenTestScreenModel> model;
    // Only whether this holds a value matters, not the text in it. Unset makes the crop report a
    // cancel; any value, even an empty string, makes it hand back the image it was given.
    std::optional<QString> cropAnswer;
    int crops = 0;

    // The crop callback captures this and the services take addresses of members, so a Screen has
    // to stay where it was constructed.
    explicit Screen(WrittenTestInitialSettings settings = {})
    {
        WrittenTestCopilotViewModel::Services services;
        services.interviews = &repository;
        services.connector = computer.connector();
        services.clock = &clock;
        session = std::make_unique<WrittenTestCopilotViewModel>(services, settings);
        WrittenTestScreenModel::Services s;
        s.notifications = &notifications;
        s.clock = &clock;
        // There is no co_await in the body, so the crop is already decided when the call returns.
        // The counter goes up for cancelled crops too, which lets a test wait for a crop that
        // leaves no other trace.
        s.crop = [this](QString image) -> QCoro::Task<Result<std::optional<QString>>> {
            ++crops;
            co_return Result<std::optional<QString>>::ok(cropAnswer ? std::optional<QString>(image) : std::nullopt);
        };
        // The model takes the session as a bare pointer, so the session must exist by now and
        // outlive it.
        model = std::make_unique<WrittenTestScreenModel>(session.get(), s);
    }
    bool connect()
    {
        // connectToPc() takes no argument and works from the address stored here, so this has to
        // come first. The wait then runs until the task is done, and a failed connection comes
        // back as false rather than as a test failure.
        session->setPairingAddress(kPairing);
        return awaitTask(session->connectToPc()).isOk();
    }
};

WrittenTestInitialSettings withInstructions()
{
    WrittenTestInitialSettings settings;
    settings.instructions = {{QStringLiteral("Concise"), QStringLiteral("Answer in three sentences, then the code.")},
                             {QStringLiteral("Explain"), QStringLiteral("Walk through the reasoning step by step.")}};
    // With the first entry current, the settings sheet opens on "Current instruction: Concise",
    // which settingsSheet() looks for.
    settings.current = settings.instructions.first();
    return settings;
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot named with _data fills the table
// for the test of the same name, which then runs once per row. Each test builds its own Screen, so
// no session state passes from one to the next.
class TstWrittenTestScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testsupport::requireKestrovaQmlModule();
        // As when a screen reader is attached, with the app's press handling.
        installAccessiblePressForwarding();
        // This is process-wide and stays on for every later test; settingsSheet() reads roles and
        // checked states through it.
        QAccessible::setActive(true);
    }
    // Qt Test calls this before each test function and again before each data row, so it is in
    // force for every row of title() and pictures().
    void init() { testsupport::failOnQmlWarnings(); }

    // The desktop has no written-test screen: every written-test route shows the unavailable
    // screen, the session one only with its session (else it goes to the set-up).
    void desktopRoutesShowTheUnavailableScreen()
    {
        // The expectations below hold only where the phone screen is switched off, so this stops
        // the test first if the constant changes.
        QVERIFY(!kPhoneWrittenTestEnabled);
        Screen screen;
        // The extra carries a bare session pointer; the Screen above keeps it valid for the whole
        // loop.
        const QVariant extra = QVariant::fromValue(WrittenTestSessionRouteExtra{screen.session.get()});
        for (const QString &path : {QStringLiteral("/copilot/written-test/settings"), QStringLiteral("/copilot/written-test/scanner"),
                                   QStringLiteral("/copilot/written-test/session"), QStringLiteral("/copilot/written-test/unavailable")}) {
            bool known = false;
            // An empty optional means no redirect. That alone would not show that the path is in
            // the table, so known starts false and must have been set by the call.
            QCOMPARE(appRoutes().routeRedirect(path, extra, &known), std::optional<QString>());
            QVERIFY(known);
            QCOMPARE(appRoutes().buildPage(path, extra).screen, QStringLiteral("CopilotUnavailableScreen"));
        }
        // An empty QVariant carries no session, so the same path that was let through above is now
        // sent to the settings route.
        QCOMPARE(appRoutes().routeRedirect(QStringLiteral("/copilot/written-test/session"), QVariant()),
                 std::optional<QString>(QStringLiteral("/copilot/written-test/settings")));
    }

    // The title before and after the first question, in both languages.
    void title_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("afterOne");
        QTest::newRow("zh") << QStringLiteral("zh") << QStringLiteral("通用模式 · 未连接") << QStringLiteral("通用模式 · 1/1");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("General · Not Connected") << QStringLiteral("General · 1/1");
    }
    void title()
    {
        QFETCH(QString, language);
        QFETCH(QString, empty);
        QFETCH(QString, afterOne);
        Screen screen;
        // Declared after the Screen so that it is destroyed before it: the page goes away while
        // the view model it is bound to still exists.
        WrittenTestScene scene({390, 844}, language);
        QVERIFY(scene.load(QStringLiteral("WrittenTestScreen.qml"), {{QStringLiteral("viewModel"), QVariant::fromValue(screen.model.get())}}));
        QCOMPARE(scene.text(QStringLiteral("writtenTestTitleText")), empty);
        QVERIFY(testsupport::shows(scene.item(QStringLiteral("writtenTestEmpty"))));
        QVERIFY(!testsupport::shows(scene.item(QStringLiteral("writtenTestScreenshot"))));
        // The image goes straight into the session, so no computer has to be connected for a
        // question to appear. The answer streams in later, hence the retried checks that follow.
        screen.session->processImage(questionPng());
        QTRY_COMPARE(scene.text(QStringLiteral("writtenTestTitleText")), afterOne);
        QTRY_VERIFY(testsupport::shows(scene.item(QStringLiteral("writtenAnswerCard"))));
        QCOMPARE(scene.text(QStringLiteral("writtenQuestionBadge")), QStringLiteral("#1"));
        QVERIFY(testsupport::shows(scene.item(QStringLiteral("aiGeneratedTag"))));
        KESTROVA_VERIFY_LAYOUT(&scene.window, language);
    }

    // A question whose answer has not started shows the spinner card; an image that does not
    // decode shows the failure text.
    void pendingAndBrokenImage()
    {
        Screen screen;
        // The repository reads this flag when the question is asked, so it has to be set before
        // processImage(). The stream then carries no message and never closes, which keeps the
        // question waiting.
        screen.repository.holdAnswers = true;
        WrittenTestScene scene({390, 844}, QStringLiteral("zh"));
        QVERIFY(scene.load(QStringLiteral("WrittenTestScreen.qml"), {{QStringLiteral("viewModel"), QVariant::fromValue(screen.model.get())}}));
        screen.session->processImage(questionPng());
        QTRY_VERIFY(testsupport::shows(scene.item(QStringLiteral("writtenAnswerPending"))));
        // The image source is tested on its own, without the page. Spaces and an exclamation mark
        // are not Base64, so the source stays empty and the failure text is filled in.
        WrittenQuestionImageSource broken;
        broken.setText(QStringLiteral("not base64 at all!"));
        QVERIFY(broken.source().isEmpty());
        QVERIFY(!broken.failure().isEmpty());
        WrittenQuestionImageSource bare;
        // Cutting at the first comma removes the data URL header and leaves bare Base64. The
        // source must put the PNG header back for the image to load.
        bare.setText(questionPng().section(QLatin1Char(','), 1));
        QVERIFY(bare.source().toString().startsWith(QStringLiteral("data:image/png;base64,")));
    }

    // The balance check every 15 s warns once at 150 or less; 151 does not warn.
    void lowBalanceWarning_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<int>("warnings");
        // One point above the limit, so the two rows together pin the comparison as "150 or less".
        QTest::newRow("150 warns") << qint64(150) << 1;
        QTest::newRow("151 does not") << qint64(151) << 0;
    }
    void lowBalanceWarning()
    {
        QFETCH(qint64, balance);
        QFETCH(int, warnings);
        Screen screen;
        screen.repository.balance = balance;
        // Stops one millisecond short of the interval, so no check is due yet.
        screen.clock.advance(WrittenTestScreenModel::kBalanceCheckMs - 1);
        // Gives the event loop a moment, so that a card raised too early would have arrived before
        // the count is read.
        QTest::qWait(5);
        QCOMPARE(screen.notifications.cards.size(), 0);
        screen.clock.advance(1);
        QTRY_COMPARE(screen.notifications.cards.size(), warnings);
        // 10 is under the limit in both rows. The 150 row has already warned, while the 151 row
        // crosses the limit for the first time here.
        screen.repository.balance = 10;
        screen.clock.advance(WrittenTestScreenModel::kBalanceCheckMs);
        // The check has read the new balance, and decided on it in the same turn.
        QTRY_COMPARE(screen.session->userBalance(), qint64(10));
        // Both rows end with one card: the 150 row does not warn a second time at 10, and the 151
        // row gets its first warning now.
        QCOMPARE(screen.notifications.cards.size(), warnings == 1 ? 1 : 1);
        QCOMPARE(screen.notifications.cards.last().title, QStringLiteral("Balance low"));
        QCOMPARE(screen.notifications.cards.last().tone, NotificationTone::warning);
    }

    // Session errors show once each by their table; 407002 shows the balance notice.
    void errorsShowOnce()
    {
        Screen screen;
        // The scripted answer becomes a single message that carries an error and no text.
        screen.repository.answer = {StreamMessage{.err = Err{407002, QStringLiteral("Not enough points")}}};
        screen.session->processImage(questionPng());
        QTRY_COMPARE(screen.notifications.cards.size(), 1);
        QCOMPARE(screen.notifications.cards.first().title, QStringLiteral("Balance low"));
        // The repository would report 1000, so the 0 in this text is not an answer to a balance
        // request.
        QCOMPARE(screen.notifications.cards.first().message, QStringLiteral("You have 0 points left"));
        // Once the card is out the session holds no error any more, so the same one cannot be
        // shown again.
        QVERIFY(!screen.session->hasError());
        // The repository is still scripted to answer 407002, so the different title and message
        // show that this error comes from the image type instead.
        screen.session->processImage(QStringLiteral("data:image/bmp;base64,AAAA"));
        QTRY_COMPARE(screen.notifications.cards.size(), 2);
        QCOMPARE(screen.notifications.cards.last().title, QStringLiteral("An error occurred, please try again later."));
        QCOMPARE(screen.notifications.cards.last().message, QStringLiteral("unsupported image type"));
    }

    // Back: disconnected leaves at once; connected asks; Cancel stays connected; Exit
    // disconnects and leaves.
    void exitIsConfirmedWhileConnected()
    {
        Screen screen;
        WrittenTestScene scene({390, 844}, QStringLiteral("zh"));
        QObject *page = scene.load(QStringLiteral("WrittenTestScreen.qml"), {{QStringLiteral("viewModel"), QVariant::fromValue(screen.model.get())}});
        QVERIFY(page);
        // The leave signal is declared in QML and has no C++ member to point to, so the spy has to
        // use the string form.
        QSignalSpy leave(page, SIGNAL(leave()));
        scene.click(scene.item(QStringLiteral("writtenTestBack")));
        QCOMPARE(leave.count(), 1);

        // The page stays loaded after the first leave, as nothing here acts on the signal, so the
        // same page serves for the connected case.
        QVERIFY(screen.connect());
        QTRY_VERIFY(testsupport::shows(scene.item(QStringLiteral("writtenTestScreenshot"))));
        QCOMPARE(scene.text(QStringLiteral("writtenTestTitleText")), QStringLiteral("通用模式 · 已连接"));
        scene.click(scene.item(QStringLiteral("writtenTestBack")));
        // The dialog is a popup in the window's overlay, outside the content item, so item() would
        // not find it.
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("writtenTestExitCancel"))));
        screen.model->requestExit(); // a second back while it is open does nothing
        scene.shot(QStringLiteral("written_test_exit_zh_390"));
        scene.click(scene.anywhere(QStringLiteral("writtenTestExitCancel")));
        QTRY_VERIFY(!screen.model->exitDialogOpen());
        // Still the one leave from the disconnected press at the start; Cancel must not add to it.
        QCOMPARE(leave.count(), 1);
        QVERIFY(screen.session->isConnectedToPc());

        scene.click(scene.item(QStringLiteral("writtenTestBack")));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("writtenTestExitConfirm"))));
        scene.click(scene.anywhere(QStringLiteral("writtenTestExitConfirm")));
        // Waits for the second leave, and the next line then checks the connection without a
        // retry: the session must already be disconnected when the page is told to go.
        QTRY_COMPARE(leave.count(), 2);
        QVERIFY(!screen.session->isConnectedToPc());
    }

    // Cropping on: a cancelled crop drops the screenshot; a newer one waits and is taken next.
    void croppingDropsOnCancel()
    {
        WrittenTestInitialSettings settings;
        settings.enableImageCropping = true;
        Screen screen(settings);
        QVERIFY(screen.connect());
        // The computer's end of the connection can turn up a little after connect() returns, and
        // first() on an empty list is not allowed.
        QTRY_VERIFY(!screen.computer.peers.isEmpty());
        // The relay message carries bare Base64, so the data URL header is cut off at the comma.
        screen.computer.peers.first()->sendTextMessage(QString::fromUtf8(
            PcRelayCodec::encodeScreenshotMessage(questionPng().section(QLatin1Char(','), 1), std::nullopt, QStringLiteral("screenshot"))));
        QTRY_COMPARE(screen.crops, 1);
        // A count of 0 would also hold while the screenshot is still being worked on, so the end
        // of processing is awaited before it is read.
        QTRY_VERIFY(!screen.model->processing());
        QCOMPARE(screen.session->questions()->count(), 0);
        // An empty string still counts as a value, so from here the crop returns the image and the
        // next screenshot becomes a question.
        screen.cropAnswer = QString();
        screen.computer.peers.first()->sendTextMessage(QString::fromUtf8(
            PcRelayCodec::encodeScreenshotMessage(questionPng().section(QLatin1Char(','), 1), std::nullopt, QStringLiteral("screenshot"))));
        QTRY_COMPARE(screen.session->questions()->count(), 1);
    }

    // The settings sheet: mode, language, instruction and crop; the list's current row.
    void settingsSheet()
    {
        Screen screen(withInstructions());
        WrittenTestScene scene({390, 844}, QStringLiteral("en"));
        QVERIFY(scene.load(QStringLiteral("WrittenTestScreen.qml"), {{QStringLiteral("viewModel"), QVariant::fromValue(screen.model.get())}}));
        scene.click(scene.item(QStringLiteral("writtenTestSettings")));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("writtenTestModeAlgorithm"))));
        // A click is aimed at where the item is at that moment, so clicking during the slide could
        // miss it.
        QTest::qWait(400); // the sheet slides in
        QCOMPARE(scene.text(QStringLiteral("writtenTestCurrentInstructionName")), QStringLiteral("Current instruction: Concise"));
        // To assistive technology: the modes and languages are radio buttons, the crop a check
        // box, each checked as chosen.
        const auto read = [&](const char *name) { return testsupport::accessibleRead(scene.anywhere(QLatin1String(name))); };
        using Read = testsupport::AccessibleRead;
        // The second field is the checked state. The session starts in general mode with cropping
        // off, so only the general button reads as checked.
        QCOMPARE(read("writtenTestModeAlgorithm"), Read(QAccessible::RadioButton, false));
        QCOMPARE(read("writtenTestModeGeneral"), Read(QAccessible::RadioButton, true));
        QCOMPARE(read("writtenTestCropSwitch"), Read(QAccessible::CheckBox, false));
        scene.click(scene.anywhere(QStringLiteral("writtenTestModeAlgorithm")));
        // The click has to reach the session first; the radio button's checked state is then
        // awaited separately, as it follows from the session's mode.
        QTRY_COMPARE(screen.session->mode(), WrittenTestRequestQuestionType::algorithm);
        QTRY_COMPARE(read("writtenTestModeAlgorithm"), Read(QAccessible::RadioButton, true));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("writtenTestLanguageGolang"))));
        QCOMPARE(read("writtenTestLanguageGolang"), Read(QAccessible::RadioButton, false));
        scene.click(scene.anywhere(QStringLiteral("writtenTestLanguageGolang")));
        QTRY_COMPARE(screen.session->algoProgrammingLang(), WrittenTestAlgoProgrammingLang::golang);
        QTRY_COMPARE(read("writtenTestLanguageGolang"), Read(QAccessible::RadioButton, true));
        // Choosing one language must leave the others unchecked, not just check the new one.
        QCOMPARE(read("writtenTestLanguagePython"), Read(QAccessible::RadioButton, false));
        scene.click(scene.anywhere(QStringLiteral("writtenTestCropSwitch")));
        QVERIFY(screen.session->enableImageCropping());
        QTRY_COMPARE(read("writtenTestCropSwitch"), Read(QAccessible::CheckBox, true));
        scene.click(scene.anywhere(QStringLiteral("writtenTestModeGeneral")));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("writtenTestInstructionsView"))));
        // The chosen instruction survives the trip to algorithm mode and back.
        QCOMPARE(scene.text(QStringLiteral("writtenTestCurrentInstructionName")), QStringLiteral("Current instruction: Concise"));
        KESTROVA_VERIFY_LAYOUT(&scene.window, "settings");
    }

    // Pictures for people to look at: the screen with an answer, the empty screen, the
    // settings sheet in both modes, the instruction list: phone sizes and 600/1000/1440.
    void pictures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        // Two languages by five sizes gives ten rows, named like zh_360. The name uses only the
        // width, so a new size needs a width not yet in the list.
        for (const QString &language : {QStringLiteral("zh"), QStringLiteral("en")}) {
            for (const QSize &size : {QSize(360, 780), QSize(390, 844), QSize(600, 900), QSize(1000, 800), QSize(1440, 900)})
                QTest::newRow(qPrintable(QStringLiteral("%1_%2").arg(language).arg(size.width()))) << language << size;
        }
    }
    void pictures()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // Goes into every picture name, so each row writes its own set, such as
        // written_test_empty_zh_360.
        const QString tag = language + QLatin1Char('_') + QString::number(size.width());
        Screen screen(withInstructions());
        WrittenTestScene scene(size, language);
        QVERIFY(scene.load(QStringLiteral("WrittenTestScreen.qml"), {{QStringLiteral("viewModel"), QVariant::fromValue(screen.model.get())}}));
        // Taken before connecting, so this picture shows the page without a computer.
        scene.shot(QStringLiteral("written_test_empty_") + tag);
        QVERIFY(screen.connect());
        screen.session->processImage(questionPng());
        QTRY_VERIFY(testsupport::shows(scene.item(QStringLiteral("writtenAnswerCard"))));
        KESTROVA_VERIFY_LAYOUT(&scene.window, tag);
        scene.shot(QStringLiteral("written_test_answer_") + tag);

        scene.click(scene.item(QStringLiteral("writtenTestSettings")));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("writtenTestCurrentInstruction"))));
        // Lets the sheet finish sliding in, so neither the layout check nor the picture catches it
        // halfway.
        QTest::qWait(300);
        KESTROVA_VERIFY_LAYOUT(&scene.window, tag + QStringLiteral(" settings"));
        scene.shot(QStringLiteral("written_test_settings_general_") + tag);
        // The mode is set on the session rather than clicked; the open sheet has to follow it, and
        // the wait below confirms that before the picture is taken.
        screen.session->setMode(WrittenTestRequestQuestionType::algorithm);
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("writtenTestLanguagePython"))));
        scene.shot(QStringLiteral("written_test_settings_algorithm_") + tag);
        screen.session->setMode(WrittenTestRequestQuestionType::simple);
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("writtenTestInstructionsView"))));
        scene.click(scene.anywhere(QStringLiteral("writtenTestInstructionsView")));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("writtenTestInstruction0"))));
        QTest::qWait(300);
        KESTROVA_VERIFY_LAYOUT(&scene.window, tag + QStringLiteral(" instructions"));
        scene.shot(QStringLiteral("written_test_instructions_") + tag);
    }
};

// The class is defined in this source file, so its generated meta-object code has to be included
// here, after the class.
QTEST_MAIN(TstWrittenTestScreens)
#include "tst_written_test_screens.moc"
