/*
 * Checks that texts kept by view models change with the language. A builder for each case brings a
 * view model into the state that shows the text and returns a Subject: the object that announces
 * changes, a way to read the text, and ownership of everything behind them. The test makes the
 * Subject with the Chinese translator installed, removes the translator and installs it again.
 * After each switch it reads the text and checks that a signal was sent. The table names its
 * subjects instead of holding them, because they must be made after the translator is in place.
 */
#include "coro_wait.h"
#include "data/repositories/order/order_repository.h"
#include "fake_clock.h"
#include "fake_user_repository.h"
#include "interview/view_models/copilot_fixture.h"
#include "home/home_start_rig.h"
#include "mock_interview/workbench_fakes.h"
#include "platform/app_lifecycle.h"
#include "relay/view_models/pc_relay_rig.h"
#include "test_environment.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/knowledge_base/view_models/knowledge_base_item_editor.h"
#include "ui/purchase/view_models/purchase_view_model.h"
#include "ui/written_test/view_models/pc_pairing_sheets.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <memory>

// Texts a view model keeps after making them (a row, an error shown until the next try) are
// read in the language of the moment: a switch redraws them and tells the screen.
namespace {

// Fills the orders place among the purchase services. Each call finishes at once with an error
// result, so no caller is left waiting on it.
class NoOrders : public OrderRepository {
public:
    QCoro::Task<Result<PurchaseResponse>> purchase(PurchaseRequest) override
    {
        co_return Result<PurchaseResponse>::error(NetworkException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<OrderStatusResponse>> getOrderStatus(QString) override
    {
        co_return Result<OrderStatusResponse>::error(NetworkException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<ApplePurchaseContext>> getApplePurchaseContext() override
    {
        co_return Result<ApplePurchaseContext>::error(NetworkException(QStringLiteral("unused")));
    }
};

// Drops every event and reports success, so tracking cannot disturb the state under test.
class NoAnalytics : public AppAnalyticsService {
public:
    QCoro::Task<bool> track(QString, AnalyticsProperties = {}) override { co_return true; }
};

// Drops what is announced in passing. The texts under test are those the view model itself still
// holds.
class NoToasts : public NotificationManager {
public:
    void showErrorToast(const QString &) override {}
    void showInfoToast(const QString &) override {}
    QCoro::Task<TopCard *> showTopSnackBar(int, const QString &, const QString &, TopCard::Options) override
    {
        co_return nullptr;
    }
};

// One view model in the state that shows the text, what it tells screens by, and the text.
struct Subject {
    // Owns the view model and the fakes it uses. A shared_ptr<void> still destroys the real type
    // it was made from. `notifier` and `read` hold plain pointers into it, so they are valid only
    // as long as this is.
    std::shared_ptr<void> keep;
    // Null means that the set-up failed or the name was unknown; the test checks it before reading
    // anything.
    QObject *notifier = nullptr;
    std::function<QString()> read;
    // The signal in text form, so that one spy call serves unrelated classes. Builders whose view
    // model announces through another signal override it.
    const char *signal = SIGNAL(changed());
};

Subject purchasePlanEstimate()
{
    // The view model comes last so that it is destroyed first, while the fakes it points to are
    // still alive.
    struct Parts {
        NoAnalytics analytics;
        NoOrders orders;
        FakeUserRepository users;
        NoToasts toasts;
        FakeClock clock;
        AppLifecycle lifecycle;
        std::unique_ptr<PurchaseViewModel> viewModel;
    };
    auto parts = std::make_shared<Parts>();
    parts->viewModel = std::make_unique<PurchaseViewModel>(
        AnalyticsProperties{}, PurchaseViewModel::Services{&parts->analytics, &parts->orders, &parts->users,
                                                           &parts->toasts, &parts->clock, &parts->lifecycle});
    // The plans are filled by this load, so it has to finish before row 0 has an estimate to read.
    testsupport::awaitTask(parts->viewModel->loadPointsOfferCommand()->execute());
    PurchaseViewModel *vm = parts->viewModel.get();
    return {parts, vm, [vm] { return vm->plans()->value(0, "estimateText").toString(); }};
}

// One set-up for two texts; `read` picks the error or the title. The submit with nothing typed is
// what leaves an error to read.
Subject addressEntry(const std::function<QString(PcAddressEntryModel *)> &read)
{
    auto entry = std::make_shared<PcAddressEntryModel>(PcScanAccept::interviewOnly, std::nullopt);
    entry->submit(); // nothing typed
    PcAddressEntryModel *model = entry.get();
    return {entry, model, [model, read] { return read(model); }};
}

// `arrange` changes the fakes before the view model is made and loaded, and `act` runs after the
// load. A failing plans page therefore belongs in `arrange`, and a createPlan() call in `act`.
// With no error set, the text reads as empty and the test rejects it.
Subject workbench(const std::function<void(WorkbenchServices &)> &arrange,
                  const std::function<void(MockInterviewWorkbenchViewModel *)> &act)
{
    struct Parts {
        WorkbenchServices services;
        std::unique_ptr<MockInterviewWorkbenchViewModel> viewModel;
    };
    auto parts = std::make_shared<Parts>();
    arrange(parts->services);
    parts->viewModel = parts->services.make();
    MockInterviewWorkbenchViewModel *vm = parts->viewModel.get();
    testsupport::awaitTask(vm->load());
    act(vm);
    return {parts, vm, [vm] { return vm->errorMessage().value_or(QString()); }};
}

Subject relayWithoutNetwork()
{
    auto rig = std::make_shared<pcrelaytest::Rig>(PcRelayPurpose::interview);
    // With no address to offer, the start ends in the network error that is read below.
    rig->candidates = {};
    testsupport::awaitTask(rig->viewModel->start());
    PcRelayViewModel *vm = rig->viewModel.get();
    return {rig, vm, [vm] { return vm->networkError().value_or(QString()); }};
}

// One refusal gives two texts, the permission message and the general error, and `read` picks
// which one the row checks.
Subject relayScreenRecordingRefused(const std::function<QString(PcRelayViewModel *)> &read)
{
    auto rig = std::make_shared<pcrelaytest::Rig>(PcRelayPurpose::writtenTest);
    rig->screenshots->granted = false;
    testsupport::awaitTask(rig->viewModel->start());
    PcRelayViewModel *vm = rig->viewModel.get();
    return {rig, vm, [vm, read] { return read(vm); }};
}

Subject relayBindRefused()
{
    auto rig = std::make_shared<pcrelaytest::Rig>(PcRelayPurpose::interview);
    // The address is from a block reserved for documentation, so no interface should hold it and
    // the start fails with a system error. The expected text takes its number from EADDRNOTAVAIL,
    // since that value differs between systems.
    rig->candidates = {PcRelayBindCandidate{QStringLiteral("en9"), QHostAddress(QStringLiteral("192.0.2.1"))}};
    testsupport::awaitTask(rig->viewModel->start());
    PcRelayViewModel *vm = rig->viewModel.get();
    return {rig, vm, [vm] { return vm->errorMessage(); }};
}

Subject homeStartMicrophoneRefused()
{
    auto rig = std::make_shared<homefakes::Rig>();
    rig->phone(HomeInterviewMode::automatic);
    // The mode counts as already sound-checked, and the microphone is denied in the session, in
    // the current status and in the answer to a request, so the start has a refusal to report.
    rig->prefs.soundChecked.append(HomeInterviewMode::automatic);
    rig->session->microphoneGranted = false;
    rig->permission.current = MicrophonePermissionStatus::denied;
    rig->permission.answer = MicrophonePermissionStatus::denied;
    rig->start();
    HomeInterviewStartFlow *flow = rig->flow.get();
    return {rig, flow, [flow] { return flow->startErrorText(); }};
}

// The spoken language moved to one the chosen translation does not take.
Subject copilotTranslationTurnedOff()
{
    auto copilot = std::make_shared<Copilot>();
    // A load that does not finish gives an empty Subject, which fails the row at its null
    // notifier.
    if (!copilot->waitForLoad())
        return {};
    CopilotViewModel *vm = copilot->vm.get();
    // The order makes the notice: the translation into Chinese is chosen while English is spoken,
    // and moving the spoken language to Chinese then turns it off.
    vm->setInterviewSpeechLanguageCode(QStringLiteral("en-US"));
    vm->setTranslateToCode(QStringLiteral("zh-CN"));
    vm->setInterviewSpeechLanguageCode(QStringLiteral("zh-CN"));
    return {copilot, vm, [vm] { return vm->languageNotice(); }, SIGNAL(stateChanged())};
}

// The sound check's error after the microphone was refused, kept until the next check.
Subject copilotMicrophoneRefused()
{
    auto copilot = std::make_shared<Copilot>();
    if (!copilot->waitForLoad())
        return {};
    CopilotViewModel *vm = copilot->vm.get();
    vm->setInterviewMode(InterviewCopilotSessionMode::singleStream);
    copilot->h.capture.permissions = {false, false, true};
    // The request has to fail here. A success would leave no error to read, so it too gives an
    // empty Subject.
    if (testsupport::awaitTask(vm->requestNativeAudioPermissions()).isOk())
        return {};
    return {copilot, vm, [vm] { return vm->nativeAudioError(); }, SIGNAL(stateChanged())};
}

Subject knowledgeItemTitle()
{
    // Opened without an item, the editor has the title for adding one.
    auto editor = std::make_shared<KnowledgeBaseItemEditor>(nullptr, std::nullopt, QString(),
                                                            KnowledgeBaseItemEditor::Form::page, nullptr);
    KnowledgeBaseItemEditor *e = editor.get();
    return {editor, e, [e] { return e->title(); }, SIGNAL(textsChanged())};
}

// Builds only the subject a row asks for, in the language installed at that moment. The names must
// match the `subject` column exactly; an unknown one gives an empty Subject and fails the row.
Subject subjectNamed(const QString &name)
{
    if (name == QLatin1String("purchase plan estimate"))
        return purchasePlanEstimate();
    if (name == QLatin1String("address entry error"))
        return addressEntry([](PcAddressEntryModel *m) { return m->errorText(); });
    if (name == QLatin1String("address entry title"))
        return addressEntry([](PcAddressEntryModel *m) { return m->title(); });
    if (name == QLatin1String("workbench plans unreadable"))
        return workbench(
            [](WorkbenchServices &s) {
                // Page 1 fails with a format error before the load, so the load itself leaves the
                // message and no further action is needed.
                s.plans.pages.insert_or_assign(
                    1, Result<MockInterviewPlanPage>::error(FormatException(QStringLiteral("attempts[0].status"))));
            },
            [](MockInterviewWorkbenchViewModel *) {});
    if (name == QLatin1String("workbench plan not created"))
        return workbench([](WorkbenchServices &s) { s.pending.writeFails = true; },
                         [](MockInterviewWorkbenchViewModel *vm) { testsupport::awaitTask(vm->createPlan()); });
    if (name == QLatin1String("knowledge item title"))
        return knowledgeItemTitle();
    if (name == QLatin1String("relay without a network"))
        return relayWithoutNetwork();
    if (name == QLatin1String("relay screen recording message"))
        return relayScreenRecordingRefused([](PcRelayViewModel *vm) { return vm->screenshotPermissionMessageText(); });
    if (name == QLatin1String("relay screen recording error"))
        return relayScreenRecordingRefused([](PcRelayViewModel *vm) { return vm->errorMessage(); });
    if (name == QLatin1String("relay bind refused"))
        return relayBindRefused();
    if (name == QLatin1String("copilot translation turned off"))
        return copilotTranslationTurnedOff();
    if (name == QLatin1String("copilot microphone refused"))
        return copilotMicrophoneRefused();
    if (name == QLatin1String("home start microphone refused"))
        return homeStartMicrophoneRefused();
    return {};
}

} // namespace

class TestKeptTextsFollowLanguage : public QObject {
    Q_OBJECT
    QTranslator m_chinese;

private slots:
    // Loaded once and only installed later, by each row. If the load fails, Qt Test runs none of
    // the rows.
    void initTestCase() { QVERIFY(m_chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm"))); }

    void followTheSwitch_data()
    {
        // `subject` is the key for subjectNamed(), and `english` is the exact text expected when
        // no translator is installed.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("english");
        QTest::newRow("purchase plan") << "purchase plan estimate"
                                       << "About 3 interviews, try one or two companies first";
        QTest::newRow("address error") << "address entry error" << "Enter the connection address shown on the computer";
        QTest::newRow("address title") << "address entry title" << "Enter address manually";
        QTest::newRow("workbench load") << "workbench plans unreadable"
                                        << "Couldn't load interview plans. Check the network and try again.";
        QTest::newRow("workbench create") << "workbench plan not created"
                                          << "Can't create the plan safely right now. Try again.";
        QTest::newRow("knowledge item title") << "knowledge item title" << "Add knowledge item";
        QTest::newRow("relay network") << "relay without a network"
                                       << "No usable IPv4 address found. Connect to Wi-Fi or a wired network and refresh.";
        // Shared by the next two rows, because the permission message and the start error must
        // read the same.
        const QString screenRecording =
            QStringLiteral("Allow screen recording so the computer can send written-test screenshots to your phone.");
        QTest::newRow("relay screen recording") << "relay screen recording message" << screenRecording;
        QTest::newRow("relay start refused") << "relay screen recording error" << screenRecording;
        // The system's code inside the message follows too.
        QTest::newRow("relay bind") << "relay bind refused"
                                    << QStringLiteral("Could not start the relay on 192.0.2.1 (system error %1). Refresh "
                                                      "the network interfaces or choose another one and try again.")
                                           .arg(EADDRNOTAVAIL);
        QTest::newRow("copilot language notice")
            << "copilot translation turned off"
            << "The current interview language does not support the chosen translation; translation was turned off.";
        QTest::newRow("sound check") << "copilot microphone refused" << "Please allow microphone access first.";
        QTest::newRow("home start") << "home start microphone refused"
                                    << "You need to grant microphone permission to record audio messages.";
    }
    // Made in Chinese, read again in English and back, each switch announced.
    void followTheSwitch()
    {
        QFETCH(QString, subject);
        QFETCH(QString, english);
        QCoreApplication::installTranslator(&m_chinese);
        // A failed check returns early from the test. The guard takes the translator out on that
        // path too, so the next row starts without it.
        auto restore = qScopeGuard([this] { QCoreApplication::removeTranslator(&m_chinese); });
        const Subject made = subjectNamed(subject);
        QVERIFY(made.notifier);
        const QString chinese = made.read();
        // An empty text, or one already equal to the English, would let the switch below pass
        // without proving anything.
        QVERIFY2(!chinese.isEmpty() && chinese != english, qPrintable(chinese));

        // Created after the set-up, so signals sent while the subject was being built do not
        // count.
        QSignalSpy told(made.notifier, made.signal);
        QCoreApplication::removeTranslator(&m_chinese);
        // No event loop runs between the switch and this read, so both the text and the signal
        // must follow within the switch itself.
        QCOMPARE(made.read(), english);
        QVERIFY(told.size() > 0);

        // Cleared so that the switch back needs a signal of its own.
        told.clear();
        QCoreApplication::installTranslator(&m_chinese);
        // The text must return exactly as it was first made, which shows that the English read did
        // not replace what the view model keeps.
        QCOMPARE(made.read(), chinese);
        QVERIFY(told.size() > 0);
    }
};

KESTROVA_TEST_MAIN(TestKeptTextsFollowLanguage)
#include "tst_kept_texts_follow_language.moc"
