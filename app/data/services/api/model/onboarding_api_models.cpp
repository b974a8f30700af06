/*
 * Decodes the onboarding reply through one labelled reader and builds the model from three checked
 * members.
 */
#include "onboarding_api_models.h"

#include "utils/json_read.h"

OnboardingStateApiModel OnboardingStateApiModel::fromJson(const QJsonValue &json)
{
    const json_read::Reader r = json_read::Reader::of(json, QStringLiteral("onboarding state"));
    return {r.string("flow_version"), r.boolean("eligible"), r.boolean("show_onboarding")};
}
