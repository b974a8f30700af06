/*
 * Plants text in the stub's route states, signs in, opens a real window on the page under test and
 * walks its items to see how that text came out. Data goes in before a screen opens, because the
 * opening helpers sign in and navigate in one go. One test counts the items holding the planted
 * text and watches for a network fetch; the other plants nothing and checks what accessibility
 * reports in two languages. Items are awaited by polling with a time limit, so a missing one ends
 * as a failed check.
 */
#include "jd_analysis_routes.h"
#include "knowledge_base_routes.h"
#include "knowledge_import_routes.h"
#include "resume_routes.h"
#include "routing/app_router.h"
#include "ui/app_scene.h"
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"
#include "ui/outside_text_checks.h"

#include <QJsonArray>
#include <QJsonDocument>

// Names, questions, answers and file names from the service shown on the knowledge base and
// materials screens as a signed-in user meets them, against the local stand-in: they read as
// written and fetch nothing. What the screens say in text reaches assistive technology.
namespace {

constexpr auto kPhone = "+8613800000000";

enum class Screen { KnowledgeBase, ImportReview, Materials };

// One app with its stub for one test row. Seed it first, then call one open helper: both start the
// app and sign in themselves, so calling signedIn() or the other helper as well would start it
// twice.
struct OutsideScene {
    AppScene app;
    explicit OutsideScene(QSize size, const QString &language = QStringLiteral("en")) : app(size, language) {}

    KnowledgeImportRoutesState &imports() { return knowledgeImportRoutesState(app.stub()); }
    // A finished batch over one file, whose error and candidates carry the text.
    qint64 addBatch(const QString &status, const QString &text)
    {
        imports().batchSteps.clear();
        // Ids new to the process: dismissed ids stay in the preferences between scenes.
        static qint64 unused = 9000;
        // The counter moves up to the saved value and never down. The first call starts at 9000 or
        // above; if it leaves nextId at 9002, the next scene starts at 9002 or above and cannot
        // reuse an id that an earlier one dismissed.
        imports().nextId = std::max(imports().nextId, unused);
        auto &batch = imports().addBatch(QString::fromLatin1(kPhone), status);
        batch.errorMessage = status == QLatin1String("failed") ? text : QString();
        // One candidate with the same text as question, answer and evidence, so a single search
        // counts all three fields.
        batch.pairs = QJsonArray{QJsonObject{{QStringLiteral("q"), text},
                                             {QStringLiteral("a"), text},
                                             {QStringLiteral("evidence"), text}}};
        imports().addReceivedUpload(batch, text);
        // Saved after the upload is added as well, so ids taken by either step lie behind the next
        // start.
        unused = imports().nextId;
        return batch.id;
    }
    void addMaterials(const QString &text)
    {
        knowledgeBaseRoutesState(app.stub()).add(QString::fromLatin1(kPhone), text, text);
        jdAnalysisRoutesState(app.stub()).addFinishedAttempt(text, JdAnalysisRoutesState::ReportLayout::V2);
        ResumeRoutesState &resumes = resumeRoutesState(app.stub());
        ResumeRoutesState::Record record;
        record.id = resumes.nextRecordId++;
        record.title = text;
        record.updateAt = QDateTime::currentMSecsSinceEpoch();
        // The body is the ordinary default resume; the planted text enters this record through the
        // title alone.
        record.resume = QJsonDocument::fromJson(defaultImportedResumeJson()).object();
        resumes.records.append(record);
    }
    // Stops at the first step that fails. Waiting for the home location keeps the next navigation
    // from racing the one that follows sign-in.
    bool signedIn()
    {
        return app.start() && app.signIn()
            && QTest::qWaitFor([&] { return app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs);
    }
    bool openKnowledgeBase()
    {
        if (!signedIn())
            return false;
        app.mainApp->router()->push(QStringLiteral("/knowledge-base"));
        // Looks the screen up afresh on each poll, since it may not exist yet; a missing view
        // model counts as not ready. Waiting for the capacity refresh to end keeps later checks
        // from meeting the page in mid-load.
        return QTest::qWaitFor([&] {
            QQuickItem *screen = app.item(QStringLiteral("knowledgeBaseScreen"));
            auto *page = screen ? screen->property("viewModel").value<KnowledgeBasePageModel *>() : nullptr;
            return page && !page->knowledgeBase()->isRefreshingCapacity();
        }, testsupport::kEventWaitMs);
    }
    bool openMaterials()
    {
        if (!signedIn())
            return false;
        app.mainApp->router()->go(QStringLiteral("/resumes"));
        return QTest::qWaitFor([&] { return app.page(QStringLiteral("resumeListScreen")) != nullptr; }, testsupport::kEventWaitMs);
    }
    bool shows(const QString &name) { return QTest::qWaitFor([&] { return app.item(name) != nullptr; }, testsupport::kEventWaitMs); }
};

} // namespace

class TestOutsideTextScreens : public QObject {
    Q_OBJECT

private slots:
    // Qt leaves accessibility inactive until a client asks for it, and a test run normally has
    // none.
    void initTestCase() { QAccessible::setActive(true); }

    // Every field from outside holds text that is markup when read as such; each screen shows
    // it as written in plain text and nothing comes for the image it names.
    void outsideTextIsShownAsWritten_data()
    {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<int>("width");
        // A lower limit, not an exact count: a screen may show the same text in further places.
        QTest::addColumn<int>("fields");
        // The item's question and answer; the failed and finished batches' file names (the
        // failure shows the app's own words).
        QTest::newRow("knowledge base") << Screen::KnowledgeBase << 1000 << 4;
        // The batch's file name, the candidate's question, answer and evidence.
        QTest::newRow("import review page") << Screen::ImportReview << 700 << 4;
        QTest::newRow("import review dialog") << Screen::ImportReview << 1200 << 4;
        // The knowledge base's question, the job's title, the resume's title.
        QTest::newRow("materials") << Screen::Materials << 1000 << 3;
        QTest::newRow("materials narrow") << Screen::Materials << 600 << 3;
    }
    void outsideTextIsShownAsWritten()
    {
        QFETCH(Screen, screen);
        QFETCH(int, width);
        QFETCH(int, fields);
        // Declared before the scene, so it is destroyed after it and can count fetches for as long
        // as the window lives. If it were not listening, zero fetches would prove nothing.
        testsupport::MarkupBait bait;
        QVERIFY(bait.listening());
        const QString text = bait.text();
        OutsideScene s(QSize(width, 900));
        switch (screen) {
        case Screen::KnowledgeBase: {
            knowledgeBaseRoutesState(s.app.stub()).add(QString::fromLatin1(kPhone), text, text);
            const qint64 failed = s.addBatch(QStringLiteral("failed"), text);
            const qint64 done = s.addBatch(QStringLiteral("succeeded"), text);
            QVERIFY(s.openKnowledgeBase());
            QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(failed)));
            QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(done)));
            QVERIFY(s.shows(QStringLiteral("itemQuestion")));
            break;
        }
        case Screen::ImportReview: {
            const qint64 id = s.addBatch(QStringLiteral("succeeded"), text);
            QVERIFY(s.openKnowledgeBase());
            QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(id)));
            QQuickItem *row = s.app.item(QStringLiteral("knowledge-import-batch-%1").arg(id));
            // The click goes to the control inside the row, which opens the review whose fields
            // are awaited next.
            s.app.click(row->findChild<QQuickItem *>(QStringLiteral("rowControl")));
            QVERIFY(s.shows(QStringLiteral("knowledge-import-review-save")));
            QVERIFY(s.shows(QStringLiteral("knowledge-import-review-evidence")));
            break;
        }
        case Screen::Materials:
            s.addMaterials(text);
            QVERIFY(s.openMaterials());
            // Polls the count itself, because the three texts belong to separate records that may
            // arrive at different times.
            QTRY_VERIFY(testsupport::textsHolding(s.app.window.contentItem(), text).count >= fields);
            break;
        }
        s.app.settle();
        const testsupport::TextsHolding shown = testsupport::textsHolding(s.app.window.contentItem(), text);
        // Checked before the markup list, which would also be empty if the text were not found at
        // all.
        QVERIFY2(shown.count >= fields, qPrintable(QStringLiteral("%1 of %2 fields").arg(shown.count).arg(fields)));
        QVERIFY2(shown.asMarkup.isEmpty(), qPrintable(shown.asMarkup.join(QStringLiteral(", "))));
        // A fixed wait, because the count is zero from the start and polling for zero would pass
        // at once, before a late fetch could arrive.
        QTest::qWait(1500);
        QCOMPARE(bait.fetches(), 0);
    }

    // What the knowledge base and its materials card say in text reaches assistive technology.
    void screensReadTheirTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("knowledge base empty en") << "en" << "/knowledge-base" << QStringList{"No knowledge items yet"};
        QTest::newRow("knowledge base empty zh") << "zh" << "/knowledge-base"
                                                 << QStringList{QStringLiteral("\u8fd8\u6ca1\u6709\u77e5\u8bc6\u6761\u76ee")};
        QTest::newRow("materials card en")
            << "en" << "/resumes"
            << QStringList{"Knowledge base",
                           "In interviews the AI looks here first and answers with your own experience and words"};
        QTest::newRow("materials card zh")
            << "zh" << "/resumes"
            << QStringList{QStringLiteral("\u77e5\u8bc6\u5e93"),
                           QStringLiteral("\u9762\u8bd5\u65f6 AI \u5148\u67e5\u8fd9\u91cc\uff0c\u6309\u4f60\u81ea\u5df1"
                                          "\u7684\u7ecf\u5386\u548c\u8bf4\u6cd5\u56de\u7b54")};
    }
    void screensReadTheirTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, location);
        QFETCH(QStringList, texts);
        OutsideScene s(QSize(1000, 900), language);
        QVERIFY(s.signedIn());
        s.app.mainApp->router()->go(location);
        QTRY_COMPARE(s.app.location(), location);
        // The location picks the marker item: the card on the materials screen, the empty state on
        // the knowledge base. The empty state appears because this test adds no items.
        QVERIFY(s.shows(location == QLatin1String("/resumes") ? QStringLiteral("materials-knowledge-base-card")
                                                               : QStringLiteral("knowledge-base-empty")));
        // Polled text by text, so a failure names the one that was not spoken.
        for (const QString &text : texts)
            QTRY_VERIFY2(s.app.spokenTexts().contains(text), qPrintable(text));
    }
};

KESTROVA_GUI_TEST_MAIN(TestOutsideTextScreens)
#include "tst_outside_text_screens.moc"
