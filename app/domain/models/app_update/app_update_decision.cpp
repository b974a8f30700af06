/*
 * Builds the two fixed decisions made without an update offer, and the text forms of a decision
 * and a release. Both factories leave primaryUrl empty and set an action that offersUpdate
 * rejects.
 */
#include "app_update_decision.h"

#include "utils/text_form.h"

QString AppVersionRef::toString() const
{
    return TextForm("AppVersionRef").field("version", version).field("build", build).text();
}

AppUpdateDecision AppUpdateDecision::unsupportedPlatform(const AppVersionRef &running)
{
    AppUpdateDecision decision;
    decision.action = AppUpdateAction::unsupported;
    decision.current = running;
    decision.ttlSeconds = kDefaultTtlSeconds;
    return decision;
}

AppUpdateDecision AppUpdateDecision::managedByStore(const AppVersionRef &running)
{
    AppUpdateDecision decision;
    decision.action = AppUpdateAction::none;
    decision.current = running;
    // Target and current are the same release here, while unsupportedPlatform leaves the target
    // empty with build 0.
    decision.target = running;
    decision.ttlSeconds = 0;
    return decision;
}

QString AppUpdateDecision::toString() const
{
    // The action table has no entry for unsupported, so the second argument supplies its text.
    return TextForm("AppUpdateDecision")
        .field("action", kAppUpdateActionTable.toString(action, "unsupported"))
        .field("current", current)
        .field("target", target)
        .field("primaryUrl", primaryUrl)
        .field("downloadUrl", downloadUrl)
        .field("artifactSha256", artifactSha256)
        .field("artifactSize", artifactSize)
        .field("messageTitle", messageTitle)
        .field("messageBody", messageBody)
        .field("ttlSeconds", ttlSeconds)
        .text();
}
