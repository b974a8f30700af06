#include "ui/resume/view_models/async_resume_import_view_model.h"

#include "data/repositories/resume/resume_import_pending_store.h"
#include "event_wait.h"
#include "stand_in_resume_import.h"
#include "test_environment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Gives the same account on each call and completes without suspending, so the account cannot
// change in the middle of a test.
class FixedScope : public ResumeImportAccountScopeProvider {
public:
    QCoro::Task<Result<QString>> currentAccountScope() override
    {
        co_return Result<QString>::ok(QStringLiteral("account:user-7"));
    }
};

// The app-wide coordinator against the stand-in, with the clock in the test's hand.
struct Setup : StandInResumeImport {
    SharedPreferencesResumeImportPendingStore store{&preferences};
    FixedScope scopes;
    // Declared last so that it is destroyed first, while the store and scopes it points to still
    // exist.
    std::unique_ptr<ResumeImportCoordinator> coordinator;

    Setup()
    {
        state.pollAfterMs = 600'000; // the test moves jobs on by hand
        state.streamScript = {ResumeRoutesState::kStreamSilent, ResumeRoutesState::kStreamSilent};
        coordinator = std::make_unique<ResumeImportCoordinator>(
            &scopes, resumeLoader(), &store, &imports, &clock);
        // Sign-in is handled to its end here, so begin() never runs ahead of it.
        testsupport::awaitTask(coordinator->onAuthenticationChanged(true));
    }

    QString begin()
    {
        QFile f(files.filePath(QStringLiteral("cv.pdf")));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(4096, 'x')) != 4096)
            qFatal("cannot write the file");
        // Closing flushes QFile's buffer, so the whole 4096 bytes are on disk before the
        // coordinator is given the path.
        f.close();
        return coordinator->beginImport(f.fileName());
    }

    // Edits the newest job, so one must already exist: wait for a phase that proves it was created
    // before calling this. Leaving out resumeId clears any id the job had.
    void moveJob(const QString &status, std::optional<qint64> resumeId = {})
    {
        ResumeRoutesState::Job &job = state.jobs.last();
        job.status = status;
        job.resumeId = resumeId;
        // Version and update time rise with each move, so the edited job reads as newer than the
        // state served before.
        job.version += 1;
        job.updatedAt += 1;
        // The coordinator polls at least every 30 s; the poll's own time limit must not pass
        // within the same step.
        clock.advance(30'000);
    }

    // The view model gets raw pointers into this Setup, so the Setup must outlive it; the tests
    // declare the Setup first and locals are destroyed in reverse order.
    std::unique_ptr<AsyncResumeImportViewModel> screen(const QString &requestId)
    {
        return std::make_unique<AsyncResumeImportViewModel>(coordinator.get(), requestId, &clock);
    }
};

// Advances one interval at a time instead of jumping the whole span, so each tick is handled with
// the clock standing at its own moment.
void tick(FakeClock &clock, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        clock.advance(AsyncResumeImportViewModel::kTickMs);
}

} // namespace

// Each test that needs a coordinator builds its own Setup, so jobs, preferences and clock time do
// not carry over from one to the next.
class TestAsyncResumeImportViewModel : public QObject {
    Q_OBJECT

private slots:
    void queuedProgressRisesWithinItsBandThenLeavesWithTheResumeOnce()
    {
        Setup s;
        s.state.newJobStatus = QStringLiteral("queued");
        const QString requestId = s.begin();
        auto screen = s.screen(requestId);
        QSignalSpy leaves(screen.get(), &AsyncResumeImportViewModel::leaveRequested);
        QTRY_COMPARE(screen->phase(), AsyncResumeImportViewModel::Phase::queued);
        QCOMPARE(screen->statusTitle(), QStringLiteral("Queued"));
        QCOMPARE(screen->uploadText(), QStringLiteral("Done"));
        QVERIFY(screen->uploadDone());
        QCOMPARE(screen->parseProgress(), 0.08);
        QCOMPARE(screen->parseText(), QStringLiteral("8%"));

        tick(s.clock, 1);
        QVERIFY(qFuzzyCompare(screen->parseProgress(), 0.088));
        // That makes 27 ticks in all. At 0.008 a tick the progress is 0.08 + 0.216 = 0.296, and
        // the text says 29%, so it is cut down rather than rounded.
        tick(s.clock, 26);
        QCOMPARE(screen->parseText(), QStringLiteral("29%"));
        QVERIFY(screen->tickerRunning());
        // After 29 ticks the plain sum would be 0.312, so the value has to be held at the cap.
        tick(s.clock, 2);
        QCOMPARE(screen->parseProgress(), 0.30); // the cap of the phase
        tick(s.clock, 1);
        QVERIFY(!screen->tickerRunning());

        s.moveJob(QStringLiteral("running"));
        QTRY_COMPARE(screen->phase(), AsyncResumeImportViewModel::Phase::processing);
        // Only a range can be checked here: moveJob advances the clock by 30 s, and the ticks
        // within that span may already have raised the progress.
        QVERIFY(screen->parseProgress() >= 0.32);
        QVERIFY(screen->parseProgress() <= 0.92);
        QCOMPARE(screen->statusLine(), QStringLiteral("Reading the resume"));
        QVERIFY(screen->showsProgress());

        // The record is added before the job names it, so a lookup made as soon as the job
        // succeeds can find it.
        const qint64 resumeId = s.addRecord();
        s.moveJob(QStringLiteral("succeeded"), resumeId);
        QTRY_COMPARE(leaves.size(), 1);
        const ResumeImportResult result = leaves.first().first().value<ResumeImportResult>();
        QCOMPARE(result, (ResumeImportResult{ResumeImportResult::Kind::uploaded, requestId, QString::number(resumeId), 0}));
        QCOMPARE(screen->parseProgress(), 1.0);
        // A success is the hub's to acknowledge; later changes send no second result.
        QVERIFY(!s.coordinator->sessionForRequest(requestId)->acknowledged);
        testsupport::awaitTask(s.coordinator->acknowledge(requestId));
        // The absence of a second signal cannot be awaited with QTRY_COMPARE, which would pass at
        // once on the count of 1. The event loop runs for a moment instead, giving a late signal
        // time to arrive.
        QTest::qWait(20);
        QCOMPARE(leaves.size(), 1);
    }

    void unknownImportLeavesWithoutResult()
    {
        Setup s;
        auto screen = s.screen(QStringLiteral("00000000-0000-4000-8000-000000000999"));
        // The spy is attached after the constructor has returned, so the test passes only when the
        // request to leave is emitted later, from the event loop.
        QSignalSpy leaves(screen.get(), &AsyncResumeImportViewModel::leaveRequested);
        QTRY_COMPARE(leaves.size(), 1);
        // The signal still carries one argument; a null variant there is what marks leaving
        // without a result.
        QVERIFY(leaves.first().first().isNull());
        QCOMPARE(screen->statusTitle(), QStringLiteral("Queued"));
        QCOMPARE(screen->uploadText(), QStringLiteral("Preparing"));
        QCOMPARE(screen->parseText(), QStringLiteral("Waiting"));
    }

    void refusedCreate_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("priced");
        QTest::newRow("free imports used up") << 413003 << true;
        QTest::newRow("not enough points") << 413004 << true;
        QTest::newRow("price changed") << 413005 << true;
        // Stands for any code outside the three priced ones, for which the screen must stay and
        // show the refusal.
        QTest::newRow("another refusal") << 400777 << false;
    }

    // A priced refusal goes back to the hub unacknowledged; any other is shown and
    // acknowledged once, however many notifications follow.
    void refusedCreate()
    {
        QFETCH(int, code);
        QFETCH(bool, priced);
        Setup s;
        s.state.createBusinessCode = code;
        const QString requestId = s.begin();
        auto screen = s.screen(requestId);
        QSignalSpy leaves(screen.get(), &AsyncResumeImportViewModel::leaveRequested);
        QTRY_COMPARE(screen->phase(), AsyncResumeImportViewModel::Phase::failed);
        // A shown refusal is acknowledged on its way: wait for that, or for the way back.
        if (priced)
            QTRY_COMPARE(leaves.size(), 1);
        else
            QTRY_VERIFY(s.coordinator->sessionForRequest(requestId).value_or(ResumeImportSession{}).acknowledged);
        const auto session = s.coordinator->sessionForRequest(requestId);
        // QVERIFY returns from the test when it fails, which keeps the dereferences of session
        // below from touching an empty optional.
        QVERIFY(session.has_value());
        if (priced) {
            QCOMPARE(leaves.size(), 1);
            const ResumeImportResult result = leaves.first().first().value<ResumeImportResult>();
            // The result has no resume id, since nothing was created, but passes on the business
            // code so that the receiver can tell the refusals apart.
            QCOMPARE(result, (ResumeImportResult{ResumeImportResult::Kind::rejected, requestId, QString(), code}));
            QVERIFY(!session->acknowledged);
        } else {
            QCOMPARE(leaves.size(), 0);
            QVERIFY(session->acknowledged);
            QCOMPARE(screen->statusTitle(), QStringLiteral("Failed"));
            QCOMPARE(screen->statusLine(), *session->message);
            QVERIFY(!screen->showsProgress());
            QVERIFY(!screen->tickerRunning());
        }
    }

    void previewReplacesTheProgressRows()
    {
        Setup s;
        s.state.previewPieces = defaultPreviewPieces();
        s.state.finishWhenStreamEnds = false;
        s.state.streamScript = {ResumeRoutesState::kStreamPlay, ResumeRoutesState::kStreamSilent};
        const QString requestId = s.begin();
        auto screen = s.screen(requestId);
        // Checks the model's row signals against its contents throughout the test. It is declared
        // after the screen, so it goes away before the model does.
        QAbstractItemModelTester tester(screen->previewRows());
        // While there is no preview, the right-hand side moves the fake clock 130 ms and yields
        // false, so the macro runs the event loop and tries again. Without that step the throttle
        // would never run out, since the clock does not move by itself.
        QTRY_VERIFY_WITH_TIMEOUT(screen->hasPreview() || (s.clock.advance(130), false), testsupport::kEventWaitMs);
        QVERIFY(!screen->showsProgress());
        QVERIFY(!screen->tickerRunning());
        QCOMPARE(screen->statusLine(), QStringLiteral("Writing the resume"));
        // The first preview may hold only the text's head; the rest comes with later
        // notifications, each behind the throttle on the fake clock.
        QTRY_VERIFY_WITH_TIMEOUT(screen->previewRows()->count() > 0 || (s.clock.advance(130), false), testsupport::kEventWaitMs);
        QCOMPARE(screen->previewName(), QStringLiteral("Lin Qiao"));
        QVERIFY(!screen->showsProgress());
    }

    // A new preview touches only the rows that differ: entries that appear are inserts where
    // their section belongs, a longer text changes its own row.
    void previewRowsChangeOneRowAtATime()
    {
        using Row = ResumeImportPreviewRow;
        // The first two numbers are the section and the entry within it, with -1 marking a
        // section's title row. Together they identify a row: longerJob keeps the 0, 0 of job, so
        // it must arrive as a change and not as a removal and an insert.
        const Row experience{0, -1, "Experience", {}, {}}, education{1, -1, "Education", {}, {}},
            projects{2, -1, "Projects", {}, {}};
        const Row job{0, 0, "Experience", "Acme", "2020"}, longerJob{0, 0, "Experience", "Acme", "2020, led the team"},
            secondJob{0, 1, "Experience", "Initech", {}}, school{1, 0, "Education", "Tongji", {}},
            project{2, 0, "Projects", "Ledger", {}};
        ResumeImportPreviewListModel model;
        QAbstractItemModelTester tester(&model);
        QStringList events;
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) { events << QStringLiteral("insert %1-%2").arg(first).arg(last); });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex &, int first, int last) { events << QStringLiteral("remove %1-%2").arg(first).arg(last); });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &to) { events << QStringLiteral("change %1-%2").arg(from.row()).arg(to.row()); });
        // Recorded so that a model falling back to a full reset fails the comparison, even if its
        // final rows are right.
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { events << QStringLiteral("reset"); });

        model.show({experience, job});
        model.show({experience, longerJob});
        model.show({experience, longerJob, secondJob, projects, project});
        // Section 1 belongs between 0 and 2, so its title and entry go in at rows 3 and 4 and push
        // the Projects rows from 3 and 4 to 5 and 6.
        model.show({experience, longerJob, secondJob, education, school, projects, project});
        QCOMPARE(events, (QStringList{"insert 0-0", "insert 1-1", "change 1-1", "insert 2-2", "insert 3-3",
                                      "insert 4-4", "insert 3-3", "insert 4-4"}));
        QCOMPARE(model.count(), 7);
        QCOMPARE(model.data(model.index(1), ResumeImportPreviewListModel::DetailRole).toString(), longerJob.detail);
        QVERIFY(model.data(model.index(3), ResumeImportPreviewListModel::IsTitleRole).toBool());
        QCOMPARE(model.data(model.index(4), ResumeImportPreviewListModel::HeadingRole).toString(), QStringLiteral("Tongji"));
        events.clear();
        // Clearing is expected as one removal of the whole range, although the rows were inserted
        // singly.
        model.show({});
        QCOMPARE(events, QStringList{"remove 0-6"});
    }
};

KESTROVA_TEST_MAIN(TestAsyncResumeImportViewModel)
#include "tst_async_resume_import_view_model.moc"
