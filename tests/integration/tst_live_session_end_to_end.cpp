// A live session end to end: a fake host feeds PCM through the host's real desktop audio
// channel, the library's capture client and desktop source hand it to the session
// coordinator, which streams it to the stand-in of the service over a real socket; the
// stand-in's transcript and message frames come back as messages.
#include "application/interview/interview_diagnostics_payload.h"
#include "application/interview/interview_session_coordinator.h"
#include "coro_wait.h"
#include "data/repositories/interview/interview_language_catalog_repository.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/api/interview_api.h"
#include "data/services/preferences/preferences_store.h"
#include "interview_routes.h"
#include "local_service_fixture.h"
#include "mac_desktop_audio_channel.h"
#include "platform/audio/mac_desktop_audio_source.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include "data/services/analytics/app_info.h"
#include "data/services/api/api_client.h"
#include "data/services/api/session_credentials.h"

#include <QNetworkAccessManager>
#include <QtEndian>
#include <QtTest>

#include <cmath>

using testsupport::awaitTask;
using Frame = InterviewRoutesState::ReceivedFrame;

namespace {

// The capture engine behind the host's channel: it grants, starts at once and lets the
// test feed frames as the engine would send them.
class FeedingCapture : public MacDesktopAudioCapturing {
public:
    // The test compares this with the sources a two-stream session needs, so a start that asked
    // for one voice alone would show here.
    QSet<QString> startedWith;
    // Counted rather than flagged, so that a second stop of the same session would fail the test's
    // check for exactly one.
    int stops = 0;

    QVariantMap permissionStatus() override
    {
        return {{QStringLiteral("screen_capture_granted"), true}, {QStringLiteral("microphone_granted"), true}};
    }
    void requestPermissions(const QSet<QString> &, std::function<void(const QVariantMap &)> completion) override
    {
        // The answer is given before the call returns, so the start of the session never waits on
        // a permission prompt.
        completion(permissionStatus());
    }
    void start(const QSet<QString> &sources, StartCompletion completion) override
    {
        startedWith = sources;
        // An empty optional reports a start without an error, given before the call returns;
        // frames then wait for the test to call feed().
        completion(std::nullopt);
    }
    void stop(std::function<void()> completion) override
    {
        ++stops;
        // A std::function may be empty, and calling an empty one throws, so a stop without a
        // completion is only counted.
        if (completion)
            completion();
    }
    // Builds one audio event in the map form the channel passes on. The sequence is the source's
    // own count; the test checks that the service sees another, running over both sources. Called
    // only after the session start has succeeded.
    void feed(const QString &source, qint64 sequence, const QByteArray &pcm)
    {
        onEvent({{QStringLiteral("type"), QStringLiteral("audio_frame")},
                 {QStringLiteral("source"), source},
                 {QStringLiteral("format"), QStringLiteral("pcm_s16le_16k_mono")},
                 {QStringLiteral("sequence"), sequence},
                 {QStringLiteral("timestamp_ms"), QDateTime::currentMSecsSinceEpoch()},
                 {QStringLiteral("bytes"), pcm}});
    }
};

// Answers each event with success and sends nothing, so the requests the service sees come from
// the session alone.
class NoAnalytics : public AppAnalyticsService {
public:
    QCoro::Task<bool> track(QString, AnalyticsProperties) override { co_return true; }
};

// 20 ms of a tone at 16 kHz, its phase continuing from frame to frame.
QByteArray toneFrame(int index, double hz)
{
    // 20 ms at 16,000 samples a second is 320 samples, and at two bytes each 640 bytes. The loop
    // below writes every one of them, so the buffer may start uninitialized.
    QByteArray pcm(640, Qt::Uninitialized);
    for (int i = 0; i < 320; ++i) {
        // Time runs from the start of the tone: frame 1 begins at sample 320, which is 0.02 s. A
        // 440 Hz tone makes 8.8 cycles in a frame, so neighbouring frames hold different bytes and
        // a swapped pair would not compare equal.
        const double t = double(index * 320 + i) / 16000.0;
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * hz * t)), pcm.data() + 2 * i);
    }
    return pcm;
}

} // namespace

class TestLiveSessionEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void hostAudioReachesTheServiceAndMessagesComeBack();
};

void TestLiveSessionEndToEnd::hostAudioReachesTheServiceAndMessagesComeBack()
{
    LocalServiceFixture fixture;
    InterviewRoutesState &service = interviewRoutesState(fixture.service());

    // The host's side.
    BinaryMessenger host, app;
    // The two messengers stand for the two ends of the platform channel: the channel registers on
    // the host end and the capture client below calls from the app end.
    BinaryMessenger::connectPair(&host, &app);
    FeedingCapture capture;
    MacDesktopAudioChannel channel(&capture);
    channel.registerChannels(&host);

    // The library's side, as the copilot view model wires it.
    PlatformAppInfoProvider appInfo{PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("1"), QStringLiteral("com.brevant.kestrova")}};
    PlatformAppDeviceInfoProvider deviceInfo;
    SessionCredentials credentials;
    credentials.setToken(QStringLiteral("user-token-abc"));
    QNetworkAccessManager network;
    BaseApiClient api(&network, ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), fixture.port()},
                      &credentials, &deviceInfo, &appInfo, []() -> QCoro::Task<HttpHeaders> { co_return HttpHeaders{}; });
    InterviewApiImpl interviewApi(&api);
    TemporaryPreferences prefs;
    InterviewRepositoryImpl repository(&interviewApi, std::make_unique<InterviewLanguageCatalogRepository>(
                                                          &interviewApi, api.origin().text(),
                                                          std::make_shared<PreferencesStore>(prefs.filePath())));
    MethodChannelDesktopAudioCaptureClient captureClient(&app);
    MacDesktopAudioSource desktop(&captureClient);
    NoAnalytics analytics;
    // Declared after everything it is given a pointer to, so it is destroyed before them.
    InterviewSessionCoordinator coordinator(
        &analytics, &repository, nullptr, &desktop, false,
        [](const InterviewSessionDiagnosticsSnapshot &s) {
            return interviewDiagnosticsPayload(s, {}, QDateTime::currentMSecsSinceEpoch());
        });
    QList<InterviewCopilotMessage> messages;
    connect(&coordinator, &InterviewSessionCoordinator::messageReceived, this,
            [&messages](const InterviewCopilotMessage &m) { messages << m; });
    QStringList errors;
    connect(&coordinator, &InterviewSessionCoordinator::errorOccurred, this, [&errors](const QString &e) { errors << e; });

    InterviewSessionStartRequest request;
    // Both voices are asked for through this mode; the set of started sources checked below
    // follows from it.
    request.settings = InterviewCopilotSessionSettings().copyWith(
        {.mode = InterviewCopilotSessionMode::doubleStream,
         .modelTier = std::make_shared<const InterviewModelTier>(InterviewModelTier{QStringLiteral("speed")})});
    const auto started =
        awaitTask(coordinator.startSessionOperation(std::make_shared<const InterviewSessionStartRequest>(request)));
    QVERIFY2(started.result.isOk(), qPrintable(started.result.toString()));
    QCOMPARE(capture.startedWith, (QSet<QString>{"system", "microphone"}));

    // Two seconds of both voices, interleaved as the engine sends them.
    QList<QByteArray> fed;
    QList<int> sources;
    // Even turns are the computer's sound and odd ones the microphone, 50 frames each. With i / 2
    // as the source's own sequence, turns 0, 1, 2 and 3 feed system 0, microphone 0, system 1 and
    // microphone 1.
    for (int i = 0; i < 100; ++i) {
        const bool mic = i % 2 == 1;
        fed << toneFrame(i / 2, mic ? 220.0 : 440.0);
        sources << (mic ? 2 : 1);
        capture.feed(mic ? QStringLiteral("microphone") : QStringLiteral("system"), i / 2, fed.last());
    }
    QVERIFY(QTest::qWaitFor([&] {
        int framed = 0;
        // Other kinds of frame may arrive on the same socket, so just the framed audio is counted.
        for (const Frame &f : service.receivedFrames)
            framed += f.kind == Frame::Kind::Framed;
        return framed == 100;
    }, 10000));
    QList<Frame> framed;
    for (const Frame &f : service.receivedFrames)
        if (f.kind == Frame::Kind::Framed)
            framed << f;
    for (int i = 0; i < framed.size(); ++i) {
        // The service sees one sequence over both sources. The fourth frame arrives as sequence 3
        // from source 2, although the capture numbered it 1.
        QCOMPARE(framed.at(i).sequence, quint32(i));
        QCOMPARE(framed.at(i).source, sources.at(i));
        QCOMPARE(framed.at(i).format, 2);
        // The first 16 bytes stand before the audio; what follows must be the fed PCM unchanged,
        // byte for byte.
        QCOMPARE(framed.at(i).bytes.mid(16), fed.at(i));
    }

    // The stand-in's script: two partial transcripts of one utterance and a message.
    QVERIFY(QTest::qWaitFor([&] { return messages.size() == 3; }, 10000));
    // A later partial of an utterance keeps its id, which is how a reader knows to replace the
    // earlier text.
    QCOMPARE(messages.at(0).id, messages.at(1).id);
    QVERIFY(!messages.at(1).sound.isEmpty());
    QCOMPARE(messages.at(2).id, QStringLiteral("m-1"));
    QVERIFY(!messages.at(2).answer.isEmpty());
    QVERIFY(errors.isEmpty());

    awaitTask(coordinator.close());
    QCOMPARE(capture.stops, 1);
    // The service learns of the closed socket through the event loop, so its count may drop some
    // time after close() has ended.
    QVERIFY(QTest::qWaitFor([&] { return service.openSessionSockets == 0; }, testsupport::kEventWaitMs));
    awaitTask(coordinator.dispose());
}

KESTROVA_TEST_MAIN(TestLiveSessionEndToEnd)
#include "tst_live_session_end_to_end.moc"
