/*
 * Drives the running app through its knowledge-base page, item editors, file import and answer
 * writing, and compares what the screen shows with the requests that reach a local service stub.
 * Each test builds a scene of a given window size, seeds the stub, signs in, then clicks and types
 * on items found by object name. Seeding comes before opening the page, since the page reads the
 * stub as it loads. Results arrive through the event loop, so checks poll; where nothing may
 * happen, a short fixed wait comes before the check. Many data rows sit on both sides of a layout
 * width.
 */
#include "channel_peer.h"
#include "knowledge_base_routes.h"
#include "knowledge_import_routes.h"
#include "platform/window/desktop_window_client.h"
#include "routing/app_router.h"
#include "ui/app_scene.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_question_index.h"
#include "ui/knowledge_base/view_models/knowledge_import_review_model.h"
#include "ui/knowledge_base/view_models/write_my_answer_view_model.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStyleHints>
#include <QTemporaryDir>

// The knowledge-base page, its item editors and write my answer as a signed-in user meets
// them, against the local stand-in of the service: narrow windows edit on pages, wide ones
// in dialogs.
namespace {

constexpr auto kPhone = "+8613800000000";
// The item requests use exactly this path, and the import requests append a tail to it, such as
// "/import_batches". The request counters depend on that difference.
const QString kPairs = QStringLiteral("/api/interview/qa_pairs");

// One app window with its stub service, plus the helpers the tests share. The state lives in the
// stub, so items and batches can be seeded before the app starts.
struct KnowledgeScene {
    AppScene app;
    explicit KnowledgeScene(QSize size, const QString &language = QStringLiteral("en")) : app(size, language) {}

    KnowledgeBaseRoutesState &state() { return knowledgeBaseRoutesState(app.stub()); }
    KnowledgeImportRoutesState &imports() { return knowledgeImportRoutesState(app.stub()); }
    // A batch that stays in its status, over the named files; the newest goes on top.
    qint64 addBatch(const QString &status, const QStringList &files, const QString &errorMessage = QString())
    {
        // With no steps left to play, the stub does not move the batch on to another status while
        // a test looks at it.
        imports().batchSteps.clear();
        // Ids new to the process: dismissed ids stay in the preferences between scenes.
        static qint64 unused = 1000;
        // The counter only moves forward: if the last scene ended at 1004, a new scene whose own
        // counter is lower starts from 1004. A reused id could meet a dismissal stored earlier and
        // its row would stay hidden.
        imports().nextId = std::max(imports().nextId, unused);
        auto &batch = imports().addBatch(QString::fromLatin1(kPhone), status);
        batch.errorMessage = errorMessage;
        for (const QString &file : files) {
            imports().addReceivedUpload(batch, file);
        }
        // Read after the uploads are added, so that ids they may have taken are passed over too.
        unused = imports().nextId;
        return batch.id;
    }
    // Counts POSTs whose path is exactly kPairs plus the tail; a longer path below it does not
    // count.
    int importRequests(const QString &tail)
    {
        int count = 0;
        for (const auto &request : app.stub().requests())
            count += request.method == "POST" && request.path == kPairs + tail;
        return count;
    }
    QString textOf(const QString &name)
    {
        QQuickItem *item = app.item(name);
        return item ? item->property("text").toString() : QString();
    }
    // Adds from the highest number down, so with 25 items "Question 25" goes in first and
    // "Question 1" last, which makes it row 0 of the list.
    void addItems(int count)
    {
        // Newest first: item 1 ends on top.
        for (int i = count; i >= 1; --i)
            state().add(QString::fromLatin1(kPhone), QStringLiteral("Question %1").arg(i),
                        QStringLiteral("Answer %1\n\nwith a second paragraph").arg(i));
    }
    // Signing in counts as done once the router is at "/". False means that the start, the sign-in
    // or that wait failed.
    bool signedIn()
    {
        return app.start() && app.signIn()
            && QTest::qWaitFor([&] { return app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs);
    }
    // Signs in, pushes the page and waits until its capacity has been read. Without that wait a
    // test could meet buttons that do not yet reflect whether the knowledge base is full.
    bool open()
    {
        if (!signedIn())
            return false;
        app.mainApp->router()->push(QStringLiteral("/knowledge-base"));
        return QTest::qWaitFor([&] { return page() && !page()->knowledgeBase()->isRefreshingCapacity(); }, testsupport::kEventWaitMs);
    }
    // Looks the model up afresh at each call and gives null while the screen is not shown, so it
    // can be polled while a route is opening.
    KnowledgeBasePageModel *page()
    {
        QQuickItem *screen = app.item(QStringLiteral("knowledgeBaseScreen"));
        return screen ? screen->property("viewModel").value<KnowledgeBasePageModel *>() : nullptr;
    }
    InterviewHomeScreenModel *home()
    {
        QQuickItem *screen = app.item(QStringLiteral("interviewHomeScreen"));
        return screen ? screen->property("viewModel").value<InterviewHomeScreenModel *>() : nullptr;
    }
    // The path must match exactly, so import POSTs below it are left out. That is why a count of 0
    // for "POST" means that no item was saved.
    int requests(const QByteArray &method)
    {
        int count = 0;
        for (const auto &request : app.stub().requests())
            count += request.method == method && request.path == kPairs;
        return count;
    }
    // Later matches overwrite earlier ones, which leaves the newest body; with no match the object
    // is empty and its values read as undefined.
    QJsonObject lastBody(const QByteArray &method)
    {
        QJsonObject body;
        for (const auto &request : app.stub().requests()) {
            if (request.method == method && request.path == kPairs)
                body = QJsonDocument::fromJson(request.body).object();
        }
        return body;
    }
    // Waits for the item to be found and returns false on timeout; gone() is the reverse and is
    // true at once for a name that was never shown.
    bool shows(const QString &name) { return QTest::qWaitFor([&] { return app.item(name) != nullptr; }, testsupport::kEventWaitMs); }
    bool gone(const QString &name) { return QTest::qWaitFor([&] { return app.item(name) == nullptr; }, testsupport::kEventWaitMs); }
    // Replaces the named field's text, as typed.
    bool typeInto(const QString &field, const QString &text)
    {
        if (!shows(field))
            return false;
        QQuickItem *box = app.item(field);
        // A name ending in "-field", such as write-my-answer-field, is the text input itself.
        // Other names, such as knowledge-base-item-answer, belong to a box with the input inside
        // it as "fieldInput".
        QQuickItem *input = box->objectName().endsWith(QLatin1String("-field"))
            ? box : box->findChild<QQuickItem *>(QStringLiteral("fieldInput"));
        if (!input)
            return false;
        // The click comes before the keys so that they land in this input, and the old text is
        // cleared in between so that they replace it instead of adding to it.
        app.click(input);
        input->setProperty("text", QString());
        app.keys(text);
        return true;
    }
    bool toastShown(const QString &text)
    {
        return QTest::qWaitFor([&] { return app.toasts().contains(text); }, testsupport::kEventWaitMs);
    }
    // QVERIFY returns from the function it stands in, so a failed picture marks the test as failed
    // but the calling test goes on.
    static void save(const QImage &image, const QString &name)
    {
        QVERIFY(testsupport::savePicture(image, QStringLiteral("knowledge_base_pictures"), name));
    }
};

} // namespace

class TestKnowledgeBaseScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both switches act on the whole process, so they are set once, before the first scene is
        // built.
        QAccessible::setActive(true);
        QGuiApplication::styleHints()->setUseHoverEffects(true);
    }

    // The list shows a page, loads the next when its end comes into view, and deletes an
    // item after the confirmation.
    void listPagesAndDeletes()
    {
        KnowledgeScene s(QSize(1000, 900));
        // 25 items in pages of 10 leave a third page of 5, so there is still more to load after
        // the second.
        s.addItems(25);
        QVERIFY(s.open());
        QTRY_COMPARE(s.page()->items()->rowCount(), 10);
        // Kept before the deletion, because afterwards row 0 is a different item.
        const QString firstId = s.page()->itemId(0);
        QVERIFY(s.shows(QStringLiteral("knowledge-base-item-") + firstId));
        auto *scroll = s.app.item(QStringLiteral("knowledge-base-scroll"));
        QVERIFY(scroll);
        // Scrolled to its end, the page asks for the next one once.
        s.app.settle();
        // Opening the page has already sent GETs, so the scroll is measured as a difference from
        // this count.
        const int pagesRead = s.requests("GET");
        // The content height less the visible height is the lowest scroll position: 2400 high in a
        // view of 800 gives 1600.
        scroll->setProperty("contentY", scroll->property("contentHeight").toDouble() - scroll->height());
        QTRY_COMPARE(s.page()->items()->rowCount(), 20);
        // Leaves time for a second, unwanted read to arrive before the count is compared.
        QTest::qWait(200);
        QCOMPARE(s.requests("GET"), pagesRead + 1);
        QVERIFY(s.page()->knowledgeBase()->hasMorePages());
        // Back at the top, so that the menu clicked next is that of the first item; the ids in the
        // DELETE body confirm it.
        scroll->setProperty("contentY", 0);

        QVERIFY(s.app.clickNamed(QStringLiteral("itemMenu")));
        QVERIFY(s.shows(QStringLiteral("itemDelete")));
        QVERIFY(s.app.clickNamed(QStringLiteral("itemDelete")));
        QVERIFY(s.shows(QStringLiteral("deleteConfirm")));
        QCOMPARE(s.app.item(QStringLiteral("deleteMessage"))->property("text").toString(),
                 QStringLiteral("Are you sure you want to delete this item?"));
        QVERIFY(s.app.clickNamed(QStringLiteral("deleteConfirm")));
        QTRY_COMPARE(s.requests("DELETE"), 1);
        QCOMPARE(s.lastBody("DELETE").value(QStringLiteral("ids")).toArray(), QJsonArray{firstId});
        QVERIFY(s.gone(QStringLiteral("deleteConfirm")));
        // Reloaded from page 1 without the item.
        QTRY_COMPARE(s.page()->knowledgeBase()->total(), 24);
        // The second page had been loaded before, so falling from 20 rows to 10 shows that the
        // list started over.
        QTRY_COMPARE(s.page()->items()->rowCount(), 10);
    }

    // An item opens on the page below 980 px and in the dialog from 980 px; the dialog saves
    // the texts trimmed, the page as typed.
    void editorFormFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("979 page") << 979 << false;
        QTest::newRow("980 dialog") << 980 << true;
    }
    void editorFormFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, dialog);
        KnowledgeScene s(QSize(width, 900));
        s.addItems(2);
        QVERIFY(s.open());
        // The same click on the first row opens either form; the window width alone decides which.
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-") + s.page()->itemId(0)));
        if (dialog) {
            // The dialog's own Cancel shows; no page was pushed.
            QVERIFY(s.shows(QStringLiteral("knowledge-base-item-cancel")));
            QVERIFY(!s.app.item(QStringLiteral("knowledgeBaseItemDisplayScreen")));
        } else {
            // The page opens for reading, and Edit has to be clicked before the answer field and
            // Save are there. The dialog can be edited at once.
            QVERIFY(s.shows(QStringLiteral("knowledgeBaseItemDisplayScreen")));
            QVERIFY(s.shows(QStringLiteral("knowledge-base-item-question-text")));
            QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-edit")));
        }
        // The blanks at both ends are what tells the two forms apart in the body sent below.
        QVERIFY(s.typeInto(QStringLiteral("knowledge-base-item-answer"), QStringLiteral(" New answer ")));
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-save")));
        QTRY_COMPARE(s.requests("PUT"), 1);
        const QJsonObject body = s.lastBody("PUT");
        QCOMPARE(body.value(QStringLiteral("a")).toString(),
                 dialog ? QStringLiteral("New answer") : QStringLiteral(" New answer "));
        QVERIFY(s.toastShown(QStringLiteral("Updated successfully")));
        // The Save button goes away in both forms. The display screen was never there for the
        // dialog, so the next check matters for the page, which must leave the route as well.
        QVERIFY(s.gone(QStringLiteral("knowledge-base-item-save")));
        QVERIFY(s.gone(QStringLiteral("knowledgeBaseItemDisplayScreen")));
    }

    // Blank keywords: the toast, and nothing is sent, in both forms.
    void blankKeywordsSendNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("979 page") << 979;
        QTest::newRow("980 dialog") << 980;
    }
    void blankKeywordsSendNothing()
    {
        QFETCH(int, width);
        KnowledgeScene s(QSize(width, 900), QStringLiteral("zh"));
        QVERIFY(s.open());
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-manual-add")));
        // Spaces rather than an empty field: the keywords have to be judged after trimming, while
        // the answer is valid and cannot be the cause of the toast.
        QVERIFY(s.typeInto(QStringLiteral("knowledge-base-item-question"), QStringLiteral("   ")));
        QVERIFY(s.typeInto(QStringLiteral("knowledge-base-item-answer"), QStringLiteral("Answer")));
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-save")));
        QVERIFY(s.toastShown(QStringLiteral("\u8bf7\u586b\u5199\u5339\u914d\u5173\u952e\u8bcd\u548c\u53c2\u8003\u7b54\u6848")));
        // The toast alone does not prove that nothing was sent, so a late request gets time to
        // appear.
        QTest::qWait(200);
        QCOMPARE(s.requests("POST"), 0);
        // The editor stays open, so the typed answer is not lost with the refusal.
        QVERIFY(s.app.item(QStringLiteral("knowledge-base-item-save")));
    }

    // Write my answer: a page below 980 px, a dialog from 980 px whose answer box has 4 lines
    // below 720 px of height and 7 from 720 px. A saved answer marks the question.
    void writeMyAnswerForms_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<int>("lines");
        // The page form has 9 lines; the height rule of 4 or 7 is for the dialog.
        QTest::newRow("979 page") << QSize(979, 900) << false << 9;
        QTest::newRow("980 dialog") << QSize(980, 900) << true << 7;
        // 719 and 720 are the two sides of the height limit, at a width that is well inside the
        // dialog range.
        QTest::newRow("dialog 719 high") << QSize(1200, 719) << true << 4;
        QTest::newRow("dialog 720 high") << QSize(1200, 720) << true << 7;
    }
    void writeMyAnswerForms()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dialog);
        QFETCH(int, lines);
        KnowledgeScene s(size);
        QVERIFY(s.signedIn());
        QTRY_VERIFY(s.home());
        const QString question = QStringLiteral("How did you scale the service?");
        // The last argument picks the form, so here the test chooses it rather than the window
        // width; the rows pass the value that goes with their width.
        s.home()->writeMyAnswer(0, question, dialog);
        QVERIFY(s.shows(QStringLiteral("write-my-answer-field")));
        // The screen exists for the page form only, so its presence must be the opposite of the
        // dialog flag.
        QCOMPARE(s.app.item(QStringLiteral("writeMyAnswerScreen")) != nullptr, !dialog);
        QQuickItem *field = s.app.item(QStringLiteral("write-my-answer-field"));
        QCOMPARE(s.app.item(QStringLiteral("write-my-answer-question"))->property("text").toString(), question);
        const double lineSize = field->property("lineSize").toDouble();
        const double padding = field->property("topPadding").toDouble() + field->property("bottomPadding").toDouble();
        // Turns the height back into text lines: with a line size of 20 and 16 of padding, a field
        // 156 high gives (156 - 16) / 20 = 7. Rounding absorbs fractions of a pixel.
        QCOMPARE(qRound((field->height() - padding) / lineSize), lines);
        QTRY_VERIFY(s.app.item(QStringLiteral("write-my-answer-usage")));
        // Nothing has been written yet, so Save must be off.
        QVERIFY(!s.app.item(QStringLiteral("write-my-answer-save"))->isEnabled());

        QVERIFY(s.typeInto(QStringLiteral("write-my-answer-field"), QStringLiteral("  We sharded by tenant.  ")));
        // The counter takes the text as typed: 21 characters and two spaces at each end make 25.
        // The request below carries the trimmed 21.
        QCOMPARE(s.app.item(QStringLiteral("write-my-answer-counter"))->property("text").toString(),
                 QStringLiteral("25 / 1000"));
        QVERIFY(s.app.clickNamed(QStringLiteral("write-my-answer-save")));
        QTRY_COMPARE(s.requests("POST"), 1);
        const QJsonArray pairs = s.lastBody("POST").value(QStringLiteral("pairs")).toArray();
        QCOMPARE(pairs.size(), 1);
        QCOMPARE(pairs.first().toObject().value(QStringLiteral("a")).toString(), QStringLiteral("We sharded by tenant."));
        QVERIFY(s.toastShown(QStringLiteral("Saved to the knowledge base")));
        QVERIFY(s.gone(QStringLiteral("write-my-answer-field")));
        // The home screen's index knows the question as soon as the form has closed, which is how
        // the question gets its mark.
        QVERIFY(s.home()->questionIndex()->contains(question));
    }

    // Closing with a written answer asks; Keep writing keeps it, Discard closes unsaved.
    void writeMyAnswerAsksBeforeDiscarding()
    {
        KnowledgeScene s(QSize(1200, 900));
        QVERIFY(s.signedIn());
        QTRY_VERIFY(s.home());
        s.home()->writeMyAnswer(0, QStringLiteral("Why us?"), true);
        QVERIFY(s.typeInto(QStringLiteral("write-my-answer-field"), QStringLiteral("Because")));
        // The key goes to the window, so it takes the route of a real key press; the dialog must
        // ask instead of closing.
        QTest::keyClick(&s.app.window, Qt::Key_Escape);
        QVERIFY(s.shows(QStringLiteral("writeMyAnswerKeepWriting")));
        QVERIFY(s.app.clickNamed(QStringLiteral("writeMyAnswerKeepWriting")));
        QVERIFY(s.gone(QStringLiteral("writeMyAnswerKeepWriting")));
        QCOMPARE(s.app.item(QStringLiteral("write-my-answer-field"))->property("text").toString(),
                 QStringLiteral("Because"));
        // The second attempt uses the close button, so both ways of closing are shown to lead to
        // the question.
        QVERIFY(s.app.clickNamed(QStringLiteral("dialogClose")));
        QVERIFY(s.app.clickNamed(QStringLiteral("writeMyAnswerDiscardConfirm")));
        QVERIFY(s.gone(QStringLiteral("write-my-answer-field")));
        QCOMPARE(s.requests("POST"), 0);
        // A discarded answer must not mark its question as saved.
        QVERIFY(!s.home()->questionIndex()->contains(QStringLiteral("Why us?")));
    }

    // The page's purchase opens in a shell of its own, whose tabs would take the page away with
    // the written answer: a tab asks first; Keep writing stays, Discard goes.
    void writeMyAnswerPageAsksBeforeATabTakesIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("tab");
        // The navigation has other item names at each width, a sidebar at 979 and a bottom bar at
        // 600, so the row names the tab to click.
        QTest::newRow("979 sidebar") << 979 << "sidebarHome";
        QTest::newRow("600 bottom bar") << 600 << "bottomHome";
    }
    void writeMyAnswerPageAsksBeforeATabTakesIt()
    {
        QFETCH(int, width);
        QFETCH(QString, tab);
        KnowledgeScene s(QSize(width, 900));
        QVERIFY(s.signedIn());
        QTRY_VERIFY(s.home());
        s.home()->writeMyAnswer(0, QStringLiteral("Why us?"), false);
        QVERIFY(s.typeInto(QStringLiteral("write-my-answer-field"), QStringLiteral("Because")));
        QQuickItem *screen = s.app.item(QStringLiteral("writeMyAnswerScreen"));
        QVERIFY(screen);
        // A QPointer becomes null when its object is deleted. The test uses it both to see that
        // the answer outlives a refused tab change and that it goes with the discarded page.
        QPointer<WriteMyAnswerViewModel> answer = screen->property("viewModel").value<WriteMyAnswerViewModel *>();
        answer->expandCapacity(s.app.mainApp->router()); // as the full notice's button does
        QTRY_COMPARE(s.app.location(), QStringLiteral("/knowledge-base/purchase"));

        QVERIFY(s.app.clickNamed(tab));
        QVERIFY(s.shows(QStringLiteral("writeMyAnswerKeepWriting")));
        QVERIFY(s.app.clickNamed(QStringLiteral("writeMyAnswerKeepWriting")));
        QVERIFY(s.gone(QStringLiteral("writeMyAnswerKeepWriting")));
        // A navigation that was merely delayed would show up within this wait.
        QTest::qWait(200);
        QCOMPARE(s.app.location(), QStringLiteral("/knowledge-base/purchase"));
        // Checked before the pointer is used: QVERIFY leaves the test here if the view model is
        // gone, instead of letting the next line dereference null.
        QVERIFY(answer);
        QCOMPARE(answer->draft(), QStringLiteral("Because"));

        // Asks again from the same place, which also shows that the first refusal did not use up
        // the question.
        QVERIFY(s.app.clickNamed(tab));
        QVERIFY(s.app.clickNamed(QStringLiteral("writeMyAnswerDiscardConfirm")));
        QTRY_COMPARE(s.app.location(), QStringLiteral("/"));
        // Polled because the view model may be deleted a little after the location has changed.
        QTRY_VERIFY(!answer);
        QCOMPARE(s.requests("POST"), 0);
    }

    // Quitting from the host while a page holds changed texts: the host asks the app first and
    // the page puts its own question. The item page's save-changes question: a tap outside
    // keeps the app, Save stores the texts and quits. The import review's: Cancel keeps the
    // app, Discard quits.
    void quitAsksTheEditingPagesFirst_data()
    {
        QTest::addColumn<bool>("review");
        QTest::newRow("an item page") << false;
        QTest::newRow("an import review page") << true;
    }
    void quitAsksTheEditingPagesFirst()
    {
        QFETCH(bool, review);
        KnowledgeScene s(QSize(979, 900));
        // Plays the host's end of the window channel: it answers the app's calls, records their
        // names and can call into the app. Built before the app is opened, so that calls made
        // during the start find an answer.
        ChannelPeer host(s.app.engine.hostMessenger(), MethodChannelDesktopWindowClient::kChannelName);
        for (const char *method : {"setCloseGuard", "hideWindow", "quit"})
            host.reply(QString::fromLatin1(method), MethodResult::success());
        // The item and the batch are both seeded whichever row runs; the row decides which of them
        // is opened and changed.
        s.addItems(1);
        const qint64 batch = s.addBatch(QStringLiteral("succeeded"), {QStringLiteral("notes.md")});
        QVERIFY(s.open());
        if (review) {
            QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(batch)));
            QQuickItem *row = s.app.item(QStringLiteral("knowledge-import-batch-%1").arg(batch));
            // The click goes to the row's inner control, which is the part that opens the review.
            s.app.click(row->findChild<QQuickItem *>(QStringLiteral("rowControl")));
            QVERIFY(s.shows(QStringLiteral("knowledgeImportReviewScreen")));
            // The change is made on the model directly, which is enough for the page to hold an
            // unsaved edit.
            s.app.item(QStringLiteral("knowledgeImportReviewScreen"))->property("viewModel")
                .value<KnowledgeImportReviewModel *>()->setQuestion(0, QStringLiteral("Edited question"));
        } else {
            QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-") + s.page()->itemId(0)));
            QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-edit")));
            QVERIFY(s.typeInto(QStringLiteral("knowledge-base-item-answer"), QStringLiteral("New answer")));
        }
        // The name of a button inside the question, so finding it means the question is on screen
        // and its absence means it was closed.
        const QString question = review ? QStringLiteral("knowledgeImportReviewKeep") : QStringLiteral("saveChangesSave");

        // True tells the host that the app handles the quit itself. The window then closes only if
        // the app later calls "quit" on the channel.
        QCOMPARE(host.invoke(QStringLiteral("quitRequested")).value().toBool(), true); // taken over
        QVERIFY(s.shows(question));
        // Each page is refused in its own way: the review by its Keep button, the item page by a
        // click at (8, 890), near the lower left corner of the 979 x 900 window and outside the
        // question.
        if (review)
            QVERIFY(s.app.clickNamed(QStringLiteral("knowledgeImportReviewKeep")));
        else
            QTest::mouseClick(&s.app.window, Qt::LeftButton, {}, QPoint(8, 890));
        QVERIFY(s.gone(question));
        QTest::qWait(200);
        // The refused request must not turn into a quit later, hence the wait before looking at
        // the recorded calls.
        QVERIFY(!host.methods().contains(QStringLiteral("quit")));

        // The host asks a second time; the refused attempt must leave the app ready to put the
        // question again.
        QCOMPARE(host.invoke(QStringLiteral("quitRequested")).value().toBool(), true);
        QVERIFY(s.app.clickNamed(review ? QStringLiteral("knowledgeImportReviewDiscard") : QStringLiteral("saveChangesSave")));
        QTRY_VERIFY(host.methods().contains(QStringLiteral("quit")));
        if (!review) {
            // Compared without polling: once "quit" has been recorded the PUT must already have
            // arrived, because quitting before the save would lose the texts.
            QCOMPARE(s.requests("PUT"), 1);
            QCOMPARE(s.lastBody("PUT").value(QStringLiteral("a")).toString(), QStringLiteral("New answer"));
        }
        QVERIFY(s.gone(review ? QStringLiteral("knowledgeImportReviewScreen") : QStringLiteral("knowledgeBaseItemDisplayScreen")));
    }

    // Compact below 700 with the app bar, wide from 700 with the back link; a full knowledge
    // base disables adding by hand but not importing; a submitting import disables the import
    // button and shows the hourglass; the new batch is listed once it is created.
    void importButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("699 compact") << 699;
        QTest::newRow("700 wide") << 700;
    }
    void importButtons()
    {
        QFETCH(int, width);
        KnowledgeScene s(QSize(width, 900));
        // A limit of 2 with 2 items makes the knowledge base exactly full.
        s.state().baseLimit = 2;
        s.addItems(2);
        QVERIFY(s.open());
        QVERIFY(s.shows(QStringLiteral("knowledge-base-primary-import")));
        // Only shown items are found.
        QCOMPARE(s.app.item(QStringLiteral("knowledgeBaseAppBar")) != nullptr, width < 700);
        QCOMPARE(s.app.item(QStringLiteral("knowledge-base-back")) != nullptr, width >= 700);
        QQuickItem *import = s.app.item(QStringLiteral("knowledge-base-primary-import"));
        QQuickItem *add = s.app.item(QStringLiteral("knowledge-base-manual-add"));
        QVERIFY(import->isVisible() && add->isVisible());
        // The import button is dense in the wide layout only, so the same item serves both widths.
        QCOMPARE(import->property("dense").toBool(), width >= 700);
        QCOMPARE(import->property("label").toString(), QStringLiteral("Import file"));
        QCOMPARE(import->property("iconName").toString(), QStringLiteral("upload"));
        // Importing stays possible at the limit, while adding by hand does not.
        QVERIFY(import->isEnabled());
        QTRY_VERIFY(!add->isEnabled());
        QVERIFY(s.app.item(QStringLiteral("knowledge-base-capacity-notice"))->isVisible());

        // What the buttons show at each stage, read as the stage changes.
        QStringList seen;
        // The submitting stage can pass between two polls, so it is caught from the signal. The
        // import item is the context object, which drops the connection when the item is
        // destroyed.
        connect(s.page()->importFlow()->importViewModel(), &KnowledgeImportViewModel::changed, import, [&] {
            if (s.page()->importFlow()->importViewModel()->uploadStage() == KnowledgeImportViewModel::UploadStage::submitting)
                seen.append(QStringLiteral("%1|%2|%3").arg(import->property("label").toString(),
                                                           import->property("iconName").toString(),
                                                           import->isEnabled() ? "on" : "off"));
        });
        // Hands the file over with its bytes instead of a path on disk; 5 is the length of "#
        // one".
        s.page()->importFlow()->startImport({{QStringLiteral("notes.md"), QString(), 5, QByteArray("# one")}});
        QVERIFY(s.toastShown(QStringLiteral("Background extraction started. You can work on something else.")));
        QVERIFY(!seen.isEmpty());
        // The first entry holds label, icon and state together, so a button that changed its label
        // but stayed clickable would fail here.
        QCOMPARE(seen.first(), QStringLiteral("Submitting|schedule|off"));
        QCOMPARE(s.importRequests(QStringLiteral("/import_batches")), 1);
        // The scene started without batches, so the first one is the batch this import created.
        const qint64 id = s.imports().batches.first().id;
        QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(id)));
        // The button has to recover after the submission, or a second import would be impossible
        // without reopening the page.
        QTRY_VERIFY(import->isEnabled());
        QCOMPARE(import->property("label").toString(), QStringLiteral("Import file"));
    }

    // Six files, a file of another kind or an empty one: the fixed toast and nothing sent.
    void badFilesImportNothing_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("toast");
        // One more than the 5 allowed; each file on its own would be fine.
        QTest::newRow("six") << QStringList{"1.md", "2.md", "3.md", "4.md", "5.md", "6.md"}
                             << "Choose up to 5 files at a time";
        // The first file is good, so this row shows that one bad file rejects the whole choice
        // rather than being left out of it.
        QTest::newRow("other kind second") << QStringList{"1.md", "notes.txt"} << "Choose PDF or Markdown files";
        // An empty file gets the same toast as one that is too large.
        QTest::newRow("empty") << QStringList{"1.md", "empty.pdf"}
                               << "PDF files must be 8 MB or smaller; Markdown files must be 512 KB or smaller";
    }
    void badFilesImportNothing()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, toast);
        // Declared before the scene and so destroyed after it: the files stay on disk for as long
        // as the app could read them.
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (const QString &name : names) {
            // The file object ends with each round of the loop, which closes it and puts the
            // content on disk before the app looks at it.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.startsWith(QLatin1String("empty")) ? QByteArray() : QByteArray("# notes"));
            urls.append(QUrl::fromLocalFile(file.fileName()));
        }
        KnowledgeScene s(QSize(1000, 900));
        QVERIFY(s.open());
        s.page()->importFlow()->chooseImportFiles(QVariant::fromValue(urls));
        QVERIFY(s.toastShown(toast));
        QTest::qWait(100);
        QCOMPARE(s.importRequests(QStringLiteral("/import_uploads")), 0);
        // Back at idle, so the refusal leaves no import half started and another choice can
        // follow.
        QCOMPARE(s.page()->importFlow()->importViewModel()->uploadStage(), KnowledgeImportViewModel::UploadStage::idle);
    }

    // The newest three batches with their badges in the active language; a failed one says
    // so in its own line and offers to upload again.
    void recentImportRows_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<QString>("failedLine");
        QTest::newRow("en") << "en" << QStringList{"Failed", "Extracting", "Queued"} << "File import failed. Try again.";
        QTest::newRow("zh") << "zh"
                            << QStringList{QStringLiteral("\u5931\u8d25"), QStringLiteral("\u63d0\u53d6\u4e2d"),
                                           QStringLiteral("\u6392\u961f\u4e2d")}
                            << QStringLiteral("\u6587\u4ef6\u5bfc\u5165\u5931\u8d25\uff0c\u8bf7\u91cd\u8bd5");
    }
    void recentImportRows()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, badges);
        QFETCH(QString, failedLine);
        KnowledgeScene s(QSize(1000, 900), language);
        // Added first and therefore the oldest of four; with three rows shown, this is the one
        // that drops out.
        const qint64 hidden = s.addBatch(QStringLiteral("succeeded"), {QStringLiteral("old.md")});
        const qint64 queued = s.addBatch(QStringLiteral("queued"), {});
        const qint64 running = s.addBatch(QStringLiteral("running"), {QStringLiteral("a.md"), QStringLiteral("b.md")});
        const qint64 failed = s.addBatch(QStringLiteral("failed"), {QStringLiteral("scan.pdf")}, QStringLiteral("bad"));
        QVERIFY(s.open());
        QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(queued)));
        // The queued and running batches are unfinished, so the page has to keep following them.
        QVERIFY(s.page()->importFlow()->importViewModel()->isMonitoring());
        QCOMPARE(s.page()->importFlow()->recentImports()->rowCount(), 3);
        QVERIFY(!s.app.item(QStringLiteral("knowledge-import-batch-%1").arg(hidden)));
        QStringList shown;
        // From newest to oldest, the reverse of the order in which they were added and the order
        // of the expected badges.
        for (qint64 id : {failed, running, queued}) {
            QQuickItem *row = s.app.item(QStringLiteral("knowledge-import-batch-%1").arg(id));
            QQuickItem *badge = row->findChild<QQuickItem *>(QStringLiteral("knowledge-import-badge"));
            shown.append(badge->property("label").toString());
        }
        QCOMPARE(shown, badges);
        // Row 1 is the running batch with two files: the first name, then the number of others.
        QCOMPARE(s.page()->importFlow()->recentImports()->value(1, "sourceLabel").toString(), QStringLiteral("a.md +1"));
        // Row 2 is the queued batch, which has no files to take a name from, so the label falls
        // back to "PDF".
        QCOMPARE(s.page()->importFlow()->recentImports()->value(2, "sourceLabel").toString(), QStringLiteral("PDF"));
        QQuickItem *failedRow = s.app.item(QStringLiteral("knowledge-import-batch-%1").arg(failed));
        bool lineShown = false;
        // The line has no object name of its own, so the row's descendants are searched for a
        // visible one with exactly this text. Hidden ones do not count.
        for (auto *text : failedRow->findChildren<QQuickItem *>())
            lineShown = lineShown || (text->isVisible() && text->property("text").toString() == failedLine);
        QVERIFY(lineShown);
        QQuickItem *again = failedRow->findChild<QQuickItem *>(QStringLiteral("knowledge-import-upload-again"));
        QVERIFY(again && again->isVisible() && again->isEnabled());
    }

    // A review that asks for capacity opens the purchase page; coming back without buying
    // reopens it with the same drafts and capacity. Saving it dismisses the batch at once. The
    // review is a dialog from 980 px and a page below, which asks before edits are lost.
    void needCapacityReopensWithDrafts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("979 page") << 979 << false;
        QTest::newRow("1200 dialog") << 1200 << true;
    }
    void needCapacityReopensWithDrafts()
    {
        QFETCH(int, width);
        QFETCH(bool, dialog);
        KnowledgeScene s(QSize(width, 900));
        // A limit of 1 and no items leaves room for exactly one question, the capacity checked
        // further down.
        s.state().baseLimit = 1;
        const qint64 id = s.addBatch(QStringLiteral("succeeded"), {QStringLiteral("notes.md")});
        QVERIFY(s.open());
        QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(id)));
        QQuickItem *row = s.app.item(QStringLiteral("knowledge-import-batch-%1").arg(id));
        s.app.click(row->findChild<QQuickItem *>(QStringLiteral("rowControl")));
        // The dialog is a popup of the screen, open while it is visible; the page is a route.
        auto review = [&]() -> KnowledgeImportReviewModel * {
            // Looked up afresh at each call, because the review that comes back after the purchase
            // page is a different object. Null means that no review is open in either form.
            if (QQuickItem *page = s.app.item(QStringLiteral("knowledgeImportReviewScreen")))
                return page->property("viewModel").value<KnowledgeImportReviewModel *>();
            QQuickItem *screen = s.app.item(QStringLiteral("knowledgeBaseScreen"));
            const auto popups = screen ? screen->findChildren<QObject *>(QStringLiteral("knowledgeImportReviewDialog"))
                                       : QList<QObject *>{};
            for (auto *popup : popups) {
                if (popup->property("visible").toBool())
                    return popup->property("review").value<KnowledgeImportReviewModel *>();
            }
            return nullptr;
        };
        QTRY_VERIFY(review());
        // The dialog lies over the knowledge-base page and leaves the location alone; the page
        // form has a route of its own.
        QCOMPARE(s.app.location(),
                 dialog ? QStringLiteral("/knowledge-base") : QStringLiteral("/knowledge-base/import-review"));
        // Guards against use after deletion, since opening the purchase page closes this review.
        QPointer<KnowledgeImportReviewModel> first = review();
        QCOMPARE(first->remainingCapacity(), 1);
        first->setQuestion(1, QStringLiteral("Edited question"));
        if (!dialog) {
            // Back with an edit asks; Cancel keeps the page and the edit.
            QVERIFY(s.app.clickNamed(QStringLiteral("appBarBack")));
            QVERIFY(s.shows(QStringLiteral("knowledgeImportReviewKeep")));
            QVERIFY(s.app.clickNamed(QStringLiteral("knowledgeImportReviewKeep")));
            QVERIFY(s.gone(QStringLiteral("knowledgeImportReviewKeep")));
            QCOMPARE(s.app.location(), QStringLiteral("/knowledge-base/import-review"));
            // The same model, not a rebuilt one: refusing to leave must not reload the drafts.
            QCOMPARE(review(), first.data());
        }
        // The selection fits, so the review shows no purchase notice: ask as its button would.
        first->purchase();
        QTRY_COMPARE(s.app.location(), QStringLiteral("/knowledge-base/purchase"));
        // Leaves the purchase page without having bought anything.
        s.app.mainApp->router()->pop();
        // Both parts are needed: the first waits for a review to be open, the second makes sure it
        // is the new one rather than the old one still on its way out.
        QTRY_VERIFY(review() && review() != first.data());
        KnowledgeImportReviewModel *second = review();
        QCOMPARE(second->questionText(1), QStringLiteral("Edited question"));
        QCOMPARE(second->remainingCapacity(), 1);
        QCOMPARE(second->selectedCount(), 1);
        // The restored edit still counts as unsaved, so leaving the reopened review would not lose
        // it unnoticed.
        QVERIFY(second->hasUnsavedChanges());

        // Saved: the review closes and the batch leaves the list.
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-import-review-save")));
        QTRY_COMPARE(s.importRequests(QStringLiteral("/import_save_attempts")), 1);
        QVERIFY(s.gone(QStringLiteral("knowledge-import-batch-%1").arg(id)));
        QTRY_COMPARE(s.app.location(), QStringLiteral("/knowledge-base"));
        QTRY_VERIFY(!review());
        // The one selected question was saved into an empty knowledge base, so the total goes from
        // 0 to 1 once the page has read it again.
        QTRY_COMPARE(s.page()->knowledgeBase()->total(), 1);
    }

    // The page, the editor, a batch's review and write my answer at each width in both languages; every
    // picture passes the layout check.
    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        // Two languages and three widths give six rows, tagged from "zh-600" to "en-1440". 600
        // lies below both the 700 and the 980 limit, the other two above them.
        for (const char *language : {"zh", "en"})
            for (int width : {600, 1000, 1440})
                QTest::addRow("%s-%d", language, width) << width << QString::fromLatin1(language);
    }
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        // The row's tag goes into the file names, so the rows do not overwrite each other's
        // pictures.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        {
            // Each block has its own scene, which ends with the block, so no dialog or seeded data
            // reaches the next picture.
            KnowledgeScene s(QSize(width, 900), language);
            s.addItems(4);
            s.addBatch(QStringLiteral("succeeded"), {QStringLiteral("backend-interview-notes.md")});
            s.addBatch(QStringLiteral("failed"), {QStringLiteral("scanned-resume.pdf")}, QStringLiteral("unreadable"));
            s.addBatch(QStringLiteral("running"), {QStringLiteral("system-design.md"), QStringLiteral("sql.md")});
            QVERIFY(s.open());
            QTRY_COMPARE(s.page()->items()->rowCount(), 4);
            QTRY_COMPARE(s.page()->importFlow()->recentImports()->rowCount(), 3);
            // The model is complete by now, but the screen needs a moment to show it before the
            // picture is taken.
            QTest::qWait(300);
            KnowledgeScene::save(s.app.picture(), QStringLiteral("list-%1").arg(tag));
            QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-") + s.page()->itemId(0)));
            // Below 980 the item opens for reading and has no Save button until Edit is clicked;
            // the dialog shows Save at once.
            if (width < 980)
                QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-edit")));
            QVERIFY(s.shows(QStringLiteral("knowledge-base-item-save")));
            QTest::qWait(400);
            KnowledgeScene::save(s.app.picture(), QStringLiteral("editor-%1").arg(tag));
        }
        {
            // The review of a finished batch: a page below 980 px, a dialog from 980 px.
            KnowledgeScene s(QSize(width, 900), language);
            // Three free places and no stored items, so the review is pictured with a small but
            // open capacity.
            s.state().baseLimit = 3;
            const qint64 id = s.addBatch(QStringLiteral("succeeded"), {QStringLiteral("backend-interview-notes.md")});
            QVERIFY(s.open());
            QVERIFY(s.shows(QStringLiteral("knowledge-import-batch-%1").arg(id)));
            QQuickItem *row = s.app.item(QStringLiteral("knowledge-import-batch-%1").arg(id));
            s.app.click(row->findChild<QQuickItem *>(QStringLiteral("rowControl")));
            QVERIFY(s.shows(QStringLiteral("knowledge-import-review-save")));
            // Confirms that the picture shows the intended form, a page or a dialog, before it is
            // saved under this width's name.
            QCOMPARE(s.app.item(QStringLiteral("knowledgeImportReviewScreen")) != nullptr, width < 980);
            QTest::qWait(400);
            KnowledgeScene::save(s.app.picture(), QStringLiteral("review-%1").arg(tag));
        }
        {
            KnowledgeScene s(QSize(width, 900), language);
            QVERIFY(s.signedIn());
            QTRY_VERIFY(s.home());
            s.home()->writeMyAnswer(0, QStringLiteral("How did you cut the p99 latency of the search service?"),
                                    width >= 980);
            QVERIFY(s.shows(QStringLiteral("write-my-answer-field")));
            // The usage line comes with a read of its own; without this wait it could be missing
            // from the picture.
            QTRY_VERIFY(s.app.item(QStringLiteral("write-my-answer-usage")));
            QVERIFY(s.typeInto(QStringLiteral("write-my-answer-field"), QStringLiteral("Profiled, cached, 40% down.")));
            QTest::qWait(400);
            KnowledgeScene::save(s.app.picture(), QStringLiteral("write-my-answer-%1").arg(tag));
        }
    }
};

KESTROVA_GUI_TEST_MAIN(TestKnowledgeBaseScreens)
#include "tst_knowledge_base_screens.moc"
