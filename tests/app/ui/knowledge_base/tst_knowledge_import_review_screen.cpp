/*
 * Drives the import review dialog with real mouse clicks in a QQuickView and checks what it shows,
 * what it saves and how it closes. Each test builds a Scene, which holds the fake repository, the
 * toast recorder, the two models and the view; load() has to succeed before a part is looked up or
 * clicked. Clicks travel through the window into the QML, which works on the review model, and the
 * tests read back the model, the recorded toasts, the number of saves and the dialog's finished
 * signal.
 */
#include "test_environment.h"
#include "coro_wait.h"
#include "quick_item_search.h"
#include "resume_only_interview_repository.h"
#include "screen_checks.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/knowledge_base/view_models/knowledge_import_review_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"
#include "ui/qml_text_scene.h"

#include <QCoroTimer>
#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtQuickTest/quicktest.h>

#include <chrono>

namespace {

// Answers a save with success for as many pairs as it was handed, so a test can tell from the
// count alone whether saving was reached.
class FakeSaves : public UnusedInterviewRepository {
public:
    int saves = 0;
    QCoro::Task<Result<KnowledgeImportSaveAttempt>> createKnowledgeImportSaveAttempt(
        QString, QList<KnowledgeImportCandidate> candidates) override
    {
        ++saves;
        // The short sleep suspends the task, so the result arrives on a later turn of the event
        // loop and not within the call.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return Result<KnowledgeImportSaveAttempt>::ok(
            {1, KnowledgeImportSaveAttemptStatus::succeeded, qint64(candidates.size()), {}, {}});
    }
};

// Keeps error messages for the tests to count. Info toasts are dropped, and a caller that awaits a
// top card gets null at once.
class Toasts : public NotificationManager {
public:
    QStringList errors;
    void showErrorToast(const QString &message) override { errors.append(message); }
    void showInfoToast(const QString &) override {}
    QCoro::Task<TopCard *> showTopSnackBar(int, const QString &, const QString &, TopCard::Options) override
    {
        co_return nullptr;
    }
};

// The review property is required, so it has to be handed over while the root is created. The
// object name is what load() finds the dialog by.
const char *kScene = "\n"
                     "import QtQuick\n"
                     "import Kestrova\n"
                     "Item {\n"
                     "    id: root\n"
                     "    required property KnowledgeImportReviewModel review\n"
                     "    KnowledgeImportReviewDialog { objectName: \"dialog\"; review: root.review }\n"
                     "}\n";

// Texts are numbered from 1 while rows are looked up from 0, so row 5 shows "service 6". The
// numbers keep the pairs distinct.
KnowledgeImportBatch batchOf(int count)
{
    KnowledgeImportBatch batch;
    batch.id = 7;
    batch.status = KnowledgeImportBatchStatus::succeeded;
    batch.documentQuality = QStringLiteral("good");
    batch.warnings = {QStringLiteral("Page 3 was a scanned image"), QStringLiteral("A table was skipped")};
    batch.source = KnowledgeImportBatchSource{{{QStringLiteral("backend-interview-notes.md")}}};
    for (int i = 1; i <= count; ++i)
        batch.pairs.append({QStringLiteral("How did you scale service %1 under load?").arg(i),
                            QStringLiteral("We split the write path and added a queue in front of store %1.").arg(i),
                            QStringLiteral("Section %1: the write path was split across two queues.").arg(i)});
    return batch;
}

// The order of the fields matters: the review model holds pointers to vm and toasts, so they come
// before it. The view comes last of the owners and is destroyed first, while the model its QML is
// bound to still exists.
struct Scene {
    FakeSaves repository;
    Toasts toasts;
    KnowledgeImportViewModel vm{KnowledgeImportViewModel::Services{&repository, nullptr, nullptr, nullptr, {}}};
    KnowledgeImportReviewModel review;
    QTemporaryDir dir;
    QQuickView view;
    QObject *dialog = nullptr;

    // There are 12 candidates in each scene. The capacity bounds how many may be ticked: with 5,
    // the review starts with five rows selected.
    Scene(int capacity, QSize size = QSize(1000, 900)) : review(&vm, batchOf(12), capacity, {}, &toasts)
    {
        // The root follows the window's size, so the width given here is the width the dialog is
        // laid out in.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
    }
    // False when the scene does not come up, holds no dialog, or the dialog does not report itself
    // opened within the wait.
    bool load()
    {
        if (!showQmlTextScene(view, dir, kScene, {{QStringLiteral("review"), QVariant::fromValue(&review)}}))
            return false;
        dialog = view.rootObject()->findChild<QObject *>(QStringLiteral("dialog"));
        if (!dialog)
            return false;
        QMetaObject::invokeMethod(dialog, "open");
        return QTest::qWaitFor([&] { return open(); }, testsupport::kEventWaitMs);
    }
    bool open() const { return dialog->property("opened").toBool(); }
    // Searches from the window's content item, above the scene's root, so that popup items placed
    // outside the root are found too.
    QQuickItem *part(const QString &name) const
    {
        return testsupport::findItem(view.contentItem(), name);
    }
    void click(QQuickItem *item)
    {
        // Layouts may place their items while polishing, so a centre taken earlier could miss. An
        // item of 100 by 40 at (20, 300) is clicked at (70, 320). The item must not be null.
        QQuickTest::qWaitForPolish(&view);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }
    // The rows share part names, so the row is found first and the search stays inside it. Null
    // when the row has no item, as for one the list has not created yet.
    QQuickItem *rowPart(int row, const QString &name) const
    {
        QQuickItem *r = part(QStringLiteral("knowledge-import-review-row-%1").arg(row));
        return r ? testsupport::findItem(r, name) : nullptr;
    }
    // Writes nothing unless the variable names a folder, so an ordinary run leaves no files
    // behind.
    void picture(const QString &name)
    {
        const QString shots = qEnvironmentVariable("KESTROVA_SHOTS_DIR");
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        view.grabWindow().save(QStringLiteral("%1/knowledge-import-review-%2.png").arg(shots, name));
    }
};

} // namespace

class TestKnowledgeImportReviewScreen : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and again before each of its data rows.
    void init() { testsupport::failOnQmlWarnings(); }

    // Rendered at the three widths in both languages: nothing overlaps or runs out.
    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<int>("capacity");
        for (const int width : {600, 1000, 1440}) {
            QTest::addRow("%d en", width) << width << false << 5;
            QTest::addRow("%d zh", width) << width << true << 5;
        }
        // A capacity of 0 leaves nothing selected, so the save label must end in (0) and the
        // capacity notice must show.
        QTest::newRow("full zh") << 1000 << true << 0;
        QTest::newRow("full en") << 600 << false << 0;
    }
    void layout()
    {
        QFETCH(int, width);
        QFETCH(bool, chinese);
        QFETCH(int, capacity);
        QTranslator translator;
        // Installed before the scene is built, so the dialog's texts are translated from the first
        // time they are evaluated.
        if (chinese) {
            QVERIFY(translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        Scene scene(capacity, QSize(width, 900));
        QVERIFY(scene.load());
        QQuickTest::qWaitForPolish(&scene.view);
        QVERIFY(testsupport::waitUntilStill(&scene.view)); // the first row's editor has opened
        // Both texts are read while the translator is still installed, because the comparisons
        // come after its removal.
        const QString title = scene.part(QStringLiteral("dialogTitle"))->property("text").toString();
        const QString save = scene.part(QStringLiteral("knowledge-import-review-save"))->property("label").toString();
        // Taken before the layout check, so a failing layout still leaves its picture.
        scene.picture(QStringLiteral("%1-%2-%3").arg(width).arg(chinese ? "zh" : "en").arg(capacity));
        KESTROVA_VERIFY_LAYOUT(&scene.view, QStringLiteral("review %1").arg(width));
        if (chinese)
            QCoreApplication::removeTranslator(&translator);
        if (chinese) {
            QCOMPARE(title, QStringLiteral(u"\u5ba1\u6838\u5019\u9009\u77e5\u8bc6"));
            QCOMPARE(save, QStringLiteral(u"\u4fdd\u5b58\u9009\u4e2d\u6761\u76ee (%1)").arg(capacity));
        } else {
            QCOMPARE(title, QStringLiteral("Review knowledge candidates"));
            QCOMPARE(save, QStringLiteral("Save selected items (%1)").arg(capacity));
        }
        QCOMPARE(scene.part(QStringLiteral("knowledge-import-review-capacity-notice"))->isVisible(), capacity == 0);
    }

    // Ticking past the capacity is refused; the save closes the dialog with its result.
    void selectAndSave()
    {
        Scene scene(5);
        QVERIFY(scene.load());
        // The string form is needed because the dialog is held as a plain QObject, which has no
        // finished member to point to.
        QSignalSpy finished(scene.dialog, SIGNAL(finished(QVariant)));
        QCOMPARE(scene.part(QStringLiteral("knowledge-import-review-toggle-all"))->property("label").toString(),
                 QStringLiteral("Clear selection"));
        QQuickItem *list = scene.part(QStringLiteral("knowledge-import-review-list"));
        // Row 5 is the sixth, the first one beyond the five selected. It is brought to the top of
        // the list, and the wait below gives the list time to create it.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 5), Q_ARG(int, 0));
        QTRY_VERIFY(scene.rowPart(5, QStringLiteral("knowledge-import-review-row-select")));
        scene.click(scene.rowPart(5, QStringLiteral("knowledge-import-review-row-select")));
        QTRY_COMPARE(scene.toasts.errors.size(), 1);
        QCOMPARE(scene.review.selectedCount(), 5);
        scene.click(scene.part(QStringLiteral("knowledge-import-review-save")));
        QTRY_VERIFY(!scene.open());
        QCOMPARE(scene.repository.saves, 1);
        QTRY_COMPARE(finished.size(), 1);
        // The signal's argument is itself a QVariant, so the result is taken out through that
        // type.
        const auto result = finished.first().first().value<QVariant>().value<KnowledgeImportReviewResult>();
        QCOMPARE(result.outcome, KnowledgeImportReviewOutcome::saved);
        // The drafts cover all 12 candidates, not just the five that were selected.
        QCOMPARE(result.drafts.size(), 12);
    }

    // Leaving with changes asks first: Cancel keeps the review, Discard leaves without a result.
    void closeAsksAboutChanges()
    {
        Scene scene(5);
        QVERIFY(scene.load());
        QSignalSpy finished(scene.dialog, SIGNAL(finished(QVariant)));
        // Row 0 starts out ticked, so this click unticks it, which is enough to count as a change.
        scene.click(scene.rowPart(0, QStringLiteral("knowledge-import-review-row-select")));
        QVERIFY(scene.review.hasUnsavedChanges());
        scene.click(scene.part(QStringLiteral("knowledge-import-review-cancel")));
        QTRY_VERIFY(scene.part(QStringLiteral("knowledgeImportReviewKeep")));
        scene.click(scene.part(QStringLiteral("knowledgeImportReviewKeep")));
        // The button may stay in the item tree after the question closes, so either missing or
        // hidden counts as closed.
        QTRY_VERIFY(!scene.part(QStringLiteral("knowledgeImportReviewKeep")) || !scene.part(QStringLiteral("knowledgeImportReviewKeep"))->isVisible());
        QVERIFY(scene.open());
        scene.click(scene.part(QStringLiteral("dialogClose")));
        // The first question may have left a hidden button behind, so being found is not enough
        // here. The null test has to come first.
        QTRY_VERIFY(scene.part(QStringLiteral("knowledgeImportReviewDiscard"))
                    && scene.part(QStringLiteral("knowledgeImportReviewDiscard"))->isVisible());
        scene.click(scene.part(QStringLiteral("knowledgeImportReviewDiscard")));
        QTRY_VERIFY(!scene.open());
        QTRY_COMPARE(finished.size(), 1);
        // An invalid variant is how the dialog tells that it was left without a result.
        QVERIFY(!finished.first().first().value<QVariant>().isValid());
        QCOMPARE(scene.repository.saves, 0);
    }
};

KESTROVA_GUI_TEST_MAIN(TestKnowledgeImportReviewScreen)
#include "tst_knowledge_import_review_screen.moc"
