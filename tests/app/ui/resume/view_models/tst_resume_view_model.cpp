#include "ui/resume/view_models/resume_view_model.h"

#include "coro_wait.h"
#include "fake_clock.h"
#include "resume_only_interview_repository.h"
#include "test_environment.h"
#include "utils/pending_saves.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

using testsupport::awaitTask;
using Status = ResumeViewModel::SaveStatus;

namespace {

// The resume calls of the interview repository, answered after a delay on a fake clock
// with scripted results; the rest is not used here.
class FakeResumeRepository : public ResumeOnlyInterviewRepository {
public:
    explicit FakeResumeRepository(FakeClock *clock) : m_clock(clock) {}

    static constexpr qint64 kDelay = 100;

    struct Save {
        QString id;
        Resume resume;
    };
    QList<Save> saves;
    // Results of the next saves, in order; Ok when none is left.
    QList<Result<void>> saveResults;
    bool throwOnSave = false;
    std::optional<qint64> saveDelay; // in place of kDelay

    // The record pages: page n holds pages[n - 1] records.
    QList<int> pages{3};
    QList<int> pageRequests;
    QList<int> failingPages; // each answers once with an error
    QHash<int, qint64> pageDelays; // in place of kDelay
    bool throwOnList = false;

    QStringList calls;
    std::optional<Result<QString>> createResult;

    QCoro::Task<Result<ListThreads>> listResumes(int page) override
    {
        pageRequests.append(page);
        co_await m_clock->sleep(pageDelays.value(page, kDelay));
        if (throwOnList)
            throw std::runtime_error("broken repository");
        if (failingPages.removeOne(page))
            co_return Result<ListThreads>::error(NetworkException(QStringLiteral("offline")));
        ListThreads out{int(pages.size()), {}};
        for (int i = 0; page <= pages.size() && i < pages.at(page - 1); ++i)
            out.threads.append(Thread{QStringLiteral("%1-%2").arg(page).arg(i), QStringLiteral("R"), {}, {}, {}});
        co_return Result<ListThreads>::ok(out);
    }
    QCoro::Task<Result<Thread>> getResume(QString id) override
    {
        calls.append(QStringLiteral("get ") + id);
        co_await m_clock->sleep(kDelay);
        co_return Result<Thread>::ok(Thread{id, QStringLiteral("T"), {}, {}, saves.isEmpty() ? std::nullopt : std::optional(saves.last().resume)});
    }
    QCoro::Task<Result<QString>> createResume(QString title) override
    {
        calls.append(QStringLiteral("create ") + title);
        co_await m_clock->sleep(kDelay);
        co_return createResult.value_or(Result<QString>::ok(QStringLiteral("new-1")));
    }
    QCoro::Task<Result<void>> updateResume(QString id, Resume resume) override
    {
        calls.append(QStringLiteral("update ") + id);
        saves.append({id, resume});
        co_await m_clock->sleep(saveDelay.value_or(kDelay));
        if (throwOnSave)
            throw std::runtime_error("socket gone");
        co_return saveResults.isEmpty() ? Result<void>::ok() : saveResults.takeFirst();
    }
    QCoro::Task<Result<void>> updateResumeTitle(QString id, QString title) override
    {
        calls.append(QStringLiteral("title ") + id + QLatin1Char(' ') + title);
        co_return Result<void>::ok();
    }
    QCoro::Task<Result<void>> deleteResume(QString id) override
    {
        calls.append(QStringLiteral("delete ") + id);
        co_return Result<void>::ok();
    }

private:
    FakeClock *m_clock;
};

Resume edit(const QString &name)
{
    return Resume{}.copyWith({.personalInfo = ResumePersonalInfo{.name = name}});
}

// Runs a task to its end while the fake clock moves on in steps.
template <typename T>
T finish(FakeClock &clock, QCoro::Task<T> task)
{
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> out{};
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out.emplace(co_await std::move(task));
        done = true;
    };
    auto running = wrapper();
    for (int i = 0; i < 200 && !done; ++i) {
        QCoreApplication::processEvents();
        clock.advance(FakeResumeRepository::kDelay / 2);
    }
    if (!done)
        qFatal("task did not finish");
    if constexpr (!std::is_void_v<T>)
        return std::move(*out);
}

// Lets every pending resumption run without moving time.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// Moves time on by one answer's delay and lets what it releases run.
void answer(FakeClock &clock)
{
    settle();
    clock.advance(FakeResumeRepository::kDelay);
    settle();
}

struct Setup {
    FakeClock clock;
    FakeResumeRepository repository{&clock};
    PendingSaves pendingSaves;
    // As the container holds it: the queue outlives the screens.
    ResumeSaveQueue saves{&repository, &pendingSaves};
    std::unique_ptr<ResumeViewModel> viewModel;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit Setup(QList<int> pages = {3})
    {
        repository.pages = std::move(pages);
        viewModel = std::make_unique<ResumeViewModel>(&repository, nullptr, &saves);
        tester = std::make_unique<QAbstractItemModelTester>(viewModel->threadList(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        answer(clock); // the first page the constructor asked for
    }

    // An edit's answer, collected when it arrives.
    std::shared_ptr<std::optional<Result<void>>> queue(const QString &id, const Resume &resume,
                                                       std::optional<Resume> base = std::nullopt)
    {
        auto out = std::make_shared<std::optional<Result<void>>>();
        auto task = [](ResumeViewModel *vm, QString id, Resume resume, std::optional<Resume> base,
                       std::shared_ptr<std::optional<Result<void>>> out) -> QCoro::Task<> {
            out->emplace(co_await vm->updateResume()->execute(id, resume, base));
        };
        detach(task(viewModel.get(), id, resume, std::move(base), out), nullptr, "test edit");
        return out;
    }
};

QString errorText(const std::optional<Result<void>> &result)
{
    if (!result)
        return QStringLiteral("<waiting>");
    return result->isOk() ? QStringLiteral("ok") : result->error().toString();
}

} // namespace

class TestResumeViewModel : public QObject {
    Q_OBJECT
private slots:
    // Three edits made while a send is out: one more send, with the newest; everybody gets
    // the drain's final answer.
    void editsCoalesceToTheNewest()
    {
        Setup s;
        QSignalSpy changed(s.viewModel.get(), &ResumeViewModel::changed);
        const auto first = s.queue("r1", edit("a"));
        settle();
        QCOMPARE(s.viewModel->saveStatusFor("r1"), Status::saving);
        QCOMPARE(s.viewModel->updateResume()->inFlight(), 1);
        const auto second = s.queue("r1", edit("b"));
        const auto third = s.queue("r1", edit("c"));
        const auto fourth = s.queue("r1", edit("d"));
        settle();
        QCOMPARE(s.repository.saves.size(), 1);
        answer(s.clock); // "a" answered; "d" goes out
        QCOMPARE(s.repository.saves.size(), 2);
        QCOMPARE(s.repository.saves.last().resume, edit("d"));
        QVERIFY(!first->has_value()); // everybody waits for the drain's end
        answer(s.clock);
        QCOMPARE(s.repository.saves.size(), 2);
        for (const auto &result : {first, second, third, fourth})
            QCOMPARE(errorText(*result), QStringLiteral("ok"));
        QCOMPARE(s.viewModel->saveStatusFor("r1"), Status::idle);
        QCOMPARE(s.viewModel->updateResume()->inFlight(), 0);
        QCOMPARE(changed.count(), 2); // one when the drain started, one when it ended
    }

    // A failed save keeps its edit and its failure; new edits wait behind it until a retry.
    void errorsStick()
    {
        Setup s;
        s.repository.saveResults = {Result<void>::error(NetworkException(QStringLiteral("offline")))};
        const auto failed = s.queue("r1", edit("a"));
        answer(s.clock);
        QCOMPARE(errorText(*failed), QStringLiteral("NetworkException: offline"));
        QCOMPARE(s.viewModel->saveStatusFor("r1"), Status::error);
        QVERIFY(s.viewModel->saveErrorFor("r1"));
        QVERIFY(s.viewModel->hasPendingResumeSave("r1"));
        QVERIFY(!s.viewModel->canAnalyzeResume("r1"));

        const auto waiting = s.queue("r1", edit("b"));
        settle();
        QCOMPARE(errorText(*waiting), QStringLiteral("NetworkException: offline")); // at once, nothing sent
        QCOMPARE(s.repository.saves.size(), 1);
        QCOMPARE(errorText(finish(s.clock, s.viewModel->flushResumeSave("r1"))), QStringLiteral("NetworkException: offline"));
        QCOMPARE(s.repository.saves.size(), 1);

        QCOMPARE(errorText(finish(s.clock, s.viewModel->retryResumeSave("r1"))), QStringLiteral("ok"));
        QCOMPARE(s.repository.saves.size(), 2);
        QCOMPARE(s.repository.saves.last().resume, edit("b")); // the newest edit, not the failed one
        QCOMPARE(s.viewModel->saveStatusFor("r1"), Status::idle);
        QVERIFY(!s.viewModel->saveErrorFor("r1"));
        QVERIFY(s.viewModel->canAnalyzeResume("r1"));
    }

    void aNewerEditWinsOverAFailedSend()
    {
        Setup s;
        s.repository.saveResults = {Result<void>::error(NetworkException(QStringLiteral("offline")))};
        const auto failing = s.queue("r1", edit("a"));
        settle();
        const auto newer = s.queue("r1", edit("b"));
        answer(s.clock);
        QCOMPARE(errorText(*failing), QStringLiteral("NetworkException: offline"));
        QCOMPARE(errorText(*newer), QStringLiteral("NetworkException: offline"));
        QCOMPARE(s.viewModel->saveStatusFor("r1"), Status::error);
        QCOMPARE(finish(s.clock, s.viewModel->retryResumeSave("r1")).isOk(), true);
        QCOMPARE(s.repository.saves.size(), 2);
        QCOMPARE(s.repository.saves.last().resume, edit("b"));
    }

    // An edit made on an older copy than an edit still waiting (failed, or on its way) builds
    // on that edit: the sections it left as they were keep it. An edit made on the waiting one
    // itself is taken as it is, a section put back included.
    void aNewerEditBuildsOnTheWaitingOne_data()
    {
        QTest::addColumn<bool>("failFirst");
        QTest::addColumn<bool>("sameCopy");
        QTest::newRow("after a failed save, on the older copy") << true << false;
        QTest::newRow("during the send, on the older copy") << false << false;
        QTest::newRow("after a failed save, on the waiting edit") << true << true;
    }
    void aNewerEditBuildsOnTheWaitingOne()
    {
        QFETCH(bool, failFirst);
        QFETCH(bool, sameCopy);
        Setup s;
        const Resume service = edit("n");
        const Resume first = service.copyWith({.projects = QList<ResumeProjectItem>{ResumeProjectItem{.name = QStringLiteral("P")}}});
        if (failFirst)
            s.repository.saveResults = {Result<void>::error(NetworkException(QStringLiteral("offline")))};
        s.queue("r1", first, service);
        if (failFirst)
            answer(s.clock);
        else
            settle();
        QCOMPARE(s.viewModel->unsavedResume("r1"), std::optional<Resume>(first));

        const Resume base = sameCopy ? first : service;
        // Another section changed; the projects put back on the waiting copy.
        const Resume second = (sameCopy ? service : base).copyWith({.personalInfo = ResumePersonalInfo{.name = QStringLiteral("m")}});
        s.queue("r1", second, base);
        settle();
        const Resume expected = sameCopy ? second : first.copyWith({.personalInfo = second.personalInfo});
        QCOMPARE(s.viewModel->unsavedResume("r1"), std::optional<Resume>(expected));
        if (failFirst)
            QVERIFY(finish(s.clock, s.viewModel->retryResumeSave("r1")).isOk());
        else
            QVERIFY(finish(s.clock, s.viewModel->flushResumeSave("r1")).isOk());
        QCOMPARE(s.repository.saves.size(), 2);
        QCOMPARE(s.repository.saves.last().resume, expected);
        QVERIFY(!s.viewModel->unsavedResume("r1"));
    }

    void aThrowingSaveIsAnError()
    {
        Setup s;
        s.repository.throwOnSave = true;
        const auto failed = s.queue("r1", edit("a"));
        answer(s.clock);
        QCOMPARE(errorText(*failed), QStringLiteral("ResumeSaveFailure: socket gone"));
        QCOMPARE(s.viewModel->saveStatusFor("r1"), Status::error);
        QVERIFY(s.viewModel->hasPendingResumeSave("r1"));
    }

    void queriesForUnknownResumes()
    {
        Setup s;
        QCOMPARE(s.viewModel->saveStatusFor("never"), Status::idle);
        QVERIFY(!s.viewModel->hasPendingResumeSave("never"));
        QVERIFY(!s.viewModel->saveErrorFor("never"));
        QVERIFY(s.viewModel->canAnalyzeResume("never"));
        QVERIFY(finish(s.clock, s.viewModel->flushResumeSave("never")).isOk());
        QVERIFY(finish(s.clock, s.viewModel->retryResumeSave("never")).isOk());
        QVERIFY(s.repository.saves.isEmpty());
    }

    void resumesSaveIndependently()
    {
        Setup s;
        const auto one = s.queue("r1", edit("a"));
        const auto two = s.queue("r2", edit("b"));
        settle();
        QCOMPARE(s.repository.saves.size(), 2); // both out at once
        answer(s.clock);
        QCOMPARE(errorText(*one), QStringLiteral("ok"));
        QCOMPARE(errorText(*two), QStringLiteral("ok"));
    }

    // Closing the screen cancels nothing: the waiting edit still goes out.
    void aClosedScreenLosesNoEdit()
    {
        Setup s;
        const auto first = s.queue("r1", edit("a"));
        settle();
        const auto second = s.queue("r1", edit("b"));
        settle();
        s.tester.reset();
        s.viewModel.reset();
        answer(s.clock);
        answer(s.clock);
        QCOMPARE(s.repository.saves.size(), 2);
        QCOMPARE(s.repository.saves.last().resume, edit("b"));
        QCOMPARE(errorText(*second), QStringLiteral("ok"));
    }

    // Quitting right after an edit: the application's loop has ended, and the edits still
    // waiting or on their way get a bounded time to reach the service first.
    void quitSendsWhatWaits_data()
    {
        QTest::addColumn<bool>("failFirst");
        QTest::addColumn<bool>("closeScreen");
        QTest::newRow("an edit behind the one on its way") << false << false;
        QTest::newRow("an edit whose save failed") << true << false;
        QTest::newRow("the editor's screen already closed") << false << true;
    }
    void quitSendsWhatWaits()
    {
        QFETCH(bool, failFirst);
        QFETCH(bool, closeScreen);
        Setup s;
        if (failFirst) {
            s.repository.saveResults = {Result<void>::error(NetworkException(QStringLiteral("offline")))};
            s.queue("r1", edit("a"));
            answer(s.clock);
            QCOMPARE(s.viewModel->saveStatusFor("r1"), Status::error);
        } else {
            s.queue("r1", edit("a"));
            settle();
        }
        s.queue("r1", edit("b"));
        settle();
        QCOMPARE(s.pendingSaves.unsaved(), 1);
        if (closeScreen) {
            s.tester.reset();
            s.viewModel.reset();
        }
        // The service answers on the fake clock, which moves on while the quit waits.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&s]() { s.clock.advance(10); });
        ticker.start(1);
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        QCOMPARE(s.pendingSaves.unsaved(), 0);
        QCOMPARE(s.repository.saves.size(), 2);
        QCOMPARE(s.repository.saves.last().resume, edit("b"));
        if (!closeScreen) {
            QCOMPARE(s.viewModel->saveStatusFor("r1"), Status::idle);
            QVERIFY(!s.viewModel->hasPendingResumeSave("r1"));
        }
    }

    // A service that does not answer holds the quit for the stated time only, and the edit
    // still counts as unsaved.
    void quitWaitIsBounded()
    {
        Setup s;
        s.repository.saveDelay = 3'600'000;
        s.queue("r1", edit("a"));
        settle();
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!s.pendingSaves.flushWithin(300));
        QVERIFY2(waited.elapsed() >= 290 && waited.elapsed() < 3000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(s.pendingSaves.unsaved(), 1);
        // Nothing to send: no wait at all.
        Setup idle;
        waited.restart();
        QVERIFY(idle.pendingSaves.flushWithin(60'000));
        QVERIFY(waited.elapsed() < 1000);
    }

    void saveGate()
    {
        Setup s;
        QObject screen;
        QSignalSpy prompting(s.viewModel->saveGate(), &ResumeSaveGate::promptingChanged);

        // Nothing pending: yes at once, no question.
        QVERIFY(finish(s.clock, s.viewModel->ensureResumeSavedBeforeHandoff(&screen, "r1")));
        QCOMPARE(prompting.count(), 0);

        // A save running: the gate waits for it.
        s.queue("r1", edit("a"));
        settle();
        QVERIFY(finish(s.clock, s.viewModel->ensureResumeSavedBeforeHandoff(&screen, "r1")));
        QCOMPARE(s.repository.saves.size(), 1);
        QCOMPARE(prompting.count(), 0);

        // A failed save: the question; "Cancel" keeps the user there with the edit queued.
        s.repository.saveResults = {Result<void>::error(NetworkException(QStringLiteral("offline"))),
                                    Result<void>::error(NetworkException(QStringLiteral("still offline")))};
        s.queue("r1", edit("b"));
        answer(s.clock);
        connect(s.viewModel->saveGate(), &ResumeSaveGate::promptingChanged, this, [&s] {
            if (s.viewModel->saveGate()->prompting())
                s.viewModel->saveGate()->cancel();
        });
        QVERIFY(!finish(s.clock, s.viewModel->ensureResumeSavedBeforeHandoff(&screen, "r1")));
        QCOMPARE(s.repository.saves.size(), 2);
        QVERIFY(s.viewModel->hasPendingResumeSave("r1"));

        // "Retry save" until it works: the retry fails once more, the next one succeeds.
        disconnect(s.viewModel->saveGate(), nullptr, this, nullptr);
        int asked = 0;
        connect(s.viewModel->saveGate(), &ResumeSaveGate::promptingChanged, this, [&s, &asked] {
            if (s.viewModel->saveGate()->prompting()) {
                ++asked;
                s.viewModel->saveGate()->retry();
            }
        });
        QVERIFY(finish(s.clock, s.viewModel->ensureResumeSavedBeforeHandoff(&screen, "r1")));
        QCOMPARE(asked, 2);
        QCOMPARE(s.repository.saves.size(), 4);
        QCOMPARE(s.repository.saves.last().resume, edit("b"));
        QVERIFY(s.viewModel->canAnalyzeResume("r1"));
    }

    void saveGateWithoutItsScreen()
    {
        Setup s;
        s.repository.saveResults = {Result<void>::error(NetworkException(QStringLiteral("offline")))};
        s.queue("r1", edit("a"));
        answer(s.clock);
        auto *screen = new QObject;
        QPointer<QObject> guard(screen);
        delete screen;
        QSignalSpy prompting(s.viewModel->saveGate(), &ResumeSaveGate::promptingChanged);
        QVERIFY(!finish(s.clock, s.viewModel->ensureResumeSavedBeforeHandoff(guard, "r1")));
        QCOMPARE(prompting.count(), 0);

        // The view model going while the question is open answers "stay".
        QObject screen2;
        bool answered = false;
        bool proceed = true;
        auto gate = [](ResumeViewModel *vm, QObject *screen, bool &answered, bool &proceed) -> QCoro::Task<> {
            proceed = co_await vm->ensureResumeSavedBeforeHandoff(screen, "r1");
            answered = true;
        };
        detach(gate(s.viewModel.get(), &screen2, answered, proceed), nullptr, "test gate");
        QTRY_VERIFY(s.viewModel->saveGate()->prompting());
        s.tester.reset();
        s.viewModel.reset();
        QTRY_VERIFY(answered);
        QVERIFY(!proceed);
    }

    // ---- the list ---------------------------------------------------------------------------

    void aSinglePageIsCounted()
    {
        Setup s({3});
        QVERIFY(s.viewModel->threadsLoaded());
        QVERIFY(!s.viewModel->threadsLoadFailed());
        QCOMPARE(s.viewModel->threads().size(), 3);
        QVERIFY(!s.viewModel->hasMoreThreads());
        QCOMPARE(s.viewModel->totalResumes(), std::optional<qint64>(3));
        s.viewModel->resolveTotalResumes();
        answer(s.clock);
        QCOMPARE(s.repository.pageRequests, QList<int>{1}); // nothing more asked
    }

    void totalNeedsTheLastPage_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::newRow("10, 10, 4") << QList<int>{10, 10, 4} << std::optional<qint64>(24);
        QTest::newRow("a last page larger than the first") << QList<int>{10, 10, 11} << std::optional<qint64>();
        QTest::newRow("an empty last page") << QList<int>{10, 10, 0} << std::optional<qint64>();
    }
    void totalNeedsTheLastPage()
    {
        QFETCH(QList<int>, pages);
        QFETCH(std::optional<qint64>, total);
        Setup s(pages);
        QVERIFY(s.viewModel->hasMoreThreads());
        QCOMPARE(s.viewModel->totalResumes(), std::optional<qint64>());
        QSignalSpy changed(s.viewModel.get(), &ResumeViewModel::changed);
        s.viewModel->resolveTotalResumes();
        s.viewModel->resolveTotalResumes(); // one resolution at a time
        answer(s.clock);
        QCOMPARE(s.repository.pageRequests, (QList<int>{1, 3}));
        QCOMPARE(s.viewModel->totalResumes(), total);
        QCOMPARE(changed.count(), 1);
        s.viewModel->resolveTotalResumes(); // resolved for this page count already
        answer(s.clock);
        QCOMPARE(s.repository.pageRequests, (QList<int>{1, 3}));
    }

    // A reload of the first page while the total is resolved: the old answer is not kept.
    void aReloadSupersedesTheResolution()
    {
        Setup s({10, 10, 4});
        s.repository.pageDelays.insert(3, 3 * FakeResumeRepository::kDelay);
        s.viewModel->resolveTotalResumes();
        settle();
        s.repository.pages = {10, 10, 10, 2};
        s.viewModel->resetThreads();
        for (int i = 0; i < 4; ++i)
            answer(s.clock);
        QCOMPARE(s.repository.pageRequests, (QList<int>{1, 3, 1, 4}));
        QCOMPARE(s.viewModel->totalResumes(), std::optional<qint64>(32));
    }

    // One page at a time; the page moves on only when it arrived; a failed page keeps the
    // list, says that it failed and is asked for again.
    void loadingMorePages()
    {
        Setup s({2, 2, 1});
        QSignalSpy changed(s.viewModel.get(), &ResumeViewModel::changed);
        s.repository.failingPages = {2};
        s.viewModel->loadMoreThreads();
        s.viewModel->loadMoreThreads();
        answer(s.clock);
        QCOMPARE(s.repository.pageRequests, (QList<int>{1, 2}));
        QCOMPARE(s.viewModel->currentPage(), 1);
        QCOMPARE(s.viewModel->threads().size(), 2);
        QVERIFY(s.viewModel->moreThreadsFailed());
        QCOMPARE(changed.count(), 1); // only to say so

        s.viewModel->loadMoreThreads();
        QVERIFY(!s.viewModel->moreThreadsFailed());
        answer(s.clock);
        s.viewModel->loadMoreThreads();
        answer(s.clock);
        QCOMPARE(s.repository.pageRequests, (QList<int>{1, 2, 2, 3}));
        QCOMPARE(s.viewModel->currentPage(), 3);
        QStringList ids;
        for (const Thread &t : s.viewModel->threads())
            ids.append(t.id);
        QCOMPARE(ids, (QStringList{"1-0", "1-1", "2-0", "2-1", "3-0"}));
        QVERIFY(!s.viewModel->hasMoreThreads());
        QCOMPARE(s.viewModel->totalResumes(), std::optional<qint64>(5));
        QCOMPARE(s.viewModel->threadList()->rowCount(), 5);
        s.viewModel->loadMoreThreads();
        answer(s.clock);
        QCOMPARE(s.repository.pageRequests.size(), 4);
    }

    // A page that arrives after the first page was asked for again is dropped.
    void aReloadDropsAPageInFlight()
    {
        Setup s({2, 2});
        s.viewModel->loadMoreThreads();
        settle();
        s.viewModel->resetThreads();
        answer(s.clock);
        QCOMPARE(s.repository.pageRequests, (QList<int>{1, 2, 1}));
        QCOMPARE(s.viewModel->threads().size(), 2);
        QCOMPARE(s.viewModel->currentPage(), 1);
    }

    void aFailedFirstPage()
    {
        Setup s({2});
        s.repository.failingPages = {1};
        QSignalSpy changed(s.viewModel.get(), &ResumeViewModel::changed);
        finish(s.clock, s.viewModel->loadCommand()->execute());
        QVERIFY(s.viewModel->threadsLoaded());
        QVERIFY(s.viewModel->threadsLoadFailed());
        QCOMPARE(s.viewModel->totalResumes(), std::optional<qint64>());
        QVERIFY(s.viewModel->loadCommand()->failed());
        QCOMPARE(changed.count(), 2); // the start, the failure

        s.repository.throwOnList = true; // a throw fails the first page too
        finish(s.clock, s.viewModel->loadCommand()->execute());
        QVERIFY(s.viewModel->threadsLoadFailed());
        s.repository.throwOnList = false;
        finish(s.clock, s.viewModel->loadCommand()->execute());
        QVERIFY(!s.viewModel->threadsLoadFailed());
        QCOMPARE(s.viewModel->threads().size(), 2);
    }

    void createResume()
    {
        Setup s;
        const Resume first = edit("first");
        finish(s.clock, s.viewModel->createResumeCommand()->execute({QStringLiteral("Backend"), first}));
        QCOMPARE(s.repository.calls, (QStringList{"create Backend", "update new-1", "get new-1"}));
        const auto &result = s.viewModel->createResumeCommand()->result();
        QVERIFY(result && result->isOk());
        QCOMPARE(result->value().resume, std::optional<Resume>(first));
        QCOMPARE(s.viewModel->saveStatusFor("new-1"), Status::idle); // not through the queue

        // The document fails: the record stays with its title, the command reports it.
        s.repository.calls.clear();
        s.repository.saveResults = {Result<void>::error(NetworkException(QStringLiteral("offline")))};
        finish(s.clock, s.viewModel->createResumeCommand()->execute({QStringLiteral("Data"), first}));
        QCOMPARE(s.repository.calls, (QStringList{"create Data", "update new-1"}));
        QVERIFY(s.viewModel->createResumeCommand()->failed());

        s.repository.calls.clear();
        s.repository.createResult = Result<QString>::error(NetworkException(QStringLiteral("offline")));
        finish(s.clock, s.viewModel->createResumeCommand()->execute({QStringLiteral("X"), first}));
        QCOMPARE(s.repository.calls, (QStringList{"create X"}));
    }

    void otherCommandsLeaveTheListAlone()
    {
        Setup s({2, 1});
        finish(s.clock, s.viewModel->listResumesCommand()->execute(2));
        QCOMPARE(s.viewModel->listResumesCommand()->result()->value().threads.size(), 1);
        finish(s.clock, s.viewModel->deleteResumeCommand()->execute(QStringLiteral("1-0")));
        finish(s.clock, s.viewModel->updateResumeTitleCommand()->execute({QStringLiteral("1-1"), QStringLiteral("New")}));
        QCOMPARE(s.repository.calls, (QStringList{"delete 1-0", "title 1-1 New"}));
        QCOMPARE(s.viewModel->threads().size(), 2);
        QCOMPARE(s.viewModel->currentPage(), 1);
    }
};

KESTROVA_TEST_MAIN(TestResumeViewModel)
#include "tst_resume_view_model.moc"
