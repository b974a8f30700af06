#include "data/repositories/resume/resume_import_coordinator.h"
#include "data/repositories/resume/resume_import_pending_store.h"
#include "stand_in_resume_import.h"
#include "test_environment.h"
#include "utils/detach.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kScope = QStringLiteral("account:user-42");

class FixedScope : public ResumeImportAccountScopeProvider {
public:
    QString scope = kScope;
    std::shared_ptr<Completion> gate; // when set, every answer waits for it
    QCoro::Task<Result<QString>> currentAccountScope() override
    {
        if (const auto held = gate)
            co_await *held;
        co_return Result<QString>::ok(scope);
    }
};

// The real store, with a gate that can hold a write and a switch that refuses them.
class GatedStore : public ResumeImportPendingStore {
public:
    explicit GatedStore(SharedPreferencesService *preferences) : inner(preferences) {}
    SharedPreferencesResumeImportPendingStore inner;
    std::shared_ptr<Completion> gate; // holds the next write after it landed
    std::shared_ptr<Completion> readGate; // holds every read until it opens
    bool refuseWrites = false;
    QList<ResumeImportPendingRecord> writes;

    QCoro::Task<Result<std::optional<ResumeImportPendingRecord>>> read(QString scope) override
    {
        if (const auto held = readGate)
            co_await *held;
        auto reading = inner.read(scope);
        Result<std::optional<ResumeImportPendingRecord>> read = co_await reading;
        co_return read;
    }
    QCoro::Task<Result<void>> write(ResumeImportPendingRecord record) override
    {
        if (refuseWrites)
            co_return Result<void>::error(StorageException(QStringLiteral("refused")));
        writes.append(record);
        auto writing = inner.write(record);
        Result<void> written = co_await writing;
        if (const auto held = std::exchange(gate, nullptr))
            co_await *held;
        co_return written;
    }
    QCoro::Task<Result<void>> clear(QString scope) override
    {
        auto clearing = inner.clear(scope);
        Result<void> cleared = co_await clearing;
        co_return cleared;
    }
};

// The repository the coordinator is given, counting the event streams it opens and the ends
// of those streams it has been handed. The service may count one open more: the network layer
// sends a GET again by itself when its connection closes before the answer was read, as a
// dropped stream's can on a loaded machine.
class CountingImports : public ResumeImportRepositoryImpl {
public:
    using ResumeImportRepositoryImpl::ResumeImportRepositoryImpl;
    int streamOpens = 0;
    int streamEnds = 0;

    StreamResponse<ResumeImportStreamEvent> streamJobEvents(qint64 jobId, std::optional<QString> lastEventId) override
    {
        ++streamOpens;
        const auto inner = ResumeImportRepositoryImpl::streamJobEvents(jobId, std::move(lastEventId));
        auto subscription = std::make_shared<StreamSubscription>();
        int *ends = &streamEnds;
        const StreamController<ResumeImportStreamEvent> forward(
            [source = inner.stream, subscription, ends](const StreamController<ResumeImportStreamEvent> &sink) {
                *subscription = source.listen([sink](const ResumeImportStreamEvent &event) { sink.add(event); },
                                              [sink, ends](const StreamError &error) {
                                                  sink.addError(error);
                                                  ++*ends;
                                              },
                                              [sink, ends] {
                                                  sink.close();
                                                  ++*ends;
                                              });
            },
            [subscription] { subscription->cancel(); });
        return {forward.stream(), inner.cancel};
    }
};

struct Setup : StandInResumeImport {
    CountingImports counted{&jobApi};
    GatedStore store{&preferences};
    FixedScope scopes;
    int uuids = 0;

    std::unique_ptr<ResumeImportCoordinator> coordinator()
    {
        return std::make_unique<ResumeImportCoordinator>(
            &scopes, resumeLoader(), &store, &counted,
            &clock, [this] { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++uuids, 12, 10, QLatin1Char('0')); });
    }

    // A job the service lists as recoverable, whose streams stay silent.
    void listSilentJob(const QString &requestId)
    {
        state.streamScript = QList<int>(3, ResumeRoutesState::kStreamSilent);
        ResumeRoutesState::Job job;
        job.jobId = state.nextJobId++;
        job.requestId = requestId;
        job.createdAt = job.updatedAt = 1;
        state.jobs.append(job);
    }

    QString file(const QString &name, qsizetype size = 2048)
    {
        QFile f(files.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(size, 'x')) != size)
            qFatal("cannot write %s", qPrintable(name));
        return f.fileName();
    }

    int requestsExactly(const QByteArray &method, const QString &path)
    {
        int n = 0;
        for (const auto &r : fixture.service().requests())
            n += r.method == method && r.path == path;
        return n;
    }

    int requestsTo(const QByteArray &method, const QString &pathStart)
    {
        int n = 0;
        for (const auto &r : fixture.service().requests())
            n += r.method == method && r.path.startsWith(pathStart);
        return n;
    }

    // The stored record's phase, or none when nothing is stored.
    std::optional<ResumeImportPendingPhase> storedPhase()
    {
        const auto record = stored();
        return record ? std::optional(record->phase) : std::nullopt;
    }

    std::optional<ResumeImportPendingRecord> stored()
    {
        const auto read = awaitTask(store.inner.read(kScope));
        if (read.isError())
            qFatal("pending record unreadable");
        return read.value();
    }

    // The service's job moved on: a new status and a higher version.
    void moveJob(qint64 jobId, const QString &status, std::optional<qint64> resumeId = {})
    {
        ResumeRoutesState::Job *job = state.job(jobId);
        job->status = status;
        job->resumeId = resumeId;
        job->version += 1;
        job->updatedAt += 1;
    }
};

QString coordinatorText(const char *source)
{
    return QCoreApplication::translate("ResumeImportCoordinator", source);
}

// Every log line written while it lives.
class LogCapture {
public:
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    static inline QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        lines << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// Lets the network answer what is in flight (the fake clock does not move meanwhile).
void settle(int ms = 60)
{
    QTest::qWait(ms);
}

} // namespace

class TestResumeImportCoordinator : public QObject {
    Q_OBJECT
private slots:
    void importGoesThroughEveryPhase();
    void previewNotifiesAtMostEvery120Ms();
    void streamBacksOffThenGivesUpWhilePollingGoesOn_data();
    void streamBacksOffThenGivesUpWhilePollingGoesOn();
    void restartAfterAwaitingCreateWrite_data();
    void restartAfterAwaitingCreateWrite();
    void jobSeenByRecordAndListIsOneSession();
    void aSecondActivationWaitsForTheRecoveryOfTheFirst();
    void refusedCreateGivesItsTextAndClearsTheRecord_data();
    void refusedCreateGivesItsTextAndClearsTheRecord();
    void lostCreateAnswerIsLookedUp();
    void signOutMidUploadWritesNothing();
    void refusedRecordWriteSendsNoCreate();
    void unfitFileFailsBeforeUpload_data();
    void unfitFileFailsBeforeUpload();
    void unreadableRecordFallsBackOnTheList_data();
    void unreadableRecordFallsBackOnTheList();
    void aFailedListIsReadAtTheNextActivation();
    void beginImportWhileRunningReturnsTheRunningOne();
};

void TestResumeImportCoordinator::importGoesThroughEveryPhase()
{
    Setup s;
    s.state.newJobStatus = QStringLiteral("queued");
    s.state.streamScript = {ResumeRoutesState::kStreamSilent};
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    QList<ResumeImportClientPhase> phases;
    connect(c.get(), &ResumeImportCoordinator::changed, c.get(), [&]() {
        if (const auto active = c->sessions(); !active.isEmpty() && (phases.isEmpty() || phases.last() != active.first().phase))
            phases.append(active.first().phase);
    });

    const QString requestId = c->beginImport(s.file(QStringLiteral("CV.PDF"), 200'000));
    QTRY_VERIFY(c->sessionForRequest(requestId)->job.has_value());
    QCOMPARE(s.state.uploads.first().contentType, QStringLiteral("application/pdf"));
    QCOMPARE(s.state.uploads.first().name, QStringLiteral("CV.PDF"));
    QCOMPARE(s.storedPhase(), std::optional(ResumeImportPendingPhase::accepted));
    QCOMPARE(s.store.writes.first().phase, ResumeImportPendingPhase::awaitingCreate);
    const qint64 jobId = c->sessionForRequest(requestId)->job->jobId;

    s.moveJob(jobId, QStringLiteral("running"));
    s.clock.advance(1000); // the job's poll interval
    QTRY_COMPARE(c->sessionForRequest(requestId)->phase, ResumeImportClientPhase::processing);

    s.moveJob(jobId, QStringLiteral("succeeded"), s.addRecord());
    s.clock.advance(1000);
    QTRY_COMPARE(c->sessionForRequest(requestId)->phase, ResumeImportClientPhase::completed);
    QCOMPARE(c->sessionForRequest(requestId)->thread->resume->personalInfo.name, QStringLiteral("Lin Qiao"));
    QCOMPARE(phases, (QList<ResumeImportClientPhase>{
                         ResumeImportClientPhase::preparing, ResumeImportClientPhase::uploading,
                         ResumeImportClientPhase::submitting, ResumeImportClientPhase::queued,
                         ResumeImportClientPhase::processing, ResumeImportClientPhase::loadingResult,
                         ResumeImportClientPhase::completed}));
    QTRY_VERIFY(!s.stored().has_value()); // a finished job leaves no record

    awaitTask(c->acknowledge(requestId));
    QVERIFY(c->sessionForRequest(requestId)->acknowledged);
    QVERIFY(s.state.job(jobId)->acknowledged);
    c->dismiss(requestId);
    QVERIFY(c->sessions().isEmpty());
    settle(); // the acknowledged job's merge reads the resume again; let that answer arrive
}

void TestResumeImportCoordinator::previewNotifiesAtMostEvery120Ms()
{
    Setup s;
    s.state.eventIntervalMs = 2;
    s.state.previewPieces = defaultPreviewPieces();
    s.state.finishWhenStreamEnds = false; // the job outlives its stream, so nothing ends the import
    s.state.streamScript = {ResumeRoutesState::kStreamPlay, ResumeRoutesState::kStreamSilent};
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    const QString requestId = c->beginImport(s.file(QStringLiteral("cv.pdf")));
    QTRY_VERIFY(c->sessionForRequest(requestId)->job.has_value());
    QSignalSpy changes(c.get(), &ResumeImportCoordinator::changed);

    // Every preview event arrives while the fake clock stands still: the session holds the
    // newest text at once, and nobody has been told yet.
    const QString whole = defaultPreviewPieces().join(QString());
    QVERIFY(s.state.previewPieces.size() > 10);
    QTRY_COMPARE(c->sessionForRequest(requestId)->preview.text(), whole);
    QCOMPARE(int(changes.size()), 0);
    s.clock.advance(119);
    QCOMPARE(int(changes.size()), 0);
    s.clock.advance(1);
    QCOMPARE(int(changes.size()), 1);
    s.clock.advance(120);
    QCOMPARE(int(changes.size()), 1); // nothing new, no second notice

    // The stream ended while the job runs, so it reopens after its back-off (its timing is
    // the back-off test's). The end reaches the coordinator in its own time on a loaded
    // machine, so the clock steps until the reopen. The stream's job event, the create
    // answer and a poll all named this job: one session.
    QTRY_VERIFY((s.clock.advance(50), s.state.streamOpens == 2));
    QTRY_VERIFY((s.clock.advance(50), s.requestsExactly("GET", QStringLiteral("/api/resumes/import_jobs/1")) > 0));
    settle();
    QCOMPARE(c->sessions().size(), 1);
    QCOMPARE(c->sessionForRequest(requestId)->phase, ResumeImportClientPhase::processing);
    QCOMPARE(c->sessionForRequest(requestId)->preview.text(), whole);
}

void TestResumeImportCoordinator::streamBacksOffThenGivesUpWhilePollingGoesOn_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("reconnects");
    QTest::newRow("429") << 429 << true;
    QTest::newRow("503") << 503 << true;
    QTest::newRow("dropped") << int(ResumeRoutesState::kStreamDrop) << true;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("501") << 501 << false;
}

void TestResumeImportCoordinator::streamBacksOffThenGivesUpWhilePollingGoesOn()
{
    QFETCH(int, answer);
    QFETCH(bool, reconnects);
    Setup s;
    s.state.newJobStatus = QStringLiteral("queued");
    s.state.pollAfterMs = 60'000; // polls every 30 s, out of the way of the reconnects
    s.state.streamScript = QList<int>(10, answer);
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    const QString requestId = c->beginImport(s.file(QStringLiteral("cv.docx")));
    // Each stream's end reaches the coordinator in its own time; the clock moves only once it
    // has, since the back-off counts from there. A reopen is made the moment its timer fires.
    QTRY_COMPARE(s.counted.streamEnds, 1);
    QCOMPARE(s.counted.streamOpens, 1);
    const QList<qint64> delays = reconnects ? QList<qint64>{750, 1500, 3000, 6000, 8000} : QList<qint64>{};
    for (qsizetype i = 0; i < delays.size(); ++i) {
        s.clock.advance(delays[i] - 1);
        QCOMPARE(s.counted.streamOpens, int(i + 1));
        s.clock.advance(1);
        QCOMPARE(s.counted.streamOpens, int(i + 2));
        QTRY_COMPARE(s.counted.streamEnds, int(i + 2));
    }
    // Given up: no more streams, while the job is still polled at its (clamped) interval.
    const int polls = s.requestsTo("GET", QStringLiteral("/api/resumes/import_jobs/1"))
                      - s.requestsTo("GET", QStringLiteral("/api/resumes/import_jobs/1/"));
    s.clock.advance(30'000 - (reconnects ? 19'250 : 0));
    QTRY_COMPARE(s.requestsTo("GET", QStringLiteral("/api/resumes/import_jobs/1"))
                     - s.requestsTo("GET", QStringLiteral("/api/resumes/import_jobs/1/")),
                 polls + 1);
    settle();
    s.clock.advance(30'000);
    settle();
    QCOMPARE(s.counted.streamOpens, reconnects ? 6 : 1);
    QCOMPARE(c->sessionForRequest(requestId)->phase, ResumeImportClientPhase::queued);
}

void TestResumeImportCoordinator::restartAfterAwaitingCreateWrite_data()
{
    QTest::addColumn<bool>("jobExists");
    QTest::addColumn<bool>("expired");
    QTest::newRow("job created before the quit") << true << false;
    QTest::newRow("job unknown, upload still valid") << false << false;
    QTest::newRow("job unknown, upload expired") << false << true;
}

void TestResumeImportCoordinator::restartAfterAwaitingCreateWrite()
{
    QFETCH(bool, jobExists);
    QFETCH(bool, expired);
    Setup s;
    s.state.streamScript = QList<int>(3, ResumeRoutesState::kStreamSilent);
    auto first = s.coordinator();
    awaitTask(first->onAuthenticationChanged(true));
    s.store.gate = Completion::create();
    const auto gate = s.store.gate;
    const QString requestId = first->beginImport(s.file(QStringLiteral("cv.pdf")));
    QTRY_COMPARE(s.store.writes.size(), 1);
    first.reset(); // the app quits with the record written and no create sent
    gate->complete();
    settle();
    QCOMPARE(s.requestsTo("POST", QStringLiteral("/api/resumes/import_jobs")), 0);
    QVERIFY(s.stored().has_value());
    const ResumeImportPendingRecord record = *s.stored();
    QCOMPARE(record.phase, ResumeImportPendingPhase::awaitingCreate);
    QCOMPARE(record.requestId, requestId);

    if (jobExists) {
        const auto created = awaitTask(
            s.imports.createJob(requestId, record.uploadRef, ResumeImportPaymentPolicy::quotaOnly, std::nullopt));
        QVERIFY(created.isOk());
    }
    if (expired)
        s.clock.setNow(record.expiresAt);

    auto second = s.coordinator();
    awaitTask(second->onAuthenticationChanged(true));
    QTRY_VERIFY(second->sessionForRequest(requestId).has_value() && second->sessionForRequest(requestId)->phase != ResumeImportClientPhase::queued);
    const ResumeImportSession session = *second->sessionForRequest(requestId);
    if (expired) {
        QCOMPARE(session.phase, ResumeImportClientPhase::failed);
        QCOMPARE(*session.message, coordinatorText("The upload has expired, please choose the resume again"));
        QVERIFY(!s.stored().has_value());
        QCOMPARE(s.state.jobs.size(), 0);
        return;
    }
    QCOMPARE(session.job->requestId, requestId);
    QCOMPARE(s.state.jobs.size(), 1); // created once, whichever way it was found
    QCOMPARE(s.requestsTo("POST", QStringLiteral("/api/resumes/import_jobs")), 1);
    QCOMPARE(s.storedPhase(), std::optional(ResumeImportPendingPhase::accepted));
    QCOMPARE(s.stored()->jobId, std::optional(session.job->jobId));
    QCOMPARE(second->sessions().size(), 1);
}

// An import the service accepted, left by a run that ended there: its request id.
static QString acceptedImportOfAnEarlierRun(Setup &s)
{
    s.state.streamScript = QList<int>(3, ResumeRoutesState::kStreamSilent);
    auto first = s.coordinator();
    awaitTask(first->onAuthenticationChanged(true));
    const QString requestId = first->beginImport(s.file(QStringLiteral("cv.pdf")));
    if (!QTest::qWaitFor([&] { return s.storedPhase() == ResumeImportPendingPhase::accepted; }, testsupport::kEventWaitMs))
        return QString();
    return requestId;
}

void TestResumeImportCoordinator::jobSeenByRecordAndListIsOneSession()
{
    Setup s;
    const QString requestId = acceptedImportOfAnEarlierRun(s);
    QVERIFY(!requestId.isEmpty());

    // After a restart the accepted record polls the job and the recoverable list has it too.
    auto second = s.coordinator();
    QSignalSpy changes(second.get(), &ResumeImportCoordinator::changed);
    awaitTask(second->onAuthenticationChanged(true));
    QTRY_VERIFY(second->sessionForRequest(requestId)->job.has_value());
    settle();
    QCOMPARE(second->sessions().size(), 1);
    QCOMPARE(second->sessionForRequest(requestId)->phase, ResumeImportClientPhase::processing);
    // Both ways were asked: the record's job by its id, and the recoverable list.
    QVERIFY(s.requestsExactly("GET", QStringLiteral("/api/resumes/import_jobs/1")) > 0);
    QVERIFY(s.requestsExactly("GET", QStringLiteral("/api/resumes/import_jobs")) > 0);
}

// Two screens activate at once after a restart and both wait for the account: the one that
// finds the account second still returns only once the recovery the first started has run,
// so it does not take a recovered import for a lost one.
void TestResumeImportCoordinator::aSecondActivationWaitsForTheRecoveryOfTheFirst()
{
    Setup s;
    const QString requestId = acceptedImportOfAnEarlierRun(s);
    QVERIFY(!requestId.isEmpty());

    auto second = s.coordinator();
    s.scopes.gate = Completion::create();
    s.store.readGate = Completion::create();
    auto signingIn = second->onAuthenticationChanged(true);
    auto activating = second->activate();
    bool activated = false;
    std::optional<ResumeImportClientPhase> phaseSeen;
    auto check = [&]() -> QCoro::Task<> {
        co_await std::move(activating);
        activated = true;
        if (const auto session = second->sessionForRequest(requestId))
            phaseSeen = session->phase;
    };
    auto checking = check();
    s.scopes.gate->complete();
    s.store.readGate->complete();
    QTRY_VERIFY_WITH_TIMEOUT(activated, testsupport::kEventWaitMs);
    QVERIFY2(phaseSeen.has_value(), "the activation ended before the import was recovered");
    awaitTask(std::move(signingIn));
    awaitTask(std::move(checking));
}

void TestResumeImportCoordinator::refusedCreateGivesItsTextAndClearsTheRecord_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("413003") << 413003 << coordinatorText("No imports left");
    QTest::newRow("413004") << 413004 << coordinatorText("Not enough Kestrova points, please top up and try again");
    QTest::newRow("413005") << 413005 << coordinatorText("The import price has changed, please confirm again");
    QTest::newRow("other") << 400123 << coordinatorText("The resume import request failed");
}

void TestResumeImportCoordinator::refusedCreateGivesItsTextAndClearsTheRecord()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    Setup s;
    s.state.createBusinessCode = code;
    LogCapture::lines.clear();
    const LogCapture logs;
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    const QString requestId =
        c->beginImport(s.file(QStringLiteral("cv.pdf")), ResumeImportPaymentPolicy::quotaThenPoints, 30);
    QTRY_COMPARE(c->sessionForRequest(requestId)->phase, ResumeImportClientPhase::failed);
    QCOMPARE(*c->sessionForRequest(requestId)->message, text);
    QCOMPARE(c->sessionForRequest(requestId)->createFailureCode, std::optional<int>(code));
    QCOMPARE(s.store.writes.size(), 1);
    QCOMPARE(*s.store.writes.first().expectedPointPrice, 30);
    QVERIFY(!s.stored().has_value());
    // The failure was logged, by its category only: neither the service's text nor the file.
    QVERIFY(LogCapture::lines.contains(
        QStringLiteral("Resume import create rejected; failure=api_http_200_business_%1").arg(code)));
    for (const QString &line : std::as_const(LogCapture::lines)) {
        QVERIFY2(!line.contains(QLatin1String("import refused by the service")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("xxxxxxxx")), qPrintable(line));
    }
}

void TestResumeImportCoordinator::lostCreateAnswerIsLookedUp()
{
    Setup s;
    s.state.createHttpStatus = 503;
    s.state.createKeepsJob = true; // the service made the job; its answer got lost
    s.state.streamScript = QList<int>(3, ResumeRoutesState::kStreamSilent);
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    const QString requestId = c->beginImport(s.file(QStringLiteral("cv.pdf")));
    QTRY_VERIFY(c->sessionForRequest(requestId)->job.has_value());
    QCOMPARE(s.requestsTo("GET", QStringLiteral("/api/resumes/import_jobs/by_request/")), 1);
    QCOMPARE(s.state.jobs.size(), 1);
    QCOMPARE(s.storedPhase(), std::optional(ResumeImportPendingPhase::accepted));
}

void TestResumeImportCoordinator::signOutMidUploadWritesNothing()
{
    Setup s;
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    bool signedOut = false;
    connect(c.get(), &ResumeImportCoordinator::changed, c.get(), [&]() {
        const auto active = c->activeSession();
        if (!signedOut && active && active->phase == ResumeImportClientPhase::uploading && active->uploadProgress > 0) {
            signedOut = true;
            detach(c->onAuthenticationChanged(false), c.get(), "test sign-out");
        }
    });
    c->beginImport(s.file(QStringLiteral("cv.pdf"), 4 * 1024 * 1024));
    QTRY_VERIFY(signedOut);
    QVERIFY(c->sessions().isEmpty());
    QTRY_VERIFY(!s.state.uploads.isEmpty() && s.state.uploads.first().received);
    settle(100);
    QVERIFY(s.store.writes.isEmpty());
    QCOMPARE(s.requestsTo("POST", QStringLiteral("/api/resumes/import_jobs")), 0);
    QVERIFY(c->sessions().isEmpty());
}

void TestResumeImportCoordinator::refusedRecordWriteSendsNoCreate()
{
    Setup s;
    s.store.refuseWrites = true;
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    const QString requestId = c->beginImport(s.file(QStringLiteral("cv.pdf")));
    QTRY_COMPARE(c->sessionForRequest(requestId)->phase, ResumeImportClientPhase::failed);
    QCOMPARE(*c->sessionForRequest(requestId)->message,
             coordinatorText("Unable to save the import state safely, please try again"));
    QCOMPARE(s.requestsTo("POST", QStringLiteral("/api/resumes/import_jobs")), 0);
}

void TestResumeImportCoordinator::unfitFileFailsBeforeUpload_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("targetMaxBytes");
    QTest::addColumn<int>("targetRequests");
    QTest::newRow("a .doc file") << "cv.doc" << qint64(2048) << qint64(8 << 20) << 0;
    QTest::newRow("over 8 MiB, refused unread") << "big.pdf" << ResumeImportCoordinator::kMaxFileBytes + 1
                                                << qint64(16 << 20) << 0;
    QTest::newRow("over the target's limit") << "cv.docx" << qint64(2048) << qint64(1000) << 1;
}

void TestResumeImportCoordinator::unfitFileFailsBeforeUpload()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(qint64, targetMaxBytes);
    QFETCH(int, targetRequests);
    Setup s;
    s.state.maxUploadBytes = targetMaxBytes;
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    const QString requestId = c->beginImport(s.file(name, size));
    QTRY_COMPARE(c->sessionForRequest(requestId)->phase, ResumeImportClientPhase::failed);
    QCOMPARE(*c->sessionForRequest(requestId)->message, coordinatorText("Resume upload failed, please try again"));
    QCOMPARE(s.requestsTo("POST", QStringLiteral("/api/resumes/import_uploads")), targetRequests);
    QCOMPARE(s.requestsTo("PUT", QStringLiteral("/local-uploads/")), 0);
    QVERIFY(s.store.writes.isEmpty());
}

void TestResumeImportCoordinator::unreadableRecordFallsBackOnTheList_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("another account's record")
        << QStringLiteral(R"({"version":1,"account_scope":"account:other","request_id":"r","upload_ref":"u",)"
                          R"("created_at":1,"expires_at":2,"phase":"awaiting_create"})");
    QTest::newRow("corrupt text") << QStringLiteral(R"({"version":2,"account_scope":)");
}

void TestResumeImportCoordinator::unreadableRecordFallsBackOnTheList()
{
    QFETCH(QString, stored);
    Setup s;
    // A job the service lists as recoverable, and a record under this account's key that
    // does not read.
    s.listSilentJob(QStringLiteral("listed-request"));
    PreferencesStore prefs(s.dir.filePath());
    QVERIFY(prefs.setString(QStringLiteral("RESUME_IMPORT_PENDING_V1_") + accountKey(kScope), stored));
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    QTRY_COMPARE(c->sessions().size(), 1);
    QCOMPARE(c->sessions().first().requestId, QStringLiteral("listed-request"));
    QVERIFY(awaitTask(s.store.read(kScope)).isError()); // still there, still an error
}

// The service's list answered 503 when the account was taken up: the next activation (the
// materials page shown again, an import asked for) reads it again and brings its job back;
// once it has read, activations read it no more.
void TestResumeImportCoordinator::aFailedListIsReadAtTheNextActivation()
{
    Setup s;
    s.listSilentJob(QStringLiteral("listed-request"));
    s.state.failingRecoverableLists = 1;
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    QVERIFY(c->sessions().isEmpty());
    QCOMPARE(s.requestsExactly("GET", QStringLiteral("/api/resumes/import_jobs")), 1);

    awaitTask(c->activate());
    QCOMPARE(s.requestsExactly("GET", QStringLiteral("/api/resumes/import_jobs")), 2);
    QTRY_COMPARE(c->sessions().size(), 1);
    QCOMPARE(c->sessions().first().requestId, QStringLiteral("listed-request"));

    awaitTask(c->activate());
    QCOMPARE(s.requestsExactly("GET", QStringLiteral("/api/resumes/import_jobs")), 2);
}

void TestResumeImportCoordinator::beginImportWhileRunningReturnsTheRunningOne()
{
    Setup s;
    s.state.streamScript = QList<int>(3, ResumeRoutesState::kStreamSilent);
    auto c = s.coordinator();
    awaitTask(c->onAuthenticationChanged(true));
    const QString first = c->beginImport(s.file(QStringLiteral("cv.pdf")));
    QCOMPARE(c->beginImport(s.file(QStringLiteral("other.pdf"))), first);
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentException,
                             c->beginImport(QString(), ResumeImportPaymentPolicy::quotaThenPoints, 0));
    QTRY_VERIFY(c->sessionForRequest(first)->job.has_value());
    QCOMPARE(s.state.uploads.size(), 1);
}

KESTROVA_TEST_MAIN(TestResumeImportCoordinator)
#include "tst_resume_import_coordinator.moc"
