/*
 * Tests an in-memory set of the stored questions against a fake repository. A reload reads the
 * first page alone, then further pages up to four at a time, plus the limit once, and replaces the
 * set when the reads succeed. Lookups then run against that set with the text normalised. The fake
 * records what was asked and can fail chosen reads or hold them behind a gate, which lets the
 * tests look at a reload while it is still running.
 */
#include "knowledge_base_fakes.h"
#include "coro_wait.h"
#include "test_environment.h"
#include "ui/knowledge_base/view_models/knowledge_base_question_index.h"

#include <QSignalSpy>

using testsupport::awaitTask;

namespace {

// Groups of pages by the number of reads already answered when each was asked.
QList<QList<int>> groupsOf(const FakeKnowledgeBaseRepository &repo)
{
    QList<QList<int>> groups;
    // No count is -1, so the first page opens a group before groups.last() is called on what would
    // otherwise be an empty list.
    int lastAnswered = -1;
    for (int page : repo.pagesAsked) {
        const int before = repo.answeredBefore.value(page);
        // Pages that saw the same count were asked together. Counts of 0, 1, 1, 5 for pages 1 to 4
        // would give {1}, {2, 3}, {4}.
        if (before != lastAnswered)
            groups.append(QList<int>());
        groups.last().append(page);
        lastAnswered = before;
    }
    return groups;
}

} // namespace

class TestKnowledgeBaseQuestionIndex : public QObject {
    Q_OBJECT
private slots:
    void readsPagesInGroupsOfFour()
    {
        FakeKnowledgeBaseRepository repo;
        // One item to a page turns 10 items into 10 pages, enough for a first page, two full
        // groups and a remainder.
        repo.pageSize = 1;
        repo.items = FakeKnowledgeBaseRepository::numbered(10);
        KnowledgeBaseQuestionIndex index(&repo);
        awaitTask(index.refresh());
        QCOMPARE(groupsOf(repo), (QList<QList<int>>{{1}, {2, 3, 4, 5}, {6, 7, 8, 9}, {10}}));
        QCOMPARE(repo.peakInFlight, 4);
        QCOMPARE(repo.limitReads, 1);
        for (int i = 1; i <= 10; ++i)
            QVERIFY2(index.contains(QStringLiteral("Q%1").arg(i)), qPrintable(QString::number(i)));
    }

    // Any failed read ends the reload quietly and keeps the set of the last good one.
    void failedReadKeepsThePreviousSet_data()
    {
        QTest::addColumn<int>("failingPage");
        QTest::addColumn<bool>("limitFails");
        QTest::addColumn<QList<int>>("pagesAsked");
        // Page 7 belongs to the group 6 to 9, whose reads are already out when it fails, so pages
        // 8 and 9 are still recorded.
        QTest::newRow("page 7: page 10 is never asked") << 7 << false << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("page 1") << 1 << false << QList<int>{1};
        // Pages are numbered from 1, so failing page 0 fails none; the limit failure alone must be
        // enough to keep the old set, even with ten good pages.
        QTest::newRow("limit") << 0 << true << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    }
    void failedReadKeepsThePreviousSet()
    {
        QFETCH(int, failingPage);
        QFETCH(bool, limitFails);
        QFETCH(QList<int>, pagesAsked);
        FakeKnowledgeBaseRepository repo;
        repo.pageSize = 1;
        repo.items = FakeKnowledgeBaseRepository::numbered(10, QStringLiteral("old "));
        KnowledgeBaseQuestionIndex index(&repo);
        awaitTask(index.refresh());

        // The other prefix tells the sets apart: a partly applied reload would show up as a "new"
        // question or a lost "old" one.
        repo.items = FakeKnowledgeBaseRepository::numbered(10, QStringLiteral("new "));
        repo.failingPages = {failingPage};
        repo.limitFails = limitFails;
        // Drops the pages of the first, good reload; the spy below is likewise created late, so
        // both cover the second reload alone.
        repo.pagesAsked.clear();
        QSignalSpy changed(&index, &KnowledgeBaseQuestionIndex::changed);
        awaitTask(index.refresh());
        QCOMPARE(repo.pagesAsked, pagesAsked);
        QVERIFY(index.contains(QStringLiteral("old 1")));
        QVERIFY(index.contains(QStringLiteral("old 10")));
        QVERIFY(!index.contains(QStringLiteral("new 1")));
        QVERIFY(!index.isRefreshing());
        QCOMPARE(changed.size(), 2); // started, ended
    }

    void secondRefreshSharesTheRunningOne()
    {
        FakeKnowledgeBaseRepository repo;
        repo.pageSize = 1;
        repo.items = FakeKnowledgeBaseRepository::numbered(3);
        // Reads wait at the closed latch, which keeps the first reload in flight while the second
        // call arrives.
        repo.gate = std::make_shared<Latch>();
        KnowledgeBaseQuestionIndex index(&repo);
        QSignalSpy changed(&index, &KnowledgeBaseQuestionIndex::changed);

        bool firstDone = false, secondDone = false;
        // The index and the flag are parameters rather than captures: a coroutine keeps its
        // parameters in its own frame, while captures live in the lambda object.
        auto wait = [](KnowledgeBaseQuestionIndex *i, bool &done) -> QCoro::Task<> {
            co_await i->refresh();
            done = true;
        };
        auto first = wait(&index, firstDone);
        QVERIFY(index.isRefreshing());
        auto second = wait(&index, secondDone);
        QTest::qWait(20);
        // Two callers, yet one read of page 1 and one of the limit: the second call joined the
        // running reload.
        QCOMPARE(repo.pagesAsked, QList<int>{1});
        QCOMPARE(repo.limitReads, 1);
        QVERIFY(!firstDone && !secondDone);

        repo.gate->open();
        QVERIFY(QTest::qWaitFor([&] { return firstDone && secondDone; }, testsupport::kEventWaitMs));
        QCOMPARE(repo.pagesAsked, (QList<int>{1, 2, 3}));
        QCOMPARE(repo.limitReads, 1);
        // One start and one end, not a pair for each caller.
        QCOMPARE(changed.size(), 2);
        QVERIFY(index.contains(QStringLiteral("Q3")));
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        // One character over the 200 that a question text may have.
        const QString longQuestion = QString(201, QLatin1Char('x'));
        QTest::newRow("same text") << "Why this job?" << "Why this job?" << true;
        QTest::newRow("line breaks and runs of spaces") << "Why  this\njob?" << " Why this \t job?\n" << true;
        // The ideographic space and the BOM at the ends are dropped like ordinary blanks, so
        // pasted text still matches.
        QTest::newRow("ideographic space and BOM") << "Why this job?" << QString::fromUtf8("\u3000Why this job?\uFEFF") << true;
        QTest::newRow("another question") << "Why this job?" << "Why that job?" << false;
        QTest::newRow("stored longer than 200 is never found") << longQuestion << longQuestion << false;
        // The stored text was cut to 200 characters, and the lookup cuts the 201 asked in the same
        // way. In the row above the stored text kept its 201, so the cut question cannot equal it.
        QTest::newRow("saved through write-my-answer is found")
            << knowledgeBaseQuestionText(longQuestion) << longQuestion << true;
        QTest::newRow("blank is never found") << "   " << "   " << false;
        QTest::newRow("empty is never found") << "" << "" << false;
    }
    void lookups()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        FakeKnowledgeBaseRepository repo;
        repo.items = {{"a1", stored, "A"}};
        KnowledgeBaseQuestionIndex index(&repo);
        awaitTask(index.refresh());
        QCOMPARE(index.contains(asked), found);
    }

    void markSavedAddsAndNotifies()
    {
        FakeKnowledgeBaseRepository repo;
        KnowledgeBaseQuestionIndex index(&repo);
        QSignalSpy changed(&index, &KnowledgeBaseQuestionIndex::changed);
        // Blank text neither enters the set nor signals.
        index.markSaved(QStringLiteral("  \n "));
        QCOMPARE(changed.size(), 0);
        QVERIFY(!index.contains(QStringLiteral("  \n ")));

        index.markSaved(QStringLiteral(" Tell me\nabout yourself "));
        QVERIFY(index.contains(QStringLiteral("Tell me about yourself")));
        index.markSaved(QStringLiteral("Tell me about yourself"));
        QCOMPARE(changed.size(), 2); // also when already present

        index.dispose();
        // After dispose() the set still takes the question, but the signal count stays at 2.
        index.markSaved(QStringLiteral("Another"));
        QVERIFY(index.contains(QStringLiteral("Another")));
        QCOMPARE(changed.size(), 2);
    }

    void questionTextIsTrimmedAndCut()
    {
        // 199 characters plus "ab" make 201, and the cut at 200 keeps the "a". The outer spaces
        // must go before the cut, or the two leading ones would use up places and push out body
        // text.
        const QString body = QString(199, QChar(0x4E00));
        QCOMPARE(knowledgeBaseQuestionText(QStringLiteral("  ") + body + QStringLiteral("ab  ")),
                 body + QStringLiteral("a"));
        QCOMPARE(knowledgeBaseQuestionText(QStringLiteral("\t Q \n")), QStringLiteral("Q"));
    }

    // A reload still running when the index goes away finishes without touching it.
    void destroyedWhileLoading()
    {
        FakeKnowledgeBaseRepository repo;
        repo.gate = std::make_shared<Latch>();
        // Declared outside the inner block because the coroutine writes to it while the index is
        // being destroyed.
        bool done = false;
        {
            KnowledgeBaseQuestionIndex index(&repo);
            auto wait = [](KnowledgeBaseQuestionIndex *i, bool &d) -> QCoro::Task<> {
                co_await i->refresh();
                d = true;
            };
            auto waiting = wait(&index, done);
            QTest::qWait(5);
        }
        // The gate is still closed here, so it is the end of the index, not an answered read, that
        // resumed the waiter.
        QVERIFY(done); // the waiter is let go with the index
        QVERIFY(repo.drain());
        QCOMPARE(repo.pagesAsked, QList<int>{1});
    }
};

// The class has Q_OBJECT in a source file, so its moc file has to be included here, after the
// definition.
KESTROVA_TEST_MAIN(TestKnowledgeBaseQuestionIndex)
#include "tst_knowledge_base_question_index.moc"
