// Work started against the service survives the app being stopped: killed outright or
// asked to quit at a chosen point. The test program runs the app's real services in a child
// of its own on a private home against the stand-in held here, stops it, starts it again on
// the same home and checks that nothing is lost, nothing duplicated and every stored file
// still reads.

#include "account_routes.h"
#include "clock.h"
#include "config/providers_remote.h"
#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "data/repositories/onboarding/onboarding_progress.h"
#include "data/repositories/onboarding/onboarding_repository.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "data/repositories/order/order_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_pending_create_store.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "domain/models/resume/resume.h"
#include "data/services/api/session_credentials.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "engine.h"
#include "knowledge_import_routes.h"
#include "local_service_fixture.h"
#include "platform/unix_signal_watcher.h"
#include "jd_analysis_routes.h"
#include "mock_interview_plan_routes.h"
#include "onboarding_routes.h"
#include "order_routes.h"
#include "platform/app_lifecycle.h"
#include "resume_analysis_routes.h"
#include "resume_routes.h"
#include "test_environment.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"
#include "ui/mock_interview/view_models/mock_interview_workbench_view_model.h"
#include "ui/onboarding/view_models/onboarding_flow_view_model.h"
#include "ui/purchase/view_models/purchase_view_model.h"
#include "ui/purchase/view_models/third_party_payment_panel.h"
#include "ui/resume/view_models/resume_detail_view_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_view_model.h"
#include "ui/resume/view_models/resume_view_model.h"
#include "ui/sign_in_test_support.h"
#include "utils/detach.h"

#include <QApplication>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// The parent starts this same program again with the flag as its first argument, and main() looks
// for it before it would run the tests.
constexpr auto kChildFlag = "--stop-and-restart-child";

// ---- the child: the app's services, one feature driven, stopped from outside -------------

// Progress the parent waits for, one line each.
void say(const QString &line)
{
    // Output to a pipe is buffered in blocks, so without the flush a line could sit in the child
    // until it is killed and the parent would wait for it in vain. The newline matters too, as the
    // parent reads whole lines.
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Holds what one run of the app needs, in the order it is needed: the engine comes before the
// container because the container's services are given its messenger, and it is destroyed after
// it. An application object must exist first, as the constructor connects to qApp.
struct ChildApp {
    Engine engine{QStringLiteral("main")};
    ServiceContainer container;
    UnixSignalWatcher watcher;
    QSocketNotifier input{STDIN_FILENO, QSocketNotifier::Read};

    explicit ChildApp(quint16 port)
    {
        providersRemote(container, ServiceEnvironment{engine.appMessenger(),
                                                      ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), port}});
        keepSecretsPrivate(container);
        // Made first, as at the app's start: it clears the credentials when it is made, so a
        // token the child sets afterwards stays.
        container.read<AuthRepository>();
        // As the host does: SIGTERM ends the application's loop, and so does "quit" on stdin.
        QObject::connect(&watcher, &UnixSignalWatcher::terminationRequested, qApp, [] { QCoreApplication::quit(); });
        QObject::connect(&input, &QSocketNotifier::activated, qApp, [this] {
            char buffer[64];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // Zero means the parent closed its end and a negative count is a failed read. A closed
            // pipe stays readable, so the notifier has to be switched off or it would fire without
            // end.
            if (n <= 0)
                input.setEnabled(false);
            else if (QByteArray(buffer, int(n)).contains("quit"))
                QCoreApplication::quit();
        });
    }
};

// Builds the resume the editor opens with, without asking the service. Its name differs from every
// name the test edits in, so each edit is a real change.
Thread resumeThread(const QString &id)
{
    Resume resume;
    resume.personalInfo.name = QStringLiteral("original");
    return Thread{id, QStringLiteral("R"), QDateTime::currentDateTimeUtc(), {}, resume};
}

// Edits resume 101 through its detail screen's view model, one name after another, each
// once the one before has reached the service (or, with "failed", once its save failed).
int runResumeEditChild(ChildApp &child, const QStringList &names)
{
    auto *repository = child.container.read<InterviewRepository>();
    // The save queue comes from the container in runChild(), not from this view model, so edits
    // handed to it do not depend on the two local view models here.
    ResumeViewModel resumes(repository, nullptr, child.container.read<ResumeSaveQueue>());
    ResumeDetailViewModel::Options options;
    options.thread = resumeThread(QStringLiteral("101"));
    ResumeDetailViewModel detail(&resumes, options, repository);
    // All names are applied before the event loop starts below. With "first" and "edited" the
    // second edit is therefore made before the first save can have been answered, which is the
    // case the test wants of an edit waiting behind another.
    for (const QString &name : names) {
        // Taken afresh for each name, so an edit carries the fields as the one before left them
        // and changes the name alone.
        ResumePersonalInfo info = detail.editor()->workingCopy().personalInfo;
        info.name = name;
        detail.editor()->applyPersonalInfo(info);
        say(QStringLiteral("edited ") + name);
    }
    // The signal may come several times while the status stays at error, so the line can repeat;
    // the parent just looks for it among the lines.
    QObject::connect(&resumes, &ResumeViewModel::changed, &resumes, [&resumes] {
        if (resumes.saveStatusFor(QStringLiteral("101")) == ResumeViewModel::SaveStatus::error)
            say(QStringLiteral("save failed"));
    });
    return QCoreApplication::exec();
}

// Reads resume 101 back as a new start of the app would.
int runResumeReadChild(ChildApp &child)
{
    auto *repository = child.container.read<InterviewRepository>();
    auto task = [](InterviewRepository *repository) -> QCoro::Task<> {
        const Result<Thread> thread = co_await repository->getResume(QStringLiteral("101"));
        // A failed read and a thread that came without its resume both count as unreadable, so the
        // parent sees a wrong line rather than an empty name.
        say(thread.isOk() && thread.value().resume ? QStringLiteral("name ") + thread.value().resume->personalInfo.name
                                                   : QStringLiteral("unreadable"));
        QCoreApplication::quit();
    };
    detach(task(repository), nullptr, "read resume");
    return QCoreApplication::exec();
}

// Sets the token before the view model exists, so its first request is already signed in. The view
// model belongs to qApp and no caller deletes it, which keeps it alive for the whole event loop.
KnowledgeImportViewModel *newKnowledgeImport(ChildApp &child, const QString &token)
{
    child.container.read<SessionCredentials>()->setToken(token);
    return new KnowledgeImportViewModel({.interviews = child.container.read<InterviewRepository>(),
                                         .preferences = child.container.read<SharedPreferencesService>(),
                                         .clock = Clock::system()},
                                        qApp);
}

// Imports one Markdown file while following the recent batches.
int runKnowledgeImportChild(ChildApp &child, const QString &token)
{
    KnowledgeImportViewModel *imports = newKnowledgeImport(child, token);
    // Monitoring runs beside the import and goes on after it, so the parent can see a list request
    // go out after the "created" line.
    imports->startMonitoring();
    KnowledgeImportFile file;
    file.name = QStringLiteral("notes.md");
    file.bytes = QByteArray(200'000, 'm');
    file.contentType = QStringLiteral("text/markdown");
    auto task = [](KnowledgeImportViewModel *imports, QList<KnowledgeImportFile> files) -> QCoro::Task<> {
        // Covers the upload and the creation of the batch, so no line is said while either is held
        // back; the parent then has to watch the service's requests instead.
        const Result<KnowledgeImportBatch> batch = co_await imports->importFiles(std::move(files));
        if (batch.isOk())
            say(QString::fromLatin1("created %1").arg(batch.value().id));
        else
            say(QString::fromLatin1("import failed"));
    };
    detach(task(imports, {file}), imports, "knowledge import");
    return QCoreApplication::exec();
}

// The recent batches as a new start shows them.
int runKnowledgeListChild(ChildApp &child, const QString &token)
{
    KnowledgeImportViewModel *imports = newKnowledgeImport(child, token);
    auto task = [](KnowledgeImportViewModel *imports) -> QCoro::Task<> {
        // Monitoring is not started here: one read is enough for the report, and the child then
        // quits by itself.
        const Result<void> read = co_await imports->refreshBatches();
        QStringList ids;
        for (const KnowledgeImportBatch &batch : imports->batches())
            ids << QString::number(batch.id);
        // Two batches 4 and 7 give "batches [4,7]" and none gives "batches []", so an empty list
        // is told apart from a failed read.
        if (read.isOk())
            say(QString::fromLatin1("batches [%1]").arg(ids.join(QLatin1Char(','))));
        else
            say(QString::fromLatin1("unreadable"));
        QCoreApplication::quit();
    };
    detach(task(imports), imports, "knowledge list");
    return QCoreApplication::exec();
}

// The pending create store comes from the container and keeps its records on the child's home,
// which is how a second start learns of a create the first one never got an answer to.
ResumeAnalysisViewModel *newResumeAnalysis(ChildApp &child, const QString &token)
{
    child.container.read<SessionCredentials>()->setToken(token);
    auto *resumes = new ResumeViewModel(child.container.read<InterviewRepository>(), qApp,
                                        child.container.read<ResumeSaveQueue>());
    return new ResumeAnalysisViewModel(child.container.read<AppAnalyticsService>(),
                                       child.container.read<ResumeAnalysisPendingCreateStore>(),
                                       child.container.read<ResumeAnalysisRepository>(), resumes, QStringLiteral("101"),
                                       child.container.read<UserRepository>(), Clock::system(), {}, qApp);
}

// Opens resume 101's analysis tab and starts an analysis; it then follows the attempt.
int runAnalysisCreateChild(ChildApp &child, const QString &token)
{
    auto task = [](ResumeAnalysisViewModel *analysis) -> QCoro::Task<> {
        co_await analysis->load();
        // The line below waits for the create's answer. While the parent holds that answer back
        // there is no line, and it goes by the request count.
        co_await analysis->createAnalysis();
        // The selected attempt is the proof of success: without an id the create has not led to an
        // analysis.
        say(analysis->selectedAttemptId() ? QString::fromLatin1("created %1").arg(*analysis->selectedAttemptId())
                                          : QString::fromLatin1("create failed"));
    };
    ResumeAnalysisViewModel *analysis = newResumeAnalysis(child, token);
    detach(task(analysis), analysis, "analysis create");
    return QCoreApplication::exec();
}

// The analysis tab as a new start shows it. A create left pending with nothing found for it
// is offered again, and taken, as a user would.
int runAnalysisReadChild(ChildApp &child, const QString &token)
{
    auto task = [](ResumeAnalysisViewModel *analysis, ResumeAnalysisPendingCreateStore *store) -> QCoro::Task<> {
        co_await analysis->load();
        // Both conditions are needed. A pending create for which the load found an analysis must
        // not be sent again, or the service would hold two; only one that is still pending and may
        // be created anew is repeated. The "retried" line lets the parent check which way was
        // taken.
        if (analysis->hasPendingCreate() && analysis->canCreate()) {
            say(QStringLiteral("retried"));
            co_await analysis->createAnalysis();
        }
        QStringList ids;
        for (const ResumeAnalysisAttemptSummary &attempt : analysis->attempts())
            ids << QString::number(attempt.attemptId);
        // A tab with no selection prints 0. One analysis 5, found and selected, gives "attempts
        // [5] selected 5".
        say(QString::fromLatin1("attempts [%1] selected %2")
                .arg(ids.join(QLatin1Char(',')))
                .arg(analysis->selectedAttemptId().value_or(0)));
        // Read from the store itself after the tab has settled, to show whether the record on the
        // home was cleared and not merely dropped from the view model. The error is tested first,
        // as a failed read has no value to look at.
        const auto pending = co_await store->read(101);
        say(pending.isError() ? QStringLiteral("pending unreadable")
                              : (pending.value() ? QStringLiteral("pending kept") : QStringLiteral("pending none")));
        QCoreApplication::quit();
    };
    ResumeAnalysisViewModel *analysis = newResumeAnalysis(child, token);
    detach(task(analysis, child.container.read<ResumeAnalysisPendingCreateStore>()), analysis, "analysis read");
    return QCoreApplication::exec();
}

// As with the other helpers here, the token goes in before the view model is made and qApp owns
// the result.
PurchaseViewModel *newPaywall(ChildApp &child, const QString &token)
{
    child.container.read<SessionCredentials>()->setToken(token);
    PurchaseViewModel::Services services{child.container.read<AppAnalyticsService>(),
                                         child.container.read<OrderRepository>(),
                                         child.container.read<UserRepository>(),
                                         child.container.read<NotificationManager>(),
                                         Clock::system(),
                                         child.container.read<AppLifecycle>()};
    return new PurchaseViewModel({{QStringLiteral("screen"), QStringLiteral("paywall")}}, services, qApp);
}

// Opens the paywall and goes on to pay the pack it picks by WeChat Pay: the order is made and
// then followed until it is paid.
int runOrderPayChild(ChildApp &child, const QString &token)
{
    auto task = [](PurchaseViewModel *paywall) -> QCoro::Task<> {
        // The offer has to be loaded first, as the pack to pay for is picked from it.
        co_await paywall->loadPointsOfferCommand()->execute();
        // Not awaited: the order request may still be on its way when "paying" is said. The parent
        // therefore goes by the requests that reach the service and not by this line.
        paywall->continueToPayment();
        say(QStringLiteral("paying"));
    };
    PurchaseViewModel *paywall = newPaywall(child, token);
    detach(task(paywall), paywall, "order pay");
    return QCoreApplication::exec();
}

// The balance and the offer as a new start's paywall shows them.
int runOrderReadChild(ChildApp &child, const QString &token)
{
    auto task = [](PurchaseViewModel *paywall, UserRepository *users) -> QCoro::Task<> {
        // Both reads go to the service on this start, so the report shows the balance and offer it
        // holds now, including a payment made while the app was stopped.
        co_await paywall->loadPointsOfferCommand()->execute();
        const Result<UserProfile> profile = co_await users->getUserProfile();
        // Either read failing spoils the whole report, so a stale or default balance is never
        // printed as if it had been read.
        if (!paywall->loadPointsOfferCommand()->succeeded() || profile.isError())
            say(QStringLiteral("unreadable"));
        else
            say(QString::fromLatin1("points %1 first order %2")
                    .arg(profile.value().point)
                    .arg(paywall->firstOrder() ? QStringLiteral("yes") : QStringLiteral("no")));
        QCoreApplication::quit();
    };
    PurchaseViewModel *paywall = newPaywall(child, token);
    detach(task(paywall, child.container.read<UserRepository>()), paywall, "order read");
    return QCoreApplication::exec();
}

// The pending store is what links two runs on one home: the record of a submitted plan is written
// there by the first and taken up by the second.
MockInterviewWorkbenchViewModel *newWorkbench(ChildApp &child, const QString &token)
{
    child.container.read<SessionCredentials>()->setToken(token);
    MockInterviewWorkbenchViewModel::Services services;
    services.plans = child.container.read<MockInterviewRepository>();
    services.resumeAnalyses = child.container.read<ResumeAnalysisRepository>();
    services.jdAnalyses = child.container.read<JdAnalysisRepository>();
    services.pending = child.container.read<MockInterviewPrepPendingStore>();
    services.scopes = child.container.read<ResumeImportAccountScopeProvider>();
    services.clock = Clock::system();
    return new MockInterviewWorkbenchViewModel(std::move(services), qApp);
}

// Opens the plans workbench and generates a plan from the analyses it picks.
int runMockPrepChild(ChildApp &child, const QString &token)
{
    auto task = [](MockInterviewWorkbenchViewModel *workbench) -> QCoro::Task<> {
        co_await workbench->load();
        // The plan is made from analyses picked out of what load() brought in, so the order of the
        // two awaits matters.
        co_await workbench->createPlan();
        // A pending record left after the call shows that the request was made and is being
        // followed; without one there is nothing for a later start to take up.
        say(workbench->pendingRecord() ? QStringLiteral("submitted") : QStringLiteral("not submitted"));
    };
    MockInterviewWorkbenchViewModel *workbench = newWorkbench(child, token);
    detach(task(workbench), workbench, "mock prep");
    return QCoreApplication::exec();
}

// The workbench as a new start shows it, once a plan it resumed has ended and the list it
// reads after that has come (or has had five seconds to come).
int runMockPlansChild(ChildApp &child, const QString &token)
{
    MockInterviewWorkbenchViewModel *workbench = newWorkbench(child, token);
    // The report function is copied into the signal connection and into the coroutine. Shared
    // flags let all copies see the same state; a bool captured by value would give each copy its
    // own.
    auto waited = std::make_shared<bool>(false);
    auto reported = std::make_shared<bool>(false);
    auto report = [workbench, waited, reported] {
        // Runs again at every change of the workbench. While it loads or generates there is
        // nothing final to say, and once the line is out further changes must not print a second
        // one.
        if (*reported || workbench->isLoading() || workbench->isGenerating())
            return;
        // The plan can be ready before the list that should contain it has been read again.
        // Reporting at once would leave it out, so the report waits for a later change, or for the
        // timer, whichever comes first.
        if (workbench->readyPlanId() && !workbench->planById(*workbench->readyPlanId()) && !*waited) {
            QTimer::singleShot(5000, workbench, [workbench, waited] {
                *waited = true;
                // The function cannot call itself by name, so the timer sends the signal it is
                // connected to; with the flag set, that pass reports whatever the list holds.
                emit workbench->changed();
            });
            return;
        }
        QStringList ids;
        for (const MockInterviewPlanSummary &plan : workbench->plans())
            ids << QString::number(plan.attemptId);
        // A resumed plan 7 that finished and was listed gives "plans [7] ready 7 pending none".
        // The zero for no ready plan keeps the line's shape the same.
        say(QString::fromLatin1("plans [%1] ready %2 pending %3")
                .arg(ids.join(QLatin1Char(',')))
                .arg(workbench->readyPlanId().value_or(0))
                .arg(workbench->pendingRecord() ? QStringLiteral("kept") : QStringLiteral("none")));
        *reported = true;
        QCoreApplication::quit();
    };
    auto task = [](MockInterviewWorkbenchViewModel *workbench, std::function<void()> report) -> QCoro::Task<> {
        co_await workbench->load();
        // Connected only after the load, so changes during it are not looked at. The direct call
        // that follows is needed because a workbench with nothing to resume may send no further
        // change.
        QObject::connect(workbench, &MockInterviewWorkbenchViewModel::changed, workbench, report);
        report();
    };
    detach(task(workbench, report), workbench, "mock plans");
    return QCoreApplication::exec();
}

// Goes through the onboarding as a new user does, from wherever its record stands: imports
// the resume at `file` (again, when the flow says the import was lost), picks the first
// built-in target job, and follows both analyses. Says when its record was started, when it
// has imported, submitted, and once it follows both analyses, their ids.
int runOnboardingChild(ChildApp &child, const QString &token, const QString &file)
{
    child.container.read<SessionCredentials>()->setToken(token);
    // The flow and the sign-in step below must use the same coordinator, so that the flow sees the
    // imports the coordinator takes up at sign-in.
    auto *imports = child.container.read<ResumeImportCoordinator>();
    OnboardingFlowViewModel::Services services;
    services.scopes = child.container.read<ResumeImportAccountScopeProvider>();
    services.interviews = child.container.read<InterviewRepository>();
    services.jdAnalysis = child.container.read<JdAnalysisRepository>();
    services.mockInterviews = child.container.read<MockInterviewRepository>();
    services.onboarding = child.container.read<OnboardingRepository>();
    services.progress = child.container.read<OnboardingProgressStore>();
    services.resumeAnalysis = child.container.read<ResumeAnalysisRepository>();
    services.imports = imports;
    auto *flow = new OnboardingFlowViewModel(std::move(services), qApp);

    // Starts as true to hold back every step until begin() has the record loaded. It is shared
    // because advance, each running step and begin() all set or test it, some of them after the
    // function that made them has returned.
    auto busy = std::make_shared<bool>(true);
    auto following = std::make_shared<bool>(false);
    // One step at a time, each once the one before has ended.
    auto step = [](OnboardingFlowViewModel *flow, QString file) -> QCoro::Task<> {
        // Copied, not referenced: the awaits below let the flow change its record while this step
        // is suspended. The caller has checked that there is a record to copy.
        const OnboardingProgress p = *flow->progress();
        // Tested before the step itself, since a lost import has to be started over wherever the
        // flow stands. The same file is then offered again.
        if (flow->importError()) {
            co_await flow->restartImport();
            co_await flow->importResume(file, QStringLiteral("resume.pdf"));
            say(QStringLiteral("importing again"));
        } else if (flow->step() == OnboardingStep::importResume) {
            co_await flow->importResume(file, QStringLiteral("resume.pdf"));
            say(QStringLiteral("importing"));
        } else if (flow->step() == OnboardingStep::targetJob && !p.jdAttemptId) {
            // The preset is chosen before the submit, which sends whatever job is selected. A job
            // that already has an attempt id never gets here, so a restart does not submit it
            // twice.
            flow->selectPreset(onboardingJdPresets().first());
            co_await flow->submitJd();
            say(flow->jdError() ? QStringLiteral("submit failed") : QStringLiteral("submitted"));
        }
    };
    auto advance = [flow, busy, following, step, file] {
        // The busy flag keeps out changes the running step causes itself; without it each would
        // start another step on top. The check for a record also protects the dereference below.
        if (*busy || flow->loading() || !flow->progress() || flow->submittingJd())
            return;
        const OnboardingProgress &p = *flow->progress();
        // The end of the road for this child: both ids are known. The line is said once although
        // changes keep coming while the analyses are followed, as the parent expects exactly one.
        if (flow->step() == OnboardingStep::analysis && p.resumeAnalysisAttemptId && p.jdAttemptId) {
            if (!*following) {
                *following = true;
                say(QString::fromLatin1("following resume analysis %1 jd analysis %2")
                        .arg(*p.resumeAnalysisAttemptId)
                        .arg(*p.jdAttemptId));
            }
            return;
        }
        // Decides whether step() would have anything to do. This must agree with the branches
        // there: a step that did nothing would still send the changed signal at its end, which
        // would come straight back here and start the next one, without end.
        const bool toImport = flow->importError() || flow->step() == OnboardingStep::importResume;
        if (!toImport && (flow->step() != OnboardingStep::targetJob || p.jdAttemptId))
            return; // nothing to do but wait
        *busy = true;
        // This lambda is gone as soon as advance returns, while its coroutine may still be
        // suspended. All it uses is therefore passed as parameters, which are copied into the
        // coroutine's own frame; captures would be left dangling.
        auto run = [](decltype(step) step, OnboardingFlowViewModel *flow, QString file,
                      std::shared_ptr<bool> busy) -> QCoro::Task<> {
            co_await step(flow, file);
            *busy = false;
            // Changes that came during the step were turned away because of the busy flag, so one
            // more signal is sent to look at where the flow stands now.
            emit flow->changed();
        };
        detach(run(step, flow, file, busy), flow, "onboarding step");
    };
    QObject::connect(flow, &OnboardingFlowViewModel::changed, flow, advance);
    auto begin = [](OnboardingFlowViewModel *flow, ResumeImportCoordinator *imports,
                    std::shared_ptr<bool> busy) -> QCoro::Task<> {
        // As the app does once signed in.
        co_await imports->onAuthenticationChanged(true);
        co_await flow->start();
        // The busy flag stays true on this path, so no step runs on a record that could not be
        // read; the child then idles until it is stopped.
        if (!flow->progress()) {
            say(QStringLiteral("unreadable"));
            co_return;
        }
        // The first line of every successful run. The parent compares it between two runs: the
        // same start time means the record was taken up again and not made anew.
        say(QString::fromLatin1("started %1").arg(flow->progress()->startedAtMs));
        *busy = false;
        // Sets the first step going, since the changes sent during start() were all held back.
        emit flow->changed();
    };
    detach(begin(flow, imports, busy), flow, "onboarding start");
    return QCoreApplication::exec();
}

// Takes the arguments after the flag, for example "order-read", "40123" and a token. The app's
// services are built once for every mode and live until the mode's event loop has ended.
int runChild(const QStringList &arguments)
{
    // mode, port, then the mode's own arguments
    const QString mode = arguments.value(0);
    ChildApp child(quint16(arguments.value(1).toUInt()));
    // A mode reads its arguments with value(), which gives an empty string for one that is
    // missing.
    const QStringList rest = arguments.mid(2);
    if (mode == QLatin1String("resume-edit"))
        return runResumeEditChild(child, rest);
    if (mode == QLatin1String("resume-read"))
        return runResumeReadChild(child);
    if (mode == QLatin1String("knowledge-import"))
        return runKnowledgeImportChild(child, rest.value(0));
    if (mode == QLatin1String("knowledge-list"))
        return runKnowledgeListChild(child, rest.value(0));
    if (mode == QLatin1String("analysis-create"))
        return runAnalysisCreateChild(child, rest.value(0));
    if (mode == QLatin1String("analysis-read"))
        return runAnalysisReadChild(child, rest.value(0));
    if (mode == QLatin1String("order-pay"))
        return runOrderPayChild(child, rest.value(0));
    if (mode == QLatin1String("order-read"))
        return runOrderReadChild(child, rest.value(0));
    if (mode == QLatin1String("mock-prep"))
        return runMockPrepChild(child, rest.value(0));
    if (mode == QLatin1String("mock-plans"))
        return runMockPlansChild(child, rest.value(0));
    if (mode == QLatin1String("onboarding"))
        return runOnboardingChild(child, rest.value(0), rest.value(1));
    // The message reaches the parent's error output, which is forwarded, and the exit code makes
    // endedCleanly() false.
    std::fprintf(stderr, "unknown child mode %s\n", qPrintable(mode));
    return 2;
}

// ---- the parent's side ------------------------------------------------------------------

enum class Stop { kill, quit, quitOnInput };

// One run of the child on a given home, its progress lines as they come.
class Child {
public:
    Child(const QString &home, quint16 port, const QString &mode, const QStringList &arguments = {})
    {
        // The home and the three XDG folders all point into the given directory. A second child on
        // the same home thus finds exactly what the first had written, and the user's own files
        // stay out of it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("KESTROVA_KEEP_HOME"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        // Only the error output goes through to the console; standard output stays on the pipe,
        // where the progress lines are read.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // One signal can bring several lines or part of one. The loop takes the whole lines and
        // leaves the rest buffered until its newline has come.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        // Flag, mode and port make up the least that main() accepts as a child run; the mode's own
        // arguments follow.
        m_process.start(QCoreApplication::applicationFilePath(),
                        QStringList{QString::fromLatin1(kChildFlag), mode, QString::number(port)} + arguments);
    }
    // A failed check returns from the test early with the child still running, perhaps on a
    // request held for a minute. Killing it here keeps it from outliving its home; after a normal
    // end there is nothing to do.
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    const QStringList &lines() const { return m_lines; }
    bool waitForLine(const QString &line, int ms = 10000)
    {
        // The wait also ends when the child does, so one that crashed fails at once and not after
        // the full time. The second look at the lines then tells the two endings apart; the text
        // has to match a whole line.
        return QTest::qWaitFor([&] { return m_lines.contains(line) || m_process.state() == QProcess::NotRunning; }, ms)
            && m_lines.contains(line);
    }
    // Returns at once, without waiting for the child to go. The callers follow it with
    // waitForEnd() before they look at the service or the home.
    void stop(Stop how)
    {
        switch (how) {
        // SIGKILL cannot be caught, so nothing in the child gets to run after it. The other two
        // ways end in the same quit of its event loop, one through the signal watcher and one
        // through its standard input.
        case Stop::kill:
            ::kill(pid_t(m_process.processId()), SIGKILL);
            break;
        case Stop::quit:
            ::kill(pid_t(m_process.processId()), SIGTERM);
            break;
        case Stop::quitOnInput:
            m_process.write("quit\n");
            break;
        }
    }
    // Ended by itself, by a quit or by a kill: whether it ended within the time, and how.
    bool waitForEnd(int ms = 15000)
    {
        // Waits with the event loop running, which lets the child's last lines be read and a
        // "quit" written to it be sent.
        return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, ms);
    }
    bool endedCleanly() const
    {
        // Only meaningful once waitForEnd() has returned true. A child ended by a signal has no
        // normal exit, so after SIGKILL this is false and the tests ask it only of runs that were
        // told to quit.
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

// Every preferences and JSON file under home reads without error.
QStringList unreadableFiles(const QString &home)
{
    QStringList bad;
    // The child's settings live under .config and .local, so without the Hidden filter the walk
    // would pass them by and find nothing wrong.
    QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".conf")) || path.endsWith(QLatin1String(".ini"))) {
            // The ini format is named outright so that files of either ending are parsed the same
            // way. The status is looked at after the keys have been read, as it reports on what
            // was done so far.
            QSettings settings(path, QSettings::IniFormat);
            (void)settings.allKeys();
            if (settings.status() != QSettings::NoError)
                bad << path;
        } else if (path.endsWith(QLatin1String(".json"))) {
            QFile file(path);
            QJsonParseError error;
            // The comma operator parses first and then tests the error it filled in. An empty file
            // is a parse error too, so one cut short to nothing by a kill is reported.
            if (!file.open(QIODevice::ReadOnly) || (QJsonDocument::fromJson(file.readAll(), &error), error.error))
                bad << path;
        }
    }
    return bad;
}

// Counts by the exact path, over both runs of the child, as the service keeps its requests for the
// whole test.
int requestsTo(const LocalService &service, const QByteArray &method, const QString &path)
{
    int count = 0;
    for (const LocalService::Request &request : service.requests())
        count += request.method == method && request.path == path ? 1 : 0;
    return count;
}

// The body of the last request of this method to this path.
QJsonObject lastBodyTo(const LocalService &service, const QByteArray &method, const QString &path)
{
    const QList<LocalService::Request> requests = service.requests();
    // Searched from the newest back, since other requests may have come in after the one wanted.
    // With no match the result is an empty object, which the callers notice by an empty request
    // id.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (it->method == method && it->path == path)
            return it->jsonBody();
    }
    return {};
}

// For paths that end in an id or a file name the test does not know beforehand, such as one
// attempt's status.
int requestsUnder(const LocalService &service, const QByteArray &method, const QString &prefix)
{
    int count = 0;
    for (const LocalService::Request &request : service.requests())
        count += request.method == method && request.path.startsWith(prefix) ? 1 : 0;
    return count;
}

} // namespace

// Lets Qt Test carry the enum in its data columns. The macro has to stand at global scope, outside
// the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(Stop)

class TestStopAndRestart : public QObject {
    Q_OBJECT
private slots:
    // Quitting while resume edits are on their way, waiting behind one or failed: the last
    // edit reaches the service before the app ends, and a new start reads it.
    void resumeEditsSurviveQuit_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("failFirst");
        // The number of PATCH requests expected in all: one for a single edit, two when another
        // waits behind it, and two as well when the first save fails and the quit sends it again.
        QTest::addColumn<int>("saves");
        const QStringList one{QStringLiteral("edited")};
        const QStringList two{QStringLiteral("first"), QStringLiteral("edited")};
        QTest::newRow("SIGTERM, the edit on its way") << Stop::quit << one << false << 1;
        QTest::newRow("SIGTERM, an edit behind the one on its way") << Stop::quit << two << false << 2;
        QTest::newRow("SIGTERM, the edit's save failed") << Stop::quit << one << true << 2;
        QTest::newRow("quit on input, an edit behind the one on its way") << Stop::quitOnInput << two << false << 2;
    }
    void resumeEditsSurviveQuit()
    {
        QFETCH(Stop, stop);
        QFETCH(QStringList, edits);
        QFETCH(bool, failFirst);
        QFETCH(int, saves);
        LocalServiceFixture fixture;
        LocalService &service = fixture.service();
        // The stored resume starts without a name, so the name found at the end can only have come
        // from a save.
        resumeRoutesState(service).records = {{101, QStringLiteral("R"), 1'700'000'000'000,
                                               QJsonObject{{QStringLiteral("personal_info"), QJsonObject{}}}}};
        QTemporaryDir home;
        const QString path = QStringLiteral("/api/resumes/101");
        {
            Child child(home.path(), fixture.port(), QStringLiteral("resume-edit"), edits);
            if (failFirst) {
                // Just the first save is refused; the one made on quitting goes through.
                resumeRoutesState(service).failingPatches = 1;
                QVERIFY(child.waitForLine(QStringLiteral("save failed")));
            } else {
                // Slow enough that the quit lands while the first save is on its way.
                service.setHandlingDelay("PATCH", path, 700);
                QVERIFY(child.waitForLine(QStringLiteral("edited ") + edits.last()));
                // Both waits are needed before the stop: the line shows that the last edit is in
                // the editor, and the request shows that a save is under way and not still queued.
                QTRY_COMPARE(requestsTo(service, "PATCH", path), 1);
            }
            child.stop(stop);
            QVERIFY(child.waitForEnd());
            // A normal exit with code 0 rules out a child that got its save out but crashed while
            // closing.
            QVERIFY(child.endedCleanly());
        }
        service.setHandlingDelay("PATCH", path, 0);
        QCOMPARE(requestsTo(service, "PATCH", path), saves);
        // Looks at the service's own copy, so a save that was counted but not stored, or stored in
        // the wrong order, is caught as well.
        const QJsonObject stored = resumeRoutesState(service).record(101)->resume.toObject();
        QCOMPARE(stored.value(QStringLiteral("personal_info")).toObject().value(QStringLiteral("name")).toString(),
                 edits.last());

        Child again(home.path(), fixture.port(), QStringLiteral("resume-read"));
        QVERIFY(again.waitForEnd());
        // The whole list is compared, so an extra line would fail the check as much as a wrong
        // name.
        QCOMPARE(again.lines(), QStringList{QStringLiteral("name ") + edits.last()});
        QCOMPARE(unreadableFiles(home.path()), QStringList());
    }

    // Stopped while the file goes up, while the batch is being created or while the batch is
    // followed: a new start shows each batch the service made once, and the app never makes
    // one on its own.
    void knowledgeImportSurvivesStop_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QString>("point");
        // The number of batches the service should hold at the stop: none while the upload or the
        // create is held back, and one once the batch is being followed.
        QTest::addColumn<int>("batches");
        for (const Stop stop : {Stop::kill, Stop::quit}) {
            const char *how = stop == Stop::kill ? "SIGKILL" : "SIGTERM";
            QTest::addRow("%s, uploading", how) << stop << QStringLiteral("upload") << 0;
            QTest::addRow("%s, creating the batch", how) << stop << QStringLiteral("create") << 0;
            QTest::addRow("%s, following the batch", how) << stop << QStringLiteral("poll") << 1;
        }
    }
    void knowledgeImportSurvivesStop()
    {
        QFETCH(Stop, stop);
        QFETCH(QString, point);
        QFETCH(int, batches);
        LocalServiceFixture fixture;
        LocalService &service = fixture.service();
        const QString key = QStringLiteral("+8613800000012");
        const QString token = accountStandIn(service)->signIn(key, key, QString());
        const QString create = QStringLiteral("/api/interview/qa_pairs/import_batches");
        QTemporaryDir home;
        {
            Child child(home.path(), fixture.port(), QStringLiteral("knowledge-import"), {token});
            if (point == QLatin1String("upload")) {
                // A minute is longer than any wait in the test, so the request is certain to be
                // unfinished when the child is stopped.
                service.setHandlingDelay("PUT", QStringLiteral("/local-uploads/knowledge/"), 60'000);
                QTRY_COMPARE(requestsUnder(service, "PUT", QStringLiteral("/local-uploads/knowledge/")), 1);
            } else if (point == QLatin1String("create")) {
                service.setHandlingDelay("POST", create, 60'000);
                QTRY_COMPARE(requestsTo(service, "POST", create), 1);
            } else {
                // Waits for any line and compares afterwards, so an import that failed shows its
                // own message and not just a timeout.
                QVERIFY(QTest::qWaitFor([&] { return !child.lines().isEmpty(); }, 10'000));
                QCOMPARE(child.lines().first(),
                         QStringLiteral("created %1").arg(knowledgeImportRoutesState(service).batches.value(0).id));
                // A poll of the recent batches has gone out since.
                const int lists = requestsTo(service, "GET", create);
                QTRY_VERIFY_WITH_TIMEOUT(requestsTo(service, "GET", create) > lists, 10'000);
            }
            child.stop(stop);
            QVERIFY(child.waitForEnd());
            if (stop == Stop::quit)
                QVERIFY(child.endedCleanly());
        }
        // The second child runs against the same service, and would be held up by the delays meant
        // for the first.
        service.setHandlingDelay("PUT", QStringLiteral("/local-uploads/knowledge/"), 0);
        service.setHandlingDelay("POST", create, 0);
        // Taken before the new start. In the create case it is already 1 with no batch made, so
        // the comparison below has to be with this number and not with the batches.
        const int creates = requestsTo(service, "POST", create);
        QCOMPARE(knowledgeImportRoutesState(service).batches.size(), batches);

        Child again(home.path(), fixture.port(), QStringLiteral("knowledge-list"), {token});
        QVERIFY(again.waitForEnd());
        QStringList ids;
        for (const auto &batch : std::as_const(knowledgeImportRoutesState(service).batches))
            ids << QString::number(batch.id);
        // With no batch made this is "batches []", which also shows that the list could be read
        // after the stop.
        QCOMPARE(again.lines(), QStringList{QStringLiteral("batches [%1]").arg(ids.join(QLatin1Char(',')))});
        // The new start made nothing.
        QCOMPARE(requestsTo(service, "POST", create), creates);
        QCOMPARE(knowledgeImportRoutesState(service).batches.size(), batches);
        QCOMPARE(unreadableFiles(home.path()), QStringList());
    }

    // Stopped while an analysis create is on its way (lost, or made with its answer lost) or
    // while the analysis is followed: a new start ends with exactly one analysis on the
    // service, shown once, and no pending create left.
    void resumeAnalysisSurvivesStop_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QString>("point");
        for (const Stop stop : {Stop::kill, Stop::quit}) {
            const char *how = stop == Stop::kill ? "SIGKILL" : "SIGTERM";
            // The two create cases look alike to the app, which has sent a request and heard
            // nothing. They differ in whether the service has an analysis for it, and so in what
            // the next start must do.
            QTest::addRow("%s, the create on its way", how) << stop << QStringLiteral("create");
            QTest::addRow("%s, the create made, its answer on its way", how) << stop << QStringLiteral("answer");
            QTest::addRow("%s, following the analysis", how) << stop << QStringLiteral("poll");
        }
    }
    void resumeAnalysisSurvivesStop()
    {
        QFETCH(Stop, stop);
        QFETCH(QString, point);
        LocalServiceFixture fixture;
        LocalService &service = fixture.service();
        const QString key = QStringLiteral("+8613800000013");
        const QString token = accountStandIn(service)->signIn(key, key, QString());
        ResumeAnalysisRoutesState &analyses = resumeAnalysisRoutesState(service);
        analyses.activeReads = 1000; // still running when the app comes back
        const QString create = QStringLiteral("/api/resume-analysis/analyze");
        const QString detail = QStringLiteral("/api/resume-analysis/attempts/");
        QTemporaryDir home;
        {
            Child child(home.path(), fixture.port(), QStringLiteral("analysis-create"), {token});
            if (point == QLatin1String("poll")) {
                QVERIFY(QTest::qWaitFor([&] { return !child.lines().isEmpty(); }, 10'000));
                QCOMPARE(child.lines().first(), QStringLiteral("created %1").arg(analyses.attempts.value(0).id));
                const int reads = requestsUnder(service, "GET", detail);
                QTRY_VERIFY_WITH_TIMEOUT(requestsUnder(service, "GET", detail) > reads, 10'000);
            } else {
                // The service holds the request without acting on it. Killed or quit, the child is
                // gone before the minute is over, so nothing is made from it.
                service.setHandlingDelay("POST", create, 60'000);
                QTRY_COMPARE(requestsTo(service, "POST", create), 1);
                if (point == QLatin1String("answer")) {
                    // What the service would have made of it; the answer dies with the app.
                    const QString requestId =
                        service.requests().last().jsonBody().value(QStringLiteral("request_id")).toString();
                    QVERIFY(!requestId.isEmpty());
                    analyses.addAttempt(101, QStringLiteral("succeeded"), 1000);
                    // The request id links the analysis to the pending record on the home. Without
                    // it the new start could not tell that its create had gone through and would
                    // offer it again.
                    analyses.attempts.first().requestId = requestId;
                }
            }
            child.stop(stop);
            QVERIFY(child.waitForEnd());
            if (stop == Stop::quit)
                QVERIFY(child.endedCleanly());
        }
        service.setHandlingDelay("POST", create, 0);
        // Confirms the setup before the second start: the held create left nothing on the service,
        // and the other two points left one analysis.
        QCOMPARE(analyses.attempts.size(), point == QLatin1String("create") ? 0 : 1);

        Child again(home.path(), fixture.port(), QStringLiteral("analysis-read"), {token});
        QVERIFY(again.waitForEnd());
        // In the create case this one comes from the retry of the new start; in the others it is
        // the one already there, and a second would mean a duplicate.
        QCOMPARE(analyses.attempts.size(), 1);
        const qint64 id = analyses.attempts.first().id;
        QStringList expected;
        if (point == QLatin1String("create"))
            expected << QStringLiteral("retried");
        // Both places of %1 are filled by the one call, so the id listed has to be the id
        // selected: for id 5, "attempts [5] selected 5".
        expected << QStringLiteral("attempts [%1] selected %1").arg(id) << QStringLiteral("pending none");
        QCOMPARE(again.lines(), expected);
        QCOMPARE(unreadableFiles(home.path()), QStringList());
    }

    // Stopped while the order is made or while its payment is followed: a new start makes no
    // order, and its balance and offer are the service's, a payment made meanwhile included.
    void orderPaymentSurvivesStop_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QString>("point");
        for (const Stop stop : {Stop::kill, Stop::quit}) {
            const char *how = stop == Stop::kill ? "SIGKILL" : "SIGTERM";
            QTest::addRow("%s, the order on its way", how) << stop << QStringLiteral("create");
            QTest::addRow("%s, following the payment", how) << stop << QStringLiteral("poll");
        }
    }
    void orderPaymentSurvivesStop()
    {
        QFETCH(Stop, stop);
        QFETCH(QString, point);
        LocalServiceFixture fixture;
        LocalService &service = fixture.service();
        const QString key = QStringLiteral("+8613800000014");
        const QString token = accountStandIn(service)->signIn(key, key, QString());
        OrderRoutesState &orders = orderRoutesState(service);
        // Kept to show later that the payment really changed the balance.
        const qint64 before = accountStandIn(service)->points(key);
        const QString create = QStringLiteral("/api/order/subscribe");
        const QString status = QStringLiteral("/api/order/status/");
        QTemporaryDir home;
        {
            Child child(home.path(), fixture.port(), QStringLiteral("order-pay"), {token});
            if (point == QLatin1String("create")) {
                service.setHandlingDelay("POST", create, 60'000);
                QTRY_COMPARE(requestsTo(service, "POST", create), 1);
            } else {
                // Any status request will do here: it can only follow an order that was made, so
                // the child is past the create and following the payment.
                QTRY_VERIFY_WITH_TIMEOUT(requestsUnder(service, "GET", status) > 0, 10'000);
            }
            child.stop(stop);
            QVERIFY(child.waitForEnd());
            if (stop == Stop::quit)
                QVERIFY(child.endedCleanly());
        }
        service.setHandlingDelay("POST", create, 0);
        QCOMPARE(orders.orderIds.size(), point == QLatin1String("create") ? 0 : 1);
        qint64 expected = before;
        if (point == QLatin1String("poll")) {
            // Paid on the phone after the app had gone.
            QVERIFY(orders.setStatus(service, orders.orderIds.first(), OrderRoutesState::success));
            expected = accountStandIn(service)->points(key);
            // Guards the check further down: if the payment had added nothing, a stale balance
            // would pass as the right one.
            QVERIFY(expected > before);
        }

        Child again(home.path(), fixture.port(), QStringLiteral("order-read"), {token});
        QVERIFY(again.waitForEnd());
        // The account still counts as making its first order after a create that was lost, and no
        // longer does once an order has been paid.
        QCOMPARE(again.lines(), QStringList{QStringLiteral("points %1 first order %2")
                                                .arg(expected)
                                                .arg(point == QLatin1String("poll") ? "no" : "yes")});
        // The count covers both runs. The first sent one create in either case, held or answered,
        // so 1 means the new start sent none.
        QCOMPARE(requestsTo(service, "POST", create), 1);
        QCOMPARE(orders.orderIds.size(), point == QLatin1String("create") ? 0 : 1);
        QCOMPARE(unreadableFiles(home.path()), QStringList());
    }

    // Stopped while a plan's ensure is on its way or while its fit is followed: a new start
    // takes the plan up under the same request, so the service holds one plan, which the
    // workbench lists once, ready, with no pending record left.
    void mockInterviewPrepSurvivesStop_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QString>("point");
        for (const Stop stop : {Stop::kill, Stop::quit}) {
            const char *how = stop == Stop::kill ? "SIGKILL" : "SIGTERM";
            QTest::addRow("%s, the ensure on its way", how) << stop << QStringLiteral("ensure");
            QTest::addRow("%s, following the plan", how) << stop << QStringLiteral("poll");
        }
    }
    void mockInterviewPrepSurvivesStop()
    {
        QFETCH(Stop, stop);
        QFETCH(QString, point);
        LocalServiceFixture fixture;
        LocalService &service = fixture.service();
        const QString key = QStringLiteral("+8613800000015");
        const QString token = accountStandIn(service)->signIn(key, key, QString());
        // The workbench makes a plan from a finished resume analysis and a finished job analysis,
        // so one of each is put in place first; without them there would be nothing to pick.
        resumeAnalysisRoutesState(service).addAttempt(101, QStringLiteral("succeeded"));
        jdAnalysisRoutesState(service).addFinishedAttempt(QStringLiteral("Backend engineer"),
                                                         JdAnalysisRoutesState::ReportLayout::V2);
        MockInterviewPlanRoutesState &plans = mockInterviewPlanRoutesState(service);
        const QString ensure = QStringLiteral("/api/prep/ensure");
        QTemporaryDir home;
        QString requestId;
        {
            Child child(home.path(), fixture.port(), QStringLiteral("mock-prep"), {token});
            if (point == QLatin1String("ensure")) {
                service.setHandlingDelay("POST", ensure, 60'000);
                QTRY_COMPARE(requestsTo(service, "POST", ensure), 1);
                // The id of the request that was held. The service made no plan for it, so this is
                // the one moment at which the test can learn it.
                requestId = service.requests().last().jsonBody().value(QStringLiteral("request_id")).toString();
            } else {
                QVERIFY(child.waitForLine(QStringLiteral("submitted")));
                QTRY_VERIFY_WITH_TIMEOUT(requestsUnder(service, "GET", QStringLiteral("/api/prep/fit/")) > 0, 10'000);
            }
            child.stop(stop);
            QVERIFY(child.waitForEnd());
            if (stop == Stop::quit)
                QVERIFY(child.endedCleanly());
        }
        service.setHandlingDelay("POST", ensure, 0);
        // Shows that the held ensure left no plan behind, so the one found later was made after
        // the restart.
        QCOMPARE(plans.plans.size(), point == QLatin1String("ensure") ? 0 : 1);
        // When the plan was being followed the service already has it, and the id is read from
        // there.
        if (requestId.isEmpty())
            requestId = plans.plans.first().requestId;
        QVERIFY(!requestId.isEmpty());

        Child again(home.path(), fixture.port(), QStringLiteral("mock-plans"), {token});
        // Longer than the usual wait, since this child follows the plan until it has ended and may
        // then give the list five more seconds.
        QVERIFY(again.waitForEnd(30'000));
        QCOMPARE(plans.plans.size(), 1);
        // The same id shows the plan was asked for again under the first request. A new id would
        // mean that the workbench had started over, even with one plan in the end.
        QCOMPARE(plans.plans.first().requestId, requestId);
        const qint64 plan = plans.plans.first().protocolAttemptId;
        QCOMPARE(again.lines(), QStringList{QStringLiteral("plans [%1] ready %1 pending none").arg(plan)});
        QCOMPARE(unreadableFiles(home.path()), QStringList());
    }

    // Stopped at a point of the onboarding (its record just started, the resume import's
    // upload asked for, its job on its way or made with its answer lost, the same for the
    // target job's analysis, both analyses followed): a new start goes on from the same record
    // to both analyses, and the service holds one import, one resume and one analysis of each
    // kind.
    void onboardingSurvivesStop_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QString>("point");
        // This test also covers the quit on standard input, at every point, next to the two
        // signals.
        for (const Stop stop : {Stop::kill, Stop::quit, Stop::quitOnInput}) {
            const char *how = stop == Stop::kill ? "SIGKILL" : (stop == Stop::quit ? "SIGTERM" : "quit on input");
            QTest::addRow("%s, the record started, the upload asked for", how) << stop << QStringLiteral("upload");
            QTest::addRow("%s, the import's job on its way", how) << stop << QStringLiteral("import");
            QTest::addRow("%s, the import's job made, its answer on its way", how) << stop << QStringLiteral("import answer");
            QTest::addRow("%s, the target job on its way", how) << stop << QStringLiteral("jd");
            QTest::addRow("%s, the target job's analysis made, its answer on its way", how)
                << stop << QStringLiteral("jd answer");
            QTest::addRow("%s, following the analyses", how) << stop << QStringLiteral("poll");
        }
    }
    void onboardingSurvivesStop()
    {
        QFETCH(Stop, stop);
        QFETCH(QString, point);
        LocalServiceFixture fixture;
        LocalService &service = fixture.service();
        const QString key = QStringLiteral("+8613800000016");
        const QString token = accountStandIn(service)->signIn(key, key, QString());
        // Both analyses still running when the app comes back.
        resumeAnalysisRoutesState(service).activeReads = 1000;
        jdAnalysisRoutesState(service).activeReads = 1000;
        ResumeRoutesState &resumes = resumeRoutesState(service);
        resumes.records.clear();
        const QString uploads = QStringLiteral("/api/resumes/import_uploads");
        const QString jobs = QStringLiteral("/api/resumes/import_jobs");
        const QString analyze = QStringLiteral("/api/jd-analysis/analyze");
        QTemporaryDir home;
        // Kept in the home, so the second run can be given the same path and import the file again
        // if the first import was lost. The check of stored files looks at settings and JSON alone
        // and passes it by.
        const QString file = home.filePath(QStringLiteral("resume.pdf"));
        {
            QFile pdf(file);
            QVERIFY(pdf.open(QIODevice::WriteOnly));
            pdf.write("%PDF-1.4\n% a resume for the stand-in\n" + QByteArray(4096, 'x') + "\n%%EOF\n");
        }
        QString started;
        {
            Child child(home.path(), fixture.port(), QStringLiteral("onboarding"), {token, file});
            if (point == QLatin1String("upload")) {
                service.setHandlingDelay("POST", uploads, 60'000);
                QTRY_COMPARE(requestsTo(service, "POST", uploads), 1);
            } else if (point.startsWith(QLatin1String("import"))) {
                // Covers "import" and "import answer", which differ only in whether a job is then
                // put on the service by hand.
                service.setHandlingDelay("POST", jobs, 60'000);
                QTRY_COMPARE(requestsTo(service, "POST", jobs), 1);
                if (point.endsWith(QLatin1String("answer"))) {
                    // What the service would have made of it; the answer dies with the app.
                    const QJsonObject body = lastBodyTo(service, "POST", jobs);
                    ResumeRoutesState::Job job;
                    // Takes the next id and moves the counter on, so a job the service makes later
                    // cannot get the same one.
                    job.jobId = resumes.nextJobId++;
                    // The request id lets the next start match this job to the import it had
                    // recorded, and the upload reference ties the job to the file that was sent.
                    job.requestId = body.value(QStringLiteral("request_id")).toString();
                    job.uploadRef = body.value(QStringLiteral("upload_ref")).toString();
                    job.createdAt = job.updatedAt = QDateTime::currentMSecsSinceEpoch();
                    QVERIFY(!job.requestId.isEmpty());
                    resumes.jobs.append(job);
                }
            } else if (point.startsWith(QLatin1String("jd"))) {
                service.setHandlingDelay("POST", analyze, 60'000);
                QTRY_COMPARE(requestsTo(service, "POST", analyze), 1);
                if (point.endsWith(QLatin1String("answer"))) {
                    JdAnalysisRoutesState &jd = jdAnalysisRoutesState(service);
                    jd.addFinishedAttempt(QStringLiteral("Backend engineer"), JdAnalysisRoutesState::ReportLayout::V2);
                    // The new attempt is first in the list. Given the id of the held request, it
                    // becomes the analysis that request would have led to.
                    jd.attempts.first().requestId =
                        lastBodyTo(service, "POST", analyze).value(QStringLiteral("request_id")).toString();
                    QVERIFY(!jd.attempts.first().requestId.isEmpty());
                }
            } else {
                // The whole onboarding has to pass before this line, import and both submits
                // included, so it gets twice the usual time.
                QVERIFY(QTest::qWaitFor([&] { return child.lines().filter(QStringLiteral("following")).size() == 1; },
                                        20'000));
                // Counted after the line, so one more read shows that the child is following the
                // job's analysis and has not merely got its id.
                const int reads = requestsUnder(service, "GET", QStringLiteral("/api/jd-analysis/attempts/"));
                QTRY_VERIFY_WITH_TIMEOUT(
                    requestsUnder(service, "GET", QStringLiteral("/api/jd-analysis/attempts/")) > reads, 10'000);
            }
            QVERIFY(!child.lines().isEmpty());
            started = child.lines().first();
            // The record is written before any step, so every stopping point has this line. An
            // unreadable record would have given another first line and fails here.
            QVERIFY(started.startsWith(QLatin1String("started ")));
            child.stop(stop);
            QVERIFY(child.waitForEnd());
            if (stop != Stop::kill)
                QVERIFY(child.endedCleanly());
        }
        service.setHandlingDelay("POST", uploads, 0);
        service.setHandlingDelay("POST", jobs, 0);
        service.setHandlingDelay("POST", analyze, 0);

        Child again(home.path(), fixture.port(), QStringLiteral("onboarding"), {token, file});
        const auto followed = [&again] { return again.lines().filter(QStringLiteral("following")); };
        // On a timeout the child's lines are printed, which shows how far the flow had come.
        QVERIFY2(QTest::qWaitFor([&] { return !followed().isEmpty(); }, 30'000), qPrintable(again.lines().join(" | ")));
        // This child does not end by itself once it follows the analyses, as they are kept
        // running, so it has to be told to.
        again.stop(Stop::quitOnInput);
        QVERIFY(again.waitForEnd());
        QVERIFY(again.endedCleanly());
        // Taken up from the record the first run wrote, not started over.
        QCOMPARE(again.lines().first(), started);
        // One job and one resume show that an import whose answer was lost was found again, and
        // that one which never arrived was repeated just once.
        QCOMPARE(resumes.jobs.size(), 1);
        QCOMPARE(resumes.records.size(), 1);
        QCOMPARE(resumeAnalysisRoutesState(service).attempts.size(), 1);
        QCOMPARE(jdAnalysisRoutesState(service).attempts.size(), 1);
        // The ids must be those of the only analyses on the service, and the list must hold a
        // single line, so nothing else was followed on the way.
        QCOMPARE(followed(), QStringList{QStringLiteral("following resume analysis %1 jd analysis %2")
                                             .arg(resumeAnalysisRoutesState(service).attempts.first().id)
                                             .arg(jdAnalysisRoutesState(service).attempts.first().id)});
        QCOMPARE(unreadableFiles(home.path()), QStringList());
    }
};

int main(int argc, char *argv[])
{
    // A child run has at least the program, the flag, the mode and the port. Checked before
    // anything else, so a child never runs the tests and starts children of its own.
    if (argc >= 4 && qstrcmp(argv[1], kChildFlag) == 0) {
        // Called before the application object is made, in the child as in the parent.
        testsupport::prepareEnvironment();
        QApplication app(argc, argv);
        QStringList arguments;
        // Leaves out the program and the flag, so that runChild() finds the mode at index 0 and
        // the port at index 1.
        for (int i = 2; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return runChild(arguments);
    }
    testsupport::prepareEnvironment();
    QApplication app(argc, argv);
    TestStopAndRestart tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_stop_and_restart.moc"
