#pragma once

#include "data/repositories/app_update/app_update_repository.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

// The process's one answer to "is there a newer version": the service's last decision,
// whoever asked for it. The home's banner and the settings' check both read it, so a forced
// check on one screen changes what the other shows. Made by the container.
class AppUpdateStatus : public QObject {
    Q_OBJECT
public:
    explicit AppUpdateStatus(AppUpdateRepository *repository, QObject *parent = nullptr);

    AppUpdateRepository *repository() const { return m_repository; }
    // Asks the repository (its kept decision unless forced); an answer replaces the last one,
    // a failure leaves it.
    QCoro::Task<Result<AppUpdateDecision>> check(bool forceRefresh = false);
    const std::optional<AppUpdateDecision> &decision() const { return m_decision; }

signals:
    void decisionChanged();

private:
    AppUpdateRepository *m_repository;
    std::optional<AppUpdateDecision> m_decision;
};
