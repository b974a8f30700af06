/*
 * Checks the view model that starts the analysis of one resume, recovers a start whose outcome is
 * unknown, and follows the attempt to its end. Most tests put the real API, repository and
 * preferences classes over a local service, then compare what the view model shows with the
 * requests received, the stored intent and the analytics events. A create flushes the resume's
 * saves, stores an intent with its request id, sends the request and clears the intent once the
 * outcome is known. Polling runs on a fake clock while answers arrive through the real event loop,
 * so a test that advances the clock has to wait for the answer before it advances again.
 */
#include "account_routes.h"
#include "coro_wait.h"
#include "data/repositories/resume_analysis/resume_analysis_pending_create_store.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/api/resume_analysis_api.h"
#include "data/services/api/user/user_api.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "fake_clock.h"
#include "local_service_fixture.h"
#include "resume_only_interview_repository.h"
#include "resume_analysis_fakes.h"
#include "resume_analysis_routes.h"
#include "stand_in_api_client.h"
#include "temp_preferences.h"
#include "ui/resume_analysis/view_models/resume_analysis_view_model.h"
#include "utils/detach.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using testsupport::awaitTask;
using Kind = ResumeAnalysisIssueKind;
using S = ResumeAnalysisAttemptStatus;

Q_DECLARE_METATYPE(ResumeAnalysisIssueKind)

namespace {

// The JSON records of the damaged intent test spell this id out as 42, so the two have to change
// together.
constexpr qint64 kResumeId = 42;

// Keeps events in the order in which they were tracked, so tests can ask for the first action or
// for the latest event of a given action.
class RecordingAnalytics : public AppAnalyticsService {
public:
    QList<AnalyticsProperties> events; // of "resume_analysis_action"
    QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties) override
    {
        // Events with other names are dropped but get the same answer, so the view model sees no
        // difference.
        if (eventName == QLatin1String("resume_analysis_action"))
            events.append(properties);
        co_return true;
    }
    // Returns the value of the first matching key. An absent key gives an invalid QVariant, which
    // converts to false, 0 or an empty string in the checks.
    static QVariant value(const AnalyticsProperties &properties, const char *key)
    {
        for (const auto &[k, v] : properties) {
            if (k == QLatin1String(key))
                return v;
        }
        return {};
    }
    QStringList actions() const
    {
        QStringList out;
        for (const auto &e : events)
            out.append(value(e, "action").toString());
        return out;
    }
    // The last event of that action.
    AnalyticsProperties last(const QString &action) const
    {
        // Searches from the newest event backwards, because one test can submit twice: the retry
        // test needs the second submit_clicked, not the first.
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (value(*it, "action").toString() == action)
                return *it;
        }
        return {};
    }
};

// The resume calls of the interview repository that the save queue makes; saves answer at
// once with scripted results.
class FakeResumeStorage : public ResumeOnlyInterviewRepository {
public:
    QList<Result<void>> saveResults; // Ok when none is left
    int saves = 0;
    bool slowSaves = false; // answer after a real millisecond instead of at once

    QCoro::Task<Result<ListThreads>> listResumes(int) override { co_return Result<ListThreads>::ok(ListThreads{1, {}}); }
    QCoro::Task<Result<Thread>> getResume(QString) override { return unused<Thread>(); }
    QCoro::Task<Result<QString>> createResume(QString) override { return unused<QString>(); }
    QCoro::Task<Result<void>> updateResume(QString, Resume) override
    {
        // Counted when the save starts, so a save that is still waiting below is already included.
        ++saves;
        // Waits in real time, not on the fake clock, so the save goes through the event loop and
        // ends without the test advancing anything.
        if (slowSaves)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Each scripted result is used once, in order. A list with one error therefore makes the
        // first save fail and the next succeed.
        co_return saveResults.isEmpty() ? Result<void>::ok() : saveResults.takeFirst();
    }
    QCoro::Task<Result<void>> updateResumeTitle(QString, QString) override { co_return Result<void>::ok(); }
    QCoro::Task<Result<void>> deleteResume(QString) override { co_return Result<void>::ok(); }
};

// Everything a view model needs, over the local service with a fake clock. The stand-in,
// the preferences file and the resume save queue outlive the view models made from them,
// as a restart of the app leaves the service and the preferences behind.
struct Fixture {
    // Members are built in this order and destroyed in reverse, and most of them take a pointer or
    // reference to one above. Moving a member up could hand out something that is not built yet.
    LocalServiceFixture service;
    StandInApiClient api{service};
    // The service's own state, not a copy: a change made here by a test shapes the next answers.
    ResumeAnalysisRoutesState &state = resumeAnalysisRoutesState(service.service());
    QString accountKey = QStringLiteral("+8613800000042");
    TemporaryPreferences file;
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(file.filePath());
    SharedPreferencesService preferences{store, SecretStore::shared()};
    SharedPreferencesResumeAnalysisPendingCreateStore pendingStore{&preferences};
    AnalyticsIdentityService identity{store, []() { return QStringLiteral("uuid"); }};
    UserApiImpl userApi{api.client.get()};
    UserRepositoryImpl users{&userApi, &identity};
    ResumeAnalysisApiImpl analysisApi{api.client.get()};
    ResumeAnalysisRepositoryImpl repository{&analysisApi};
    FakeResumeStorage storage;
    ResumeViewModel resumes{&storage};
    RecordingAnalytics analytics;
    FakeClock clock;
    // Each new intent takes one id from the front, so the number left tells how many were drawn. A
    // test that needs more than three has to add some, since takeFirst requires a list that is not
    // empty.
    QStringList requestIds{QStringLiteral("req-1"), QStringLiteral("req-2"), QStringLiteral("req-3")};

    // The token has to be set before a view model sends anything, so that its requests belong to
    // the account that account() looks up.
    Fixture() { api.credentials.setToken(accountStandIn(service.service())->signIn(accountKey, accountKey, QString())); }

    // Each call makes a fresh view model over the same service, preferences and save queue. The id
    // callback captures this fixture, so the view model must be gone before the fixture is; tests
    // get that by declaring the fixture first.
    std::unique_ptr<ResumeAnalysisViewModel> make(const QString &resumeId = QString::number(kResumeId))
    {
        return std::make_unique<ResumeAnalysisViewModel>(&analytics, &pendingStore, &repository, &resumes, resumeId,
                                                         &users, &clock, [this]() { return requestIds.takeFirst(); });
    }
    AccountStandIn::Account &account() { return *accountStandIn(service.service())->account(accountKey); }
    // Has to equal the key that the pending store uses, since tests read and write it directly.
    // For resume 42 it is RESUME_ANALYSIS_PENDING_CREATE_42.
    QString pendingKey() const { return QStringLiteral("RESUME_ANALYSIS_PENDING_CREATE_%1").arg(kResumeId); }
    // Looks at the raw key rather than reading through the pending store, so a record that cannot
    // be parsed still counts as present.
    bool hasPendingRecord() { return store->containsKey(pendingKey()); }
    // Lists the body of each create request received since the requests were last cleared, refused
    // and unanswered ones included. A resend by the network layer adds an entry of its own.
    QList<QJsonObject> createBodies()
    {
        QList<QJsonObject> out;
        for (const auto &request : service.service().requests()) {
            if (request.path == QLatin1String("/api/resume-analysis/analyze"))
                out.append(QJsonDocument::fromJson(request.body).object());
        }
        return out;
    }
    // Compares the whole path, so reads of the attempt list do not count.
    int detailReads(qint64 attemptId)
    {
        int n = 0;
        for (const auto &request : service.service().requests())
            n += request.path == QStringLiteral("/api/resume-analysis/attempts/%1").arg(attemptId);
        return n;
    }
};

// Reads the issue that the screen would show. The action and polling issues can also be read
// separately, and some tests do so to tell where an issue came from.
std::optional<Kind> issueKind(const ResumeAnalysisViewModel &vm)
{
    const auto issue = vm.issue();
    return issue ? std::optional<Kind>(issue->kind) : std::nullopt;
}

std::optional<qint64> selectedId(const ResumeAnalysisViewModel &vm)
{
    return vm.selectedAttempt() ? std::optional<qint64>(vm.selectedAttempt()->attemptId) : std::nullopt;
}

} // namespace

// Qt Test runs the slots in the order of this declaration and pairs each _data slot with the test
// of the same name.
class TestResumeAnalysisViewModel : public QObject {
    Q_OBJECT
private slots:
    void tierOptions_data();
    void tierOptions();
    void invalidResumeId_data();
    void invalidResumeId();
    void loadSelectsByDefault();
    void createFollowsTheAttempt();
    void droppedConnectionAdoptsTheOneNewAttempt();
    void droppedConnectionWithTwoNewAttemptsKeepsTheIntent();
    void restartAfterIntentWriteRestoresAndResends();
    void restartAfterIntentWriteAdoptsTheAttempt();
    void refusedCreates_data();
    void refusedCreates();
    void damagedStoredIntentIsReportedOnceThenRemoved_data();
    void damagedStoredIntentIsReportedOnceThenRemoved();
    void refusedIntentWriteSendsNothing();
    void failedSaveStopsTheCreate();
    void editsThatNeverSettleEndTheFlush();
    void twoQuickCreatesSendOneRequest();
    void knownShortfallIsReportedWithoutARequest();
    void pollingPace();
    void threeFailedPollsInterrupt();
    void pollingTimesOut();
    void resumeAfterLongPausePollsOnce();
    void pollEndDuringAListReadReadsAgain_data();
    void pollEndDuringAListReadReadsAgain();
    void growingPageCountIsCapped();
    void disposeSilencesLateAnswers();
    void screenRowsAndCommands();
};

// The rows pin the mapping: standard takes the free tier while its quota is open and the general
// tier otherwise, deep takes good, and precision takes best. An option without its backend tier is
// left out, and unknown tiers add nothing.
void TestResumeAnalysisViewModel::tierOptions_data()
{
    QTest::addColumn<QStringList>("tierIds");
    QTest::addColumn<bool>("freeQuotaUsed");
    QTest::addColumn<QStringList>("expected"); // "display:backend"
    QTest::newRow("free quota open") << QStringList{"free", "general", "good", "best"} << false
                                     << QStringList{"standard:free", "deep:good", "precision:best"};
    QTest::newRow("free quota used") << QStringList{"free", "general", "good", "best"} << true
                                     << QStringList{"standard:general", "deep:good", "precision:best"};
    QTest::newRow("no good tier") << QStringList{"general", "best"} << true
                                  << QStringList{"standard:general", "precision:best"};
    // Best comes first in the input but last in the result: options keep the order standard, deep,
    // precision.
    QTest::newRow("service order does not matter") << QStringList{"best", "good", "free"} << false
                                                   << QStringList{"standard:free", "deep:good", "precision:best"};
    QTest::newRow("none known") << QStringList{"ultra"} << false << QStringList{};
}

void TestResumeAnalysisViewModel::tierOptions()
{
    QFETCH(QStringList, tierIds);
    QFETCH(bool, freeQuotaUsed);
    QFETCH(QStringList, expected);
    ResumeAnalysisConfig config;
    config.freeQuotaUsed = freeQuotaUsed;
    // The last field is true for the id "free" alone; name and number are the same kind of filler
    // for every tier and play no part in the expected text.
    for (const QString &id : tierIds)
        config.tiers.append({id, id, 10, id == QLatin1String("free")});
    // Joining both names into one text lets a single list comparison check the mapping, the order
    // and the left-out options.
    QStringList got;
    for (const auto &option : resumeAnalysisTierOptions(config))
        got.append(resumeAnalysisDisplayTierName(option.displayTier) + QLatin1Char(':') + option.backendTier.id);
    QCOMPARE(got, expected);
}

// A resume id has to be a whole number above zero; zero, a negative number and plain text are each
// refused.
void TestResumeAnalysisViewModel::invalidResumeId_data()
{
    QTest::addColumn<QString>("resumeId");
    QTest::newRow("0") << "0";
    QTest::newRow("-3") << "-3";
    QTest::newRow("text") << "abc";
}

void TestResumeAnalysisViewModel::invalidResumeId()
{
    QFETCH(QString, resumeId);
    Fixture f;
    auto vm = f.make(resumeId);
    QSignalSpy changed(vm.get(), &ResumeAnalysisViewModel::changed);
    // Drops whatever the service has received so far, so that the empty list below speaks for load
    // alone.
    f.service.service().clearRequests();
    awaitTask(vm->load());
    QCOMPARE(issueKind(*vm), std::optional<Kind>(Kind::invalidResumeId));
    QCOMPARE(changed.size(), 1); // only notifies
    QVERIFY(f.service.service().requests().isEmpty());
}

// With one running and one succeeded attempt the running one is selected and followed.
void TestResumeAnalysisViewModel::loadSelectsByDefault()
{
    Fixture f;
    // The third argument is how many reads the attempt stays active before it takes the given end
    // status. With 0 it is finished from the start; with 100 it outlasts this test.
    f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 0, 1'000);
    const qint64 running = f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 100, 2'000);
    f.state.addAttempt(kResumeId + 1, QStringLiteral("succeeded"), 0, 3'000); // another resume: not listed
    auto vm = f.make();
    awaitTask(vm->load());
    QCOMPARE(vm->attempts().size(), 2);
    QCOMPARE(selectedId(*vm), std::optional<qint64>(running));
    QVERIFY(!vm->isStartingNew());
    QCOMPARE(vm->pollingAttemptId(), std::optional<qint64>(running));
    // The selected attempt is the active one itself, so no older report is shown in its place.
    QVERIFY(vm->showingPreviousReportWhileActive() == false);
    QCOMPARE(vm->balance(), std::optional<qint64>(1000));
    QCOMPARE(f.analytics.actions().first(), QStringLiteral("workspace_opened"));
}

// A plain create: intent written, request sent, intent cleared, attempt selected and polled
// to its end, then the list and balance refresh.
void TestResumeAnalysisViewModel::createFollowsTheAttempt()
{
    Fixture f;
    auto vm = f.make();
    awaitTask(vm->load());
    // With no attempts there is nothing to select, so load goes straight to the state for starting
    // a new one.
    QVERIFY(vm->isStartingNew());
    QVERIFY(vm->canCreate());
    vm->selectDisplayTier(ResumeAnalysisDisplayTier::deep);
    awaitTask(vm->createAnalysis());
    QCOMPARE(f.createBodies().size(), 1);
    QCOMPARE(f.createBodies().first().value(QStringLiteral("request_id")).toString(), QStringLiteral("req-1"));
    QCOMPARE(f.createBodies().first().value(QStringLiteral("tier")).toString(), QStringLiteral("good"));
    // The intent has to be gone from both the preferences and the view model; a record left behind
    // would be taken up again by the next load.
    QVERIFY(!f.hasPendingRecord());
    QVERIFY(!vm->hasPendingCreate());
    QVERIFY(selectedId(*vm));
    const qint64 id = *selectedId(*vm);
    QCOMPARE(vm->pollingAttemptId(), std::optional<qint64>(id));
    // The account had 1000 points and the good tier took 60, so the shown balance is 940 without
    // the test asking for a refresh.
    QCOMPARE(vm->balance(), std::optional<qint64>(940));
    const auto clicked = f.analytics.last(QStringLiteral("submit_clicked"));
    QCOMPARE(RecordingAnalytics::value(clicked, "retry").toBool(), false);
    QCOMPARE(RecordingAnalytics::value(clicked, "backend_tier").toString(), QStringLiteral("good"));

    // The new attempt is queued, the first poll finds it running and the second finds it done.
    // Each step waits for its answer, because the next timer is armed after that.
    f.clock.advance(1000);
    QTRY_COMPARE(vm->selectedAttempt()->status, S::running);
    f.clock.advance(1000);
    QTRY_COMPARE(vm->selectedAttempt()->status, S::succeeded);
    QVERIFY(vm->selectedAttempt()->reportV5);
    QVERIFY(!vm->pollingAttemptId());
    QVERIFY(f.analytics.actions().contains(QStringLiteral("analysis_completed")));
    // The selected attempt changes with the poll, but its list row follows from a separate read
    // after the end, so it is awaited.
    QTRY_COMPARE(vm->attempts().first().status, S::succeeded);
}

// The service made the attempt but the answer never arrived: the one new attempt is it.
void TestResumeAnalysisViewModel::droppedConnectionAdoptsTheOneNewAttempt()
{
    Fixture f;
    // This attempt is known before the create and so belongs to the baseline. Recovery looks for
    // ids outside the baseline and must not pick it.
    const qint64 older = f.state.addAttempt(kResumeId, QStringLiteral("failed"), 0, 1'000);
    auto vm = f.make();
    awaitTask(vm->load());
    vm->startNew();
    f.state.dropCreateAnswers = true;
    awaitTask(vm->createAnalysis());
    // One attempt exists even if the request was sent twice, since both bodies carry the same
    // request id.
    QCOMPARE(f.state.createdCount, 1);
    for (const QJsonObject &body : f.createBodies()) // the network layer may resend it once
        QCOMPARE(body.value(QStringLiteral("request_id")).toString(), QStringLiteral("req-1"));
    QVERIFY(selectedId(*vm));
    QVERIFY(*selectedId(*vm) != older);
    QCOMPARE(vm->selectedAttempt()->status, S::queued);
    QVERIFY(!vm->issue());
    QVERIFY(!f.hasPendingRecord());
    QVERIFY(!vm->hasPendingCreate());
    QVERIFY(f.analytics.actions().contains(QStringLiteral("submit_recovered")));
    QVERIFY(!f.analytics.actions().contains(QStringLiteral("submit_failed")));
    const auto recovered = f.analytics.last(QStringLiteral("submit_recovered"));
    // The event names the attempt that was found through the list, as no create answer ever gave
    // its id.
    QCOMPARE(RecordingAnalytics::value(recovered, "attempt_id").toLongLong(), *selectedId(*vm));
    QCOMPARE(RecordingAnalytics::value(recovered, "status").toString(), QStringLiteral("queued"));
    QCOMPARE(vm->pollingAttemptId(), selectedId(*vm));
}

// Two new attempts cannot tell which is ours: createFailed, and the next start resends the
// same request id as a retry, without a balance check.
void TestResumeAnalysisViewModel::droppedConnectionWithTwoNewAttemptsKeepsTheIntent()
{
    Fixture f;
    auto vm = f.make();
    awaitTask(vm->load());
    f.state.dropCreateAnswers = true;
    // Another device starts one at the same moment.
    QObject::connect(&f.service.service(), &LocalService::requestReceived, &f.service.service(),
                     [&f](const QString &method, const QString &path) {
                         // Runs for each create request received, so beside our own attempt there
                         // is at least one foreign one outside the baseline.
                         if (method == QLatin1String("POST") && path.endsWith(QLatin1String("/analyze")))
                             f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 5);
                     });
    awaitTask(vm->createAnalysis());
    QCOMPARE(issueKind(*vm), std::optional<Kind>(Kind::createFailed));
    // The outcome is still unknown, so the intent stays in memory and in the preferences. Dropping
    // it would lose the request id that the retry has to repeat.
    QVERIFY(vm->hasPendingCreate());
    QVERIFY(f.hasPendingRecord());
    QVERIFY(f.analytics.actions().contains(QStringLiteral("submit_failed")));
    QVERIFY(!f.analytics.actions().contains(QStringLiteral("submit_recovered")));
    QVERIFY(vm->activeAttempt()); // both new ones are queued: no create while one is active

    // Once the other attempts are done, the retry may go; the balance is not consulted.
    QObject::disconnect(&f.service.service(), &LocalService::requestReceived, &f.service.service(), nullptr);
    f.state.dropCreateAnswers = false;
    // The network layer may have resent the first create, so the retry is counted from here rather
    // than from a fixed number.
    const qsizetype sentBefore = f.createBodies().size();
    // Uses up the reads for which each attempt stays active, so the next list read shows them
    // finished.
    for (auto &attempt : f.state.attempts)
        attempt.reads = attempt.activeReads;
    awaitTask(vm->refreshAttempts(false));
    // With 0 points a fresh create would be stopped as a known shortfall. A retry repeats a
    // request that the service may already have accepted, so it stays allowed.
    f.account().points = 0;
    awaitTask(vm->refreshBalance());
    QVERIFY(vm->canCreate());
    awaitTask(vm->createAnalysis());
    QCOMPARE(f.createBodies().size(), sentBefore + 1);
    QCOMPARE(f.createBodies().constLast().value(QStringLiteral("request_id")).toString(), QStringLiteral("req-1"));
    QCOMPARE(RecordingAnalytics::value(f.analytics.last(QStringLiteral("submit_clicked")), "retry").toBool(), true);
    QVERIFY(!f.hasPendingRecord());
    QVERIFY(!vm->issue());
}

// The app died after the intent was written and before any answer: the next view model's
// load restores the tier and, finding no new attempt, offers the start again, which resends
// the same request id as a retry.
void TestResumeAnalysisViewModel::restartAfterIntentWriteRestoresAndResends()
{
    Fixture f;
    // The stored record names this attempt as known when the intent was written. Load lists this
    // attempt alone, so listed minus baseline is empty and there is nothing to adopt.
    const qint64 baseline = f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 0, 1'000);
    {
        // Holds the resume id, request id, display tier, backend tier, points and baseline ids, as
        // a view model would have left them before it ended.
        ResumeAnalysisPendingCreateRecord left{kResumeId, QStringLiteral("req-before-kill"), QStringLiteral("precision"),
                                               QStringLiteral("best"), 120, {baseline}};
        QVERIFY(awaitTask(f.pendingStore.write(left)).isOk());
    }
    auto vm = f.make();
    awaitTask(vm->load());
    QCOMPARE(vm->selectedDisplayTier(), ResumeAnalysisDisplayTier::precision);
    QCOMPARE(issueKind(*vm), std::optional<Kind>(Kind::createFailed));
    QVERIFY(vm->isStartingNew());
    QVERIFY(!vm->selectedAttempt()); // no default selection over the failed restore
    // The issue does not block the start: the same command that reports the failure is the way to
    // send the stored request again.
    QVERIFY(vm->canCreate());
    vm->selectDisplayTier(ResumeAnalysisDisplayTier::standard); // ignored while an intent exists
    QCOMPARE(vm->selectedDisplayTier(), ResumeAnalysisDisplayTier::precision);

    awaitTask(vm->createAnalysis());
    QCOMPARE(f.createBodies().size(), 1);
    const QJsonObject body = f.createBodies().first();
    QCOMPARE(body.value(QStringLiteral("request_id")).toString(), QStringLiteral("req-before-kill"));
    // The tier comes from the stored record, so the resent request matches the one that may
    // already have reached the service.
    QCOMPARE(body.value(QStringLiteral("tier")).toString(), QStringLiteral("best"));
    QCOMPARE(RecordingAnalytics::value(f.analytics.last(QStringLiteral("submit_clicked")), "retry").toBool(), true);
    QCOMPARE(f.requestIds.size(), 3); // no new id was drawn
    QVERIFY(!f.hasPendingRecord());
    QVERIFY(selectedId(*vm) && *selectedId(*vm) != baseline);
}

// The request did reach the service before the app died: load adopts its attempt.
void TestResumeAnalysisViewModel::restartAfterIntentWriteAdoptsTheAttempt()
{
    Fixture f;
    const qint64 baseline = f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 0, 1'000);
    QVERIFY(awaitTask(f.pendingStore.write({kResumeId, QStringLiteral("req-before-kill"), QStringLiteral("deep"),
                                            QStringLiteral("good"), 60, {baseline}}))
                .isOk());
    // Made after the baseline was stored: the list holds both ids, the baseline holds the older
    // one, and the single id left over is ours.
    const qint64 made = f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 3, 2'000);
    auto vm = f.make();
    awaitTask(vm->load());
    QCOMPARE(selectedId(*vm), std::optional<qint64>(made));
    QVERIFY(!vm->issue());
    QVERIFY(!f.hasPendingRecord());
    QVERIFY(f.analytics.actions().contains(QStringLiteral("submit_recovered")));
    // Recovery works from the attempt list alone; load does not send the create again.
    QVERIFY(f.createBodies().isEmpty());
}

void TestResumeAnalysisViewModel::refusedCreates_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<ResumeAnalysisIssueKind>("kind");
    QTest::newRow("402001 refused") << 402001 << Kind::createFailed;
    QTest::newRow("402002 refused") << 402002 << Kind::createFailed;
    QTest::newRow("410001 points") << 410001 << Kind::insufficientPoints;
    QTest::newRow("410002 free quota") << 410002 << Kind::freeQuotaChanged;
}

// A refusal settles the outcome: the intent goes, and each code has its own follow-up.
void TestResumeAnalysisViewModel::refusedCreates()
{
    QFETCH(int, code);
    QFETCH(ResumeAnalysisIssueKind, kind);
    Fixture f;
    auto vm = f.make();
    awaitTask(vm->load());
    vm->selectDisplayTier(ResumeAnalysisDisplayTier::deep);
    // The next create is answered with this code, which is a definite answer, unlike a dropped
    // connection.
    f.state.refuseNextCreate = code;
    // Load has already read the profile and the config. Clearing here leaves just the create and
    // its follow-up requests to inspect.
    f.service.service().clearRequests();
    awaitTask(vm->createAnalysis());
    QCOMPARE(issueKind(*vm), std::optional<Kind>(kind));
    QCOMPARE(vm->actionIssue()->businessCode, std::optional<int>(code));
    QVERIFY(!vm->hasPendingCreate());
    QVERIFY(!f.hasPendingRecord());
    const auto failed = f.analytics.last(QStringLiteral("submit_failed"));
    // For a refusal the reason is the name of the issue kind, and the code goes beside it because
    // two codes share createFailed.
    QCOMPARE(RecordingAnalytics::value(failed, "reason").toString(), resumeAnalysisIssueKindName(kind));
    QCOMPARE(RecordingAnalytics::value(failed, "business_code").toInt(), code);

    QStringList after;
    for (const auto &request : f.service.service().requests())
        after.append(request.path);
    const bool reloadedProfile = after.contains(QStringLiteral("/api/user/profile"));
    const bool reloadedConfig = after.contains(QStringLiteral("/api/resume-analysis/config"));
    // Each kind reloads just what it proved out of date: missing points the balance, a changed
    // quota the tiers. The two createFailed rows expect neither.
    QCOMPARE(reloadedProfile, kind == Kind::insufficientPoints);
    QCOMPARE(reloadedConfig, kind == Kind::freeQuotaChanged);
    // Deep was selected before the create, so standard here shows that the selection was moved.
    if (kind == Kind::freeQuotaChanged)
        QCOMPARE(vm->selectedDisplayTier(), ResumeAnalysisDisplayTier::standard);
    QVERIFY(after.filter(QStringLiteral("/attempts")).isEmpty()); // no recovery look-up
}

void TestResumeAnalysisViewModel::damagedStoredIntentIsReportedOnceThenRemoved_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("not JSON") << QByteArray("{oops");
    QTest::newRow("an array") << QByteArray("[1]");
    // The number 42.0 equals 42 in value, but the row expects an id written with a fraction part
    // to be refused.
    QTest::newRow("resume id 3.0")
        << QByteArray(R"({"resume_id":42.0,"request_id":"r","display_tier":"deep","backend_tier_id":"good","points":0,"baseline_attempt_ids":[]})");
    QTest::newRow("unknown display tier")
        << QByteArray(R"({"resume_id":42,"request_id":"r","display_tier":"ultra","backend_tier_id":"good","points":0,"baseline_attempt_ids":[]})");
    // The record is well formed but stored under the key of resume 42. Its own id has to agree
    // with the key, or a create for one resume could be resent for another.
    QTest::newRow("another resume's record")
        << QByteArray(R"({"resume_id":43,"request_id":"r","display_tier":"deep","backend_tier_id":"good","points":0,"baseline_attempt_ids":[]})");
}

void TestResumeAnalysisViewModel::damagedStoredIntentIsReportedOnceThenRemoved()
{
    QFETCH(QByteArray, stored);
    Fixture f;
    // Written straight to the preferences, because the pending store takes a typed record and
    // could not produce these texts.
    QVERIFY(f.store->setString(f.pendingKey(), QString::fromUtf8(stored)));
    auto first = f.make();
    awaitTask(first->load());
    QCOMPARE(issueKind(*first), std::optional<Kind>(Kind::createFailed));
    QVERIFY(first->actionIssue()->error);
    QVERIFY(!first->hasPendingCreate());
    // Removing the record is what makes the report a single one; if it stayed, each later load
    // would fail on it again.
    QVERIFY(!f.hasPendingRecord());
    first->dispose();

    // Works on the same preferences as the first view model, as after a restart of the app.
    auto second = f.make();
    awaitTask(second->load());
    QVERIFY(!second->issue());
}

// Without the stored note a lost answer could not be resolved, so nothing is sent.
void TestResumeAnalysisViewModel::refusedIntentWriteSendsNothing()
{
    // Reads find nothing, so load goes through normally, and the refused write is the first thing
    // to fail during the create.
    class RefusingPendingStore : public ResumeAnalysisPendingCreateStore {
    public:
        QCoro::Task<Result<std::optional<ResumeAnalysisPendingCreateRecord>>> read(qint64) override
        {
            co_return Result<std::optional<ResumeAnalysisPendingCreateRecord>>::ok(std::nullopt);
        }
        QCoro::Task<Result<void>> write(ResumeAnalysisPendingCreateRecord) override
        {
            co_return Result<void>::error(StorageException(QStringLiteral("refused")));
        }
        QCoro::Task<Result<void>> clear(qint64) override { co_return Result<void>::ok(); }
    } refusing;
    Fixture f;
    // No id callback is passed, so the ids of the fixture are not used. The refusing store is
    // declared first and so outlives the view model that points to it.
    ResumeAnalysisViewModel vm(&f.analytics, &refusing, &f.repository, &f.resumes, QString::number(kResumeId), &f.users,
                               &f.clock);
    awaitTask(vm.load());
    awaitTask(vm.createAnalysis());
    QCOMPARE(issueKind(vm), std::optional<Kind>(Kind::createFailed));
    QVERIFY(vm.actionIssue()->error);
    // The intent must not stay in memory either, or the next create would be taken for a retry of
    // a request that was never sent.
    QVERIFY(!vm.hasPendingCreate());
    QVERIFY(f.createBodies().isEmpty());
    // The issue kind is the same as for a refused create, so this reason is what tells the two
    // apart in the events.
    QCOMPARE(RecordingAnalytics::value(f.analytics.last(QStringLiteral("submit_failed")), "reason").toString(),
             QStringLiteral("idempotency_persistence_failed"));
}

// The analysis must read the saved resume: a save that fails stops the create before the
// intent is written.
void TestResumeAnalysisViewModel::failedSaveStopsTheCreate()
{
    Fixture f;
    auto vm = f.make();
    awaitTask(vm->load());
    // One scripted failure: the edit below uses it up, and the retry at the end of the test then
    // succeeds.
    f.storage.saveResults = {Result<void>::error(NetworkException(QStringLiteral("offline")))};
    const Result<void> saved = awaitTask(f.resumes.updateResume()->execute(QString::number(kResumeId), Resume{}));
    QVERIFY(saved.isError());
    QCOMPARE(issueKind(*vm), std::optional<Kind>(Kind::saveFailed)); // from the save state alone
    QVERIFY(!vm->canCreate());
    // Called although canCreate is false: the operation has to check for itself and turn the
    // failed save into an action issue.
    awaitTask(vm->createAnalysis());
    QCOMPARE(vm->actionIssue()->kind, Kind::saveFailed);
    QCOMPARE(RecordingAnalytics::value(f.analytics.last(QStringLiteral("submit_failed")), "reason").toString(),
             QStringLiteral("resume_save_failed"));
    QVERIFY(!f.hasPendingRecord());
    QVERIFY(f.createBodies().isEmpty());

    const Result<void> retried = awaitTask(vm->retryResumeSave());
    QVERIFY(retried.isOk());
    // A good save clears both the issue that came from the save state and the one that the refused
    // create left.
    QVERIFY(!vm->issue());
    QVERIFY(vm->canCreate());
}

// Every save that ends brings a new edit: the create gives up after a bounded number of
// flushes instead of waiting forever, and sends nothing.
void TestResumeAnalysisViewModel::editsThatNeverSettleEndTheFlush()
{
    Fixture f;
    auto vm = f.make();
    awaitTask(vm->load());
    // A save has to take real time here, so that the create finds it under way and the edits come
    // one after another through the event loop.
    f.storage.slowSaves = true;
    const QString id = QString::number(kResumeId);
    // Has to be well above the number of flushes allowed, or the edits would run out first and the
    // create would go through.
    int editsLeft = 50;
    const auto edit = [&f, id]() { detach(f.resumes.updateResume()->execute(id, Resume{}), nullptr, "edit"); };
    // Each time the queue comes to rest, the next edit is made at once. A flush that waits for a
    // quiet queue therefore finds new work after every save.
    QObject::connect(&f.resumes, &ResumeViewModel::changed, &f.resumes, [&]() {
        if (editsLeft > 0 && f.resumes.saveStatusFor(id) == ResumeViewModel::SaveStatus::idle
            && !f.resumes.hasPendingResumeSave(id)) {
            // Counted down before the edit, because starting a save can send changed again and
            // come back into this handler.
            --editsLeft;
            edit();
        }
    });
    // The first edit goes in before the create, so there is a save to flush from the start.
    edit();
    awaitTask(vm->createAnalysis());
    QCOMPARE(issueKind(*vm), std::optional<Kind>(Kind::saveFailed));
    QCOMPARE(RecordingAnalytics::value(f.analytics.last(QStringLiteral("submit_failed")), "reason").toString(),
             QStringLiteral("resume_save_failed"));
    QVERIFY(editsLeft > 0); // the bound ended it, not the edits
    // One save per flush and the first edit's; the edit stream may have sent one more since.
    QVERIFY2(f.storage.saves >= ResumeAnalysisViewModel::kMaxSaveFlushes + 1
                 && f.storage.saves <= ResumeAnalysisViewModel::kMaxSaveFlushes + 2,
             qPrintable(QString::number(f.storage.saves)));
    QVERIFY(f.createBodies().isEmpty());
    QVERIFY(!f.hasPendingRecord());
    // Stops the stream of edits and waits for the queue to rest, so no save is left running when
    // the locals that the handler captured go away.
    editsLeft = 0;
    QTRY_COMPARE(f.resumes.saveStatusFor(id), ResumeViewModel::SaveStatus::idle);
}

void TestResumeAnalysisViewModel::twoQuickCreatesSendOneRequest()
{
    Fixture f;
    auto vm = f.make();
    awaitTask(vm->load());
    // A QCoro task starts running when it is called, so the first create is already under way when
    // the second begins, and the second has to return without sending.
    auto first = vm->createAnalysis();
    auto second = vm->createAnalysis();
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    QCOMPARE(f.createBodies().size(), 1);
}

void TestResumeAnalysisViewModel::knownShortfallIsReportedWithoutARequest()
{
    Fixture f;
    // Set before load, which reads the balance; 10 points do not cover the precision tier.
    f.account().points = 10;
    auto vm = f.make();
    awaitTask(vm->load());
    vm->selectDisplayTier(ResumeAnalysisDisplayTier::precision);
    QVERIFY(vm->hasKnownInsufficientPoints());
    QVERIFY(!vm->canCreate());
    // Called in spite of canCreate, as a press that comes too early or too late might do; it has
    // to report the shortfall instead of passing over it.
    awaitTask(vm->createAnalysis());
    QCOMPARE(issueKind(*vm), std::optional<Kind>(Kind::insufficientPoints));
    // The same code that the service gives when it refuses for missing points, so the screen can
    // treat both alike. There is no error beside it, since no request failed.
    QCOMPARE(vm->actionIssue()->businessCode, std::optional<int>(410001));
    QVERIFY(!vm->actionIssue()->error);
    QVERIFY(f.createBodies().isEmpty());
    QVERIFY(!f.hasPendingRecord());
}

// Polls come 1 s apart for the first 30 s of a watch, then 3 s apart until 120 s, then 5 s.
void TestResumeAnalysisViewModel::pollingPace()
{
    Fixture f;
    // Far more active reads than the test makes, so the attempt stays active throughout and just
    // the pace is measured.
    const qint64 id = f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 100'000);
    auto vm = f.make();
    awaitTask(vm->load());
    QCOMPARE(vm->pollingAttemptId(), std::optional<qint64>(id));
    // Load began the watch at this clock time; the recorded seconds are counted from here.
    const qint64 start = f.clock.elapsedMs();
    QList<qint64> polledAt;
    QObject::connect(&f.service.service(), &LocalService::requestReceived, &f.service.service(),
                     [&](const QString &, const QString &path) {
                         if (path.endsWith(QStringLiteral("/attempts/%1").arg(id)))
                             polledAt.append((f.clock.elapsedMs() - start) / 1000);
                     });
    while (f.clock.elapsedMs() - start < 130'000) {
        f.clock.advance(1000);
        // If the clock moved on before the next poll was armed, that poll would be measured from a
        // later time and the whole series would shift.
        QTRY_COMPARE(f.clock.pendingTimers(), 1); // the next poll is armed once the answer is in
    }
    // The wait after a poll depends on the time passed: at 30 s the next comes at 33, and at 120 s
    // at 125. That makes 30 polls, then 30 more, then 2.
    QList<qint64> expected;
    for (qint64 s = 1; s <= 30; ++s)
        expected.append(s);
    for (qint64 s = 33; s <= 120; s += 3)
        expected.append(s);
    expected << 125 << 130;
    QCOMPARE(polledAt, expected);
    QVERIFY(!vm->pollingIssue());
}

// Two failures and a success reset the count; three in a row end the watch.
void TestResumeAnalysisViewModel::threeFailedPollsInterrupt()
{
    Fixture f;
    const qint64 id = f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 100'000);
    auto vm = f.make();
    awaitTask(vm->load());
    // One second per poll is right here, since the six polls of this test all fall into the first
    // 30 s of the watch.
    const auto pollOnce = [&] { f.clock.advance(1000); };
    // The next two reads of the attempt fail, one short of the limit.
    f.state.failAttemptReads = 2;
    pollOnce();
    // A newly armed timer shows that the answer was handled and that the watch goes on.
    QTRY_COMPARE(f.clock.pendingTimers(), 1);
    pollOnce();
    QTRY_COMPARE(f.clock.pendingTimers(), 1);
    QVERIFY(!vm->pollingIssue());
    pollOnce(); // succeeds
    QTRY_COMPARE(f.clock.pendingTimers(), 1);
    // Without the reset by the success before, the first of these failures would already be the
    // third and end the watch.
    f.state.failAttemptReads = 3;
    pollOnce();
    QTRY_COMPARE(f.clock.pendingTimers(), 1);
    pollOnce();
    QTRY_COMPARE(f.clock.pendingTimers(), 1);
    QVERIFY(!vm->pollingIssue());
    pollOnce();
    QTRY_VERIFY(vm->pollingIssue());
    QCOMPARE(vm->pollingIssue()->kind, Kind::pollingInterrupted);
    QVERIFY(vm->pollingIssue()->error);
    QCOMPARE(issueKind(*vm), std::optional<Kind>(Kind::pollingInterrupted));
    QVERIFY(!vm->pollingAttemptId());
    // Ending the watch has to leave no timer behind, as a late poll would follow an attempt that
    // is no longer watched.
    QCOMPARE(f.clock.pendingTimers(), 0);

    // A new watch starts clean.
    vm->pollAttemptUntilTerminal(id);
    // The old issue is gone as soon as the new watch starts, before any answer to it.
    QVERIFY(!vm->pollingIssue());
    QCOMPARE(vm->pollingAttemptId(), std::optional<qint64>(id));
}

// A watch that is still running after 1560 s ends with pollingTimedOut.
void TestResumeAnalysisViewModel::pollingTimesOut()
{
    Fixture f;
    const qint64 id = f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 1'000'000);
    auto vm = f.make();
    awaitTask(vm->load());
    QCOMPARE(vm->pollingAttemptId(), std::optional<qint64>(id));
    // The bound of 2'000'000 ms lies above the timeout of 1'560'000 ms, so it ends the loop just
    // when the timeout fails to come.
    while (!vm->pollingIssue() && f.clock.elapsedMs() < 2'000'000) {
        // The next timer is armed after an answer, so a 5 s step makes at most one poll even while
        // the pace is 1 s. The timeout is then about 312 steps away.
        f.clock.advance(5000);
        QTRY_VERIFY(f.clock.pendingTimers() == 1 || vm->pollingIssue());
    }
    QVERIFY(vm->pollingIssue());
    QCOMPARE(vm->pollingIssue()->kind, Kind::pollingTimedOut);
    // The ended watch also resets its elapsed time, so the next one does not begin close to its
    // limit.
    QVERIFY(vm->pollElapsedMs() == 0);
    QVERIFY(f.clock.elapsedMs() >= ResumeAnalysisPollingPolicy::timeoutMs);
    // Leaves room for two steps of 5 s, since the timeout is noticed at a poll and not at its
    // exact moment.
    QVERIFY(f.clock.elapsedMs() < ResumeAnalysisPollingPolicy::timeoutMs + 10'000);
}

// Back after 30 minutes away: one poll at once; a finished attempt shows, a running one
// times out.
void TestResumeAnalysisViewModel::resumeAfterLongPausePollsOnce()
{
    Fixture f;
    const qint64 running = f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 1'000'000);
    auto vm = f.make();
    awaitTask(vm->load());
    vm->pausePolling();
    QCOMPARE(f.clock.pendingTimers(), 0);
    const int before = f.detailReads(running);
    // Thirty minutes are 1'800'000 ms, more than the timeout of 1'560'000 ms, so the time away
    // counts towards the watch.
    f.clock.advance(30 * 60'000);
    QCOMPARE(f.detailReads(running), before);
    vm->resumePolling();
    // The poll goes out at once, without waiting for an interval, and its answer decides what
    // happens next.
    QTRY_COMPARE(f.detailReads(running), before + 1);
    QTRY_VERIFY(vm->pollingIssue());
    QCOMPARE(vm->pollingIssue()->kind, Kind::pollingTimedOut);

    // The same for an attempt that finished meanwhile.
    f.state.attempts.first().reads = f.state.attempts.first().activeReads;
    // Starts a new watch with a fresh time limit, then pauses it before its first poll, so the
    // second absence again uses up the whole limit.
    vm->pollAttemptUntilTerminal(running);
    vm->pausePolling();
    f.clock.advance(30 * 60'000);
    vm->resumePolling();
    // The answer is looked at before the time limit: the attempt is finished, so it is shown
    // although the 30 minutes are over.
    QTRY_COMPARE(vm->selectedAttempt()->status, S::succeeded);
    QVERIFY(!vm->pollingAttemptId());
    QVERIFY(!vm->pollingIssue());
}

// The watch ends while a list read that left before the end is under way: the list is read
// once more, from its first page, so the ended attempt does not stay active with nothing
// following it.
void TestResumeAnalysisViewModel::pollEndDuringAListReadReadsAgain_data()
{
    // With 50 a page both attempts come in the held answer. With 1 a page the held read still has
    // page 2 to fetch, and carrying on from there would keep the old first row.
    QTest::addColumn<int>("pageSize");
    QTest::newRow("one page") << 50;
    QTest::newRow("a page each") << 1;
}

void TestResumeAnalysisViewModel::pollEndDuringAListReadReadsAgain()
{
    QFETCH(int, pageSize);
    // Uses the fake repository instead of the local service, because the test has to hold a list
    // answer back while a read of the attempt goes through.
    FakeResumeAnalysisServices services;
    services.repository.pageSize = pageSize;
    services.repository.all = {attemptOf(7, S::running, kResumeId, 2'000), attemptOf(3, S::succeeded, kResumeId, 1'000)};
    std::unique_ptr<ResumeAnalysisViewModel> vm(services.make(QString::number(kResumeId), nullptr));
    awaitTask(vm->load());
    QCOMPARE(vm->pollingAttemptId(), std::optional<qint64>(7));

    // Set after load, so it holds just the reads that follow. It applies to lists, not to the poll
    // of a single attempt.
    services.repository.holdLists = std::make_shared<Latch>();
    auto reading = vm->refreshAttempts(); // lists the attempt as running, then waits
    QVERIFY(vm->isLoadingAttempts());
    services.repository.all[0].status = S::succeeded;
    // One interval fires the poll, which sees the end while the list read still waits with its
    // older rows.
    services.clock.advance(ResumeAnalysisPollingPolicy::fastIntervalMs);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->pollingAttemptId(), testsupport::kEventWaitMs);
    // The selected attempt has its new status from the poll; the held list answer still says
    // running and must not bring the old state back.
    QCOMPARE(vm->selectedAttempt()->status, S::succeeded);

    services.repository.holdLists->open();
    awaitTask(std::move(reading));
    // The awaited task is the first read; the repeat may still be under way after it, so the
    // loading state is awaited too.
    QTRY_VERIFY_WITH_TIMEOUT(!vm->isLoadingAttempts(), testsupport::kEventWaitMs);
    QCOMPARE(vm->attempts().size(), 2);
    QCOMPARE(vm->attempts().first().attemptId, 7);
    QCOMPARE(vm->attempts().first().status, S::succeeded);
    // An attempt left active here would block a new create, as no watch would be there to correct
    // it.
    QVERIFY(!vm->activeAttempt());
    QVERIFY(!vm->pollingAttemptId());
}

// A total_pages that grows with every page ends as attemptsLoadFailed.
void TestResumeAnalysisViewModel::growingPageCountIsCapped()
{
    Fixture f;
    // Replaces the list answer for every page: no attempts and a total of a million pages, so the
    // reported count does not end the read in any useful time.
    f.state.rawData.insert(QStringLiteral("/api/resume-analysis/attempts"),
                           QByteArray(R"({"attempts":[],"total_pages":1000000})"));
    auto vm = f.make();
    awaitTask(vm->load(), 30000);
    QCOMPARE(issueKind(*vm), std::optional<Kind>(Kind::attemptsLoadFailed));
    // The pages read up to the cap are not taken as a loaded list, so the screen cannot mistake
    // them for a resume without attempts.
    QVERIFY(!vm->hasLoadedAttempts());
    int lists = 0;
    for (const auto &request : f.service.service().requests())
        lists += request.path == QLatin1String("/api/resume-analysis/attempts");
    // Exactly the capped number of requests: the read stops there and the failure does not start
    // it again.
    QCOMPARE(lists, int(ResumeAnalysisViewModel::kMaxAttemptPages));
}

void TestResumeAnalysisViewModel::disposeSilencesLateAnswers()
{
    Fixture f;
    f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 100);
    auto vm = f.make();
    QSignalSpy changed(vm.get(), &ResumeAnalysisViewModel::changed);
    // The task runs up to its first wait, so its answers are still to come when dispose follows.
    auto loading = vm->load();
    vm->dispose();
    // Taken after dispose, as starting the load may already have sent a signal.
    const int before = int(changed.size());
    // Waits until the late answers have been dealt with; without this the checks below would pass
    // before anything had arrived.
    awaitTask(std::move(loading));
    QCOMPARE(int(changed.size()), before);
    // The listed attempt is active and would normally be followed, so this shows that the late
    // list started no watch.
    QVERIFY(!vm->pollingAttemptId());
    QCOMPARE(f.clock.pendingTimers(), 0);
    // Ten seconds would be enough to fire any poll timer left over at this stage of a watch.
    f.clock.advance(10'000);
    QCOMPARE(int(changed.size()), before);
}

// The slot defined below the moc include is still found, because the class declaration above
// already names it.
QTEST_GUILESS_MAIN(TestResumeAnalysisViewModel)
#include "tst_resume_analysis_view_model.moc"

// What the screen reads: the attempts and tiers as rows, the balance, the tier it writes,
// and the commands that run the operations. A poll that changes one attempt changes its row.
void TestResumeAnalysisViewModel::screenRowsAndCommands()
{
    Fixture f;
    f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 0, 1'000);
    const qint64 running = f.state.addAttempt(kResumeId, QStringLiteral("succeeded"), 100, 2'000);
    auto vm = f.make();
    // The testers check the rules of the item model at each change and report a breach as a
    // failure of this test, so they have to exist before load fills the rows.
    QAbstractItemModelTester attemptsTester(vm->attemptRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester tiersTester(vm->tierOptionRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Read by property name, the way bindings on the screen do, so a renamed property fails here
    // as well.
    QVERIFY(!vm->property("hasBalance").toBool());

    // Triggering returns while the operation is still under way, which is why running is checked
    // first and the result is awaited.
    vm->loadCommand()->trigger();
    QVERIFY(vm->loadCommand()->running());
    QTRY_VERIFY(vm->loadCommand()->succeeded());
    QVERIFY(vm->property("hasBalance").toBool());
    QCOMPARE(vm->property("balance").toLongLong(), 1000);
    auto *attempts = vm->attemptRows();
    QCOMPARE(attempts->rowCount(), 2);
    int runningRow = -1;
    // Finds the row by its attempt id, so the test does not depend on the order of the list.
    for (int row = 0; row < attempts->rowCount(); ++row) {
        if (attempts->data(attempts->index(row), attempts->roleOf("attemptId")).toLongLong() == running)
            runningRow = row;
    }
    QVERIFY(runningRow >= 0);
    // The same index is used for the rows and for attempts(), so this also checks that both keep
    // the same order.
    QCOMPARE(attempts->data(attempts->index(runningRow), attempts->roleOf("status")).toString(),
             resumeAnalysisAttemptStatusName(vm->attempts().at(runningRow).status));
    auto *tiers = vm->tierOptionRows();
    QVERIFY(tiers->rowCount() > 1);
    QCOMPARE(tiers->data(tiers->index(1), tiers->roleOf("displayTier")).toString(), QStringLiteral("deep"));

    QVERIFY(vm->setProperty("selectedDisplayTier", QStringLiteral("deep")));
    QCOMPARE(vm->selectedDisplayTier(), ResumeAnalysisDisplayTier::deep);
    // QObject::setProperty reports that the property exists and takes the value's type, not that
    // the value was accepted. An unknown tier name therefore also gives true, and the selection
    // stays at deep.
    QVERIFY(vm->setProperty("selectedDisplayTier", QStringLiteral("ultra")));
    QCOMPARE(vm->selectedDisplayTier(), ResumeAnalysisDisplayTier::deep);

    // Attached after load, so the signals of the first filling are not counted, just those of the
    // poll.
    QSignalSpy changedRows(attempts, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(attempts, &QAbstractItemModel::modelReset);
    f.clock.advance(1000);
    QTRY_COMPARE(vm->selectedAttempt()->status, S::running);
    QTRY_VERIFY(!changedRows.isEmpty());
    // The first argument of dataChanged is the top left index; each reported change has to start
    // at the polled attempt's row.
    for (const auto &change : changedRows)
        QCOMPARE(change.at(0).value<QModelIndex>().row(), runningRow);
    // A reset would make a view rebuild its rows and lose its place, so a change of status has to
    // arrive as changed data.
    QCOMPARE(reset.count(), 0);

    // The command takes its id as a QVariant, as a call from the screen would pass it.
    vm->selectAttemptCommand()->trigger(QVariant(running));
    QTRY_VERIFY(vm->selectAttemptCommand()->succeeded());
    QCOMPARE(selectedId(*vm), std::optional<qint64>(running));
}
