#include "account_routes.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "event_wait.h"
#include "fake_clock.h"
#include "knowledge_base_routes.h"
#include "knowledge_import_routes.h"
#include "platform/app_lifecycle.h"
#include "stand_in_interview_repository.h"
#include "test_environment.h"
#include "test_latch.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUuid>

#include <algorithm>

namespace {

using State = KnowledgeImportRoutesState;
using Stage = KnowledgeImportViewModel::UploadStage;

// The content is one repeated letter, so size is the exact byte count and a row can sit a single
// byte past a limit.
KnowledgeImportFile markdown(qsizetype size, const QString &name = QStringLiteral("notes.md"))
{
    return {name, QByteArray(size, 'm'), QStringLiteral("text/markdown")};
}
KnowledgeImportFile pdf(qsizetype size, const QString &name = QStringLiteral("paper.pdf"))
{
    return {name, QByteArray(size, 'p'), QStringLiteral("application/pdf")};
}

// The stand-in's batch lists, whose answers wait while the latch is set: a read that left
// before a change lands after it.
class HeldListsRepository : public InterviewRepositoryImpl {
public:
    using InterviewRepositoryImpl::InterviewRepositoryImpl;
    std::shared_ptr<Latch> hold;

    QCoro::Task<Result<QList<KnowledgeImportBatch>>> listKnowledgeImportBatches(int limit,
                                                                               QList<KnowledgeImportBatchStatus> statuses) override
    {
        // The latch is copied before the first suspension, so a read keeps the latch it started
        // under even if hold is replaced or cleared while it waits.
        const std::shared_ptr<Latch> held = hold;
        auto listing = InterviewRepositoryImpl::listKnowledgeImportBatches(limit, std::move(statuses));
        Result<QList<KnowledgeImportBatch>> answer = co_await std::move(listing);
        if (held)
            co_await waitForLatch(held);
        co_return answer;
    }
};

// The view model over the stand-in, a fake clock and a private preferences file.
struct Rig : StandInInterviewRepository {
    // A reference into the fixture's own state, so a switch set through it counts from the next
    // request on.
    State &state = knowledgeImportRoutesState(fixture.service());
    QString accountKey = QStringLiteral("+8613800000012");
    FakeClock clock;
    AppLifecycle lifecycle;
    // Member order matters: the store has to exist before the preferences built on it, and vm
    // comes last so that it is destroyed before the clock, lifecycle, preferences and held
    // repository it points to.
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(prefs.filePath());
    SharedPreferencesService preferences{store, nullptr};
    std::unique_ptr<HeldListsRepository> heldLists;
    std::unique_ptr<KnowledgeImportViewModel> vm;

    Rig()
    {
        api.credentials.setToken(accountStandIn(fixture.service())->signIn(accountKey, accountKey, QString()));
        vm = make();
    }
    // With no argument the view model uses the repository of the base. Each call gives a fresh
    // instance over the same store, clock and lifecycle, which is how a restart is played out.
    std::unique_ptr<KnowledgeImportViewModel> make(InterviewRepository *through = nullptr)
    {
        return std::make_unique<KnowledgeImportViewModel>(KnowledgeImportViewModel::Services{
            through ? through : &repository, &preferences, &clock, &lifecycle, {}});
    }

    // A view model whose batch lists, answered by the stand-in, wait for the latch returned.
    std::shared_ptr<Latch> holdLists()
    {
        // Call this before connecting to vm or starting work on it, because the view model made by
        // the constructor is replaced and its connections go with it.
        heldLists = std::make_unique<HeldListsRepository>(
            &interviewApi, std::make_unique<InterviewLanguageCatalogRepository>(
                               &interviewApi, api.client->origin().text(), std::make_shared<PreferencesStore>(prefs.filePath())));
        heldLists->hold = std::make_shared<Latch>();
        vm = make(heldLists.get());
        return heldLists->hold;
    }

    // The path must match exactly, so requests for longer paths under the same prefix are not
    // counted.
    QList<LocalService::Request> requests(const QByteArray &method, const QString &path)
    {
        QList<LocalService::Request> out;
        for (const auto &request : fixture.service().requests()) {
            if (request.method == method && request.path == path)
                out.append(request);
        }
        return out;
    }
    qsizetype lists() { return requests("GET", QStringLiteral("/api/interview/qa_pairs/import_batches")).size(); }
    // Repeats are kept in the order of the log, so a reused id shows up as two equal neighbours
    // and tests can compare by index.
    QStringList saveRequestIds()
    {
        QStringList out;
        for (const auto &request : requests("POST", QStringLiteral("/api/interview/qa_pairs/import_save_attempts")))
            out.append(request.jsonBody().value(QStringLiteral("request_id")).toString());
        return out;
    }
    // These reads carry the attempt in the path, so they are matched by prefix instead of going
    // through requests().
    qsizetype attemptReads()
    {
        qsizetype n = 0;
        for (const auto &request : fixture.service().requests())
            n += request.method == "GET" && request.path.startsWith(QStringLiteral("/api/interview/qa_pairs/import_save_attempts/"));
        return n;
    }

    // Waits until the save's pause is armed, then lets it pass.
    bool passSavePause()
    {
        // The pause is armed only once an answer has come in. Advancing earlier would fire
        // nothing, and the timer armed afterwards would still wait its whole interval. Any timer
        // on the clock satisfies this check, so use it only while monitoring is off.
        if (!QTest::qWaitFor([&] { return clock.pendingTimers() > 0; }, testsupport::kEventWaitMs))
            return false;
        clock.advance(KnowledgeImportViewModel::kPollIntervalMs);
        return true;
    }

    // Moves the clock by ms and says whether exactly one list refresh followed.
    bool refreshAfter(qint64 ms)
    {
        // The interval is checked from both sides. For 6,000 the clock moves 5,999 ms and no read
        // may appear, then 1 ms more and one must. The poll has to have been armed at the current
        // clock time, or the sum is off.
        const qsizetype before = lists();
        clock.advance(ms - 1);
        // Real time, not clock time: a read sent too early needs a few turns of the event loop to
        // reach the service and be counted.
        QTest::qWait(20);
        if (lists() != before)
            return false;
        clock.advance(1);
        // Waiting for the refresh to end as well lets the next call measure its interval from this
        // point. The count is compared again afterwards to catch an extra read that came in
        // meanwhile.
        return QTest::qWaitFor([&] { return lists() == before + 1 && !vm->isRefreshingBatches(); }, testsupport::kEventWaitMs)
            && lists() == before + 1;
    }
};

} // namespace

// Test data columns are stored and fetched through Qt's meta-type system, so the types used in
// them must be known there.
Q_DECLARE_METATYPE(KnowledgeImportFile)
Q_DECLARE_METATYPE(QList<KnowledgeImportFile>)

class TestKnowledgeImportViewModel : public QObject {
    Q_OBJECT
private slots:
    // Refusals of the selection change nothing, send nothing and notify no one.
    void selectionRefusals_data()
    {
        QTest::addColumn<QList<KnowledgeImportFile>>("files");
        QTest::addColumn<QString>("message");
        const QString tooLarge = QStringLiteral("A selected file is empty or too large");
        const QString unsupported = QStringLiteral("Only PDF and Markdown files are supported");
        QTest::newRow("none") << QList<KnowledgeImportFile>{} << "Select between 1 and 5 files";
        QTest::newRow("six") << QList<KnowledgeImportFile>(6, markdown(1)) << "Select between 1 and 5 files";
        // This row and the next hold the same two bad files in opposite order. The message follows
        // whichever comes first, so files are judged one by one in the order selected.
        QTest::newRow("empty first") << QList<KnowledgeImportFile>{pdf(0), {"a.txt", "x", "text/plain"}} << tooLarge;
        QTest::newRow("unsupported first") << QList<KnowledgeImportFile>{{"a.txt", "x", "text/plain"}, pdf(0)} << unsupported;
        // 524,289 is 512 * 1024 + 1. The same size would be fine for a PDF, so the limit depends
        // on the type, and the upper-case ending must still count as Markdown or the other message
        // would appear.
        QTest::newRow("markdown over 512 KiB") << QList<KnowledgeImportFile>{markdown(524'289, "n.MARKDOWN")} << tooLarge;
        // 8,388,609 is 8 * 1024 * 1024 + 1, one byte past the PDF limit.
        QTest::newRow("pdf over 8 MiB") << QList<KnowledgeImportFile>{pdf(8'388'609)} << tooLarge;
    }
    void selectionRefusals()
    {
        QFETCH(QList<KnowledgeImportFile>, files);
        QFETCH(QString, message);
        Rig rig;
        // Attached before the call, so even a brief change of stage that was undone again would be
        // counted.
        QSignalSpy changes(rig.vm.get(), &KnowledgeImportViewModel::changed);
        const auto result = awaitTask(rig.vm->importFiles(files));
        QCOMPARE(result.errorAs<FormatException>()->message, message);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(rig.vm->uploadStage(), Stage::idle);
        QVERIFY(!rig.vm->hasErrorMessage());
        QVERIFY(rig.fixture.service().requests().isEmpty());
    }

    // Three files: each file owns a third of the progress, the batch gets a fresh UUID and
    // lands at the front of the list.
    void importUploadsThenCreatesOneBatch()
    {
        Rig rig;
        QList<QPair<Stage, double>> seen;
        // Each notification is recorded with the stage and progress visible at that moment, so the
        // checks below cover the whole sequence and not just its end.
        connect(rig.vm.get(), &KnowledgeImportViewModel::changed, rig.vm.get(),
                [&] { seen.append({rig.vm->uploadStage(), rig.vm->uploadProgress()}); });
        const auto result = awaitTask(rig.vm->importFiles({markdown(150'000), pdf(10), markdown(20, "b.md")}));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        QCOMPARE(seen.first(), qMakePair(Stage::preparing, 0.0));
        // The first file's reports, as parts of the whole: 0, 0, 65,536/450,000, 131,072/450,000, 1/3.
        QList<double> firstFile;
        for (const auto &[stage, progress] : seen) {
            if (stage == Stage::uploading && firstFile.size() < 5)
                firstFile.append(progress);
        }
        // The bytes go out in pieces of 65,536. One piece of a 150,000 byte file is 65,536 /
        // 150,000 of a third, which is 65,536 / 450,000 or about 0.146. The third piece is only
        // 18,928 bytes and completes the third. The 10 byte PDF owns just as large a share, since
        // sizes do not weigh in.
        const QList<double> expected{0.0, 0.0, 65'536.0 / 450'000.0, 131'072.0 / 450'000.0, 1.0 / 3.0};
        QCOMPARE(firstFile.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(qAbs(firstFile.at(i) - expected.at(i)) < 1e-12, qPrintable(QString::number(firstFile.at(i))));
        double previous = 0.0;
        for (const auto &[stage, progress] : seen) {
            // Only uploading is checked for order, because going back to idle resets the progress
            // to 0. Equal neighbours are allowed, as the two opening zeros show.
            if (stage == Stage::uploading) {
                QVERIFY2(progress >= previous && progress <= 1.0, qPrintable(QString::number(progress)));
                previous = progress;
            }
        }
        QVERIFY(seen.contains(qMakePair(Stage::submitting, 1.0)));
        QCOMPARE(seen.last(), qMakePair(Stage::idle, 0.0));
        QCOMPARE(rig.vm->batches().size(), 1);
        QCOMPARE(rig.vm->batches().first().id, result.value().id);
        QCOMPARE(rig.state.batches.first().uploadRefs.size(), 3);

        QVERIFY(awaitTask(rig.vm->importFiles({markdown(10)})).isOk());
        QCOMPARE(rig.vm->batches().size(), 2);
        // The newest batch is at the front, so index 1 now holds the batch of the first import.
        const QString first = rig.state.batches.at(1).requestId;
        const QString second = rig.state.batches.at(0).requestId;
        QVERIFY(first != second);
        for (const QString &id : {first, second})
            QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
    }

    void secondImportWhileOneRuns()
    {
        Rig rig;
        // importFiles runs up to its first suspension before it returns the task, so the import
        // already counts as running when the second call is made. The first task is awaited at the
        // end to show that the refusal did not disturb it.
        auto running = rig.vm->importFiles({markdown(10)});
        const auto second = awaitTask(rig.vm->importFiles({markdown(10)}));
        QCOMPARE(second.errorAs<KnowledgeImportStateException>()->message,
                 QStringLiteral("A knowledge import is already running"));
        QVERIFY(awaitTask(std::move(running)).isOk());
    }

    // A cancel after the first piece ends the import as cancelled with no error text and no batch.
    void cancelBetweenChunks()
    {
        Rig rig;
        connect(rig.vm.get(), &KnowledgeImportViewModel::changed, rig.vm.get(), [&] {
            // Asking for progress above 0 skips the opening zero reports. With two files the first
            // hit is at 65,536 / 300,000, about 0.218, when the first file is still incomplete.
            if (rig.vm->uploadStage() == Stage::uploading && rig.vm->uploadProgress() > 0.0)
                rig.vm->cancelUpload();
        });
        const auto result = awaitTask(rig.vm->importFiles({markdown(150'000), markdown(10, "b.md")}));
        QVERIFY2(result.errorAs<KnowledgeImportCancelledException>(), qPrintable(result.toString()));
        QVERIFY(!rig.vm->hasErrorMessage());
        QCOMPARE(rig.vm->uploadStage(), Stage::idle);
        QCOMPARE(rig.vm->uploadProgress(), 0.0);
        // The target had been handed out, but its bytes never arrived in full.
        QVERIFY(!rig.state.uploads.first().received);
        QCOMPARE(rig.state.uploads.size(), 1); // the second file never asked for a target
        QVERIFY(rig.state.batches.isEmpty());
    }

    void cancelWhileSubmittingChangesNothing()
    {
        Rig rig;
        // A cancel is ignored from this stage on. The creation of the batch may already be under
        // way, so the import has to end normally with its batch in place.
        connect(rig.vm.get(), &KnowledgeImportViewModel::changed, rig.vm.get(), [&] {
            if (rig.vm->uploadStage() == Stage::submitting)
                rig.vm->cancelUpload();
        });
        QVERIFY(awaitTask(rig.vm->importFiles({markdown(10)})).isOk());
        QCOMPARE(rig.state.batches.size(), 1);
    }

    void failedImports_data()
    {
        // The rows fail at successive points of one file's upload: asking for a target, comparing
        // the size with the limit that came with it, and sending the bytes.
        QTest::addColumn<int>("failure");
        QTest::newRow("target refused") << 0;
        QTest::newRow("over the target's limit") << 1;
        QTest::newRow("bytes refused") << 2;
    }
    void failedImports()
    {
        QFETCH(int, failure);
        Rig rig;
        if (failure == 0)
            rig.state.refuseWith = 500001;
        else if (failure == 1)
            rig.state.maxUploadBytes = 5;
        else
            rig.state.uploadStatus = 403;
        const auto result = awaitTask(rig.vm->importFiles({markdown(10)}));
        QVERIFY(result.isError());
        // The text shown is that of the returned error, whichever step failed, and it stays after
        // the stage has gone back to idle.
        QCOMPARE(rig.vm->errorMessage(), std::optional<QString>(result.error().toString()));
        if (failure == 1)
            QCOMPARE(result.errorAs<FormatException>()->message, QStringLiteral("File exceeds the server upload limit"));
        QCOMPARE(rig.vm->uploadStage(), Stage::idle);
        QVERIFY(rig.state.batches.isEmpty());
    }

    // While monitoring, an active batch is re-read after 3 s, doubling per failure up to 48 s;
    // one success brings it back to 3 s; nothing active, nothing scheduled.
    void pollingBacksOff()
    {
        Rig rig;
        rig.state.batchSteps.clear(); // batches stay as the test sets them
        State::Batch &running = rig.state.addBatch(rig.accountKey, QStringLiteral("running"));
        // The id is copied so that later steps look the batch up again instead of holding a
        // reference into a list that changes.
        const qint64 runningId = running.id;
        rig.vm->startMonitoring();
        // The first read needs no clock movement: starting to monitor reads at once, and the
        // intervals count from the end of that read.
        QVERIFY(QTest::qWaitFor([&] { return rig.lists() == 1 && !rig.vm->isRefreshingBatches(); }, testsupport::kEventWaitMs));
        QVERIFY(rig.vm->hasActiveBatches());
        QVERIFY(rig.refreshAfter(3'000));
        rig.state.failLists = true;
        // This read still comes after 3 s because its wait was armed after a success. It is the
        // first failure, and the wait after it is 6 s.
        QVERIFY(rig.refreshAfter(3'000));
        QVERIFY(rig.vm->hasErrorMessage());
        // Each step waits out one interval and fails again, which sets the next: 6, 12, 24, then
        // 48 twice to show the cap. The read that finally succeeds below therefore also comes
        // after 48 s.
        for (const qint64 ms : {6'000, 12'000, 24'000, 48'000, 48'000})
            QVERIFY2(rig.refreshAfter(ms), qPrintable(QString::number(ms)));
        rig.state.failLists = false;
        QVERIFY(rig.refreshAfter(48'000));
        QVERIFY(!rig.vm->hasErrorMessage());
        QVERIFY(rig.refreshAfter(3'000));

        // A dismissed batch that still runs keeps the poll alive.
        rig.vm->dismissBatch(runningId);
        QVERIFY(rig.vm->batches().isEmpty());
        QVERIFY(rig.refreshAfter(3'000));

        // The view model learns of the new status only from its next read, so one more poll runs
        // before polling stops.
        rig.state.batch(runningId)->status = QStringLiteral("succeeded");
        QVERIFY(rig.refreshAfter(3'000));
        QVERIFY(!rig.vm->hasActiveBatches());
        const qsizetype lists = rig.lists();
        rig.clock.advance(100'000);
        QTest::qWait(30);
        QCOMPARE(rig.lists(), lists);

        // A new import while monitoring starts it again.
        QVERIFY(awaitTask(rig.vm->importFiles({markdown(10)})).isOk());
        // The new batch is active, so a poll is armed without a call to startMonitoring. The
        // import itself reads no list, which is why the final count is just one higher than before
        // it.
        QVERIFY(rig.refreshAfter(3'000));
        rig.vm->stopMonitoring();
        rig.clock.advance(100'000);
        QTest::qWait(30);
        QCOMPARE(rig.lists(), lists + 1);
    }

    // Behind the window nothing polls; back in front the poll resumes.
    void pollingPausesInTheBackground()
    {
        Rig rig;
        rig.state.batchSteps.clear();
        rig.state.addBatch(rig.accountKey, QStringLiteral("queued"));
        rig.vm->startMonitoring();
        QVERIFY(QTest::qWaitFor([&] { return rig.lists() == 1 && !rig.vm->isRefreshingBatches(); }, testsupport::kEventWaitMs));
        rig.lifecycle.setState(Qt::ApplicationInactive);
        // Twenty intervals pass without a read.
        rig.clock.advance(60'000);
        QTest::qWait(30);
        QCOMPARE(rig.lists(), 1);
        rig.lifecycle.setState(Qt::ApplicationActive);
        // Coming back does not read at once. refreshAfter would fail on a read within the first
        // 2,999 ms, so a whole interval starts on return.
        QVERIFY(rig.refreshAfter(3'000));
    }

    void secondRefreshReturnsAtOnce()
    {
        Rig rig;
        auto first = rig.vm->refreshBatches();
        QVERIFY(QTest::qWaitFor([&] { return rig.vm->isRefreshingBatches(); }, testsupport::kEventWaitMs));
        // The second call finishes while the first is still reading, as the next check shows, so
        // its success does not mean that the list is up to date.
        QVERIFY(awaitTask(rig.vm->refreshBatches()).isOk());
        QVERIFY(rig.vm->isRefreshingBatches());
        QVERIFY(awaitTask(std::move(first)).isOk());
        // The read under way lists once more for it, after its own answer: never two at once.
        QCOMPARE(rig.lists(), 2);
    }

    // A batch that starts while a list read is under way, here or on another screen, is not
    // lost when that older read lands: the list is read once more and the poll goes on.
    void batchStartedDuringAListRead_data()
    {
        QTest::addColumn<bool>("importedHere");
        QTest::newRow("imported here") << true;
        QTest::newRow("made elsewhere, then the section is shown again") << false;
    }
    void batchStartedDuringAListRead()
    {
        QFETCH(bool, importedHere);
        Rig rig;
        rig.state.batchSteps.clear(); // a new batch stays queued
        const std::shared_ptr<Latch> hold = rig.holdLists();
        rig.vm->startMonitoring();
        // The service has counted the request, but the latch keeps its empty answer from the view
        // model.
        QVERIFY(QTest::qWaitFor([&] { return rig.lists() == 1; }, testsupport::kEventWaitMs)); // answered: no batch

        qint64 started = 0;
        if (importedHere) {
            const auto imported = awaitTask(rig.vm->importFiles({markdown(10)}));
            QVERIFY2(imported.isOk(), qPrintable(imported.toString()));
            started = imported.value().id;
        } else {
            // Only the service knows of this batch. Restarting the monitoring asks for a read
            // while the old one is still held, and that request must be remembered, not dropped.
            started = rig.state.addBatch(rig.accountKey, QStringLiteral("queued")).id;
            rig.vm->stopMonitoring();
            rig.vm->startMonitoring();
        }
        // Confirms for both rows that the change really fell within the held read. Otherwise the
        // test would pass without touching the case it is for.
        QVERIFY(rig.vm->isRefreshingBatches());

        // The repository keeps this latch, so the follow-up read waits on it too and passes
        // because it is now open.
        hold->open();
        const auto listed = [&] {
            // The list is taken once into a local so that both iterators belong to the same
            // object.
            const auto batches = rig.vm->batches();
            return std::any_of(batches.cbegin(), batches.cend(), [&](const auto &batch) { return batch.id == started; });
        };
        QVERIFY(QTest::qWaitFor([&] { return !rig.vm->isRefreshingBatches() && listed(); }, testsupport::kEventWaitMs));
        QVERIFY(rig.vm->hasActiveBatches());
        QVERIFY(rig.refreshAfter(3'000));
        QVERIFY(listed());
    }

    void loadBatchMergesInPlace()
    {
        Rig rig;
        rig.state.batchSteps.clear();
        const qint64 older = rig.state.addBatch(rig.accountKey, QStringLiteral("succeeded")).id;
        const qint64 newer = rig.state.addBatch(rig.accountKey, QStringLiteral("failed")).id;
        QVERIFY(awaitTask(rig.vm->refreshBatches()).isOk());
        // Changed only on the service, with no refresh after it, so the new status can reach the
        // list only through loadBatch.
        rig.state.batch(older)->status = QStringLiteral("running");
        QCOMPARE(awaitTask(rig.vm->loadBatch(older)).value().status, KnowledgeImportBatchStatus::running);
        QCOMPARE(rig.vm->batches().size(), 2);
        QCOMPARE(rig.vm->batches().at(0).id, newer);
        QCOMPARE(rig.vm->batches().at(1).status, KnowledgeImportBatchStatus::running);
        // An unknown id gives an error and a message but must leave the listed batches alone.
        QVERIFY(awaitTask(rig.vm->loadBatch(999)).isError());
        QVERIFY(rig.vm->hasErrorMessage());
        QCOMPARE(rig.vm->batches().size(), 2);
    }

    // The store keeps the 200 largest ids, descending; the running instance hides every id it
    // dismissed, a restarted one only what was stored.
    void dismissedIdsSurviveARestart()
    {
        Rig rig;
        rig.state.batchSteps.clear();
        // The ids are forced to 1 and 300, one below and one above the range that will be stored,
        // so that trimming treats the two batches differently.
        rig.state.nextId = 1;
        const qint64 low = rig.state.addBatch(rig.accountKey, QStringLiteral("succeeded")).id;
        rig.state.nextId = 300;
        const qint64 high = rig.state.addBatch(rig.accountKey, QStringLiteral("succeeded")).id;
        // Written after Rig has made its view model, so stored ids must be taken in later than
        // construction. The entry that is no number is skipped without losing the valid one beside
        // it.
        rig.store->setStringList(QString::fromLatin1(SharedPreferencesService::kKnowledgeImportDismissedBatchIdsKey),
                                 {QStringLiteral("not a number"), QString::number(high)});
        QVERIFY(awaitTask(rig.vm->refreshBatches()).isOk());
        QCOMPARE(rig.vm->batches().size(), 1);
        QCOMPARE(rig.vm->batches().first().id, low);

        QSignalSpy changes(rig.vm.get(), &KnowledgeImportViewModel::changed);
        // Most of these ids belong to no listed batch, yet each first dismissal notifies. The
        // repeat of 7 does not, which leaves 250 signals.
        for (qint64 id = 1; id <= 250; ++id)
            rig.vm->dismissBatch(id);
        rig.vm->dismissBatch(7);
        QCOMPARE(changes.size(), 250);
        QVERIFY(rig.vm->batches().isEmpty());
        // The ids are written asynchronously, so the store may be read only after this completes.
        const auto written = rig.vm->dismissedIdsWritten();
        QVERIFY(QTest::qWaitFor([&] { return written->isCompleted(); }, testsupport::kEventWaitMs));

        // 300 was in the store already and is the largest, so it stays in front. The other 199
        // places go to 250 down to 52, and 1 to 51 fall out, among them the low batch.
        QStringList expected{QString::number(high)};
        for (qint64 id = 250; expected.size() < 200; --id)
            expected.append(QString::number(id));
        QCOMPARE(rig.store->getStringList(QString::fromLatin1(SharedPreferencesService::kKnowledgeImportDismissedBatchIdsKey)),
                 std::optional<QStringList>(expected));

        // The old instance is gone before the new one is made, so what is hidden now can come only
        // from the store. Id 1 was trimmed, so that batch is visible again, while 300 stays
        // hidden.
        rig.vm.reset();
        rig.vm = rig.make();
        QVERIFY(awaitTask(rig.vm->refreshBatches()).isOk());
        QCOMPARE(rig.vm->batches().size(), 1);
        QCOMPARE(rig.vm->batches().first().id, low);
    }

    // A refused creation keeps the request id for the same candidates and takes a new one
    // after an edit.
    void saveRetriesReuseTheRequestId()
    {
        Rig rig;
        const QList<KnowledgeImportCandidate> candidates{{"Q1", "A1", "E1"}, {"Q2", "A2", ""}};
        const QString scope = QStringLiteral("batch:4");
        rig.state.refuseSaveCreation = true;
        QCOMPARE(awaitTask(rig.vm->saveCandidates(candidates, scope)).errorAs<ApiError>()->httpStatusCode, 500);
        QVERIFY(rig.vm->hasErrorMessage());
        QVERIFY(!rig.vm->isSavingCandidates());
        QVERIFY(awaitTask(rig.vm->saveCandidates(candidates, scope)).isError());
        QList<KnowledgeImportCandidate> edited = candidates;
        // One changed answer is enough to make it another save, although the scope and the other
        // candidate are the same.
        edited[1].answer = QStringLiteral("A2, better");
        rig.state.refuseSaveCreation = false;
        // The value is the number of candidates saved. No pause is passed here, so the answer to
        // the creation already ends this save.
        QCOMPARE(awaitTask(rig.vm->saveCandidates(edited, scope)).value(), qint64(2));
        const QStringList ids = rig.saveRequestIds();
        QCOMPARE(ids.size(), 3);
        QCOMPARE(ids.at(0), ids.at(1));
        QVERIFY(ids.at(2) != ids.at(0));
        QCOMPARE(QUuid::fromString(ids.at(2)).version(), QUuid::Random);
        QVERIFY(!rig.vm->hasErrorMessage());

        // Done already: the same save answers the same count without asking again.
        const qsizetype requests = rig.fixture.service().requests().size();
        // The entire request log is compared, so neither a new creation nor a read of the old
        // attempt may happen.
        QCOMPARE(awaitTask(rig.vm->saveCandidates(edited, scope)).value(), qint64(2));
        QCOMPARE(rig.fixture.service().requests().size(), requests);
        // The evidence takes part in the key: another evidence is another save.
        edited[0].evidence = QStringLiteral("E1, elsewhere");
        QVERIFY(awaitTask(rig.vm->saveCandidates(edited, scope)).isOk());
        QCOMPARE(rig.saveRequestIds().size(), 4);
    }

    void capacityExceededTakesANewRequestIdNextTime()
    {
        Rig rig;
        // Room for one entry against two candidates makes the attempt itself fail, unlike a
        // refused creation.
        knowledgeBaseRoutesState(rig.fixture.service()).baseLimit = 1;
        rig.state.saveReads = 2; // followed: running, then failed
        const QList<KnowledgeImportCandidate> candidates{{"Q1", "A1", ""}, {"Q2", "A2", ""}};
        auto saving = rig.vm->saveCandidates(candidates, QStringLiteral("batch:1"));
        QVERIFY(rig.passSavePause());
        // The first read has to be seen before the next pause is passed, so that each advance
        // releases one read and the count of two below is exact.
        QVERIFY(QTest::qWaitFor([&] { return rig.attemptReads() == 1; }, testsupport::kEventWaitMs));
        QVERIFY(rig.passSavePause());
        const auto result = awaitTask(std::move(saving));
        const auto *error = result.errorAs<KnowledgeImportSaveException>();
        QVERIFY2(error, qPrintable(result.toString()));
        QVERIFY(error->isCapacityExceeded());
        QCOMPARE(rig.vm->errorMessage(), std::optional<QString>(QStringLiteral("not enough capacity")));
        QCOMPARE(rig.attemptReads(), 2);

        rig.state.saveReads = 0;
        // The same candidates fail again, but under a new id: an attempt that ended for lack of
        // capacity is finished and is not followed again.
        QVERIFY(awaitTask(rig.vm->saveCandidates(candidates, QStringLiteral("batch:1"))).isError());
        QCOMPARE(rig.saveRequestIds().size(), 2);
        QVERIFY(rig.saveRequestIds().at(0) != rig.saveRequestIds().at(1));
    }

    // An attempt that never ends times out after 600 s; the retry follows the same attempt.
    void saveTimesOutThenResumes()
    {
        Rig rig;
        rig.state.saveNeverEnds = true;
        const QList<KnowledgeImportCandidate> candidates{{"Q1", "A1", ""}};
        auto saving = rig.vm->saveCandidates(candidates, QStringLiteral("batch:9"));
        QVERIFY(QTest::qWaitFor([&] { return rig.saveRequestIds().size() == 1; }, testsupport::kEventWaitMs));
        std::optional<Result<qint64>> result;
        // Awaiting the save directly would block the loop that moves the clock, so this coroutine
        // waits and stores the outcome. It takes the task and the target as parameters because
        // those live in the coroutine frame, while captures would die with the temporary lambda.
        auto waiting = [](QCoro::Task<Result<qint64>> task, std::optional<Result<qint64>> &out) -> QCoro::Task<> {
            out = co_await task;
        }(std::move(saving), result);
        qint64 moved = 0;
        // The bound lies above the expected 600,000 so that a missing timeout ends the loop and
        // fails the check below instead of running on forever.
        while (!result && moved < 700'000) {
            const qsizetype reads = rig.attemptReads();
            QVERIFY(rig.passSavePause());
            moved += 3'000;
            // Each turn ends with one more read or with the result, so the clock never runs ahead
            // of the view model. 200 turns of 3,000 ms give the 600,000 checked below.
            QVERIFY(QTest::qWaitFor([&] { return result || rig.attemptReads() == reads + 1; }, testsupport::kEventWaitMs));
        }
        QVERIFY(result.has_value());
        QCOMPARE(moved, qint64(600'000));
        QCOMPARE(result->errorAs<TimeoutException>()->message, QStringLiteral("Knowledge import save timed out"));
        QVERIFY(rig.vm->hasErrorMessage());
        QVERIFY(!rig.vm->isSavingCandidates());

        rig.state.saveNeverEnds = false;
        const qsizetype reads = rig.attemptReads();
        auto retry = rig.vm->saveCandidates(candidates, QStringLiteral("batch:9"));
        QVERIFY(rig.passSavePause());
        QCOMPARE(awaitTask(std::move(retry)).value(), qint64(1));
        // The retry posts nothing. It picks up the attempt it knows and needs a single pause and a
        // single read to find it finished.
        QCOMPARE(rig.saveRequestIds().size(), 1);
        QCOMPARE(rig.attemptReads(), reads + 1);
    }

    void saveRefusals()
    {
        Rig rig;
        QCOMPARE(awaitTask(rig.vm->saveCandidates({}, QStringLiteral("batch:1"))).errorAs<FormatException>()->message,
                 QStringLiteral("No candidates selected"));
        auto first = rig.vm->saveCandidates({{"Q", "A", ""}}, QStringLiteral("batch:1"));
        // Checked with no turn of the event loop in between, so the save must mark itself as
        // running before it first suspends. The refusal that follows depends on this.
        QVERIFY(rig.vm->isSavingCandidates());
        QCOMPARE(awaitTask(rig.vm->saveCandidates({{"Q", "A", ""}}, QStringLiteral("batch:1")))
                     .errorAs<KnowledgeImportStateException>()
                     ->message,
                 QStringLiteral("Knowledge candidates are already saving"));
        QVERIFY(awaitTask(std::move(first)).isOk());
    }

    // Disposed while the save attempt is being created: the save ends as cancelled, not as a
    // failed save, and the request id stays with its candidates.
    void disposeWhileCreatingTheSaveAttempt()
    {
        Rig rig;
        rig.state.saveNeverEnds = true;
        const QList<KnowledgeImportCandidate> candidates{{"Q1", "A1", ""}};
        auto saving = rig.vm->saveCandidates(candidates, QStringLiteral("batch:3"));
        // The event loop has not run since the call, so the answer to the creation cannot have
        // been handled yet.
        rig.vm->dispose();
        const auto result = awaitTask(std::move(saving));
        const auto *cancelled = result.errorAs<KnowledgeImportStateException>();
        QVERIFY2(cancelled, qPrintable(result.toString()));
        QCOMPARE(cancelled->message, QStringLiteral("Knowledge import was cancelled"));
        QCOMPARE(rig.saveRequestIds().size(), 1);

        const auto again = awaitTask(rig.vm->saveCandidates(candidates, QStringLiteral("batch:3")));
        QVERIFY2(again.errorAs<KnowledgeImportStateException>(), qPrintable(again.toString()));
        const QStringList ids = rig.saveRequestIds();
        QVERIFY(!ids.isEmpty());
        // How many requests the second call sends is left open. The rule is only that each id
        // equals the first, so a repeated creation cannot start a second attempt for the same
        // candidates.
        QCOMPARE(ids, QStringList(ids.size(), ids.first()));
    }

    // After dispose nothing notifies; a running import ends as cancelled.
    void disposeEndsQuietly()
    {
        Rig rig;
        QSignalSpy changes(rig.vm.get(), &KnowledgeImportViewModel::changed);
        auto importing = rig.vm->importFiles({markdown(150'000)});
        // Counted after the import has started, so its own opening signals are left out and only
        // notifications after dispose would break the comparison.
        const qsizetype before = changes.size();
        rig.vm->dispose();
        QVERIFY(awaitTask(std::move(importing)).errorAs<KnowledgeImportCancelledException>());
        rig.vm->startMonitoring();
        // A refresh after dispose reports success without sending anything, so callers need no
        // special case for it.
        QVERIFY(awaitTask(rig.vm->refreshBatches()).isOk());
        QCOMPARE(changes.size(), before);
        QCOMPARE(rig.lists(), 0);
    }

    void backoff()
    {
        QCOMPARE(KnowledgeImportViewModel::backoffMs(-1), qint64(3'000));
        QCOMPARE(KnowledgeImportViewModel::backoffMs(0), qint64(3'000));
        QCOMPARE(KnowledgeImportViewModel::backoffMs(3), qint64(24'000));
        // A negative count is treated as 0, and 3 failures give 3,000 * 8 = 24,000. Nine would
        // give 3,000 * 512 = 1,536,000, but the cap of 48,000 is already reached at four.
        QCOMPARE(KnowledgeImportViewModel::backoffMs(9), qint64(48'000));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included
// here, after the class is complete.
KESTROVA_TEST_MAIN(TestKnowledgeImportViewModel)
#include "tst_knowledge_import_view_model.moc"
