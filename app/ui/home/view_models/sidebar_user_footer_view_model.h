#pragma once

#include "domain/models/resume/resume_import_job.h"
#include "domain/models/user/user_profile.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AuthRepository;
class PaywallService;
class ResumeImportCoordinator;
class UserProfileStore;
class UserRepository;

// Who is signed in and their balance, at the foot of the sidebar. Shows the profile store's
// profile and follows it, whoever read it; reads the profile itself at start, after a
// purchase from here and when an import's billing changes, one read after another.
class SidebarUserFooterViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the navigation shell")
    Q_PROPERTY(CommandBase *profile READ profileCommandBase CONSTANT FINAL)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed FINAL)
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY changed FINAL)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed FINAL)
    // The purchase button: the paywall; a purchase reads the balance again.
    Q_PROPERTY(CommandBase *buyPoints READ buyPointsCommandBase CONSTANT FINAL)

public:
    // The server jobs of the import sessions, in the coordinator's order (none: no job yet).
    using ImportJobs = std::function<QList<std::optional<ResumeImportJob>>()>;

    // profiles, imports and paywall may be null (without profiles: the footer's own reads).
    SidebarUserFooterViewModel(UserRepository *users, AuthRepository *auth, UserProfileStore *profiles,
                               ResumeImportCoordinator *imports, ImportJobs importJobs,
                               PaywallService *paywall = nullptr, QObject *parent = nullptr);
    ~SidebarUserFooterViewModel() override;

    // The phone as the footer shows it: without "+86" (or a lone "+"), middle four masked
    // once at least seven characters remain.
    static QString maskPhone(const QString &phone);
    // One text per job that reached the server: id, version, billing method, billed points.
    static QString importSignature(const QList<std::optional<ResumeImportJob>> &jobs);

    Command0<UserProfile> *profileCommand() const { return m_profileCommand; }
    std::optional<UserProfile> profile() const;
    bool hasProfile() const { return profile().has_value(); }
    QString phoneText() const;
    QString balanceText() const;

    // Appends one profile read to the queue.
    void queueRefresh();
    // Ok(whether points were bought).
    Command0<bool> *buyPoints() const { return m_buyPoints; }
    // The paywall opened from the footer has closed.
    void purchaseFinished(bool completed);
    // The user confirmed the sign-out.
    Q_INVOKABLE void logout();
    void dispose();

signals:
    void changed();

private:
    CommandBase *profileCommandBase() const { return m_profileCommand; }
    CommandBase *buyPointsCommandBase() const { return m_buyPoints; }
    QCoro::Task<Result<bool>> _buyPoints();
    QCoro::Task<> drainRefreshes();
    void onImportsChanged();

    UserRepository *m_users;
    QPointer<AuthRepository> m_auth;
    QPointer<UserProfileStore> m_profiles;
    QPointer<ResumeImportCoordinator> m_importNotifier;
    ImportJobs m_importJobs;
    QPointer<PaywallService> m_paywall;
    Command0<UserProfile> *m_profileCommand;
    Command0<bool> *m_buyPoints;
    QString m_importSignature;
    int m_queuedRefreshes = 0;
    bool m_refreshing = false;
    bool m_disposed = false;
};
