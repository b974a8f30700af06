#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/onboarding/onboarding_entry.h"
#include "data/repositories/onboarding/onboarding_repository.h"
#include "data/services/api/onboarding_api.h"
#include "data/services/preferences/secret_store.h"
#include "account_routes.h"
#include "onboarding_routes.h"
#include "resume_routes.h"
#include "stand_in_interview_repository.h"

#include <QtTest>

using testsupport::awaitTask;
using Answer = OnboardingEntry::Answer;
// Lets Answer be a column type in test data. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(OnboardingEntry::Answer)

namespace {

const QString kScope = QStringLiteral("account:42");

// Signed in as kScope until a test resets scope. The field is looked at on each call, so a change
// counts from the next question on.
class SwitchableScope : public ResumeImportAccountScopeProvider {
public:
    std::optional<QString> scope = kScope; // none: the provider fails
    QCoro::Task<Result<QString>> currentAccountScope() override
    {
        if (!scope)
            co_return Result<QString>::error(FormatException(QStringLiteral("signed-in account identity is missing")));
        co_return Result<QString>::ok(*scope);
    }
};

// The entry over the stand-in: its onboarding state and resume list, a private preferences file.
struct Rig {
    // Members are built in the order they are declared and destroyed in reverse. Later ones hold
    // pointers to earlier ones, so moving a line up can hand out a pointer to something not yet
    // built.
    StandInInterviewRepository interviews;
    OnboardingApiImpl api{interviews.api.client.get()};
    OnboardingRepositoryImpl repository{&api};
    TemporaryPreferences dir;
    SharedPreferencesService preferences{std::make_shared<PreferencesStore>(dir.filePath()), SecretStore::shared()};
    SharedPreferencesOnboardingProgressStore store{&preferences};
    SwitchableScope scopes;
    OnboardingEntry entry{&scopes, &interviews.repository, &repository, &store};

    Rig()
    {
        const QString phone = QStringLiteral("+8613800000042");
        interviews.api.credentials.setToken(accountStandIn(service())->signIn(phone, phone, QString()));
    }

    LocalService &service() { return interviews.fixture.service(); }
    OnboardingRoutesState &state() { return onboardingRoutesState(service()); }
    void addResume()
    {
        // Puts the resume straight into the service's list without a request, and moves the id
        // counter on so that the next record gets another id.
        ResumeRoutesState &resumes = resumeRoutesState(service());
        resumes.records.append({resumes.nextRecordId++, QStringLiteral("Resume"), 1, QJsonValue()});
    }
    int calls(const char *path)
    {
        int n = 0;
        for (const auto &request : service().requests())
            n += request.path == QLatin1String(path);
        return n;
    }
    // Paths in the order the requests were made, repeats included, so comparing the list checks
    // the number and order of calls as well as their targets.
    QStringList callsMade()
    {
        QStringList paths;
        for (const auto &request : service().requests())
            paths << request.path;
        return paths;
    }
};

QString formatMessage(const result_detail::ErrorHolder &r)
{
    const auto *format = r.errorAs<FormatException>();
    return format ? format->message : r.error().toString();
}

} // namespace

class TestOnboardingEntry : public QObject {
    Q_OBJECT
private slots:
    void stateReplies_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error"); // empty: parses
        QTest::addColumn<bool>("show");
        QTest::newRow("full") << QByteArray(R"({"flow_version":"resume_first_v1","eligible":true,"show_onboarding":true,)"
                                            R"("dismissed_at":null,"value_seen_at":12,"mock_started_at":null})")
                              << "" << true;
        // A text in dismissed_at does not spoil the reply, whereas a text in show_onboarding does
        // in the next row.
        QTest::newRow("dismissed_at as text")
            << QByteArray(R"({"flow_version":"resume_first_v1","eligible":false,"show_onboarding":false,"dismissed_at":"x"})")
            << "" << false;
        QTest::newRow("show_onboarding as text")
            << QByteArray(R"({"flow_version":"resume_first_v1","eligible":true,"show_onboarding":"true"})")
            << "onboarding state.show_onboarding must be a boolean" << false;
        QTest::newRow("eligible missing") << QByteArray(R"({"flow_version":"resume_first_v1","show_onboarding":true})")
                                          << "onboarding state.eligible is missing" << false;
        // Null is reported as missing, like an absent member; the number in the next row is
        // present but of the wrong type and gets a different message.
        QTest::newRow("flow_version null") << QByteArray(R"({"flow_version":null,"eligible":true,"show_onboarding":true})")
                                           << "onboarding state.flow_version is missing" << false;
        QTest::newRow("flow_version as number") << QByteArray(R"({"flow_version":1,"eligible":true,"show_onboarding":true})")
                                                << "onboarding state.flow_version must be a text" << false;
        QTest::newRow("a list") << QByteArray("[]") << "onboarding state must be an object" << false;
    }
    void stateReplies()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        QFETCH(bool, show);
        Rig r;
        // The reply is given as raw JSON because the showOnboarding and flowVersion fields could
        // not express a missing or mistyped member.
        r.state().rawStateData = data;
        const auto state = awaitTask(r.repository.getState());
        // An empty error column means the reply must parse. In the failing rows the show column is
        // not looked at.
        QCOMPARE(state.isError(), !error.isEmpty());
        if (state.isError())
            QCOMPARE(formatMessage(state), error);
        else
            QCOMPARE(state.value(), (OnboardingState{QStringLiteral("resume_first_v1"), show}));
    }

    void dismissAndValueSeenBodies()
    {
        Rig r;
        // Starts as true so that the false in the reply below can only come from the dismissal.
        r.state().showOnboarding = true;
        const auto dismissed = awaitTask(r.repository.dismiss());
        QVERIFY(dismissed.isOk());
        QVERIFY(!dismissed.value().showOnboarding);
        QVERIFY(dismissed.value().isSupported());
        QVERIFY(awaitTask(r.repository.markValueSeen(QStringLiteral("topic"), 9)).isOk());
        const auto &requests = r.service().requests();
        QCOMPARE(requests.at(0).body, QByteArray(R"({"flow_version":"resume_first_v1"})"));
        // Bodies are compared byte for byte, so member order counts: the attempt id comes before
        // the insight kind, although markValueSeen takes them the other way round.
        QCOMPARE(requests.at(1).body,
                 QByteArray(R"({"flow_version":"resume_first_v1","resume_analysis_attempt_id":9,"insight_kind":"topic"})"));
        QVERIFY(!requests.at(0).header("authorization").isEmpty());

        // A non-positive attempt sends nothing.
        const auto refused = awaitTask(r.repository.markValueSeen(QStringLiteral("probe_map"), 0));
        // Zero is the largest value that is refused. The error arises before a request is made, so
        // the log still holds the two earlier calls.
        QCOMPARE(formatMessage(refused), QStringLiteral("resumeAnalysisAttemptId must be positive."));
        QCOMPARE(r.service().requests().size(), 2);
    }

    // What the entry answers (an unanswered question when a read failed), the calls it makes,
    // what it does to the record, and whether a second question asks the service again.
    void shouldOpen_data()
    {
        QTest::addColumn<QString>("record"); // "", "plain" or "trial"
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<int>("failingReads");
        QTest::addColumn<int>("failingLists");
        QTest::addColumn<bool>("hasResume");
        QTest::addColumn<bool>("hasScope");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("recordKept");
        QTest::addColumn<bool>("decided"); // a second question makes no call
        const QString flow = QStringLiteral("resume_first_v1");
        const QString state = QStringLiteral("/api/onboarding/state");
        const QString list = QStringLiteral("/api/resumes");
        // Without a record the service's yes is not enough: the resume list is asked too, and only
        // an empty one opens onboarding. Answering creates no record.
        QTest::newRow("new account") << "" << true << flow << 0 << 0 << false << true << Answer::open
                                     << QStringList{state, list} << false << false;
        // The same account with one resume is closed, and that answer is settled: asking again
        // makes no call.
        QTest::newRow("account with a resume")
            << "" << true << flow << 0 << 0 << true << true << Answer::closed << QStringList{state, list} << false << true;
        // A mock session in the record decides alone. The service would say no here, but it is not
        // asked.
        QTest::newRow("trial under way: no call")
            << "trial" << false << flow << 0 << 0 << false << true << Answer::open << QStringList{} << true << false;
        // Once a record exists the resume list no longer matters: there is a resume, yet the
        // answer is open and only the state is read.
        QTest::newRow("onboarding under way") << "plain" << true << flow << 0 << 0 << true << true << Answer::open
                                              << QStringList{state} << true << false;
        // A no from the service also removes the progress record.
        QTest::newRow("service closed it") << "plain" << false << flow << 0 << 0 << false << true << Answer::closed
                                           << QStringList{state} << false << true;
        // The service says show, but for a flow that is not supported, so this ends like a no:
        // closed, record removed, not asked again.
        QTest::newRow("another flow") << "plain" << true << QStringLiteral("resume_first_v2") << 0 << 0 << false << true
                                      << Answer::closed << QStringList{state} << false << true;
        // A failed read settles nothing, so the record must stay; removing it would lose progress
        // over a passing fault.
        QTest::newRow("state fails: asked again") << "plain" << true << flow << 1 << 0 << false << true << Answer::unknown
                                                  << QStringList{state} << true << false;
        QTest::newRow("new account, state fails") << "" << true << flow << 1 << 0 << false << true << Answer::unknown
                                                  << QStringList{state} << false << false;
        // The state alone said yes, but without the list it is not known whether the account has a
        // resume, so the answer is unknown rather than open.
        QTest::newRow("resume list fails: asked again") << "" << true << flow << 0 << 1 << false << true
                                                        << Answer::unknown << QStringList{state, list} << false << false;
        // The scope comes first: without it there is no record to look up, and no request is sent.
        QTest::newRow("no account") << "" << true << flow << 0 << 0 << false << false << Answer::unknown << QStringList{}
                                    << false << false;
    }
    void shouldOpen()
    {
        QFETCH(QString, record);
        QFETCH(bool, show);
        QFETCH(QString, flow);
        QFETCH(int, failingReads);
        QFETCH(int, failingLists);
        QFETCH(bool, hasResume);
        QFETCH(bool, hasScope);
        QFETCH(Answer, answer);
        QFETCH(QStringList, calls);
        QFETCH(bool, recordKept);
        QFETCH(bool, decided);
        Rig r;
        r.state().showOnboarding = show;
        r.state().flowVersion = flow;
        r.state().failingStateReads = failingReads;
        resumeRoutesState(r.service()).failingLists = failingLists;
        if (hasResume)
            r.addResume();
        if (!hasScope)
            r.scopes.scope.reset();
        // Both kinds start as a fresh record; the session id 5 is all that makes one a trial.
        // Writing it makes no service call and so does not disturb the log.
        if (!record.isEmpty()) {
            OnboardingProgress p = OnboardingProgress::fresh(kScope, 1);
            if (record == QLatin1String("trial"))
                p.mockSessionId = 5;
            QVERIFY(awaitTask(r.store.write(p)).isOk());
        }

        QCOMPARE(awaitTask(r.entry.answer()), answer);
        QCOMPARE(r.callsMade(), calls);
        // Looks the record up by kScope directly, not through the scope provider, so it also works
        // in the row without an account.
        QCOMPARE(awaitTask(r.store.read(kScope)).value().has_value(), recordKept);

        // Must come after the first log was compared and before the second question, so that the
        // log then shows the second question's calls alone.
        r.service().clearRequests();
        const bool again = awaitTask(r.entry.shouldOpen());
        // The settled rows are all closed ones, so the second answer is no and costs no call. Two
        // cases are left out of the check below because they make no call either time: the trial
        // and the missing account.
        if (decided) {
            QVERIFY(!again);
            QCOMPARE(r.callsMade(), QStringList());
        } else if (hasScope && !record.startsWith(QLatin1String("trial"))) {
            QVERIFY(!r.callsMade().isEmpty()); // the question goes to the service again
        }
    }
};

QTEST_GUILESS_MAIN(TestOnboardingEntry)
#include "tst_onboarding_entry.moc"
