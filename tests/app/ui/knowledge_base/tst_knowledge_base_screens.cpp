#include "knowledge_base_routes.h"
#include "routing/app_router.h"
#include "ui/app_scene.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_question_index.h"
#include "ui/knowledge_base/view_models/write_my_answer_view_model.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QStyleHints>

// The knowledge-base page, its item editors and write my answer as a signed-in user meets
// them, against the local stand-in of the service: narrow windows edit on pages, wide ones
// in dialogs.
namespace {

constexpr auto kPhone = "+8613800000000";
const QString kPairs = QStringLiteral("/api/interview/qa_pairs");

struct KnowledgeScene {
    AppScene app;
    explicit KnowledgeScene(QSize size, const QString &language = QStringLiteral("en")) : app(size, language) {}

    KnowledgeBaseRoutesState &state() { return knowledgeBaseRoutesState(app.stub()); }
    void addItems(int count)
    {
        // Newest first: item 1 ends on top.
        for (int i = count; i >= 1; --i)
            state().add(QString::fromLatin1(kPhone), QStringLiteral("Question %1").arg(i),
                        QStringLiteral("Answer %1\n\nwith a second paragraph").arg(i));
    }
    bool signedIn()
    {
        return app.start() && app.signIn()
            && QTest::qWaitFor([&] { return app.location() == QLatin1String("/"); }, 5000);
    }
    bool open()
    {
        if (!signedIn())
            return false;
        app.mainApp->router()->push(QStringLiteral("/knowledge-base"));
        return QTest::qWaitFor([&] { return page() && !page()->knowledgeBase()->isRefreshingCapacity(); }, 5000);
    }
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
    int requests(const QByteArray &method)
    {
        int count = 0;
        for (const auto &request : app.stub().requests())
            count += request.method == method && request.path == kPairs;
        return count;
    }
    QJsonObject lastBody(const QByteArray &method)
    {
        QJsonObject body;
        for (const auto &request : app.stub().requests()) {
            if (request.method == method && request.path == kPairs)
                body = QJsonDocument::fromJson(request.body).object();
        }
        return body;
    }
    bool shows(const QString &name) { return QTest::qWaitFor([&] { return app.item(name) != nullptr; }, 5000); }
    bool gone(const QString &name) { return QTest::qWaitFor([&] { return app.item(name) == nullptr; }, 5000); }
    // Replaces the named field's text, as typed.
    bool typeInto(const QString &field, const QString &text)
    {
        if (!shows(field))
            return false;
        QQuickItem *box = app.item(field);
        QQuickItem *input = box->objectName().endsWith(QLatin1String("-field"))
            ? box : box->findChild<QQuickItem *>(QStringLiteral("fieldInput"));
        if (!input)
            return false;
        app.click(input);
        input->setProperty("text", QString());
        app.keys(text);
        return true;
    }
    bool toastShown(const QString &text)
    {
        return QTest::qWaitFor([&] { return app.toasts().contains(text); }, 3000);
    }
    static void save(const QImage &image, const QString &name)
    {
        const QString dir = qEnvironmentVariable("KESTROVA_SHOTS_DIR", QStringLiteral("knowledge_base_pictures"));
        QDir().mkpath(dir);
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QStringLiteral("%1/%2.png").arg(dir, name)));
    }
};

} // namespace

class TestKnowledgeBaseScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        QGuiApplication::styleHints()->setUseHoverEffects(true);
    }

    // The list shows a page, loads the next when its end comes into view, and deletes an
    // item after the confirmation.
    void listPagesAndDeletes()
    {
        KnowledgeScene s(QSize(1000, 900));
        s.addItems(25);
        QVERIFY(s.open());
        QTRY_COMPARE(s.page()->items()->rowCount(), 10);
        const QString firstId = s.page()->itemId(0);
        QVERIFY(s.shows(QStringLiteral("knowledge-base-item-") + firstId));
        auto *scroll = s.app.item(QStringLiteral("knowledge-base-scroll"));
        QVERIFY(scroll);
        // Scrolled to its end, the page asks for the next one once.
        s.app.settle();
        const int pagesRead = s.requests("GET");
        scroll->setProperty("contentY", scroll->property("contentHeight").toDouble() - scroll->height());
        QTRY_COMPARE(s.page()->items()->rowCount(), 20);
        QTest::qWait(200);
        QCOMPARE(s.requests("GET"), pagesRead + 1);
        QVERIFY(s.page()->knowledgeBase()->hasMorePages());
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
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-") + s.page()->itemId(0)));
        if (dialog) {
            // The dialog's own Cancel shows; no page was pushed.
            QVERIFY(s.shows(QStringLiteral("knowledge-base-item-cancel")));
            QVERIFY(!s.app.item(QStringLiteral("knowledgeBaseItemDisplayScreen")));
        } else {
            QVERIFY(s.shows(QStringLiteral("knowledgeBaseItemDisplayScreen")));
            QVERIFY(s.shows(QStringLiteral("knowledge-base-item-question-text")));
            QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-edit")));
        }
        QVERIFY(s.typeInto(QStringLiteral("knowledge-base-item-answer"), QStringLiteral(" New answer ")));
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-save")));
        QTRY_COMPARE(s.requests("PUT"), 1);
        const QJsonObject body = s.lastBody("PUT");
        QCOMPARE(body.value(QStringLiteral("a")).toString(),
                 dialog ? QStringLiteral("New answer") : QStringLiteral(" New answer "));
        QVERIFY(s.toastShown(QStringLiteral("Updated successfully")));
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
        QVERIFY(s.typeInto(QStringLiteral("knowledge-base-item-question"), QStringLiteral("   ")));
        QVERIFY(s.typeInto(QStringLiteral("knowledge-base-item-answer"), QStringLiteral("Answer")));
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-save")));
        QVERIFY(s.toastShown(QStringLiteral("\u8bf7\u586b\u5199\u5339\u914d\u5173\u952e\u8bcd\u548c\u53c2\u8003\u7b54\u6848")));
        QTest::qWait(200);
        QCOMPARE(s.requests("POST"), 0);
        QVERIFY(s.app.item(QStringLiteral("knowledge-base-item-save")));
    }

    // Write my answer: a page below 980 px, a dialog from 980 px whose answer box has 4 lines
    // below 720 px of height and 7 from 720 px. A saved answer marks the question.
    void writeMyAnswerForms_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<int>("lines");
        QTest::newRow("979 page") << QSize(979, 900) << false << 9;
        QTest::newRow("980 dialog") << QSize(980, 900) << true << 7;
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
        s.home()->writeMyAnswer(0, question, dialog);
        QVERIFY(s.shows(QStringLiteral("write-my-answer-field")));
        QCOMPARE(s.app.item(QStringLiteral("writeMyAnswerScreen")) != nullptr, !dialog);
        QQuickItem *field = s.app.item(QStringLiteral("write-my-answer-field"));
        QCOMPARE(s.app.item(QStringLiteral("write-my-answer-question"))->property("text").toString(), question);
        const double lineSize = field->property("lineSize").toDouble();
        const double padding = field->property("topPadding").toDouble() + field->property("bottomPadding").toDouble();
        QCOMPARE(qRound((field->height() - padding) / lineSize), lines);
        QTRY_VERIFY(s.app.item(QStringLiteral("write-my-answer-usage")));
        QVERIFY(!s.app.item(QStringLiteral("write-my-answer-save"))->isEnabled());

        QVERIFY(s.typeInto(QStringLiteral("write-my-answer-field"), QStringLiteral("  We sharded by tenant.  ")));
        QCOMPARE(s.app.item(QStringLiteral("write-my-answer-counter"))->property("text").toString(),
                 QStringLiteral("25 / 1000"));
        QVERIFY(s.app.clickNamed(QStringLiteral("write-my-answer-save")));
        QTRY_COMPARE(s.requests("POST"), 1);
        const QJsonArray pairs = s.lastBody("POST").value(QStringLiteral("pairs")).toArray();
        QCOMPARE(pairs.size(), 1);
        QCOMPARE(pairs.first().toObject().value(QStringLiteral("a")).toString(), QStringLiteral("We sharded by tenant."));
        QVERIFY(s.toastShown(QStringLiteral("Saved to the knowledge base")));
        QVERIFY(s.gone(QStringLiteral("write-my-answer-field")));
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
        QTest::keyClick(&s.app.window, Qt::Key_Escape);
        QVERIFY(s.shows(QStringLiteral("writeMyAnswerKeepWriting")));
        QVERIFY(s.app.clickNamed(QStringLiteral("writeMyAnswerKeepWriting")));
        QVERIFY(s.gone(QStringLiteral("writeMyAnswerKeepWriting")));
        QCOMPARE(s.app.item(QStringLiteral("write-my-answer-field"))->property("text").toString(),
                 QStringLiteral("Because"));
        QVERIFY(s.app.clickNamed(QStringLiteral("dialogClose")));
        QVERIFY(s.app.clickNamed(QStringLiteral("writeMyAnswerDiscardConfirm")));
        QVERIFY(s.gone(QStringLiteral("write-my-answer-field")));
        QCOMPARE(s.requests("POST"), 0);
        QVERIFY(!s.home()->questionIndex()->contains(QStringLiteral("Why us?")));
    }

    // The page, the editor and write my answer at each width in both languages; every
    // picture passes the layout check.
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
            KnowledgeScene s(QSize(width, 900), language);
            s.addItems(4);
            QVERIFY(s.open());
            QTRY_COMPARE(s.page()->items()->rowCount(), 4);
            QTest::qWait(300);
            KnowledgeScene::save(s.app.picture(), QStringLiteral("list-%1").arg(tag));
            QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-") + s.page()->itemId(0)));
            if (width < 980)
                QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-item-edit")));
            QVERIFY(s.shows(QStringLiteral("knowledge-base-item-save")));
            QTest::qWait(400);
            KnowledgeScene::save(s.app.picture(), QStringLiteral("editor-%1").arg(tag));
        }
        {
            KnowledgeScene s(QSize(width, 900), language);
            QVERIFY(s.signedIn());
            QTRY_VERIFY(s.home());
            s.home()->writeMyAnswer(0, QStringLiteral("How did you cut the p99 latency of the search service?"),
                                    width >= 980);
            QVERIFY(s.shows(QStringLiteral("write-my-answer-field")));
            QTRY_VERIFY(s.app.item(QStringLiteral("write-my-answer-usage")));
            QVERIFY(s.typeInto(QStringLiteral("write-my-answer-field"), QStringLiteral("Profiled, cached, 40% down.")));
            QTest::qWait(400);
            KnowledgeScene::save(s.app.picture(), QStringLiteral("write-my-answer-%1").arg(tag));
        }
    }
};

KESTROVA_GUI_TEST_MAIN(TestKnowledgeBaseScreens)
#include "tst_knowledge_base_screens.moc"
