#include "account_routes.h"
#include "config/providers_remote.h"
#include "config/service_container.h"
#include "coro_wait.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/user/user_repository.h"
#include "knowledge_base_routes.h"
#include "local_service_fixture.h"
#include "resume_analysis_routes.h"
#include "resume_routes.h"
#include "routing/app_router.h"
#include "routing/knowledge_base_route_extras.h"
#include "test_environment.h"
#include "ui/home/view_models/home_interview_presenter.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/home/view_models/likely_questions_view_model.h"
#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_purchase_page.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "ui/resume/view_models/materials_hub_view_model.h"
#include "ui/resume/view_models/resume_detail_view_model.h"
#include "ui/resume/view_models/resume_document_editor.h"
#include "ui/resume_analysis/view_models/resume_analysis_view_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_workspace.h"
#include "ui/sign_in_test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr auto kPhone = "+8613800000000";
// The first question of the stand-in's analysis report.
constexpr auto kLikelyQuestion = "How did you verify nothing was lost?";
// The limit for one wait or one awaited command, in milliseconds. The QTRY macros go on as soon as
// their condition holds, so a passing run does not spend it.
constexpr int kWaitMs = 15'000;

// One signed-in account on the stand-in of the service, with the app's own services, and
// its screens' view models made by their routes, as the window makes them: a value one
// screen changes is read on another that stays open, with no restart between.
struct Account {
    LocalServiceFixture service;
    ServiceContainer container;
    QTemporaryDir files;
    std::vector<std::unique_ptr<QObject>> screens;

    Account()
    {
        providersRemote(container, ServiceEnvironment{nullptr, ApiOrigin{QStringLiteral("http"),
                                                                         QStringLiteral("127.0.0.1"), service.port()}});
        // Runs after the providers are registered, since it replaces one of them, and before the
        // first read from the container, so that the sign-in already works with the private file.
        keepSecretsPrivate(container);
    }
    ~Account()
    {
        // Closes the newest screen first. A later screen may hold a pointer into an earlier one:
        // the capacity purchase page is given the view model owned by the knowledge-base page. A
        // vector's own clean-up promises no such order.
        while (!screens.empty())
            screens.pop_back();
    }
    bool signIn()
    {
        return testsupport::awaitTask(
                   container.read<AuthRepository>()->smsLogin(QString::fromLatin1(kPhone), QStringLiteral("246810")))
            .isOk();
    }
    // Builds the page for a location and lets its factory make the view model from the shared
    // container. The result is null when the route has no factory or makes another type than
    // Screen, so callers verify it first. The pointer is borrowed: `screens` owns the object until
    // the Account goes.
    template <typename Screen>
    Screen *open(const QString &location, const QVariant &extra = {})
    {
        const RoutePage page = AppRouter::buildPage(location, extra);
        if (!page.viewModel)
            return nullptr;
        screens.emplace_back(page.viewModel(container, page));
        return qobject_cast<Screen *>(screens.back().get());
    }
    LocalService &stub() { return service.service(); }
    AccountStandIn::Account &account() { return *accountStandIn(stub())->account(QString::fromLatin1(kPhone)); }
    ResumeRoutesState &resumes() { return resumeRoutesState(stub()); }
    QString addResume(const QString &title)
    {
        ResumeRoutesState::Record record;
        record.id = resumes().nextRecordId++;
        record.title = title;
        record.updateAt = 1'700'000'000'000; // long before any write of the test
        record.resume = QJsonDocument::fromJson(defaultImportedResumeJson()).object();
        resumes().records.append(record);
        return QString::number(record.id);
    }
    QString pdf()
    {
        // Only the name makes this a PDF: the content is 4096 times the letter x. A short write
        // stops the run here, and the file is closed when `file` goes out of scope at the return,
        // before anyone imports it.
        QFile file(files.filePath(QStringLiteral("cv.pdf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'x')) != 4096)
            qFatal("cannot write the file to import");
        return file.fileName();
    }
    // Counts the requests whose path is exactly `path`; each comparison adds 0 or 1. A result of 0
    // shows that an action never reached the service.
    int requestsTo(const QString &path)
    {
        int count = 0;
        for (const auto &request : stub().requests())
            count += request.path == path;
        return count;
    }
    // Another screen reads the profile (the sidebar after an interview, the settings page
    // after a redeemed code): what the service holds reaches the profile store.
    void profileReadElsewhere() { QVERIFY(testsupport::awaitTask(container.read<UserRepository>()->getUserProfile()).isOk()); }
};

// A resume list as "title@updated", in list order: what a row shows.
QStringList listed(const QList<Thread> &threads)
{
    QStringList out;
    for (const Thread &thread : threads)
        out << thread.title + QLatin1Char('@') + QString::number(thread.updatedAt.toMSecsSinceEpoch());
    return out;
}

QStringList onService(Account &account)
{
    QStringList out;
    for (const auto &record : account.resumes().records)
        out << record.title + QLatin1Char('@') + QString::number(record.updateAt);
    return out;
}

} // namespace

class TestAccountValuesFollowOwners : public QObject {
    Q_OBJECT

private slots:
    // The resumes: written on the materials tab (or imported there) or edited on a resume's
    // page, read by the home's next-interview card and the materials list, which stay open.
    void resumeListsFollowResumeWrites_data()
    {
        // `before` holds the titles seeded on the service, `write` picks the branch that changes
        // them, and `cardAfter` is the text the home's card must end with. The rename row also
        // uses `cardAfter` as the new title.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("cardAfter");
        QTest::newRow("imported") << QStringList{} << "import" << "Imported resume";
        // Deleting the resume that the card shows must move the choice to the one that is left.
        QTest::newRow("the chosen one deleted") << QStringList{"Backend", "Product"} << "delete" << "Product";
        QTest::newRow("the chosen one renamed") << QStringList{"Backend"} << "rename" << "Backend (2025)";
        // A new resume joins the list but does not take over the choice, so the card keeps its
        // text.
        QTest::newRow("one created") << QStringList{"Backend"} << "create" << "Backend";
        QTest::newRow("the chosen one edited on its page") << QStringList{"Backend"} << "edit" << "Backend";
    }
    void resumeListsFollowResumeWrites()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, write);
        QFETCH(QString, cardAfter);
        Account a;
        QVERIFY(a.signIn());
        for (const QString &title : before)
            a.addResume(title);
        // Taken once, before any screen opens. It is both what the two lists must show at first
        // and the mark against which the write is noticed later.
        const QStringList shownBefore = onService(a);
        auto *home = a.open<InterviewHomeScreenModel>(QStringLiteral("/"));
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->copilot()->resumesLoaded(), kWaitMs);
        QCOMPARE(listed(home->copilot()->resumes()), shownBefore);
        QCOMPARE(home->presenter()->resumeText(), before.isEmpty() ? QStringLiteral("No resume yet") : before.first());
        auto *materials = a.open<MaterialsHubViewModel>(QStringLiteral("/resumes"));
        QVERIFY(materials);
        QTRY_VERIFY_WITH_TIMEOUT(materials->resumes()->threadsLoaded(), kWaitMs);
        QCOMPARE(listed(materials->resumes()->threads()), shownBefore);

        // Read before the write, since a deletion changes the choice. The writes below aim at this
        // id, so they hit the very resume the home's card shows. It stays empty in the import row,
        // which has no resume yet and does not use it.
        const QString chosen = home->copilot()->sessionSettings().resume ? home->copilot()->sessionSettings().resume->id
                                                                           : QString();
        if (write == QLatin1String("import")) {
            a.account().numImportCv = 1; // a free import left: no payment dialog
            materials->chooseFile(QUrl::fromLocalFile(a.pdf()));
        } else if (write == QLatin1String("delete")) {
            testsupport::awaitTask(materials->deleteResumeCommand()->execute(chosen), kWaitMs);
            QVERIFY(materials->deleteResumeCommand()->succeeded());
        } else if (write == QLatin1String("rename")) {
            testsupport::awaitTask(materials->renameCommand()->execute(ResumeTitleChange{chosen, cardAfter}), kWaitMs);
            QVERIFY(materials->renameCommand()->succeeded());
        } else if (write == QLatin1String("create")) {
            auto *create = materials->resumes()->createResumeCommand();
            testsupport::awaitTask(create->execute(ResumeCreateRequest{QStringLiteral("Untitled resume"), Resume{}}),
                                   kWaitMs);
            QVERIFY(create->succeeded());
        } else {
            // The edit goes through a third screen, opened by its route, while the home and the
            // materials tab stay open.
            auto *page = a.open<ResumeDetailViewModel>(QStringLiteral("/resumes/detail?id=%1").arg(chosen));
            QVERIFY(page);
            // The edit goes through the page's editor, so the resume must have loaded and the
            // editor must exist first.
            QTRY_VERIFY_WITH_TIMEOUT(page->hasResume() && page->editor(), kWaitMs);
            ResumePersonalInfo info;
            info.name = QStringLiteral("Ada");
            page->editor()->applyPersonalInfo(info);
        }
        // The import and the edit are not awaited above, so the change is first looked for on the
        // service. Without this wait the next comparison could pass at once, with the old list on
        // both sides. An edit keeps the title "Backend", so there only the time after the @ tells
        // the lists apart.
        QTRY_VERIFY_WITH_TIMEOUT(onService(a) != shownBefore, 30'000);
        QTRY_COMPARE_WITH_TIMEOUT(listed(home->copilot()->resumes()), onService(a), kWaitMs);
        QCOMPARE(home->presenter()->resumeState(), int(HomeInterviewPresenter::ResumeChosen));
        QCOMPARE(home->presenter()->resumeText(), cardAfter);
        QTRY_COMPARE_WITH_TIMEOUT(listed(materials->resumes()->threads()), onService(a), kWaitMs);
    }

    // The points balance: screens that show it or check a price against it follow the
    // profile store, whichever screen read the balance last.
    void balanceFollowsTheProfileStore_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("knowledge-base capacity page") << "capacity" << "1,500 points" << "1,450 points";
        QTest::newRow("resume analysis tiers") << "analysis" << "Balance: 1,500 points" << "Balance: 1,450 points";
    }
    void balanceFollowsTheProfileStore()
    {
        QFETCH(QString, screen);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Account a;
        QVERIFY(a.signIn());
        a.account().points = 1500;
        // Reads the balance from whichever screen the row opened, so the steps after the branch
        // are the same for both.
        std::function<QString()> shown;
        if (screen == QLatin1String("capacity")) {
            auto *knowledgeBase = a.open<KnowledgeBasePageModel>(QStringLiteral("/knowledge-base"));
            QVERIFY(knowledgeBase);
            // The purchase route takes the knowledge-base view model as its extra, so the
            // knowledge-base page has to be opened first and stay open.
            auto *purchase = a.open<KnowledgeBasePurchasePage>(
                QStringLiteral("/knowledge-base/purchase"),
                QVariant::fromValue(KnowledgeBasePurchaseRouteExtra{knowledgeBase->knowledgeBase()}));
            QVERIFY(purchase);
            QTRY_VERIFY_WITH_TIMEOUT(purchase->loaded(), kWaitMs);
            shown = [purchase] { return purchase->balanceText(); };
        } else {
            const QString id = a.addResume(QStringLiteral("Backend"));
            auto *detail = a.open<ResumeDetailViewModel>(QStringLiteral("/resumes/detail?id=%1&tab=analysis").arg(id));
            QVERIFY(detail);
            QTRY_VERIFY_WITH_TIMEOUT(detail->analysisWorkspace(), kWaitMs);
            shown = [detail] { return detail->analysisWorkspace()->balanceText(); };
        }
        QTRY_COMPARE_WITH_TIMEOUT(shown(), before, kWaitMs);

        a.account().points = 1450; // spent in an interview
        a.profileReadElsewhere();
        QTRY_COMPARE_WITH_TIMEOUT(shown(), after, kWaitMs);
    }

    // The capacity purchase checks its price against the balance the account holds now, not
    // the one read when the page opened: too few points send no order.
    void capacityPurchaseChecksTheBalanceHeldNow()
    {
        Account a;
        QVERIFY(a.signIn());
        a.account().points = 1500;
        auto *knowledgeBase = a.open<KnowledgeBasePageModel>(QStringLiteral("/knowledge-base"));
        QVERIFY(knowledgeBase);
        auto *purchase = a.open<KnowledgeBasePurchasePage>(
            QStringLiteral("/knowledge-base/purchase"),
            QVariant::fromValue(KnowledgeBasePurchaseRouteExtra{knowledgeBase->knowledgeBase()}));
        QVERIFY(purchase);
        QTRY_VERIFY_WITH_TIMEOUT(purchase->loaded(), kWaitMs);

        // The page opened with 1500 points, enough for the price of 250. With 200 left, a check
        // against the old balance would let the purchase through.
        a.account().points = 200;
        a.profileReadElsewhere();
        // The spies start after the profile read, so they count only what the purchase command
        // causes.
        QSignalSpy short_(purchase, &KnowledgeBasePurchasePage::pointsShortRequested);
        QSignalSpy left(purchase, &KnowledgeBasePurchasePage::leaveRequested);
        testsupport::awaitTask(purchase->buyCommand()->execute(), kWaitMs);
        QCOMPARE(short_.size(), 1);
        QCOMPARE(short_.first().first().toString(), KnowledgeBasePurchasePage::pointsShortText(250, 200));
        QCOMPARE(left.size(), 0);
        // The text alone would not prove that the purchase stopped, so the order path is checked
        // for requests as well.
        QCOMPARE(a.requestsTo(QStringLiteral("/api/order/subscribe")), 0);
    }

    // The resume's analyses: one started on the resume's page reaches the home's likely
    // questions, which said the chosen resume had none.
    void homeLikelyQuestionsFollowANewAnalysis()
    {
        Account a;
        QVERIFY(a.signIn());
        const QString id = a.addResume(QStringLiteral("Backend"));
        auto *home = a.open<InterviewHomeScreenModel>(QStringLiteral("/"));
        QVERIFY(home);
        QTRY_COMPARE_WITH_TIMEOUT(home->questions()->state().status, LikelyQuestionsViewModel::ResumeNotAnalyzed,
                                  kWaitMs);

        auto *detail = a.open<ResumeDetailViewModel>(QStringLiteral("/resumes/detail?id=%1&tab=analysis").arg(id));
        QVERIFY(detail);
        // An analysis can be started only once the workspace allows it, which is some time after
        // the page is made.
        QTRY_VERIFY_WITH_TIMEOUT(detail->analysis() && detail->analysis()->canCreate(), kWaitMs);
        testsupport::awaitTask(detail->analysis()->createAnalysis(), kWaitMs);
        QCOMPARE(resumeAnalysisRoutesState(a.stub()).createdCount, 1);
        // Two waits tell two failures apart: a home that never hears of the new analysis stops
        // here, while one whose analysis does not finish stops at the longer wait below.
        QTRY_VERIFY_WITH_TIMEOUT(home->questions()->state().status != LikelyQuestionsViewModel::ResumeNotAnalyzed,
                                 kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(home->questions()->state().status, LikelyQuestionsViewModel::Ready, 30'000);
        QCOMPARE(home->questions()->state().questions.first().text, QString::fromUtf8(kLikelyQuestion));
    }

    // The knowledge base's items: an answer removed or saved on the knowledge-base page
    // unmarks or marks the home's likely question that it answers.
    void homeSavedAnswersFollowKnowledgeBaseWrites()
    {
        Account a;
        QVERIFY(a.signIn());
        const QString question = QString::fromUtf8(kLikelyQuestion);
        const QString answer = QStringLiteral("Reconciled every ledger row.");
        auto &knowledge = knowledgeBaseRoutesState(a.stub());
        // The item's question is the same text as the first question of the analysis report, which
        // is what lets the home mark that question as answered.
        knowledge.add(QString::fromLatin1(kPhone), question, answer);
        const QString id = a.addResume(QStringLiteral("Backend"));
        // An attempt that has already succeeded gives the home its questions on the first load,
        // with no analysis to run.
        resumeAnalysisRoutesState(a.stub()).addAttempt(id.toLongLong(), QStringLiteral("succeeded"));
        auto *home = a.open<InterviewHomeScreenModel>(QStringLiteral("/"));
        QVERIFY(home);
        QTRY_COMPARE_WITH_TIMEOUT(home->questions()->state().status, LikelyQuestionsViewModel::Ready, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(home->savedAnswers(), QList<QString>{question}, kWaitMs);

        auto *page = a.open<KnowledgeBasePageModel>(QStringLiteral("/knowledge-base"));
        QVERIFY(page);
        KnowledgeBaseViewModel *knowledgeBase = page->knowledgeBase();
        // The page loads its items by itself, so the test waits for the load before it takes the
        // first item's id.
        QTRY_VERIFY_WITH_TIMEOUT(knowledgeBase->hasCapacitySnapshot(), kWaitMs);
        QCOMPARE(knowledgeBase->qaPairs().size(), 1);
        testsupport::awaitTask(knowledgeBase->deleteQaPairCommand()->execute(knowledgeBase->qaPairs().first().id),
                               kWaitMs);
        QVERIFY(knowledgeBase->deleteQaPairCommand()->succeeded());
        QTRY_COMPARE_WITH_TIMEOUT(home->savedAnswers(), QList<QString>{}, kWaitMs);

        // Stores the same question and answer again, so the mark must come back on the home that
        // lost it a moment ago.
        testsupport::awaitTask(knowledgeBase->storeQaPairCommand()->execute(QaPair{QString(), question, answer}), kWaitMs);
        QVERIFY(knowledgeBase->storeQaPairCommand()->succeeded());
        QTRY_COMPARE_WITH_TIMEOUT(home->savedAnswers(), QList<QString>{question}, kWaitMs);
    }
};

KESTROVA_GUI_TEST_MAIN(TestAccountValuesFollowOwners)
#include "tst_account_values_follow_owners.moc"
