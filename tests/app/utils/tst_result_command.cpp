/*
 * Checks the Result type and the commands that run a coroutine and keep its Result for the user
 * interface. The command tests follow one path: a start sets running and notifies, the action
 * ends, and the stored result or error text appears with a second notification. A gate signal or a
 * short sleep holds a run open where the state in between matters. The same path is then taken
 * through trigger, the entry used from QML, where arguments arrive as QVariant and nobody awaits
 * the run. Err is checked for its text, JSON and equality.
 */
#include "utils/command.h"
#include "utils/err.h"
#include "utils/result.h"
#include "coro_wait.h"
#include "kestrova_qml_module.h"
#include "test_environment.h"

#include <QCoroTask>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A coroutine that awaits opened() stays suspended until open() is called, so a test decides when
// a run ends. The wait has to begin before open(), since a signal is not remembered.
struct Gate : QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

} // namespace

class TestResultCommand : public QObject {
    Q_OBJECT
private slots:
    void resultTextForms();
    void errorCarriesItsException();
    void mapTurnsOnlyAnOk();
    void startWhileRunningIsDropped();
    void errorResultIsKept();
    void throwingActionLeavesNoResult();
    void clearResultAlwaysNotifies();
    void command1PassesItsArgument();
    void errorTextFollowsTheLastRun();
    void qmlTriggersAndShowsTheError();
    void qmlCannotCreateACommand();
    void triggerReadsItsArgument_data();
    void triggerReadsItsArgument();
    void triggerReadsARecordThroughItsReader();
    void triggerLogsAnActionThatThrows();
    void errValue();
};

void TestResultCommand::resultTextForms()
{
    QCOMPARE(Result<int>::ok(5).toString(), QStringLiteral("Result<int>.ok(5)"));
    // A value that may be missing says so in its type.
    QCOMPARE(Result<std::optional<int>>::ok(std::nullopt).toString(), QStringLiteral("Result<std::optional<int>>.ok(null)"));
    QCOMPARE(Result<std::optional<int>>::ok(7).toString(), QStringLiteral("Result<std::optional<int>>.ok(7)"));
    QCOMPARE(Result<void>::ok().toString(), QStringLiteral("Result<void>.ok(null)"));
    QCOMPARE(&Result<void>::ok(), &Result<void>::ok()); // one shared constant
    const auto failed = Result<QString>::error(ApiError(200, 407002, QStringLiteral("{\"code\":407002}")));
    QCOMPARE(failed.toString(),
             QStringLiteral("Result<QString>.error(API Error httpStatusCode: 200, businessCode: 407002\n"
                            "Response: {\"code\":407002})"));
    QCOMPARE(Result<int>::error(ApiRequestCancelledException()).toString(),
             QStringLiteral("Result<int>.error(API request cancelled)"));
}

void TestResultCommand::errorCarriesItsException()
{
    // The response holds a %1 on purpose: it must come back unchanged, and not be taken for a
    // placeholder when texts are put together.
    const auto result = Result<int>::error(ApiError(500, 0, QStringLiteral("oops %1")));
    QVERIFY(result.isError());
    QVERIFY(!result.isOk());
    const ApiError *api = result.errorAs<ApiError>();
    QVERIFY(api);
    QCOMPARE(api->httpStatusCode, 500);
    QCOMPARE(api->response, QStringLiteral("oops %1"));
    // Asking for a type the error does not have gives null instead of a wrong cast.
    QVERIFY(!result.errorAs<FormatException>());

    // A thrown app exception is turned into an error result of the requested type, and its
    // concrete type is kept.
    const auto caught = catchAppException<int>([]() -> Result<int> { throw FormatException(QStringLiteral("bad")); });
    QVERIFY(caught.errorAs<FormatException>());
}

// An Ok goes through the mapping; an Error passes on as the same exception without calling
// it; a mapping that throws ends as its Error.
void TestResultCommand::mapTurnsOnlyAnOk()
{
    int calls = 0;
    const auto length = [&calls](const QString &text) {
        ++calls;
        if (text.isEmpty())
            throw FormatException(QStringLiteral("empty"));
        return qint64(text.size());
    };

    const Result<qint64> mapped = Result<QString>::ok(QStringLiteral("four")).map(length);
    QVERIFY(mapped.isOk());
    QCOMPARE(mapped.value(), 4);

    const auto failed = Result<QString>::error(ApiError(500, 0, QStringLiteral("body")));
    const Result<qint64> passed = failed.map(length);
    // The count is still 1 from the Ok above, which proves that the error did not reach the
    // mapping.
    QCOMPARE(calls, 1);
    QVERIFY(passed.isError());
    // Comparing pointers shows that the exception is shared with the new result and not copied.
    QCOMPARE(passed.errorPtr(), failed.errorPtr());

    const Result<qint64> thrown = Result<QString>::ok(QString()).map(length);
    // The counter goes up before the throw, so the failed call counts as well.
    QCOMPARE(calls, 2);
    QVERIFY(thrown.errorAs<FormatException>());
    QCOMPARE(thrown.errorAs<FormatException>()->message, QStringLiteral("empty"));
}

void TestResultCommand::startWhileRunningIsDropped()
{
    Gate gate;
    int runs = 0;
    // The captures live in the lambda object and not in the coroutine frame, so the lambda must
    // stay alive until a suspended run has finished.
    Command0<int> command([&]() -> QCoro::Task<Result<int>> {
        ++runs;
        co_await qCoro(&gate, &Gate::opened);
        co_return Result<int>::ok(runs);
    });
    QSignalSpy changed(&command, &CommandBase::changed);
    auto first = command.execute();
    // True right after execute() returns, because the task runs at once up to its first
    // suspension, here the gate.
    QVERIFY(command.running());
    QVERIFY(!command.hasResult());
    auto second = command.execute(); // dropped: completes at once
    QVERIFY(second.isReady());
    QCOMPARE(runs, 1);
    // One notification for the start; the dropped call must add none.
    QCOMPARE(changed.size(), 1);

    gate.open();
    testsupport::awaitTask(std::move(first));
    // The end of the run adds a single notification, so running going false and the result
    // appearing reach listeners together.
    QCOMPARE(changed.size(), 2);
    QVERIFY(!command.running());
    QVERIFY(command.succeeded());
    QCOMPARE(command.result()->value(), 1);

    // Listeners never saw running together with a result.
    Command0<int> probe([]() -> QCoro::Task<Result<int>> { co_return Result<int>::ok(1); });
    bool inconsistent = false;
    // The flag is combined with |=, so one bad moment in any notification stays recorded until the
    // check after the run.
    connect(&probe, &CommandBase::changed, this, [&] { inconsistent |= probe.running() && probe.hasResult(); });
    testsupport::awaitTask(probe.execute());
    QVERIFY(!inconsistent);
}

void TestResultCommand::errorResultIsKept()
{
    Command0<int> command([]() -> QCoro::Task<Result<int>> {
        co_return Result<int>::error(NetworkException(QStringLiteral("down")));
    });
    testsupport::awaitTask(command.execute());
    QVERIFY(command.failed());
    QVERIFY(!command.running());
    QVERIFY(command.result()->errorAs<NetworkException>());
}

void TestResultCommand::throwingActionLeavesNoResult()
{
    Command0<int> command([]() -> QCoro::Task<Result<int>> {
        // The sleep lets execute() return first, so the exception comes up later, through the
        // awaited task.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::logic_error("state error");
    });
    QSignalSpy changed(&command, &CommandBase::changed);
    bool thrown = false;
    try {
        testsupport::awaitTask(command.execute());
    } catch (const std::logic_error &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // A throwing run still notifies at its start and its end. Otherwise a view bound to running
    // would stay busy forever.
    QCOMPARE(changed.size(), 2);
    QVERIFY(!command.running());
    QVERIFY(!command.hasResult());
}

void TestResultCommand::clearResultAlwaysNotifies()
{
    Command0<int> command([]() -> QCoro::Task<Result<int>> { co_return Result<int>::ok(1); });
    QSignalSpy changed(&command, &CommandBase::changed);
    // Nothing has run yet, but clearing notifies all the same.
    command.clearResult();
    QCOMPARE(changed.size(), 1);
    testsupport::awaitTask(command.execute());
    QVERIFY(command.hasResult());
    command.clearResult();
    QVERIFY(!command.hasResult());
    // Four in total: the first clear, the start and the end of the run, and the second clear.
    QCOMPARE(changed.size(), 4);
}

void TestResultCommand::command1PassesItsArgument()
{
    struct Pair {
        QString phone;
        QString ticket;
    };
    Command1<QString, Pair> command([](Pair p) -> QCoro::Task<Result<QString>> {
        co_return Result<QString>::ok(p.phone + QLatin1Char('/') + p.ticket);
    });
    testsupport::awaitTask(command.execute({QStringLiteral("13800000000"), QStringLiteral("t1")}));
    QCOMPARE(command.result()->value(), QStringLiteral("13800000000/t1"));
}

void TestResultCommand::errorTextFollowsTheLastRun()
{
    bool fail = true;
    // The lambda reads fail by reference on each run, so changing the variable between runs
    // switches the same command from failure to success.
    Command0<int> command([&]() -> QCoro::Task<Result<int>> {
        if (fail)
            co_return Result<int>::error(NetworkException(QStringLiteral("down")));
        co_return Result<int>::ok(1);
    });
    // Before the first run there is no error and so no text.
    QCOMPARE(command.errorText(), QString());
    testsupport::awaitTask(command.execute());
    // Without a view model's own wording, a failure still has a text to show.
    QCOMPARE(command.errorText(), QStringLiteral("Something went wrong. Please try again."));
    command.setErrorText([](const AppException &e) {
        return e.toString().startsWith(QLatin1String("NetworkException")) ? QStringLiteral("offline")
                                                                           : QStringLiteral("other");
    });
    // No new run took place: the text is worked out again from the error that was kept, using the
    // wording just set.
    QCOMPARE(command.errorText(), QStringLiteral("offline"));
    fail = false;
    testsupport::awaitTask(command.execute());
    // The later success replaces the error, so the old text must not linger.
    QCOMPARE(command.errorText(), QString());
}

namespace {

// Builds a QML object from inline source and returns it, or null when loading or creation fails;
// the caller owns it. The engine has to outlive the returned object.
std::unique_ptr<QObject> createScene(QQmlEngine &engine, const QByteArray &qml, const QVariantMap &properties,
                                     QString *errors = nullptr)
{
    testsupport::requireKestrovaQmlModule();
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/tst_result_command/Scene.qml")));
    std::unique_ptr<QObject> scene;
    if (!component.isError()) // Qt 6.4 crashes creating a component that failed to load
        scene.reset(component.createWithInitialProperties(properties));
    // Read after the creation step, so that the text also covers errors that arise only then, such
    // as a required property without a value.
    if (errors)
        *errors = component.errorString();
    return scene;
}

} // namespace

void TestResultCommand::qmlTriggersAndShowsTheError()
{
    Gate gate;
    QList<int> received;
    Command1<int, int> command([&](int value) -> QCoro::Task<Result<int>> {
        received << value;
        co_await qCoro(&gate, &Gate::opened);
        co_return Result<int>::error(NetworkException(QStringLiteral("down")));
    });
    command.setErrorText([](const AppException &) { return QStringLiteral("Network unavailable"); });

    // Declared after the command and before the scene. Locals are destroyed in reverse order, so
    // the scene goes first, while the engine and the command it is bound to still exist.
    QQmlEngine engine;
    QString errors;
    auto scene = createScene(engine,
                             "import QtQml\n"
                             "import Kestrova\n"
                             "QtObject {\n"
                             "    required property Command command\n"
                             "    readonly property string shown: command.errorText\n"
                             "    readonly property bool busy: command.running\n"
                             "    function start() { command.trigger(7) }\n"
                             "    function dismiss() { command.clearResult() }\n"
                             "}\n",
                             {{QStringLiteral("command"), QVariant::fromValue(&command)}}, &errors);
    QVERIFY2(scene, qPrintable(errors));

    QMetaObject::invokeMethod(scene.get(), "start");
    // The action has already run up to the gate inside the call, so busy is true without waiting.
    QVERIFY(scene->property("busy").toBool());
    QMetaObject::invokeMethod(scene.get(), "start"); // a second tap while running
    // A single 7 shows that the second start never reached the action.
    QCOMPARE(received, QList<int>{7});

    gate.open();
    QTRY_VERIFY(!scene->property("busy").toBool());
    QCOMPARE(scene->property("shown").toString(), QStringLiteral("Network unavailable"));
    QMetaObject::invokeMethod(scene.get(), "dismiss");
    // Clearing the result also empties the shown text, because the binding follows the command's
    // notification.
    QCOMPARE(scene->property("shown").toString(), QString());
}

void TestResultCommand::qmlCannotCreateACommand()
{
    QQmlEngine engine;
    QString errors;
    auto scene = createScene(engine, "import Kestrova\nCommand {}\n", {}, &errors);
    // Creation must fail, and with the message meant for this type; an unrelated load error would
    // also give a null scene.
    QVERIFY(!scene);
    QVERIFY2(errors.contains(QLatin1String("Commands belong to their view model")), qPrintable(errors));
}

void TestResultCommand::triggerReadsItsArgument_data()
{
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QList<int>>("received");
    QTest::newRow("int") << QVariant(7) << QList<int>{7};
    // JavaScript numbers can arrive as doubles, so 7.0 has to be accepted for an int argument.
    QTest::newRow("JavaScript number") << QVariant(7.0) << QList<int>{7};
    QTest::newRow("text that is not a number") << QVariant(QStringLiteral("seven")) << QList<int>{};
    QTest::newRow("nothing") << QVariant() << QList<int>{};
    // A map has no conversion to int, so it is refused even though it contains a 7.
    QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("value"), 7}}) << QList<int>{};
}

void TestResultCommand::triggerReadsItsArgument()
{
    QFETCH(QVariant, argument);
    QFETCH(QList<int>, received);
    QList<int> seen;
    Command1<int, int> command([&](int value) -> QCoro::Task<Result<int>> {
        seen << value;
        co_return Result<int>::ok(value);
    });
    // The expectation must be set before trigger, and only for refused arguments, since QTest
    // fails a test whose expected warning does not come.
    if (received.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("trigger ignored")));
    QSignalSpy changed(&command, &CommandBase::changed);
    command.trigger(argument);
    QCOMPARE(seen, received);
    // A refused argument leaves the state untouched and sends nothing. An accepted one sends two
    // notifications, and both arrive before trigger returns because this action never suspends.
    QCOMPARE(changed.size(), received.isEmpty() ? 0 : 2);
}

void TestResultCommand::triggerReadsARecordThroughItsReader()
{
    struct Pair {
        QString phone;
        QString ticket;
    };
    Command1<QString, Pair> command([](Pair p) -> QCoro::Task<Result<QString>> {
        co_return Result<QString>::ok(p.phone + QLatin1Char('/') + p.ticket);
    });
    // Turns the untyped argument into a Pair, or gives nothing when phone is absent. A value that
    // is no map becomes an empty map in toMap() and is refused the same way. A missing ticket is
    // not refused; it becomes an empty text.
    command.setArgumentReader([](const QVariant &argument) -> std::optional<Pair> {
        const QVariantMap map = argument.toMap();
        if (!map.contains(QStringLiteral("phone")))
            return std::nullopt;
        return Pair{map.value(QStringLiteral("phone")).toString(), map.value(QStringLiteral("ticket")).toString()};
    });
    command.trigger(QVariantMap{{QStringLiteral("phone"), QStringLiteral("13800000000")},
                                {QStringLiteral("ticket"), QStringLiteral("t1")}});
    QTRY_VERIFY(command.hasResult());
    QCOMPARE(command.result()->value(), QStringLiteral("13800000000/t1"));
}

void TestResultCommand::triggerLogsAnActionThatThrows()
{
    Command0<int> command([]() -> QCoro::Task<Result<int>> {
        // Keeps the run open long enough for the running check after trigger; the throw follows
        // from the event loop.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::logic_error("state error");
    });
    // Nobody awaits a triggered run: the throw is logged, not lost and not fatal.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("command failed: state error")));
    command.trigger();
    QVERIFY(command.running());
    QTRY_VERIFY(!command.running());
    QVERIFY(!command.hasResult());
}

void TestResultCommand::errValue()
{
    const Err withMessage{407002, QStringLiteral("abc")};
    QCOMPARE(withMessage.toString(), QStringLiteral("Err(code: 407002, message: abc)"));
    QCOMPARE(QJsonDocument(withMessage.toJson()).toJson(QJsonDocument::Compact),
             QByteArray("{\"code\":407002,\"message\":\"abc\"}"));
    // Without a message the JSON keeps the member and sets it to null instead of leaving it out.
    const Err without{407002, std::nullopt};
    QCOMPARE(QJsonDocument(without.toJson()).toJson(QJsonDocument::Compact),
             QByteArray("{\"code\":407002,\"message\":null}"));
    QVERIFY(withMessage != without);
    QVERIFY(qHash(withMessage) != qHash(without));
    // The extra parentheses are needed: the preprocessor would otherwise split the braces at the
    // comma and see two macro arguments.
    QVERIFY(withMessage == (Err{407002, QStringLiteral("abc")}));
}

// The moc output is included below because the Q_OBJECT classes are declared in this source file
// and not in a header.
KESTROVA_TEST_MAIN(TestResultCommand)
#include "tst_result_command.moc"
