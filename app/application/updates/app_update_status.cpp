/*
 * Keeps the last successful update decision and signals only when a new one differs by value.
 */
#include "app_update_status.h"

#include <QPointer>

AppUpdateStatus::AppUpdateStatus(AppUpdateRepository *repository, QObject *parent)
    : QObject(parent), m_repository(repository)
{
}

QCoro::Task<Result<AppUpdateDecision>> AppUpdateStatus::check(bool forceRefresh)
{
    QPointer<AppUpdateStatus> self = this;
    Result<AppUpdateDecision> decision = co_await m_repository->checkForUpdate(forceRefresh);
    // The object may be destroyed during the await, so self is tested before m_decision.
    if (self && decision.isOk() && (!m_decision || !(*m_decision == decision.value()))) {
        m_decision = decision.value();
        emit decisionChanged();
    }
    co_return decision;
}
