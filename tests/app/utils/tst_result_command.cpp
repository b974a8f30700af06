#include "utils/command.h"
#include "utils/err.h"
#include "utils/result.h"
#include "coro_wait.h"
#include "test_environment.h"

#include <QCoroTask>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QtTest>

namespace {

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
    void startWhileRunningIsDropped();
    void errorResultIsKept();
    void throwingActionLeavesNoResult();
    void clearResultAlwaysNotifies();
    void command1PassesItsArgument();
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
    const auto result = Result<int>::error(ApiError(500, 0, QStringLiteral("oops %1")));
    QVERIFY(result.isError());
    QVERIFY(!result.isOk());
    const ApiError *api = result.errorAs<ApiError>();
    QVERIFY(api);
    QCOMPARE(api->httpStatusCode, 500);
    QCOMPARE(api->response, QStringLiteral("oops %1"));
    QVERIFY(!result.errorAs<FormatException>());

    const auto caught = catchAppException<int>([]() -> Result<int> { throw FormatException(QStringLiteral("bad")); });
    QVERIFY(caught.errorAs<FormatException>());
}

void TestResultCommand::startWhileRunningIsDropped()
{
    Gate gate;
    int runs = 0;
    Command0<int> command([&]() -> QCoro::Task<Result<int>> {
        ++runs;
        co_await qCoro(&gate, &Gate::opened);
        co_return Result<int>::ok(runs);
    });
    QSignalSpy changed(&command, &CommandBase::changed);
    auto first = command.execute();
    QVERIFY(command.running());
    QVERIFY(!command.hasResult());
    auto second = command.execute(); // dropped: completes at once
    QVERIFY(second.isReady());
    QCOMPARE(runs, 1);
    QCOMPARE(changed.size(), 1);

    gate.open();
    testsupport::awaitTask(std::move(first));
    QCOMPARE(changed.size(), 2);
    QVERIFY(!command.running());
    QVERIFY(command.succeeded());
    QCOMPARE(command.result()->value(), 1);

    // Listeners never saw running together with a result.
    Command0<int> probe([]() -> QCoro::Task<Result<int>> { co_return Result<int>::ok(1); });
    bool inconsistent = false;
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
    QCOMPARE(changed.size(), 2);
    QVERIFY(!command.running());
    QVERIFY(!command.hasResult());
}

void TestResultCommand::clearResultAlwaysNotifies()
{
    Command0<int> command([]() -> QCoro::Task<Result<int>> { co_return Result<int>::ok(1); });
    QSignalSpy changed(&command, &CommandBase::changed);
    command.clearResult();
    QCOMPARE(changed.size(), 1);
    testsupport::awaitTask(command.execute());
    QVERIFY(command.hasResult());
    command.clearResult();
    QVERIFY(!command.hasResult());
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

void TestResultCommand::errValue()
{
    const Err withMessage{407002, QStringLiteral("abc")};
    QCOMPARE(withMessage.toString(), QStringLiteral("Err(code: 407002, message: abc)"));
    QCOMPARE(QJsonDocument(withMessage.toJson()).toJson(QJsonDocument::Compact),
             QByteArray("{\"code\":407002,\"message\":\"abc\"}"));
    const Err without{407002, std::nullopt};
    QCOMPARE(QJsonDocument(without.toJson()).toJson(QJsonDocument::Compact),
             QByteArray("{\"code\":407002,\"message\":null}"));
    QVERIFY(withMessage != without);
    QVERIFY(qHash(withMessage) != qHash(without));
    QVERIFY(withMessage == (Err{407002, QStringLiteral("abc")}));
}

KESTROVA_TEST_MAIN(TestResultCommand)
#include "tst_result_command.moc"
