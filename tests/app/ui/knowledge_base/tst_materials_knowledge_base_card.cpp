#include "coro_wait.h"
#include "data/repositories/interview/interview_repository.h"
#include "knowledge_base_routes.h"
#include "knowledge_import_routes.h"
#include "routing/app_router.h"
#include "ui/app_scene.h"
#include "ui/knowledge_base/view_models/knowledge_base_item_editor.h"
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_flow.h"
#include "ui/knowledge_base/view_models/knowledge_import_review_model.h"
#include "ui/knowledge_base/view_models/materials_knowledge_base_card_model.h"
#include "ui/resume/view_models/materials_hub_view_model.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QStyleHints>

// The knowledge base's card on the materials hub as a signed-in user meets it, against the
// local stand-in of the service.
namespace {

constexpr auto kPhone = "+8613800000000";

struct CardScene {
    AppScene app;
    explicit CardScene(QSize size, const QString &language = QStringLiteral("en")) : app(size, language) {}

    KnowledgeBaseRoutesState &state() { return knowledgeBaseRoutesState(app.stub()); }
    KnowledgeImportRoutesState &imports() { return knowledgeImportRoutesState(app.stub()); }
    // A batch that stays in its status, over one file; the newest goes on top.
    qint64 addBatch(const QString &status, const QString &file)
    {
        imports().batchSteps.clear();
        // Ids new to the process: dismissed ids stay in the preferences between scenes.
        static qint64 unused = 5000;
        imports().nextId = std::max(imports().nextId, unused);
        auto &batch = imports().addBatch(QString::fromLatin1(kPhone), status);
        imports().addReceivedUpload(batch, file);
        unused = imports().nextId;
        return batch.id;
    }
    int saveAttempts()
    {
        int count = 0;
        for (const auto &request : app.stub().requests())
            count += request.method == "POST" && request.path == QLatin1String("/api/interview/qa_pairs/import_save_attempts");
        return count;
    }
    // The review shown: its page below 980 px, else the card's dialog.
    KnowledgeImportReviewModel *review()
    {
        if (QQuickItem *page = app.item(QStringLiteral("knowledgeImportReviewScreen")))
            return page->property("viewModel").value<KnowledgeImportReviewModel *>();
        for (auto *popup : app.root()->findChildren<QObject *>(QStringLiteral("knowledgeImportReviewDialog"))) {
            if (popup->property("visible").toBool())
                return popup->property("review").value<KnowledgeImportReviewModel *>();
        }
        return nullptr;
    }
    void addItems(int count)
    {
        for (int i = count; i >= 1; --i)
            state().add(QString::fromLatin1(kPhone), QStringLiteral("Question %1").arg(i), QStringLiteral("Answer"));
    }
    MaterialsKnowledgeBaseCardModel *card()
    {
        QQuickItem *page = app.page(QStringLiteral("resumeListScreen"));
        auto *hub = page ? page->property("viewModel").value<MaterialsHubViewModel *>() : nullptr;
        return hub ? hub->knowledgeCard() : nullptr;
    }
    // Signed in, on the materials hub, until the card's first load has ended.
    bool open()
    {
        if (!app.start() || !app.signIn())
            return false;
        app.mainApp->router()->go(QStringLiteral("/resumes"));
        return QTest::qWaitFor([&] { return card() && !card()->loading(); }, testsupport::kEventWaitMs)
            && QTest::qWaitFor([&] { return !card()->knowledgeBase()->isRefreshingCapacity(); }, testsupport::kEventWaitMs);
    }
    bool shows(const QString &name) { return QTest::qWaitFor([&] { return app.item(name) != nullptr; }, testsupport::kEventWaitMs); }
    bool enabled(const QString &name)
    {
        QQuickItem *found = app.item(name);
        return found && found->isEnabled();
    }
    static void save(const QImage &image, const QString &name)
    {
        QVERIFY(testsupport::savePicture(image, QStringLiteral("knowledge_base_pictures"), name));
    }
};

} // namespace

class TestMaterialsKnowledgeBaseCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        QGuiApplication::styleHints()->setUseHoverEffects(true);
    }

    // What the card shows for the capacity: the invitation while empty (its topics active only
    // with plenty of room), the usage in the warning colour from 75 % with the notice, and the
    // manual add only while items still fit. Importing never depends on the capacity.
    void capacityStates_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("invitation");
        QTest::addColumn<bool>("startersActive");
        QTest::addColumn<bool>("warn");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("50, empty") << 50 << 0 << true << true << false << QString() << true;
        QTest::newRow("0, empty") << 0 << 0 << true << false << true << QString() << false;
        QTest::newRow("50, 37") << 50 << 37 << false << false << false << QString() << true;
        QTest::newRow("50, 38") << 50 << 38 << false << false << true
                                << QStringLiteral("12 more items fit. Expand by 50 items for 250 points, valid for one year.")
                                << true;
        QTest::newRow("50, 50") << 50 << 50 << false << false << true
                                << QStringLiteral("Knowledge base full. Expand by 50 items for 250 points, valid for one year.")
                                << false;
    }
    void capacityStates()
    {
        QFETCH(int, limit);
        QFETCH(int, items);
        QFETCH(bool, invitation);
        QFETCH(bool, startersActive);
        QFETCH(bool, warn);
        QFETCH(QString, notice);
        QFETCH(bool, canAdd);
        CardScene s(QSize(1000, 900));
        s.state().baseLimit = limit;
        s.addItems(items);
        QVERIFY(s.open());
        QVERIFY(s.shows(QStringLiteral("materials-knowledge-base-card")));
        s.app.settle();
        QCOMPARE(s.app.item(QStringLiteral("materials-knowledge-base-invitation")) != nullptr, invitation);
        QCOMPARE(s.app.item(QStringLiteral("materials-knowledge-base-usage")) != nullptr, !invitation);
        if (invitation)
            QCOMPARE(s.enabled(QStringLiteral("materials-knowledge-base-starter-Self-introduction")), startersActive);
        QCOMPARE(s.card()->warn(), warn);
        // An empty card has no status block, full or not.
        QCOMPARE(s.app.item(QStringLiteral("materials-knowledge-base-capacity-notice")) != nullptr, warn && !invitation);
        if (warn && !invitation)
            QCOMPARE(s.card()->capacityNoticeText(), notice);
        QCOMPARE(s.enabled(QStringLiteral("materials-knowledge-base-manual-add")), canAdd);
        QVERIFY(s.enabled(QStringLiteral("materials-knowledge-base-import")));
        if (items > 0)
            QCOMPARE(s.app.text(QStringLiteral("materials-knowledge-base-see-all")), QStringLiteral("All %1 items").arg(items));
    }

    // An answer written on another screen (the home's "write my answer") reaches the card
    // while it stays open: the knowledge base's change owner tells every screen that shows it.
    void followsWritesFromOtherScreens()
    {
        CardScene s(QSize(1000, 900));
        s.state().baseLimit = 100;
        s.addItems(3);
        QVERIFY(s.open());
        QCOMPARE(s.card()->used(), 3);
        auto *interviews = s.app.container->read<InterviewRepository>();
        const QList<QaPair> written{QaPair{QString(), QStringLiteral("Why this team?"), QStringLiteral("Because")}};
        const Result<void> stored = testsupport::awaitTask(interviews->storeQaPairs(written));
        QVERIFY(stored.isOk());
        QTRY_COMPARE(s.card()->used(), 4);
        QTRY_COMPARE(s.app.text(QStringLiteral("materials-knowledge-base-see-all")), QStringLiteral("All 4 items"));
    }

    // Wide cards list three items, narrow ones two.
    void rowsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        QTest::newRow("narrow") << 600 << 2;
        QTest::newRow("wide") << 1440 << 3;
    }
    void rowsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, rows);
        CardScene s(QSize(width, 900));
        s.addItems(5);
        QVERIFY(s.open());
        QTRY_COMPARE(s.card()->items()->rowCount(), 5);
        s.app.settle();
        int shown = 0;
        for (int row = 0; row < 5; ++row)
            shown += s.app.item(QStringLiteral("materials-knowledge-base-item-")
                                + s.card()->items()->qaPairAt(row).id) != nullptr;
        QCOMPARE(shown, rows);
    }

    // A first load that fails: the failed line and retry, no body, no manual add; the import
    // stays. Retry shows the knowledge base once the service answers again.
    void failedLoadRetries()
    {
        CardScene s(QSize(1000, 900));
        s.state().refuseWith = 500123;
        QVERIFY(s.open());
        QVERIFY(s.card()->failed());
        QVERIFY(s.shows(QStringLiteral("materials-knowledge-base-retry")));
        QVERIFY(!s.app.item(QStringLiteral("materials-knowledge-base-see-all")));
        QVERIFY(!s.enabled(QStringLiteral("materials-knowledge-base-manual-add")));
        QVERIFY(s.enabled(QStringLiteral("materials-knowledge-base-import")));
        s.state().refuseWith.reset();
        s.addItems(1);
        QVERIFY(s.app.clickNamed(QStringLiteral("materials-knowledge-base-retry")));
        QVERIFY(s.shows(QStringLiteral("materials-knowledge-base-see-all")));
        QVERIFY(!s.card()->failed());
    }

    // Below 980 px a starter topic opens the item page with the topic as its question; expanding opens the
    // purchase page over the card's knowledge base, and the card reads the capacity after.
    void startersAndExpand()
    {
        CardScene s(QSize(900, 900));
        QVERIFY(s.open());
        QVERIFY(s.shows(QStringLiteral("materials-knowledge-base-starter-Project details")));
        QVERIFY(s.app.clickNamed(QStringLiteral("materials-knowledge-base-starter-Project details")));
        QTRY_COMPARE(s.app.location(), QStringLiteral("/knowledge-base/item"));
        QVERIFY(s.shows(QStringLiteral("knowledgeBaseItemDisplayScreen")));
        QTRY_COMPARE(s.app.item(QStringLiteral("knowledgeBaseItemDisplayScreen"))
                         ->property("viewModel").value<KnowledgeBaseItemEditor *>()->initialQuestion(),
                     QStringLiteral("Project details"));
        // Back without saving: the card reads the capacity again.
        s.addItems(1);
        s.app.mainApp->router()->pop();
        QTRY_COMPARE(s.card()->used(), 1);
        QVERIFY(s.app.clickNamed(QStringLiteral("materials-knowledge-base-expand")));
        QTRY_COMPARE(s.app.location(), QStringLiteral("/knowledge-base/purchase"));
        s.addItems(1);
        s.app.mainApp->router()->pop();
        QTRY_COMPARE(s.card()->used(), 2);
    }

    // The card ends with the recent imports; a finished batch opens its review (a dialog from
    // 980 px, a page below), and once saved it leaves the card and the capacity is read again.
    void recentImportsOpenTheirReview_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("979 page") << 979 << false;
        QTest::newRow("1000 dialog") << 1000 << true;
    }
    void recentImportsOpenTheirReview()
    {
        QFETCH(int, width);
        QFETCH(bool, dialog);
        CardScene s(QSize(width, 900));
        s.state().baseLimit = 50;
        const qint64 running = s.addBatch(QStringLiteral("running"), QStringLiteral("system-design.md"));
        const qint64 done = s.addBatch(QStringLiteral("succeeded"), QStringLiteral("notes.md"));
        QVERIFY(s.open());
        const QString doneRow = QStringLiteral("knowledge-import-batch-%1").arg(done);
        QVERIFY(s.shows(doneRow));
        QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(running)));
        QVERIFY(s.card()->knowledgeImport()->isMonitoring());
        // Inside the card, after its buttons.
        QQuickItem *card = s.app.item(QStringLiteral("materials-knowledge-base-card"));
        QQuickItem *row = s.app.item(doneRow);
        QVERIFY(card->isAncestorOf(row));
        QVERIFY(row->mapToItem(card, QPointF()).y()
                > s.app.item(QStringLiteral("materials-knowledge-base-import"))->mapToItem(card, QPointF()).y());

        s.app.click(row->findChild<QQuickItem *>(QStringLiteral("rowControl")));
        QTRY_VERIFY(s.review());
        QCOMPARE(s.app.location(), dialog ? QStringLiteral("/resumes") : QStringLiteral("/knowledge-base/import-review"));
        QVERIFY(s.review()->selectedCount() > 0);
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-import-review-save")));
        QTRY_COMPARE(s.saveAttempts(), 1);
        QTRY_VERIFY(!s.app.item(doneRow));
        QTRY_COMPARE(s.app.location(), QStringLiteral("/resumes"));
        QTRY_VERIFY(s.card()->used() > 0);
    }

    // A batch saved on the knowledge-base page, opened over the hub, leaves the hub's recent
    // imports too: the hub's own import model hides what any screen dismissed.
    void aSaveOnTheKnowledgeBasePageLeavesTheHub()
    {
        CardScene s(QSize(1000, 900));
        s.state().baseLimit = 50;
        const qint64 done = s.addBatch(QStringLiteral("succeeded"), QStringLiteral("notes.md"));
        QVERIFY(s.open());
        QPointer<MaterialsKnowledgeBaseCardModel> card = s.card();
        QTRY_COMPARE(card->importFlow()->recentImports()->rowCount(), 1);

        s.app.mainApp->router()->push(QStringLiteral("/knowledge-base"));
        auto page = [&]() -> KnowledgeBasePageModel * {
            QQuickItem *screen = s.app.item(QStringLiteral("knowledgeBaseScreen"));
            return screen ? screen->property("viewModel").value<KnowledgeBasePageModel *>() : nullptr;
        };
        QTRY_VERIFY(page());
        QVERIFY(page()->importFlow()->importViewModel() != card->knowledgeImport());
        page()->importFlow()->openImportBatch(done);
        QTRY_VERIFY(s.review());
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-import-review-save")));
        QTRY_COMPARE(s.saveAttempts(), 1);
        QTRY_COMPARE(page()->importFlow()->recentImports()->rowCount(), 0);

        s.app.mainApp->router()->pop();
        QTRY_COMPARE(s.app.location(), QStringLiteral("/resumes"));
        QVERIFY(card);
        QCOMPARE(s.card(), card.data());
        QTRY_COMPARE(card->importFlow()->recentImports()->rowCount(), 0);
        QVERIFY(card->knowledgeImport()->batches().isEmpty());
        QTRY_VERIFY(!s.app.item(QStringLiteral("knowledge-import-batch-%1").arg(done)));
    }

    // The card at each width in both languages, empty and with items and recent imports; every
    // picture passes the layout check.
    // The card's import button opens the file picker; what is chosen there is checked first (a
    // refused file: the fixed toast and no upload) and then imported.
    void importFromTheCard()
    {
        CardScene s(QSize(1000, 900));
        QVERIFY(s.open());
        QVERIFY(s.shows(QStringLiteral("materials-knowledge-base-import")));
        auto *picker = s.app.root()->findChild<QObject *>(QStringLiteral("materialsKnowledgeImportFilePicker"));
        QVERIFY(picker);
        QVERIFY(!picker->property("visible").toBool());
        s.app.click(s.app.item(QStringLiteral("materials-knowledge-base-import")));
        QTRY_VERIFY(picker->property("visible").toBool());
        QMetaObject::invokeMethod(picker, "reject");
        QTRY_VERIFY(!picker->property("visible").toBool());

        QTemporaryDir dir;
        const auto fileUrl = [&](const QString &name) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly))
                return QUrl();
            file.write("# notes");
            return QUrl::fromLocalFile(file.fileName());
        };
        KnowledgeImportViewModel *imports = s.card()->knowledgeImport();
        s.card()->importFlow()->chooseImportFiles(QVariant::fromValue(QList<QUrl>{fileUrl(QStringLiteral("notes.txt"))}));
        QTRY_VERIFY(s.app.toasts().contains(QStringLiteral("Choose PDF or Markdown files")));
        QCOMPARE(imports->uploadStage(), KnowledgeImportViewModel::UploadStage::idle);
        QVERIFY(imports->batches().isEmpty());

        s.card()->importFlow()->chooseImportFiles(QVariant::fromValue(QList<QUrl>{fileUrl(QStringLiteral("notes.md"))}));
        QTRY_VERIFY(s.app.toasts().contains(QStringLiteral("Background extraction started. You can work on something else.")));
        QTRY_COMPARE(imports->batches().size(), 1);
    }

    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        for (const char *language : {"zh", "en"})
            for (int width : {600, 1000, 1440})
                QTest::addRow("%s-%d", language, width) << width << QString::fromLatin1(language);
    }
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        {
            CardScene s(QSize(width, 900), language);
            QVERIFY(s.open());
            QVERIFY(s.shows(QStringLiteral("materials-knowledge-base-invitation")));
            QTest::qWait(300);
            CardScene::save(s.app.picture(), QStringLiteral("card-empty-%1").arg(tag));
        }
        {
            CardScene s(QSize(width, 900), language);
            s.state().baseLimit = 50;
            s.addItems(40);
            s.addBatch(QStringLiteral("failed"), QStringLiteral("scanned-resume.pdf"));
            const qint64 done = s.addBatch(QStringLiteral("succeeded"), QStringLiteral("backend-interview-notes.md"));
            QVERIFY(s.open());
            QVERIFY(s.shows(QStringLiteral("materials-knowledge-base-see-all")));
            QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(done)));
            QTest::qWait(300);
            CardScene::save(s.app.picture(), QStringLiteral("card-items-%1").arg(tag));
        }
    }
};

KESTROVA_GUI_TEST_MAIN(TestMaterialsKnowledgeBaseCard)
#include "tst_materials_knowledge_base_card.moc"
