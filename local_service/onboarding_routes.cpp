/*
 * Answers whether an account is offered the onboarding, and records its dismissal and the moment
 * its value was seen. The signed state and dismissal routes, like the two unsigned test routes,
 * report through sendState, from one state object that is looked up afresh on each request.
 * onboardingOffered decides the offer: a forced value wins, and otherwise eligibility, past
 * dismissals and stored resumes count. Show and hide set that forced value, and a dismissal clears
 * it.
 */
#include "onboarding_routes.h"

#include "account_routes.h"
#include "analysis_stand_in.h"
#include "resume_routes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;
using Account = AccountStandIn::Account;

// An unset time is written as an explicit null, so the reply keeps the member instead of dropping
// it.
QJsonValue orNull(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

void sendState(const Responder &responder, const OnboardingRoutesState &state, bool offered)
{
    // The raw text is pasted in unparsed, which lets a test deliver a malformed or wrongly typed
    // data member; offered is then ignored.
    if (state.rawStateData) {
        LocalService::sendRaw(responder, R"({"code":0,"msg":"ok","data":)" + *state.rawStateData + "}",
                              "application/json");
        return;
    }
    LocalService::sendJson(responder,
                           LocalService::envelope(QJsonObject{{QStringLiteral("flow_version"), state.flowVersion},
                                                              {QStringLiteral("eligible"), state.eligible},
                                                              {QStringLiteral("show_onboarding"), offered},
                                                              {QStringLiteral("dismissed_at"), orNull(state.dismissedAt)},
                                                              {QStringLiteral("value_seen_at"), orNull(state.valueSeenAt)},
                                                              {QStringLiteral("mock_started_at"), QJsonValue::Null}}));
}

void sendServerError(const Responder &responder)
{
    LocalService::sendJson(responder, LocalService::envelope(QJsonValue::Undefined, 500, QStringLiteral("failed")),
                           QHttpServerResponder::StatusCode::InternalServerError);
}

} // namespace

OnboardingRoutesState &onboardingRoutesState(LocalService &service)
{
    return analysis_stand_in::stateOf<OnboardingRoutesState>(service, QStringLiteral("onboardingRoutesState"));
}

bool onboardingOffered(LocalService &service, const QString &userId)
{
    const OnboardingRoutesState &state = onboardingRoutesState(service);
    // Tested for being set, not for its value: a forced false must also end the decision here.
    if (state.showOnboarding)
        return *state.showOnboarding;
    // The resume list is the service's and is not filtered by userId, so one stored resume ends
    // the offer for other accounts as well.
    return state.eligible && !state.dismissedBy.contains(userId) && resumeRoutesState(service).records.isEmpty();
}

void registerOnboardingRoutes(LocalService &service)
{
    service.addRoute("GET", QStringLiteral("/api/onboarding/state"),
                     signedRoute(service, [&service](const Request &, const Responder &responder, Account &account) {
                         OnboardingRoutesState &state = onboardingRoutesState(service);
                         // Counts down per read: 2 makes two reads fail and the third answer
                         // normally.
                         if (state.failingStateReads > 0) {
                             --state.failingStateReads;
                             sendServerError(responder);
                             return;
                         }
                         sendState(responder, state, onboardingOffered(service, account.userId));
                     }));
    service.addRoute("POST", QStringLiteral("/api/onboarding/dismiss"),
                     signedRoute(service, [&service](const Request &request, const Responder &responder, Account &account) {
                         OnboardingRoutesState &state = onboardingRoutesState(service);
                         // Tested before anything changes, so a failed dismissal leaves the offer
                         // in place for a retry.
                         if (state.failDismiss) {
                             sendServerError(responder);
                             return;
                         }
                         // Compared with the current state, so a test that changes flowVersion
                         // gets dismissals of the old flow refused.
                         if (request.jsonBody().value(QLatin1String("flow_version")).toString() != state.flowVersion) {
                             LocalService::sendBusinessError(responder, OnboardingRoutesState::kRefused,
                                                             QStringLiteral("unknown flow"));
                             return;
                         }
                         // Without this, a forced true from the show route would outlive the
                         // dismissal and offer the onboarding again at the next state read. The
                         // user id stored next keeps it away from this account, while others are
                         // judged by the usual rule.
                         state.showOnboarding.reset();
                         state.dismissedBy.insert(account.userId);
                         state.dismissedAt = QDateTime::currentMSecsSinceEpoch();
                         sendState(responder, state, false);
                     }));
    service.addRoute("POST", QStringLiteral("/api/onboarding/value-seen"),
                     signedRoute(service, [&service](const Request &request, const Responder &responder, Account &) {
                         OnboardingRoutesState &state = onboardingRoutesState(service);
                         const QJsonObject body = request.jsonBody();
                         const QJsonValue attempt = body.value(QLatin1String("resume_analysis_attempt_id"));
                         // A string or a missing member fails isDouble; 0 and negative numbers
                         // fail the second test. The id is only checked, not stored.
                         if (!attempt.isDouble() || attempt.toDouble() < 1) {
                             LocalService::sendBusinessError(responder, OnboardingRoutesState::kRefused,
                                                             QStringLiteral("invalid attempt"));
                             return;
                         }
                         state.valueSeenAt = QDateTime::currentMSecsSinceEpoch();
                         LocalService::sendJson(responder, LocalService::envelope(QJsonObject{}));
                     }));
    // For a test driving the real app against a running stand-in: the next sign-in is offered
    // the onboarding, until it is dismissed; or nobody is.
    service.addRoute("POST", QStringLiteral("/api/test/onboarding/show"),
                     [&service](const Request &, const Responder &responder) {
                         OnboardingRoutesState &state = onboardingRoutesState(service);
                         // Old dismissals are erased along with forcing the offer. When a later
                         // dismissal clears the forced value, only the account that made it is
                         // held back, not those that dismissed before the show.
                         state.showOnboarding = true;
                         state.dismissedAt.reset();
                         state.dismissedBy.clear();
                         sendState(responder, state, true);
                     });
    service.addRoute("POST", QStringLiteral("/api/test/onboarding/hide"),
                     [&service](const Request &, const Responder &responder) {
                         OnboardingRoutesState &state = onboardingRoutesState(service);
                         // Dismissals are left as they are, so the reply can still carry an
                         // earlier dismissed_at.
                         state.showOnboarding = false;
                         sendState(responder, state, false);
                     });
}
