/*
 * Maps each location in the application to a screen name, a QML page and, in nearly every row, a
 * factory for its view model. A row may also hold a guard, a redirect, a function that builds the
 * page's arguments, and a fallback path. The small functions above the table read a request's
 * query and its typed extra. A redirect answers nullopt to stay or a path to leave, while an
 * arguments function answers nullopt when the page cannot open and the row's fallback should be
 * used. Redirect and arguments of one row lean on the same checks, so change them together.
 * appRoutes() wraps the rows and the shell's factory in one shared table.
 */
#include "route_table.h"

#include "routing/account_route_factories.h"
#include "routing/jd_analysis_route_factories.h"
#include "routing/knowledge_base_route_factories.h"
#include "routing/home_route_factories.h"
#include "routing/landing_route_factories.h"
#include "routing/pc_relay_route_factories.h"
#include "routing/written_test_route_factories.h"
#include "routing/mock_interview_route_factories.h"
#include "routing/onboarding_route_factories.h"
#include "routing/signed_in_destination.h"
#include "routing/resume_analysis_route_factories.h"
#include "routing/resume_route_factories.h"
#include "routing/route_extras.h"
#include "ui/auth/view_models/sms_login_view_model.h"
#include "ui/core/widgets/placeholder_view_model.h"
#include "ui/home/view_models/home_shell_view_model.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "application/rating/store_review_prompter.h"
#include "config/service_container.h"
#include "clock.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/purchase/paywall_service.h"
#include "ui/resume/view_models/materials_hub_view_model.h"
#include "ui/resume/view_models/resume_section_editor_view_model.h"
#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/interview/view_models/interview_screen_view_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "ui/written_test/view_models/written_test_copilot_view_model.h"
#include "routing/account_route_extras.h"
#include "routing/interview_route_extras.h"
#include "routing/resume_route_extras.h"

namespace {

// Screens this build does not have yet show the placeholder page, named after their route.
constexpr const char *kPlaceholder = "ui/core/widgets/PlaceholderScreen.qml";
// Screens without state of their own take the placeholder's view model (they show no title).
constexpr const char *kCopilotMain = "ui/interview/widgets/copilot/CopilotMainScreen.qml";
// Two rows show this page, "/jd-analysis" and the interview's JD picker. They share
// newJdAnalysisPage as well and differ only in the arguments they build, so a change to the page
// has to suit both.
constexpr const char *kJdAnalysisScreen = "ui/jd_analysis/widgets/JdAnalysisScreen.qml";
// Stands in for the written test's settings and scanner, is the target of the relay's fallback,
// and takes the session's place when kPhoneWrittenTestEnabled is false.
constexpr const char *kCopilotUnavailable = "ui/interview/widgets/copilot/CopilotUnavailableScreen.qml";
// Reached only through the session row, and only when kPhoneWrittenTestEnabled is true.
constexpr const char *kWrittenTestScreen = "ui/written_test/widgets/WrittenTestScreen.qml";

// The live mock interview runs on this desktop.
constexpr bool kLiveMockInterviewSupported = true;

// Uses nothing from the container, so a row with this factory works whatever services are
// registered.
QObject *newPlaceholder(ServiceContainer &, const RoutePage &page)
{
    // The path is the only input, which lets rows with different locations share the one factory.
    return new PlaceholderViewModel(page.path);
}

// Turns a condition for opening a page into a redirect's answer. With stay true the result is
// nullopt and the request goes on; stayWhen(false, "/resumes") gives "/resumes". Callers also pass
// pointers, where null counts as false and so sends the user away.
std::optional<QString> stayWhen(bool stay, const char *otherwise)
{
    // The second branch names std::optional<QString> in full because nullopt and a plain QString
    // have no common type for the conditional operator. The target is read as Latin-1, so keep
    // these paths to ASCII.
    return stay ? std::nullopt : std::optional<QString>(QString::fromLatin1(otherwise));
}

// Tells whether an extra holds exactly a T. Needed because QVariant::value<T>() does not fail on a
// mismatch: it returns a default-constructed T, which could pass for a real extra. An empty
// variant gives false.
template <typename T>
bool isValueOf(const QVariant &extra)
{
    // Compares types without trying conversions, so a variant that could merely be converted to T
    // is refused too.
    return extra.metaType() == QMetaType::fromType<T>();
}

// Opened without the landing page's extra (a sign-out, a code page going back), the
// agreement counts as accepted.
std::optional<QVariantMap> loginArguments(const RouteRequest &request)
{
    // The type test has to come first: the flag is read only from a real LoginRouteExtra. No extra
    // gives true, an extra with agreementAccepted false gives false.
    const bool accepted =
        !isValueOf<LoginRouteExtra>(request.extra) || request.extra.value<LoginRouteExtra>().agreementAccepted;
    // There is always a map to return, so the login row needs no fallback.
    return QVariantMap{{QStringLiteral("agreementAccepted"), accepted}};
}

// The login screen's LoginCodeRouteExtra, with its code sender: where the code went.
std::optional<QVariantMap> loginCodeArguments(const RouteRequest &request)
{
    // Each nullopt from this function leads to the row's fallback, "/login", where a code can be
    // requested again.
    if (!isValueOf<LoginCodeRouteExtra>(request.extra))
        return std::nullopt;
    // Copied out once so that the checks and the map below work on the same values.
    const auto extra = request.extra.value<LoginCodeRouteExtra>();
    // The right type is not enough. An extra without its sender or with an empty address is turned
    // down as well, so the page can count on having both.
    if (!extra.sms || extra.address.isEmpty())
        return std::nullopt;
    // Picks the key under which the address travels. Channels other than phone are treated as
    // email, so a new channel would need its own case here.
    const bool phone = extra.channel == LoginCodeRouteExtra::Channel::phone;
    // The map holds either "phoneNumber" or "email", never both, so the page can tell the channel
    // from the key that is present. The password reset flag goes along for both.
    return QVariantMap{{phone ? QStringLiteral("phoneNumber") : QStringLiteral("email"), extra.address},
                       {QStringLiteral("passwordResetAfterSms"), extra.passwordResetAfterSms}};
}

// Carries an optional JD attempt from the location to the workbench, for example 7 from
// "?jd_attempt=7".
std::optional<QVariantMap> mockWorkbenchArguments(const RouteRequest &request)
{
    // The key is in the map even when the location has no jd_attempt. A missing attempt is not
    // replaced by 0 here, unlike the live interview's session id further down.
    return QVariantMap{
        {QStringLiteral("jdAttemptId"), optionalToVariant(queryInt(request.query, QStringLiteral("jd_attempt")))}};
}

// Does not test the extra's type itself. The row's redirect does that and sends a request without
// a MockInterviewCreateRouteExtra to "/mock-interview", so keep the two in step.
std::optional<QVariantMap> mockCreateArguments(const RouteRequest &request)
{
    // Stored as QObject * rather than as the concrete class, so whoever reads the map needs no
    // knowledge of that class. The map holds a bare pointer and does not keep the view model
    // alive.
    return QVariantMap{{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(
                                                         request.extra.value<MockInterviewCreateRouteExtra>().viewModel.data())}};
}

// The session row uses this twice: its redirect to decide whether the page may open, and the view
// model factory below to get the copilot. One lookup keeps both in agreement.
CopilotViewModel *sessionCopilot(const QVariant &extra)
{
    // The extra holds a QPointer, so data() gives null once the home's copilot has been deleted. A
    // location kept from an earlier session then leads back to "/" just like one with no extra.
    return isValueOf<InterviewSessionRouteExtra>(extra) ? extra.value<InterviewSessionRouteExtra>().copilot.data()
                                                         : nullptr;
}

// The screen's own state around the home screen's copilot view model (the route extra).
QObject *newInterviewScreenViewModel(ServiceContainer &services, const RoutePage &page)
{
    // Takes the copilot straight from the page's extra, since this row has no arguments function.
    // The new object wraps that copilot and does not create a second one, so the session goes on
    // with the state the home gave it.
    return new InterviewScreenViewModel(sessionCopilot(page.extra), services.read<NotificationManager>(),
                                        services.read<StoreReviewPrompter>(), Clock::system(),
                                        services.read<PaywallService>());
}

// Two gates in order: whether this desktop can run a live interview, then whether the location
// names a usable session. They lead to different places, "/" and "/mock-interview".
std::optional<QString> mockLiveRedirect(const RouteRequest &request)
{
    // With the constant true this branch is not taken. Setting it to false would send every live
    // location home before its session id is looked at.
    if (!kLiveMockInterviewSupported)
        return QStringLiteral("/");
    // Empty when the query gives no session id, which is why the next line tests the optional
    // before reading it.
    const auto sessionId = queryInt(request.query, QStringLiteral("session_id"));
    // Ids start at 1: "?session_id=42" stays, while "?session_id=0" or no id at all goes to the
    // workbench.
    return stayWhen(sessionId && *sessionId >= 1, "/mock-interview");
}

// The extra counts only when it belongs to the session in the location.
std::optional<QVariantMap> mockLiveArguments(const RouteRequest &request)
{
    // The 0 only fills the gap for a missing id. The redirect above turns such a location away, as
    // it wants at least 1.
    const qint64 sessionId = queryInt(request.query, QStringLiteral("session_id")).value_or(0);
    // Stays empty unless the extra passes both tests below. Each value taken from it later
    // therefore needs a default.
    std::optional<MockInterviewLiveRouteExtra> live;
    // Without this test a foreign extra would become a default-constructed candidate and could be
    // compared as if it were real.
    if (isValueOf<MockInterviewLiveRouteExtra>(request.extra)) {
        // Kept apart from live until its session id has been checked.
        const auto candidate = request.extra.value<MockInterviewLiveRouteExtra>();
        // With 42 in the location and an extra for session 41, live stays empty and the page opens
        // session 42 on the defaults. Otherwise it would show one session's title while connected
        // to another's address.
        if (candidate.sessionId == sessionId)
            live = candidate;
    }
    // Both a missing extra and an extra without a title end as nullopt.
    const std::optional<QString> jdTitle = live ? live->jdTitle() : std::nullopt;
    // All five keys are present whatever the extra held. With no address in the extra, session 42
    // gets "/api/mock-interview/session?session_id=42", a path without a host. A missing title
    // becomes an invalid QVariant, not an empty text, and a missing trial flag becomes false. The
    // callback itself is not put in the map, only whether there is one.
    return QVariantMap{
        {QStringLiteral("sessionId"), sessionId},
        {QStringLiteral("webSocketUrl"),
         live && live->webSocketUrl
             ? *live->webSocketUrl
             : QStringLiteral("/api/mock-interview/session?session_id=") + QString::number(sessionId)},
        {QStringLiteral("jdTitle"), jdTitle ? QVariant(*jdTitle) : QVariant()},
        {QStringLiteral("onboardingTrial"), live && live->onboardingTrial ? *live->onboardingTrial : false},
        {QStringLiteral("hasCallback"), live && !live->callback.isNull()}};
}

// Relay enabled and written test allowed on this desktop; no purpose: the unavailable screen.
std::optional<QVariantMap> pcRelayArguments(const RouteRequest &request)
{
    // Both permissions are fixed, so of the values passed only the extra can change the outcome.
    const auto purpose = guardedPcRelayPurposeFromRouteExtra(request.extra, true, true);
    // The row names "/copilot/written-test/unavailable" as its fallback, and this is the case that
    // uses it.
    if (!purpose)
        return std::nullopt;
    // The enum is passed on as text. A purpose other than interview comes out as "writtenTest", so
    // one added to the enum needs a text of its own here.
    return QVariantMap{{QStringLiteral("purpose"), *purpose == PcRelayPurpose::interview
                                                        ? QStringLiteral("interview")
                                                        : QStringLiteral("writtenTest")}};
}

// Hands the import screen the id of the request it is to show. The row's redirect has already
// refused an empty one.
std::optional<QVariantMap> uploadArguments(const RouteRequest &request)
{
    // Decoded in the same way as in uploadRedirect, so the id that was tested is the id that is
    // passed on: "a%2Fb" becomes "a/b" in both. If the key is repeated, the first value counts.
    return QVariantMap{
        {QStringLiteral("requestId"), request.query.queryItemValue(QStringLiteral("request_id"), QUrl::FullyDecoded)}};
}

// Shared by the redirect and the arguments of "/resumes/all", so that both judge an extra alike.
// Null covers a wrong type as well as an extra whose hub is null.
MaterialsHubViewModel *allResumesHub(const QVariant &extra)
{
    return isValueOf<AllResumesRouteExtra>(extra) ? extra.value<AllResumesRouteExtra>().hub.data() : nullptr;
}

// The materials hub that opened the list, handed to the page in its arguments.
std::optional<QString> allResumesRedirect(const RouteRequest &request)
{
    // The hub is what the page runs on: its row has no view model factory, so without a hub there
    // would be nothing to list.
    return stayWhen(allResumesHub(request.extra), "/resumes");
}

// Looks the hub up again instead of getting it from the redirect, because the two functions share
// nothing but the request.
std::optional<QVariantMap> allResumesArguments(const RouteRequest &request)
{
    // The pointer is lent, not owned: the hub still belongs to whoever opened the list.
    return QVariantMap{{QStringLiteral("hub"), QVariant::fromValue<QObject *>(allResumesHub(request.extra))}};
}

// Keeps the import screen from opening without a request to follow.
std::optional<QString> uploadRedirect(const RouteRequest &request)
{
    // queryItemValue gives an empty text both for a missing key and for "request_id=", so one test
    // covers the two cases.
    return stayWhen(!request.query.queryItemValue(QStringLiteral("request_id"), QUrl::FullyDecoded).isEmpty(),
                    "/resumes");
}

// The resume editors open only from the resume view, with its typed extra.
std::optional<QString> redirectIfNoEditorExtra(const RouteRequest &request)
{
    // The six editor rows share this test and the newResumeSectionEditor factory. The test is
    // given only the extra, so it does not compare it with the section named in the path.
    return stayWhen(fitsResumeSectionEditor(request.extra), "/resumes");
}

// The landing page and both login pages carry this guard. Rows that leave it out take the default
// from RouteRow.
constexpr RouteGuard kSignedOut = RouteGuard::signedOut;
// Used by the six main pages of the shell. Being in the shell does not bring it along: the
// knowledge base rows and "/resumes/all" set inShell without it.
constexpr RoutePageKind kNoTransition = RoutePageKind::noTransition;
// Used by the knowledge base and its purchase page, which also sit in the shell.
constexpr RoutePageKind kMaterials = RoutePageKind::materialsSubpage;

// In the order the router matches them.
constexpr RouteRow kRoutes[] = {
    {.path = "/landing", .screen = "LandingScreen", .analytics = "landing", .qml = "ui/landing/widgets/LandingScreen.qml",
     .guard = kSignedOut, .viewModel = newLandingViewModel},
    {.path = "/login", .screen = "LoginScreen", .analytics = "sign_in", .qml = "ui/auth/widgets/LoginScreen.qml", .guard = kSignedOut,
     .arguments = loginArguments, .viewModel = newLoginViewModel},
    {.path = "/login/code", .screen = "LoginCodeScreen", .qml = "ui/auth/widgets/LoginCodeScreen.qml",
     .guard = kSignedOut, .arguments = loginCodeArguments, .fallback = "/login", .viewModel = newLoginCodeViewModel},

    // The navigation shell's pages.
    {.path = "/", .screen = "InterviewHomeScreen", .analytics = "home", .qml = "ui/home/widgets/InterviewHomeScreen.qml",
     .kind = kNoTransition, .inShell = true, .redirect = SignedInDestination::homeRouteRedirect, .viewModel = newInterviewHomeScreenModel},
    {.path = "/resumes", .screen = "ResumeListScreen", .analytics = "resume_list", .qml = "ui/resume/widgets/ResumeListScreen.qml",
     .kind = kNoTransition, .inShell = true, .viewModel = newMaterialsHubViewModel},
    {.path = "/copilot", .screen = "CopilotMainScreen", .analytics = "copilot_home", .qml = kCopilotMain, .kind = kNoTransition, .inShell = true,
     .viewModel = newPlaceholder},
    {.path = "/jd-analysis", .screen = "JdAnalysisScreen", .analytics = "jd_analysis", .qml = kJdAnalysisScreen,
     .kind = kNoTransition, .inShell = true, .arguments = jdAnalysisArguments, .viewModel = newJdAnalysisPage},
    {.path = "/mock-interview", .screen = "MockInterviewWorkbenchRouteOwner",
     .qml = "ui/mock_interview/widgets/MockInterviewWorkbenchScreen.qml", .kind = kNoTransition, .inShell = true,
     .arguments = mockWorkbenchArguments, .viewModel = newMockInterviewWorkbenchRouteOwner},
    {.path = "/settings", .screen = "SettingScreen", .analytics = "settings", .qml = "ui/settings/widgets/SettingScreen.qml",
     .kind = kNoTransition, .inShell = true, .viewModel = newSettingViewModel},

    {.path = "/onboarding", .screen = "OnboardingScreen", .analytics = "onboarding",
     .qml = "ui/onboarding/widgets/OnboardingScreen.qml", .viewModel = newOnboardingPage},
    {.path = "/settings/account-security", .screen = "AccountSecurityScreen",
     .qml = "ui/settings/widgets/AccountSecurityScreen.qml", .viewModel = newAccountSecurityViewModel},
    {.path = "/settings/font-size", .screen = "FontSizeScreen", .analytics = "font_size_settings", .qml = "ui/settings/widgets/FontSizeScreen.qml",
     .viewModel = newFontSizeViewModel},
    {.path = "/mock-interview/create", .screen = "MockInterviewCreateScreen",
     .qml = "ui/mock_interview/widgets/MockInterviewCreateScreen.qml",
     .redirect = [](const RouteRequest &r) { return stayWhen(isValueOf<MockInterviewCreateRouteExtra>(r.extra),
                                                             "/mock-interview"); },
     .arguments = mockCreateArguments, .viewModel = newMockInterviewCreatePage},
    {.path = "/mock-interview/live", .screen = "MockInterviewLiveScreen",
     .qml = "ui/mock_interview/widgets/MockInterviewLiveScreen.qml", .redirect = mockLiveRedirect,
     .arguments = mockLiveArguments, .viewModel = newMockInterviewLiveViewModel},
    {.path = "/copilot/interview/jd-picker", .screen = "JdAnalysisScreen", .qml = kJdAnalysisScreen,
     .redirect = [](const RouteRequest &r) { return stayWhen(isValueOf<InterviewJdPickerRouteExtra>(r.extra), "/"); },
     .arguments = jdPickerArguments, .viewModel = newJdAnalysisPage},
    {.path = "/copilot/interview/session", .screen = "InterviewScreen", .analytics = "interview_session",
     .qml = "ui/interview/widgets/copilot/InterviewScreen.qml",
     .redirect = [](const RouteRequest &r) { return stayWhen(sessionCopilot(r.extra), "/"); },
     .viewModel = newInterviewScreenViewModel},
    {.path = "/copilot/pc-relay", .screen = "PcRelayScreen", .qml = "ui/relay/widgets/PcRelayScreen.qml",
     .arguments = pcRelayArguments, .fallback = "/copilot/written-test/unavailable", .viewModel = newPcRelayViewModel},
    // The phone's written test has no desktop screen.
    {.path = "/copilot/written-test/settings", .screen = "CopilotUnavailableScreen", .analytics = "written_test_setup", .qml = kCopilotUnavailable,
     .viewModel = newPlaceholder},
    {.path = "/copilot/written-test/scanner", .screen = "CopilotUnavailableScreen", .qml = kCopilotUnavailable,
     .viewModel = newPlaceholder},
    // The session screen only where the build has the phone's written test.
    {.path = "/copilot/written-test/session", .screen = kPhoneWrittenTestEnabled ? "WrittenTestScreen" : "CopilotUnavailableScreen",
     .analytics = "written_test_session", .qml = kPhoneWrittenTestEnabled ? kWrittenTestScreen : kCopilotUnavailable,
     .redirect = [](const RouteRequest &r) { return stayWhen(writtenTestSessionCopilot(r.extra),
                                                             "/copilot/written-test/settings"); },
     .viewModel = kPhoneWrittenTestEnabled ? newWrittenTestScreenModel : newPlaceholder},
    {.path = "/copilot/written-test/unavailable", .screen = "CopilotUnavailableScreen", .qml = kCopilotUnavailable,
     .viewModel = newPlaceholder},
    {.path = "/knowledge-base", .screen = "KnowledgeBaseMainScreen", .analytics = "knowledge_base",
     .qml = "ui/knowledge_base/widgets/KnowledgeBaseScreen.qml", .kind = kMaterials, .inShell = true,
     .viewModel = newKnowledgeBasePageModel},
    {.path = "/knowledge-base/item", .screen = "KnowledgeBaseItemDisplayScreen", .analytics = "knowledge_base_item",
     .qml = "ui/knowledge_base/widgets/KnowledgeBaseItemDisplayScreen.qml", .redirect = knowledgeBaseItemRedirect,
     .viewModel = newKnowledgeBaseItemEditor},
    // Not tracked: the review page records no screen of its own.
    {.path = "/knowledge-base/import-review", .screen = "KnowledgeImportReviewScreen",
     .qml = "ui/knowledge_base/widgets/KnowledgeImportReviewScreen.qml", .redirect = knowledgeImportReviewRedirect,
     .viewModel = newKnowledgeImportReviewModel},
    {.path = "/write-my-answer", .screen = "WriteMyAnswerScreen", .analytics = "write_my_answer",
     .qml = "ui/knowledge_base/widgets/WriteMyAnswerScreen.qml", .redirect = writeMyAnswerRedirect,
     .viewModel = newWriteMyAnswerViewModel},
    {.path = "/knowledge-base/purchase", .screen = "KnowledgeBasePurchaseScreen", .analytics = "knowledge_base_purchase",
     .qml = "ui/knowledge_base/widgets/KnowledgeBasePurchaseScreen.qml", .kind = kMaterials, .inShell = true,
     .redirect = knowledgeBasePurchaseRedirect, .viewModel = newKnowledgeBasePurchasePage},
    {.path = "/resumes/upload", .screen = "AsyncResumeImportScreen", .analytics = "resume_import",
     .qml = "ui/resume/widgets/AsyncResumeImportScreen.qml", .redirect = uploadRedirect,
     .arguments = uploadArguments, .viewModel = newAsyncResumeImportViewModel},
    {.path = "/resumes/all", .screen = "AllResumesPage", .analytics = "resume_list_all",
     .qml = "ui/resume/widgets/AllResumesPage.qml", .inShell = true, .redirect = allResumesRedirect,
     .arguments = allResumesArguments},
    {.path = "/resumes/analysis-history", .screen = "ResumeAnalysisHistoryScreen",
     .analytics = "resume_analysis_history", .qml = "ui/resume_analysis/widgets/ResumeAnalysisHistoryScreen.qml",
     .redirect = resumeAnalysisHistoryRedirect, .viewModel = newResumeAnalysisHistoryModel},
    {.path = "/resumes/detail", .screen = "ResumeDisplayScreen", .qml = "ui/resume/widgets/ResumeDisplayScreen.qml",
     .redirect = resumeDetailRedirect, .arguments = resumeDetailArguments, .viewModel = newResumeDetailViewModel},
    {.path = "/resumes/editor/personal-info", .screen = "PersonalInfoEditorScreen", .analytics = "resume_editor",
     .qml = "ui/resume/widgets/resume_editors/PersonalInfoEditorScreen.qml", .redirect = redirectIfNoEditorExtra,
     .viewModel = newResumeSectionEditor},
    {.path = "/resumes/editor/experience", .screen = "ExperienceEditorScreen", .analytics = "resume_editor",
     .qml = "ui/resume/widgets/resume_editors/ListSectionEditorScreen.qml", .redirect = redirectIfNoEditorExtra,
     .viewModel = newResumeSectionEditor},
    {.path = "/resumes/editor/education", .screen = "EducationEditorScreen", .analytics = "resume_editor",
     .qml = "ui/resume/widgets/resume_editors/ListSectionEditorScreen.qml", .redirect = redirectIfNoEditorExtra,
     .viewModel = newResumeSectionEditor},
    {.path = "/resumes/editor/project", .screen = "ProjectEditorScreen", .analytics = "resume_editor",
     .qml = "ui/resume/widgets/resume_editors/ListSectionEditorScreen.qml", .redirect = redirectIfNoEditorExtra,
     .viewModel = newResumeSectionEditor},
    {.path = "/resumes/editor/custom-section", .screen = "CustomSectionEditorScreen", .analytics = "resume_editor",
     .qml = "ui/resume/widgets/resume_editors/CustomSectionEditorScreen.qml", .redirect = redirectIfNoEditorExtra,
     .viewModel = newResumeSectionEditor},
    {.path = "/resumes/editor/custom-section-existing", .screen = "CustomSectionEditorScreen", .analytics = "resume_editor",
     .qml = "ui/resume/widgets/resume_editors/CustomSectionEditorScreen.qml", .redirect = redirectIfNoEditorExtra,
     .viewModel = newResumeSectionEditor},
};

} // namespace

// Gives every caller the same table, built on the first call and kept until the program ends, so
// holding on to the reference is fine.
const RouteTable &appRoutes()
{
    // A local static is initialised once even if the first calls come from several threads.
    // kRoutes is a constant with static storage, so its rows and texts outlive the callers. The
    // rows are constexpr, so a lambda in them must stay without captures.
    static const RouteTable table{kRoutes, newHomeShellViewModel};
    return table;
}
