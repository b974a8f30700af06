#pragma once

#include "account_routes.h"
#include "local_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// What the analysis stand-ins (resume and JD) share: priced tiers, one of them free once, and
// attempts that go from queued through running to their end, one step per read of their detail.
namespace analysis_stand_in {

// The routes' state, kept as a named child of the service and made on first use.
template <typename State>
State &stateOf(LocalService &service, const QString &name)
{
    // The holder has no meta-object of its own: found by name.
    class Holder : public QObject {
    public:
        using QObject::QObject;
        State state;
    };
    auto *holder = static_cast<Holder *>(service.findChild<QObject *>(name, Qt::FindDirectChildrenOnly));
    if (!holder) {
        holder = new Holder(&service);
        holder->setObjectName(name);
    }
    return holder->state;
}

// The tiers as the config route lists them.
template <typename State>
QJsonArray tiersJson(const State &state)
{
    QJsonArray tiers;
    for (const auto &tier : state.tiers)
        tiers.append(QJsonObject{{QStringLiteral("id"), tier.id},
                                 {QStringLiteral("label"), tier.label},
                                 {QStringLiteral("points"), tier.points},
                                 {QStringLiteral("free_quota"), tier.freeQuota}});
    return tiers;
}

template <typename State>
const typename State::Tier *findTier(const State &state, const QString &id)
{
    for (const auto &tier : state.tiers) {
        if (tier.id == id)
            return &tier;
    }
    return nullptr;
}

// The tier a create names, charged to the account; null, with the refusal answered, when it is
// unknown, its free run is used up or the points do not cover it.
template <typename State>
const typename State::Tier *chargeTier(State &state, const QString &tierId, AccountStandIn::Account &account,
                                       const LocalService::Responder &responder)
{
    const typename State::Tier *tier = findTier(state, tierId);
    if (!tier) {
        LocalService::sendBusinessError(responder, State::kUnknownTier, QStringLiteral("unknown tier"));
        return nullptr;
    }
    if (tier->freeQuota && state.freeQuotaUsed) {
        LocalService::sendBusinessError(responder, State::kFreeQuotaUsed, QStringLiteral("free quota used"));
        return nullptr;
    }
    if (account.points < tier->points) {
        LocalService::sendBusinessError(responder, State::kInsufficientPoints, QStringLiteral("insufficient points"));
        return nullptr;
    }
    account.points -= tier->points;
    if (tier->freeQuota)
        state.freeQuotaUsed = true;
    return tier;
}

// Queued until the first read (unless it never was active), running while reads remain, then
// as it ends.
inline QString attemptStatus(int reads, int activeReads, const QString &finalStatus)
{
    if (reads < 1 && activeReads > 0)
        return QStringLiteral("queued");
    if (reads < activeReads)
        return QStringLiteral("running");
    return finalStatus;
}

} // namespace analysis_stand_in
