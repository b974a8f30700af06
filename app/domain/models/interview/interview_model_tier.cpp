/*
 * Resolves a tier id to a shared tier, ending at defaultTier() when the id is empty or not found.
 * The loops dereference every entry, so the list must hold no null refs.
 */
#include "interview_model_tier.h"

InterviewModelTierRef InterviewModelTierCatalog::defaultTier() const
{
    for (const auto &tier : tiers) {
        if (tier->id == defaultTierId)
            return tier;
    }
    for (const auto &tier : tiers) {
        if (tier->isDefault)
            return tier;
    }
    return tiers.isEmpty() ? nullptr : tiers.first();
}

InterviewModelTierRef InterviewModelTierCatalog::tierForId(const QString &id) const
{
    if (id.isEmpty())
        return defaultTier();
    for (const auto &tier : tiers) {
        if (tier->id == id)
            return tier;
    }
    return defaultTier();
}
