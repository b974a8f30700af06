#include "config/providers_remote.h"
#include "config/service_container.h"
#include "data/repositories/interview/interview_language_catalog_repository.h"
#include "data/repositories/interview/interview_mappers.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/services/api/interview_api.h"
#include "data/services/preferences/preferences_store.h"
#include "interview_routes.h"
#include "l10n/app_translator.h"
#include "stand_in_api_client.h"
#include "stand_in_interview_repository.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include "fake_clock.h"

#include "account_routes.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QWebSocketServer>

using Mode = InterviewCopilotSessionMode;

namespace {

// The state is a reference into the routes of this fixture's service, so a switch set through it
// must be set before the call it should affect.
struct Setup : StandInInterviewRepository {
    InterviewRoutesState &state = interviewRoutesState(fixture.service());

    // Matches the whole path and keeps the order of arrival; a size of 0 or 1 therefore proves how
    // often an endpoint was called.
    QList<LocalService::Request> requestsTo(const QString &path)
    {
        QList<LocalService::Request> out;
        for (const auto &r : fixture.service().requests())
            if (r.path == path)
                out.append(r);
        return out;
    }
};

// Starts from default settings plus a model tier, because a session start without a tier fails
// before any request. The changes are applied last, so a tier named in them would win over
// "speed".
InterviewCopilotSessionSettings settingsWith(const InterviewCopilotSessionSettings::Changes &changes)
{
    return InterviewCopilotSessionSettings()
        .copyWith({.modelTier = std::make_shared<const InterviewModelTier>(InterviewModelTier{QStringLiteral("speed")})})
        .copyWith(changes);
}

// Returns the keys in query order with repeats kept, so comparing the list catches a moved,
// doubled or extra parameter as well as a missing one.
QStringList keys(const QUrlQuery &query)
{
    QStringList out;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        out.append(key);
    return out;
}

} // namespace

// QTest::addColumn and QFETCH carry values in a QVariant, so these types have to be declared as
// metatypes, at global scope and ahead of the test class that uses them.
Q_DECLARE_METATYPE(InterviewCopilotSessionSettings)
Q_DECLARE_METATYPE(InterviewRoutesState::EdgePrepareMode)

class TestInterviewRepository : public QObject {
    Q_OBJECT
private slots:
    void mainPathHandshake_data()
    {
        QTest::addColumn<InterviewCopilotSessionSettings>("settings");
        QTest::addColumn<QStringList>("queryKeys");
        QTest::addColumn<QStringList>("values"); // the values of the same keys, "token" included

        // Apart from the tier these values are the defaults of the settings: a silence timeout of
        // 800, the knowledge base on, one stream. The single stream sends no audio_protocol.
        QTest::newRow("single stream, nothing optional") << settingsWith({})
            << QStringList{"type", "mode", "model_tier", "silenceTimeout", "knowledgeBase", "token"}
            << QStringList{"zh-CN", "singleStream", "speed", "800", "true", "user-token-abc"};
        QTest::newRow("double stream ends with the protocol, then the token")
            << settingsWith({.mode = Mode::doubleStream, .knowledgeBaseEnabled = false, .silenceTimeout = 1500})
            << QStringList{"type", "mode", "model_tier", "silenceTimeout", "knowledgeBase", "audio_protocol", "token"}
            << QStringList{"zh-CN", "doubleStream", "speed", "1500", "false", "framed-v1", "user-token-abc"};
        // A node id of three spaces counts as no node, so the session takes the main path and the
        // region is not sent either. The resume id holds an ampersand, a plus and a space, which
        // would split or change the value if it were not escaped.
        QTest::newRow("everything, an edge node of spaces, ids needing escapes")
            << settingsWith({.resume = Thread{QStringLiteral("r&1 +x")}, .jdAttachment = InterviewJdAttachment{42, "JD"},
                             .mode = Mode::doubleStream, .translateToCode = QStringLiteral("en-US"),
                             .selectedEdgeNodeId = QStringLiteral("   "), .selectedEdgeRegion = QStringLiteral("hk")})
            << QStringList{"resume_id", "type", "mode", "model_tier", "silenceTimeout", "knowledgeBase", "translateTo",
                           "jd_attempt_id", "audio_protocol", "token"}
            << QStringList{"r&1 +x", "zh-CN", "doubleStream", "speed", "800", "true", "en-US", "42", "framed-v1",
                           "user-token-abc"};
    }
    void mainPathHandshake()
    {
        QFETCH(InterviewCopilotSessionSettings, settings);
        QFETCH(QStringList, queryKeys);
        QFETCH(QStringList, values);
        Setup s;
        const auto result = awaitTask(s.repository.startInterviewCopilotSession(settings));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        QCOMPARE(s.state.sessionHandshakes.size(), 1);
        const auto &handshake = s.state.sessionHandshakes.first();
        QCOMPARE(handshake.path, QStringLiteral("/api/interview/session/v2"));
        // Compares order as well as content: the token has to come last, after audio_protocol
        // where that is present.
        QCOMPARE(keys(handshake.query), queryKeys);
        QStringList got;
        // Decoding fully gives back the original text, so an id such as "r&1 +x" must survive the
        // round trip unchanged.
        for (const QString &key : queryKeys)
            got.append(handshake.query.queryItemValue(key, QUrl::FullyDecoded));
        QCOMPARE(got, values);
        // The main path must open its socket without asking for an edge node first.
        QVERIFY(s.requestsTo(QStringLiteral("/api/interview/session/edge_prepare")).isEmpty());
        // Closes the channel while the service in the Setup is still alive; the Setup is destroyed
        // when the function returns.
        result.value()->close();
    }

    void edgePathSendsOnlyTheEdgeToken()
    {
        Setup s;
        // A node id that is not blank is what switches the session to the edge path.
        const auto settings = settingsWith({.mode = Mode::doubleStream, .selectedEdgeNodeId = QStringLiteral("edge-sh-1"),
                                            .selectedEdgeRegion = QStringLiteral("cn-shanghai")});
        const auto result = awaitTask(s.repository.startInterviewCopilotSession(settings));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));

        const auto prepares = s.requestsTo(QStringLiteral("/api/interview/session/edge_prepare"));
        QCOMPARE(prepares.size(), 1);
        // The prepare request carries the same session settings as the main handshake, with the
        // node and region added before audio_protocol. The user token is absent from the query
        // because it travels in the authorization header here.
        QCOMPARE(keys(prepares.first().query), (QStringList{"type", "mode", "model_tier", "silenceTimeout", "knowledgeBase",
                                                            "edge_node_id", "edge_region", "audio_protocol"}));
        // The answer instruction goes in the body, and is sent as empty text when it is not set.
        QCOMPARE(prepares.first().body, QByteArray("{\"default_answer_instruction\":\"\"}"));
        QVERIFY(!prepares.first().header("authorization").isEmpty());

        QCOMPARE(s.state.sessionHandshakes.size(), 1);
        const auto &edge = s.state.sessionHandshakes.first();
        QCOMPARE(edge.path, QStringLiteral("/edge/session"));
        // The whole query is compared, so one more parameter beside the edge token fails the test.
        // The settings already went with the prepare request.
        QCOMPARE(edge.query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{{"token", "edge-session-token-7"}}));
        QVERIFY(edge.header("authorization").isEmpty());
        // Looks through the headers by value, so the user token is found under whatever name it
        // might be sent.
        for (const auto &[name, value] : edge.headers)
            QVERIFY2(!value.contains("user-token-abc"), name.constData());
        result.value()->close();
    }

    void edgePrepareAnswersThatOpenNothing_data()
    {
        using EdgeMode = InterviewRoutesState::EdgePrepareMode;
        QTest::addColumn<EdgeMode>("mode");
        QTest::addColumn<QString>("failure");
        QTest::newRow("blank token") << EdgeMode::MissingCredentials
                                     << "FormatException: Edge prepare response is missing WebSocket credentials";
        QTest::newRow("remote address in clear") << EdgeMode::RemoteAddressInClear
                                                 << "FormatException: Edge prepare response WebSocket address must use wss";
        QTest::newRow("service failure") << EdgeMode::Refused << "API Error httpStatusCode: 500";
    }
    void edgePrepareAnswersThatOpenNothing()
    {
        QFETCH(InterviewRoutesState::EdgePrepareMode, mode);
        QFETCH(QString, failure);
        Setup s;
        s.state.edgePrepareMode = mode;
        const auto result = awaitTask(s.repository.startInterviewCopilotSession(
            settingsWith({.selectedEdgeNodeId = QStringLiteral("edge-sh-1")})));
        QVERIFY(result.isError());
        // Compares the start of the text, which leaves room for details that an error may add
        // after the status code.
        QVERIFY2(result.error().toString().startsWith(failure), qPrintable(result.error().toString()));
        // A prepare reply that cannot be used must end the start there, with no fallback to the
        // main session path.
        QVERIFY(s.state.sessionHandshakes.isEmpty());
    }

    void refusedLanguageRoute_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("isRejection");
        QTest::newRow("unsupported pair") << "unsupported_translation_pair" << true;
        QTest::newRow("route unavailable") << "language_route_unavailable" << true;
        // The counterexample: the same kind of refusal with a reason outside the language group
        // must stay an ordinary ApiError.
        QTest::newRow("not a language reason") << "insufficient_points" << false;
    }
    void refusedLanguageRoute()
    {
        QFETCH(QString, reason);
        QFETCH(bool, isRejection);
        Setup s;
        s.state.edgePrepareMode = InterviewRoutesState::EdgePrepareMode::LanguageRejected;
        s.state.edgeRejectionReason = reason;
        const auto result = awaitTask(s.repository.startInterviewCopilotSession(
            settingsWith({.selectedEdgeNodeId = QStringLiteral("edge-sh-1")})));
        QVERIFY(result.isError());
        const auto *rejected = result.errorAs<InterviewLanguageRejectedException>();
        // Checks both directions, so a language reason that is not converted fails just as a
        // foreign reason that is.
        QCOMPARE(rejected != nullptr, isRejection);
        if (rejected) {
            QCOMPARE(rejected->reason, reason);
            // One text whatever the reason, in the interface language when it is read.
            AppTranslator translator(nullptr);
            QCOMPARE(rejected->toString(), QStringLiteral("面试语言或翻译组合已不可用，请确认语言设置。"));
            // The same exception object is read again after the switch to English. Its text must
            // therefore be looked up in toString() and not stored when the exception is made.
            translator.apply(AppLocale(QStringLiteral("en")));
            QCOMPARE(rejected->toString(),
                     QStringLiteral("The interview language or translation pair is no longer available. "
                                    "Please check your language settings."));
        } else {
            QCOMPARE(result.errorAs<ApiError>()->businessCode, 400107);
        }
    }

    void noModelTierFailsBeforeAnyRequest()
    {
        Setup s;
        // Default settings hold no model tier, which is the one thing settingsWith() adds.
        const auto result = awaitTask(s.repository.startInterviewCopilotSession(InterviewCopilotSessionSettings()));
        QVERIFY(result.errorAs<InterviewModelTierNotLoadedException>());
        QVERIFY(s.fixture.service().requests().isEmpty());
        QVERIFY(s.state.sessionHandshakes.isEmpty());
    }

    void modelTiers()
    {
        Setup s;
        const auto tiers = awaitTask(s.repository.getInterviewModelTiers());
        QVERIFY2(tiers.isOk(), qPrintable(tiers.toString()));
        QCOMPARE(tiers.value().tiers.size(), 2);
        QCOMPARE(tiers.value().tiers[0]->id, QStringLiteral("speed"));
        QCOMPARE(tiers.value().tiers[1]->id, QStringLiteral("quality"));
        QCOMPARE(tiers.value().defaultTier()->id, QStringLiteral("speed"));

        // Flipped after a good read, so the second call must report the malformed reply and not
        // hand back the tiers read earlier.
        s.state.brokenModelTiers = true;
        const auto broken = awaitTask(s.repository.getInterviewModelTiers());
        QVERIFY(broken.errorAs<FormatException>());
    }

    void edgeNodesAndBalance()
    {
        Setup s;
        const auto nodes = awaitTask(s.repository.listInterviewEdgeNodes());
        QVERIFY2(nodes.isOk(), qPrintable(nodes.toString()));
        QCOMPARE(nodes.value().size(), 2);
        QVERIFY(nodes.value()[0].healthy && nodes.value()[0].ready);
        QCOMPARE(nodes.value()[1].id, QStringLiteral("edge-hk-1"));
        QVERIFY(!nodes.value()[1].healthy); // "true" as text is not true

        // The balance is the signed-in account's points.
        AccountStandIn *accounts = accountStandIn(s.fixture.service());
        // Replaces the token the Setup came with. The balance follows the token, so it has to
        // belong to the account whose points are set below.
        s.api.credentials.setToken(
            accounts->signIn(QStringLiteral("13800000000"), QStringLiteral("13800000000"), QString()));
        accounts->account(QStringLiteral("13800000000"))->points = 1200;
        QCOMPARE(awaitTask(s.repository.getUserBalance()).value(), qint64(1200));
        accounts->account(QStringLiteral("13800000000"))->pointsAsText = true;
        // Points sent as text are refused with a FormatException and not converted to a number.
        QVERIFY(awaitTask(s.repository.getUserBalance()).errorAs<FormatException>());
    }

    void hotwords()
    {
        Setup s;
        QCOMPARE(awaitTask(s.repository.listInterviewHotwords()).value(),
                 (QList<InterviewHotword>{{"Kubernetes"}, {"gRPC"}}));
        const auto replaced = awaitTask(s.repository.replaceInterviewHotwords({}));
        QVERIFY(replaced.isOk() && replaced.value().isEmpty());
        // An empty list is still sent, as an empty items array, and so clears the hotwords.
        // constLast() reads the newest request, so this check has to follow its call before
        // another one is made.
        QCOMPARE(s.fixture.service().requests().constLast().body, QByteArray("{\"items\":[]}"));
        (void)awaitTask(s.repository.replaceInterviewHotwords({"Redis", "消息队列"}));
        QCOMPARE(s.fixture.service().requests().constLast().body,
                 QByteArray("{\"items\":[{\"text\":\"Redis\"},{\"text\":\"消息队列\"}]}"));

        const auto generated = awaitTask(s.repository.generateInterviewHotwords(false, 9, QStringLiteral("5")));
        // The generated words are returned to the caller; with apply false the request asks the
        // service not to apply them.
        QCOMPARE(generated.value().items, (QList<InterviewHotword>{{"Redis"}, {"消息队列"}}));
        // The resume id arrives as the text "5" and goes out as the number 5.
        QCOMPARE(s.fixture.service().requests().constLast().body,
                 QByteArray("{\"resume_id\":5,\"jd_analysis_attempt_id\":9,\"apply\":false}"));
        (void)awaitTask(s.repository.generateInterviewHotwords(false, std::nullopt, QStringLiteral("0x10")));
        // The text is parsed with its base prefix, so "0x10" becomes 16. Without a JD attempt the
        // key is left out of the body and not sent as null.
        QCOMPARE(s.fixture.service().requests().constLast().body, QByteArray("{\"resume_id\":16,\"apply\":false}"));
    }

    // "abc" is no number at all, while "0" and "-5" parse but fall below the smallest accepted id,
    // 1. These cases share one message that ends with the text as given.
    void hotwordGenerationNeedsAPositiveResumeId_data()
    {
        QTest::addColumn<QString>("resumeId");
        QTest::newRow("letters") << "abc";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
        QTest::newRow("empty") << "";
    }
    void hotwordGenerationNeedsAPositiveResumeId()
    {
        QFETCH(QString, resumeId);
        Setup s;
        const auto result = awaitTask(s.repository.generateInterviewHotwords(false, std::nullopt, resumeId));
        QVERIFY(result.isError());
        QCOMPARE(result.errorAs<FormatException>()->message, QStringLiteral("resumeId must be a positive integer: ") + resumeId);
        QVERIFY(s.fixture.service().requests().isEmpty());
    }

    // The relay attempt ends at the first of: handshake, caller gives up, time limit (at most 10 s).
    void connectToPc_data()
    {
        QTest::addColumn<QString>("peer"); // "relay", "silent"
        QTest::addColumn<qint64>("limitMs");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("failure"); // "" for a connection
        QTest::newRow("relay answers") << "relay" << qint64(30'000) << false << "";
        // With a limit of 0 the attempt times out even though the relay would answer and the clock
        // is not advanced.
        QTest::newRow("no time at all") << "relay" << qint64(0) << false << "TimeoutException: PC relay connection timed out";
        QTest::newRow("30 s waits 10 s") << "silent" << qint64(30'000) << false << "TimeoutException: PC relay connection timed out";
        QTest::newRow("caller gives up") << "silent" << qint64(5'000) << true << "NetworkException: PC relay connection cancelled";
    }
    void connectToPc()
    {
        QFETCH(QString, peer);
        QFETCH(qint64, limitMs);
        QFETCH(bool, cancel);
        QFETCH(QString, failure);
        QWebSocketServer relay(QStringLiteral("relay"), QWebSocketServer::NonSecureMode);
        QTcpServer silent; // accepts and never answers the handshake
        // No port is given, so the system picks a free one for each server. Both must listen
        // before the port is read.
        QVERIFY(relay.listen(QHostAddress::LocalHost) && silent.listen(QHostAddress::LocalHost));
        const quint16 port = peer == QLatin1String("relay") ? relay.serverPort() : silent.serverPort();

        Setup s;
        FakeClock clock;
        // Built directly so that it takes the fake clock: the time limit then passes through
        // advance() and the test need not wait ten real seconds.
        InterviewApiImpl api(s.api.client.get(), &clock);
        auto cancellation = std::make_shared<PcRelayConnectCancellation>();
        std::optional<Result<WebSocketChannel>> result;
        // The coroutine uses the lambda's captures after it is suspended, so the lambda and the
        // locals it refers to must outlive it. Calling a temporary lambda here would leave
        // dangling references.
        auto run = [&]() -> QCoro::Task<> {
            result = co_await api.connectToPc(QStringLiteral("127.0.0.1"), port, cancellation, limitMs);
        };
        auto task = run();
        if (peer == QLatin1String("silent") && limitMs > 0) {
            // Waits for the TCP connection, so that the cancel or the timeout hits an attempt that
            // is waiting for the handshake.
            QTRY_VERIFY(silent.hasPendingConnections());
            if (cancel) {
                cancellation->cancel();
            } else {
                // The 30,000 ms asked for are cut to 10,000: at 9,999 the attempt is still open,
                // and one more millisecond ends it.
                clock.advance(9'999);
                QVERIFY(!result.has_value());
                clock.advance(1);
            }
        }
        QTRY_VERIFY(result.has_value());
        if (failure.isEmpty()) {
            QVERIFY2(result->isOk(), qPrintable(result->toString()));
            QCOMPARE(result->value()->state(), QAbstractSocket::ConnectedState);
            QCOMPARE(result->value()->requestUrl().path(), QStringLiteral("/"));
        } else {
            QCOMPARE(result->error().toString(), failure);
        }
    }

    // The factories read only what is registered before them.
    void containerBuildsTheRepository()
    {
        ServiceContainer container;
        // Registers the factories; the read below then has to resolve the whole chain with a
        // default environment.
        providersRemote(container, ServiceEnvironment{});
        QVERIFY(dynamic_cast<InterviewRepositoryImpl *>(container.read<InterviewRepository>()));
        // Asked after the read, because creating the repository is what creates the API it depends
        // on.
        QVERIFY(container.isCreated<InterviewApi>());
    }

    void inSessionSettingsEncoding()
    {
        Setup s;
        // The cut text that is given does not reach the wire: the key stays, with empty text. An
        // unset knowledge base is null, which keeps it apart from true and false, while unset
        // texts are empty. The keys stay in a fixed order because the result is compared as a
        // string.
        QCOMPARE(s.repository.encodeInterviewCopilotInSessionSettings({.question = "为什么离职？", .cut = "dropped"}),
                 QStringLiteral("{\"question\":\"为什么离职？\",\"cut\":\"\",\"model_tier\":\"\",\"knowledge_base\":null,\"answer_instruction\":\"\"}"));
        QCOMPARE(s.repository.encodeInterviewCopilotInSessionSettings({.knowledgeBase = true}),
                 QStringLiteral("{\"question\":\"\",\"cut\":\"\",\"model_tier\":\"\",\"knowledge_base\":true,\"answer_instruction\":\"\"}"));
    }
};


// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it or
// its meta-object code would be missing at link time.
KESTROVA_TEST_MAIN(TestInterviewRepository)
#include "tst_interview_repository.moc"
