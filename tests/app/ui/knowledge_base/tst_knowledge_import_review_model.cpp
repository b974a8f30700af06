/*
 * Checks the review of imported question and answer candidates: picking within the remaining
 * capacity, editing, saving and closing. The rig puts the review model on a real import view model
 * whose repository is a fake. A save runs from the review through that view model to the fake,
 * which records the candidates and answers a moment later; the result returns through the
 * completed signal, and messages land in a toast recorder. Row indexes passed to the review start
 * at 0, while the helper that lists the selected rows counts from 1.
 */
#include "coro_wait.h"
#include "resume_only_interview_repository.h"
#include "test_environment.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/knowledge_base/view_models/knowledge_import_review_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QSignalSpy>

#include <chrono>

namespace {

// Save attempts answered as the test sets them, one event-loop turn later.
class FakeSaves : public UnusedInterviewRepository {
public:
    // While this is empty, an attempt succeeds and reports as many saved as it was given.
    std::optional<Result<KnowledgeImportSaveAttempt>> answer;
    // One entry for each attempt. It is added before the answer is chosen, so refused attempts are
    // counted as well.
    QList<QList<KnowledgeImportCandidate>> saved;

    QCoro::Task<Result<KnowledgeImportSaveAttempt>> createKnowledgeImportSaveAttempt(
        QString, QList<KnowledgeImportCandidate> candidates) override
    {
        saved.append(candidates);
        // Without this suspension the save would be over before saveSelected() returned, and no
        // test could see the review while it is saving.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return answer.value_or(Result<KnowledgeImportSaveAttempt>::ok(
            {1, KnowledgeImportSaveAttemptStatus::succeeded, qint64(candidates.size()), {}, {}}));
    }
};

// Records messages in the order they are shown, so that a test can compare the exact texts and
// also prove that nothing was shown. The snack bar completes at once with no card.
class Toasts : public NotificationManager {
public:
    QStringList errors;
    QStringList infos;
    void showErrorToast(const QString &message) override { errors.append(message); }
    void showInfoToast(const QString &message) override { infos.append(message); }
    QCoro::Task<TopCard *> showTopSnackBar(int, const QString &, const QString &, TopCard::Options) override
    {
        co_return nullptr;
    }
};

// Texts are numbered from 1, so the pair at index 0 is Q1, A1 and E1. No source, count, quality or
// warnings are set, and header() depends on that for the fallbacks.
KnowledgeImportBatch batchOf(int count)
{
    KnowledgeImportBatch batch;
    batch.id = 42;
    batch.status = KnowledgeImportBatchStatus::succeeded;
    for (int i = 1; i <= count; ++i)
        batch.pairs.append({QStringLiteral("Q%1").arg(i), QStringLiteral("A%1").arg(i), QStringLiteral("E%1").arg(i)});
    return batch;
}

// Reads the list model's own "selected" role, so it sees what a view would see. The numbers start
// at 1 to match the texts from batchOf(): index 4 is reported as 5, the row with Q5.
QList<int> selectedRows(const KnowledgeImportReviewModel &review)
{
    QList<int> out;
    for (int i = 0; i < review.rows()->count(); ++i) {
        if (review.rows()->value(i, "selected").toBool())
            out.append(i + 1);
    }
    return out;
}

const QString kCapacityToast = QStringLiteral("Not enough remaining capacity. Select fewer items or expand capacity.");

// The member order is also the lifetime order. The view model points to the repository, the review
// to the view model and the toasts, and the tester to the review's rows, so destruction from the
// bottom up leaves no pointer dangling.
struct Rig {
    FakeSaves repository;
    Toasts toasts;
    // Saving needs only the repository. The other services are null, so tests here cannot use the
    // parts of the view model that depend on them.
    KnowledgeImportViewModel vm{KnowledgeImportViewModel::Services{&repository, nullptr, nullptr, nullptr, {}}};
    std::unique_ptr<KnowledgeImportReviewModel> review;
    std::unique_ptr<QAbstractItemModelTester> tester;

    Rig(const KnowledgeImportBatch &batch, int capacity, QList<KnowledgeImportReviewDraft> drafts = {})
    {
        review = std::make_unique<KnowledgeImportReviewModel>(&vm, batch, capacity, drafts, &toasts);
        // Watches the row model for as long as the rig lives and fails the running test when a
        // change breaks the item model rules, for instance rows altered without the matching
        // signals.
        tester = std::make_unique<QAbstractItemModelTester>(review->rows(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // The review's save to its end; the result it completed with, if any.
    std::optional<KnowledgeImportReviewResult> save()
    {
        // The spy has to exist before the save starts, as completed is sent during it. An empty
        // spy afterwards means that the save was stopped by a check or failed.
        QSignalSpy completed(review.get(), &KnowledgeImportReviewModel::completed);
        testsupport::awaitTask(review->saveSelected());
        if (completed.isEmpty())
            return std::nullopt;
        return completed.first().first().value<QVariant>().value<KnowledgeImportReviewResult>();
    }
};

} // namespace

class TestKnowledgeImportReviewModel : public QObject {
    Q_OBJECT
private slots:
    // 12 candidates, room for 5: the first five start picked and a sixth is refused.
    void twelveWithRoomForFive()
    {
        Rig rig(batchOf(12), 5);
        QCOMPARE(selectedRows(*rig.review), (QList<int>{1, 2, 3, 4, 5}));
        // The label follows the limit and not the batch: five of twelve picked is as many as can
        // be, so the next press clears.
        QCOMPARE(rig.review->toggleAllLabel(), QStringLiteral("Clear selection"));
        QVERIFY(rig.review->canSave());
        QVERIFY(!rig.review->showsCapacityNotice());
        // Index 5 is the sixth row. The refused pick leaves the count at 5, and as nothing changed
        // there is nothing unsaved. The five picked at the start are the baseline and do not count
        // as a change.
        rig.review->setSelected(5, true);
        QCOMPARE(rig.toasts.errors, QStringList{kCapacityToast});
        QCOMPARE(rig.review->selectedCount(), 5);
        QVERIFY(!rig.review->hasUnsavedChanges());
        QCOMPARE(rig.review->expandedIndex(), 0);
        QVERIFY(rig.review->rows()->value(0, "expanded").toBool());
    }

    // No room at all: nothing picked, the notice shows, select-all and save are off.
    void noRoom()
    {
        Rig rig(batchOf(4), 0);
        QVERIFY(selectedRows(*rig.review).isEmpty());
        QVERIFY(rig.review->showsCapacityNotice());
        QCOMPARE(rig.review->toggleAllLabel(), QStringLiteral("Select up to capacity (0)"));
        QVERIFY(!rig.review->canToggleAll());
        QVERIFY(!rig.review->canSave());
        rig.review->setSelected(0, true);
        QCOMPARE(rig.toasts.errors, QStringList{kCapacityToast});
        // With nothing selected the save ends without a result and without reaching the
        // repository.
        QVERIFY(!rig.save().has_value());
        QVERIFY(rig.repository.saved.isEmpty());
    }

    void roomForAll()
    {
        Rig rig(batchOf(12), 20);
        QCOMPARE(rig.review->selectedCount(), 12);
        QCOMPARE(rig.review->toggleAllLabel(), QStringLiteral("Clear selection"));
        rig.review->toggleAll();
        QCOMPARE(rig.review->selectedCount(), 0);
        // All 12 fit into the room for 20, so the label names no number, unlike in the cases where
        // the capacity cuts the selection short.
        QCOMPARE(rig.review->toggleAllLabel(), QStringLiteral("Select all"));
        QVERIFY(!rig.review->canSave());
    }

    // Rows 2, 5 and 9 picked by hand with room for 5: select-all keeps them and adds 1 and 3.
    void selectAllPrefersThePicked()
    {
        Rig rig(batchOf(10), 5);
        rig.review->toggleAll(); // five picked, which is the limit: clears
        QVERIFY(selectedRows(*rig.review).isEmpty());
        for (const int row : {2, 5, 9})
            rig.review->setSelected(row - 1, true);
        // Three of ten are picked and the limit of 5 is not reached, so the button now selects and
        // does not clear.
        QCOMPARE(rig.review->toggleAllLabel(), QStringLiteral("Select up to capacity (5)"));
        rig.review->toggleAll();
        // The three picks take three of the five places, and the two left go to the earliest free
        // rows. Since select-all stays within the limit by itself, no toast appears.
        QCOMPARE(selectedRows(*rig.review), (QList<int>{1, 2, 3, 5, 9}));
        QVERIFY(rig.toasts.errors.isEmpty());
    }

    // Past the limit after a reopening, select-all trims to the limit keeping the earliest.
    void reopenedDraftsKeepTheirSelection()
    {
        QList<KnowledgeImportReviewDraft> drafts;
        // Each draft holds its current texts and also the ones it started with. Only the third,
        // edited below, differs from its start, and that makes the reopened review count as
        // changed.
        for (int i = 1; i <= 4; ++i)
            drafts.append({QStringLiteral("Q%1").arg(i), QStringLiteral("A%1").arg(i), {}, true,
                           QStringLiteral("Q%1").arg(i), QStringLiteral("A%1").arg(i), true});
        drafts[2].question = QStringLiteral("edited before buying");
        Rig rig(batchOf(4), 2, drafts);
        // The selection of a draft is restored as it was, even if it is over the limit: 4 picked
        // with room for 2. Saving is blocked until the selection is cut down.
        QCOMPARE(rig.review->selectedCount(), 4);
        QVERIFY(rig.review->overCapacity());
        QVERIFY(rig.review->showsCapacityNotice());
        QVERIFY(!rig.review->canSave());
        QVERIFY(rig.review->hasUnsavedChanges());
        QCOMPARE(rig.review->rows()->value(2, "title").toString(), QStringLiteral("edited before buying"));
        QSignalSpy asks(rig.review.get(), &KnowledgeImportReviewModel::confirmCloseRequested);
        rig.review->requestClose();
        QCOMPARE(asks.size(), 1);
        // Declining the prompt keeps the review open, so the test can carry on with the same one.
        rig.review->answerClose(false);
        rig.review->toggleAll();
        // Over the limit the button trims and does not clear: of 1 to 4, the first two stay.
        QCOMPARE(selectedRows(*rig.review), (QList<int>{1, 2}));

        // Drafts of another count are ignored: the review starts fresh.
        Rig fresh(batchOf(5), 2, drafts);
        // Four drafts cannot be matched to five candidates, so the first two rows are picked as in
        // a new review.
        QCOMPARE(selectedRows(*fresh.review), (QList<int>{1, 2}));
        QVERIFY(!fresh.review->hasUnsavedChanges());
    }

    void changesAreExact()
    {
        Rig rig(batchOf(3), 3);
        // Texts are compared exactly as typed, so one trailing space is a change, and removing it
        // makes the review unchanged again. No lasting "touched" flag is kept.
        rig.review->setQuestion(1, QStringLiteral("Q2 "));
        QVERIFY(rig.review->hasUnsavedChanges());
        rig.review->setQuestion(1, QStringLiteral("Q2"));
        QVERIFY(!rig.review->hasUnsavedChanges());
        // The same holds for the selection: off and on again is no change.
        rig.review->setSelected(2, false);
        rig.review->setSelected(2, true);
        QVERIFY(!rig.review->hasUnsavedChanges());
        rig.review->setQuestion(2, QStringLiteral("   "));
        // A blank question gets a numbered title in the list, index 2 giving 3, while the field
        // keeps the spaces that were typed.
        QCOMPARE(rig.review->rows()->value(2, "title").toString(), QStringLiteral("Question 3"));
        QCOMPARE(rig.review->questionText(2), QStringLiteral("   "));
    }

    void expanding()
    {
        Rig rig(batchOf(3), 3);
        rig.review->toggleExpanded(2);
        QCOMPARE(rig.review->expandedIndex(), 2);
        // One row at most is expanded, so opening row 2 closes row 0, which starts open. Pressing
        // the open row again leaves none, reported as -1, which is also the value for an empty
        // batch.
        QVERIFY(!rig.review->rows()->value(0, "expanded").toBool());
        rig.review->toggleExpanded(2);
        QCOMPARE(rig.review->expandedIndex(), -1);
        Rig empty(batchOf(0), 3);
        QCOMPARE(empty.review->expandedIndex(), -1);
        QVERIFY(!empty.review->canSave());
    }

    void header()
    {
        KnowledgeImportBatch batch = batchOf(3);
        Rig bare(batch, 3);
        QCOMPARE(bare.review->sourceFileName(), QStringLiteral("Source file"));
        // Without a stated count the number of pairs is used. The full batch below states 7 and
        // shows 7, although it still has only 3 pairs.
        QCOMPARE(bare.review->extractedCount(), qint64(3));
        QCOMPARE(bare.review->qualityLabel(), QStringLiteral("Review carefully"));
        batch.source = KnowledgeImportBatchSource{{{QStringLiteral("notes.md")}, {QStringLiteral("b.pdf")}}};
        batch.extractedCount = 7;
        batch.documentQuality = QStringLiteral("HIGH");
        batch.warnings = {QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3")};
        Rig full(batch, 3);
        // Of several source files the header names the first.
        QCOMPARE(full.review->sourceFileName(), QStringLiteral("notes.md"));
        QCOMPARE(full.review->extractedCount(), qint64(7));
        QCOMPARE(full.review->qualityLabel(), QStringLiteral("Clear"));
        QCOMPARE(full.review->warningCount(), 3);
        // The count covers all three warnings, but the preview joins only the first two.
        QCOMPARE(full.review->warningsPreview(), QStringLiteral("w1 · w2"));
    }

    // The save's own checks stop at the first bad selected row, expand it and focus its field.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<bool>("focusQuestion");
        QTest::addColumn<QString>("toast");
        // A field that is blank after trimming gets the first text, one that is too long the
        // second.
        const QString fill = QStringLiteral("Enter matching keywords and a reference answer");
        const QString generic = QStringLiteral("An error occurred, please try again later.");
        QString emoji200;
        // An emoji here is one code point but two UTF-16 units, so 200 of them have a QString size
        // of 400. That this row saves and 201 does not shows that the limit of 200 counts code
        // points.
        for (int i = 0; i < 200; ++i)
            emoji200 += QString::fromUcs4(U"\U0001F600", 1);
        QTest::newRow("answer of spaces") << "Q" << "   " << false << false << fill;
        QTest::newRow("empty question") << "" << "A" << false << true << fill;
        QTest::newRow("200 emoji") << emoji200 << "A" << true << false << "";
        QTest::newRow("201 emoji") << emoji200 + QString::fromUcs4(U"\U0001F600", 1) << "A" << false << true << generic;
        // The answer may have 1000 characters. The row after this one has 1000 and two spaces and
        // still saves, since the padding is removed before the length is measured.
        QTest::newRow("answer of 1001") << "Q" << QString(1001, QLatin1Char('a')) << false << false << generic;
        QTest::newRow("padding trimmed away") << " Q " << QString(1000, QLatin1Char('a')) + "  " << true << false << "";
    }
    void saveChecks()
    {
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(bool, saves);
        QFETCH(bool, focusQuestion);
        QFETCH(QString, toast);
        Rig rig(batchOf(3), 3);
        // Row 0 starts expanded. Closing it makes sure that the expanded row found after a failed
        // check was opened by the check itself.
        rig.review->toggleExpanded(0); // nothing expanded
        // The bad texts go into the second row, so the check has to pass a good row first. All
        // three rows are selected, as there is room for three.
        rig.review->setQuestion(1, question);
        rig.review->setAnswer(1, answer);
        QSignalSpy focus(rig.review.get(), &KnowledgeImportReviewModel::focusRequested);
        const auto result = rig.save();
        QCOMPARE(result.has_value(), saves);
        QCOMPARE(rig.repository.saved.size(), saves ? 1 : 0);
        if (saves) {
            // The repository gets the trimmed text, and the evidence travels along unchanged.
            QCOMPARE(rig.repository.saved.first().at(1).question, question.trimmed());
            QCOMPARE(rig.repository.saved.first().at(1).evidence, QStringLiteral("E2"));
            return;
        }
        QCOMPARE(rig.review->expandedIndex(), 1);
        QCOMPARE(focus.size(), 1);
        // The signal carries the row index and whether the question field, and not the answer,
        // should take the focus.
        QCOMPARE(focus.first().at(0).toInt(), 1);
        QCOMPARE(focus.first().at(1).toBool(), focusQuestion);
        QCOMPARE(rig.toasts.errors, QStringList{toast});
    }

    void saveOutcomes_data()
    {
        QTest::addColumn<int>("answer"); // 0 saved, 1 capacity exceeded, 2 refused
        QTest::newRow("saved") << 0;
        QTest::newRow("capacity exceeded") << 1;
        QTest::newRow("refused") << 2;
    }
    void saveOutcomes()
    {
        QFETCH(int, answer);
        // Room for 2 of 4 leaves rows 3 and 4 unselected, which lets the test tell the candidates
        // sent from the drafts returned.
        Rig rig(batchOf(4), 2);
        rig.review->setAnswer(0, QStringLiteral("A1, better"));
        if (answer == 1)
            rig.repository.answer = Result<KnowledgeImportSaveAttempt>::ok(
                {1, KnowledgeImportSaveAttemptStatus::failed, 0, QStringLiteral("capacity_exceeded"), {}});
        else if (answer == 2)
            rig.repository.answer = Result<KnowledgeImportSaveAttempt>::error(ApiError(500, 0, QStringLiteral("x")));
        QList<bool> savingSeen;
        // The save is over when rig.save() returns, so the running state is sampled at each change
        // signal. At least one signal has to arrive while the command runs, or a bound view would
        // not show it.
        connect(rig.review.get(), &KnowledgeImportReviewModel::changed, rig.review.get(),
                [&] { savingSeen.append(rig.review->saveCommand()->running()); });
        const auto result = rig.save();
        QVERIFY(savingSeen.contains(true));
        QVERIFY(!rig.review->saveCommand()->running());
        QCOMPARE(rig.repository.saved.first().size(), 2);
        if (answer == 2) {
            QVERIFY(!result);
            QCOMPARE(rig.toasts.errors, QStringList{QStringLiteral("Failed to save knowledge candidates. Try again.")});
            // A refused save leaves the review open with the edits in place, so the user can press
            // save again.
            QCOMPARE(rig.review->drafts().at(0).answer, QStringLiteral("A1, better"));
            QVERIFY(rig.save() == std::nullopt);
            QCOMPARE(rig.repository.saved.size(), 2); // a new press retries
            return;
        }
        QVERIFY(result);
        // An attempt that failed with capacity_exceeded is not treated as an error: the review
        // completes and asks its host for more capacity.
        QCOMPARE(result->outcome, answer == 0 ? KnowledgeImportReviewOutcome::saved
                                              : KnowledgeImportReviewOutcome::needCapacity);
        // The host gets every row back, with edits, starting texts and selection, which is what a
        // review needs to be reopened where it was left.
        QCOMPARE(result->drafts.size(), 4); // unselected ones too
        QCOMPARE(result->drafts.at(0).answer, QStringLiteral("A1, better"));
        QCOMPARE(result->drafts.at(0).initialAnswer, QStringLiteral("A1"));
        QVERIFY(!result->drafts.at(3).selected);
        QCOMPARE(rig.toasts.infos, answer == 0 ? QStringList{QStringLiteral("Knowledge candidates saved")} : QStringList());
        QVERIFY(rig.toasts.errors.isEmpty());
        QVERIFY(rig.review->isCompleted());
        QSignalSpy closes(rig.review.get(), &KnowledgeImportReviewModel::closeRequested);
        rig.review->requestClose(); // completed: the host closes with the result
        QVERIFY(closes.isEmpty());
    }

    void purchaseCompletesWithNeedCapacity()
    {
        Rig rig(batchOf(2), 0);
        QSignalSpy completed(rig.review.get(), &KnowledgeImportReviewModel::completed);
        // No save is tried here: asking to buy capacity completes the review directly, even with
        // nothing selected.
        rig.review->purchase();
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.first().first().value<KnowledgeImportReviewResult>().outcome,
                 KnowledgeImportReviewOutcome::needCapacity);
    }

    void closing()
    {
        Rig rig(batchOf(2), 2);
        QSignalSpy closes(rig.review.get(), &KnowledgeImportReviewModel::closeRequested);
        QSignalSpy asks(rig.review.get(), &KnowledgeImportReviewModel::confirmCloseRequested);
        rig.review->requestClose();
        // An unchanged review closes without a prompt.
        QCOMPARE(closes.size(), 1);
        QCOMPARE(asks.size(), 0);

        // Deselecting a row is a change like an edited text, so the next close request has to ask
        // first.
        rig.review->setSelected(1, false);
        rig.review->requestClose();
        rig.review->requestClose(); // the prompt is already open
        QCOMPARE(asks.size(), 1);
        rig.review->answerClose(false);
        QCOMPARE(closes.size(), 1);
        QVERIFY(!rig.review->drafts().at(1).selected);
        // The declined prompt counts as finished, so a new request may open it again; only the
        // confirmed one closes.
        rig.review->requestClose();
        QCOMPARE(asks.size(), 2);
        rig.review->answerClose(true);
        QCOMPARE(closes.size(), 2);
    }

    // While a save runs nothing changes and close requests are ignored.
    void savingFreezesTheReview()
    {
        Rig rig(batchOf(3), 3);
        QSignalSpy closes(rig.review.get(), &KnowledgeImportReviewModel::closeRequested);
        // The task runs at once up to the pause in the fake repository. The event loop does not
        // turn again before the await below, so the calls in between all fall within the save.
        auto saving = rig.review->saveSelected();
        QVERIFY(rig.review->saveCommand()->running());
        QVERIFY(rig.vm.isSavingCandidates());
        rig.review->setSelected(0, false);
        rig.review->setQuestion(1, QStringLiteral("changed"));
        rig.review->toggleAll();
        rig.review->requestClose();
        QVERIFY(!rig.review->canSave() && !rig.review->canToggleAll());
        // Deselecting row 0, editing row 1 and toggling all were each ignored: three rows are
        // still picked and the text is the original one.
        QCOMPARE(rig.review->selectedCount(), 3);
        QCOMPARE(rig.review->questionText(1), QStringLiteral("Q2"));
        QVERIFY(closes.isEmpty());
        // The save has to be finished before the rig goes out of scope, because it still uses the
        // review and the repository.
        testsupport::awaitTask(std::move(saving));
        QVERIFY(rig.review->isCompleted());
    }
};

KESTROVA_TEST_MAIN(TestKnowledgeImportReviewModel)
#include "tst_knowledge_import_review_model.moc"
