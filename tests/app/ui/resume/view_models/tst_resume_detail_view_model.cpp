#include "platform/app_lifecycle.h"
#include "resume_routes.h"
#include "stand_in_interview_repository.h"
#include "ui/resume_analysis/view_models/resume_analysis_fakes.h"
#include "ui/resume/view_models/resume_detail_view_model.h"

#include "coro_wait.h"
#include "test_environment.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSignalSpy>

using testsupport::awaitTask;

// Switching the detail to another resume against the stand-in service: the save gate
// decides, a refused gate keeps the resume and its queued edit. The analysis polls only
// while the app is in front.
class TestResumeDetailViewModel : public QObject {
    Q_OBJECT

    static Thread thread(const char *id, const char *name)
    {
        Resume resume;
        resume.personalInfo.name = QString::fromUtf8(name);
        return Thread{QString::fromUtf8(id), QString::fromUtf8(name), QDateTime::currentDateTimeUtc(), {}, resume};
    }

private slots:
    void analysisPollsOnlyInFront()
    {
        StandInInterviewRepository s;
        ResumeViewModel resumes(&s.repository);
        // Declared before the detail, so it is destroyed after it; the detail is given only its
        // address. The same order matters for the analysis fakes, which the factory lambda
        // captures by reference.
        AppLifecycle lifecycle(Qt::ApplicationActive);
        ResumeDetailViewModel::Options options;
        options.thread = thread("101", "A");
        options.lifecycle = &lifecycle;
        FakeResumeAnalysisServices analysis;
        options.analysisFactory = [&](const QString &id, ResumeViewModel *r) { return analysis.make(id, r); };
        ResumeDetailViewModel detail(&resumes, options, &s.repository);
        QVERIFY(detail.analysis());
        QVERIFY(detail.analysisWorkspace());
        QVERIFY(!detail.analysis()->isPollingPaused());

        // The pause hangs on the change to inactive and the restart on the change to active, not
        // on the app merely being out of the front: the last step goes to hidden and polling still
        // runs.
        lifecycle.setState(Qt::ApplicationInactive);
        QVERIFY(detail.analysis()->isPollingPaused());
        // Hidden after inactive changes nothing: still paused.
        lifecycle.setState(Qt::ApplicationHidden);
        QVERIFY(detail.analysis()->isPollingPaused());
        lifecycle.setState(Qt::ApplicationActive);
        QVERIFY(!detail.analysis()->isPollingPaused());
        // Hidden straight from the front changes nothing either.
        lifecycle.setState(Qt::ApplicationHidden);
        QVERIFY(!detail.analysis()->isPollingPaused());
    }

    void switchWaitsForTheGate()
    {
        StandInInterviewRepository s;
        ResumeRoutesState &state = resumeRoutesState(s.fixture.service());
        const QJsonObject doc{{QStringLiteral("personal_info"), QJsonObject{{QStringLiteral("name"), QStringLiteral("B")}}}};
        // The service keeps numeric ids while the view models use the same ids as text: 101 here
        // is "101" there.
        state.records = {{101, QStringLiteral("A"), 1'700'000'000'000, QJsonObject{{QStringLiteral("personal_info"), QJsonObject{}}}},
                         {102, QStringLiteral("B"), 1'700'000'000'000, doc}};
        ResumeViewModel resumes(&s.repository);
        ResumeDetailViewModel::Options options;
        options.thread = thread("101", "A");
        options.resumes = {thread("101", "A"), thread("102", "B")};
        // A tab and a topic are both preset so that the switch can show the difference: the tab is
        // carried over to the next resume, the topic index is dropped.
        options.initialTab = ResumeDetailViewModel::Analysis;
        options.initialTopicIndex = 3;
        ResumeDetailViewModel detail(&resumes, options, &s.repository);
        QVERIFY(detail.canSwitch());
        auto *rows = detail.resumeRows();
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows->rowCount(), 2);
        QVERIFY(rows->data(rows->index(0), rows->roleOf("current")).toBool());
        // Attached once the first marks are set, so it counts only what the switch changes.
        QSignalSpy rowChanges(rows, &QAbstractItemModel::dataChanged);

        state.failingPatches = 1;
        detail.editor()->applyPersonalInfo({QString(), QStringLiteral("edited")});
        // Waits until the save has really failed. The gate asks its question for a failed save
        // only; a save still running is simply waited for, and no prompt would open below.
        QTRY_COMPARE(resumes.saveStatusFor(QStringLiteral("101")), ResumeViewModel::SaveStatus::error);

        // The resume already shown: nothing happens, no question.
        awaitTask(detail.switchTask(QStringLiteral("101")));
        QVERIFY(!resumes.saveGate()->prompting());

        // Refused: the same resume, the edit still queued.
        auto refused = detail.switchTask(QStringLiteral("102"));
        // The switch is held rather than awaited at this point: it cannot finish until the
        // question is answered, so awaiting it before cancel() would block the test.
        QTRY_VERIFY(resumes.saveGate()->prompting());
        QVERIFY(detail.switching());
        detail.closeCommand()->trigger(); // a close while switching does nothing
        QVERIFY(!detail.closing());
        resumes.saveGate()->cancel();
        awaitTask(std::move(refused));
        QCOMPARE(detail.threadId(), QStringLiteral("101"));
        QVERIFY(!detail.switching());
        QVERIFY(resumes.hasPendingResumeSave(QStringLiteral("101")));

        // Retried: saved, then the other resume shows on the same tab, without the topic.
        QSignalSpy threadChanged(&detail, &ResumeDetailViewModel::threadChanged);
        // The single scripted failure was used up by the first save, so this time the retry gets
        // through and the switch goes on.
        auto retried = detail.switchTask(QStringLiteral("102"));
        QTRY_VERIFY(resumes.saveGate()->prompting());
        resumes.saveGate()->retry();
        awaitTask(std::move(retried));
        QCOMPARE(detail.threadId(), QStringLiteral("102"));
        QCOMPARE(detail.editor()->workingCopy().personalInfo.name, QStringLiteral("B"));
        QCOMPARE(detail.selectedTab(), int(ResumeDetailViewModel::Analysis));
        QVERIFY(!detail.topicIndex());
        QCOMPARE(threadChanged.count(), 1);
        // The switcher's two rows trade their mark; nothing else changes.
        QCOMPARE(rowChanges.count(), 2);
        // The mark moves from row 0 to row 1, one dataChanged for each, which makes the two
        // counted above. The list itself is neither rebuilt nor reordered.
        QVERIFY(!rows->data(rows->index(0), rows->roleOf("current")).toBool());
        QVERIFY(rows->data(rows->index(1), rows->roleOf("current")).toBool());
        QCOMPARE(rows->data(rows->index(1), rows->roleOf("resumeId")).toString(), QStringLiteral("102"));
        QVERIFY(!resumes.hasPendingResumeSave(QStringLiteral("101")));
        QVERIFY(!detail.switching());
    }

    // An edit whose save failed outlives its detail in the container's queue, whoever opened
    // the detail; a detail opened later on the service's copy shows the edit, and its own edit
    // of another section goes out with it.
    void aWaitingEditOutlivesItsDetail_data()
    {
        QTest::addColumn<bool>("ownViewModel");
        QTest::newRow("by its address, a view model of its own") << true;
        QTest::newRow("from a list, the list's view model") << false;
    }
    void aWaitingEditOutlivesItsDetail()
    {
        QFETCH(bool, ownViewModel);
        StandInInterviewRepository s;
        ResumeRoutesState &state = resumeRoutesState(s.fixture.service());
        // The service says "A" until the retry at the end, so wherever "edited" shows up before
        // that, it came from the queue.
        state.records = {{101, QStringLiteral("A"), 1'700'000'000'000,
                          QJsonObject{{QStringLiteral("personal_info"), QJsonObject{{QStringLiteral("name"), QStringLiteral("A")}}}}}};
        // Declared ahead of both details and both lists, so the queue is still there when the
        // first pair is destroyed.
        ResumeSaveQueue saves(&s.repository);
        const QString id = QStringLiteral("101");
        // The list's view model is handed out through the parameter because the detail gets only a
        // raw pointer to it, so the caller must keep it alive longer than the detail. With
        // ownViewModel the pointer is null and the detail provides a view model itself, which
        // resumeViewModel() returns below.
        const auto open = [&](std::unique_ptr<ResumeViewModel> &list) {
            ResumeDetailViewModel::Options options;
            options.thread = thread("101", "A"); // the service's copy, as a list hands it over
            options.saves = &saves;
            list = ownViewModel ? nullptr : std::make_unique<ResumeViewModel>(&s.repository, nullptr, &saves);
            return std::make_unique<ResumeDetailViewModel>(list.get(), options, &s.repository);
        };

        std::unique_ptr<ResumeViewModel> firstList;
        auto first = open(firstList);
        state.failingPatches = 1;
        first->editor()->applyPersonalInfo({QString(), QStringLiteral("edited")});
        QTRY_COMPARE(saves.statusFor(id), ResumeSaveQueue::Status::error);
        // The detail goes before the view model it was built on; the queue alone now holds the
        // edit.
        first.reset();
        firstList.reset();

        std::unique_ptr<ResumeViewModel> secondList;
        auto second = open(secondList);
        // The thread passed in still carries the name "A", so this value shows that the waiting
        // edit takes precedence over the copy handed over.
        QCOMPARE(second->editor()->workingCopy().personalInfo.name, QStringLiteral("edited"));
        QVERIFY(second->resumeViewModel()->hasPendingResumeSave(id));
        // Starts from the working copy because applyPersonalInfo() takes the whole contact part: a
        // fresh value with just the email would wipe the waiting name.
        ResumePersonalInfo info = second->editor()->workingCopy().personalInfo;
        info.email = QStringLiteral("a@example.com");
        second->editor()->applyPersonalInfo(info);
        // A failed save stays failed and new edits wait behind it, so the second edit needs an
        // explicit retry to go out. One send then carries both the name and the email.
        QVERIFY(awaitTask(second->resumeViewModel()->retryResumeSave(id)).isOk());
        const QJsonObject stored = state.records.first().resume.toObject().value(QStringLiteral("personal_info")).toObject();
        QCOMPARE(stored.value(QStringLiteral("name")).toString(), QStringLiteral("edited"));
        QCOMPARE(stored.value(QStringLiteral("email")).toString(), QStringLiteral("a@example.com"));
        QVERIFY(!saves.hasPending(id));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc file has to be included after the
// class.
KESTROVA_TEST_MAIN(TestResumeDetailViewModel)
#include "tst_resume_detail_view_model.moc"
