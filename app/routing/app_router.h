#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "routing/route_table.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class AnalyticsContextProvider;
class AppAnalyticsService;
class AuthRepository;
class ServiceContainer;
class SignedInDestination;

struct RouteResolution {
    std::optional<RoutePage> page; // absent: the router's error
    QStringList visited;           // every location evaluated, in order
    QString error;                 // for the user, translated
    QString logText;               // the same in English, for the log
    bool signedIn = false;         // someone was signed in when the page was decided
};

// One page on a navigator's stack. A shell entry holds the shell's own stack. The entry owns
// its page's view model; both go once the page has left the stack and no view still shows it.
class RouteEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString location READ location CONSTANT FINAL)
    Q_PROPERTY(QString path READ path CONSTANT FINAL)
    Q_PROPERTY(QString screen READ screen CONSTANT FINAL)
    Q_PROPERTY(bool animated READ animated CONSTANT FINAL)
    Q_PROPERTY(bool isShell READ isShell CONSTANT FINAL)
    Q_PROPERTY(QUrl componentUrl READ componentUrl CONSTANT FINAL)
    Q_PROPERTY(QVariantMap arguments READ arguments CONSTANT FINAL)
    Q_PROPERTY(QVariant extra READ extra CONSTANT FINAL)
    // Made by the route's factory for this page alone; null when the page takes none.
    Q_PROPERTY(QObject *viewModel READ viewModel CONSTANT FINAL)
    Q_PROPERTY(QQmlListProperty<RouteEntry> children READ childList NOTIFY childrenChanged FINAL)
public:
    RouteEntry(RoutePage page, bool isShell, QUrl componentUrl, QObject *parent = nullptr);

    const RoutePage &page() const { return m_page; }
    QString location() const { return m_page.location; }
    QString path() const { return m_page.path; }
    QString screen() const { return m_isShell ? QStringLiteral("HomeScaffold") : m_page.screen; }
    bool animated() const { return m_page.kind == RoutePageKind::standard; }
    bool isShell() const { return m_isShell; }
    QUrl componentUrl() const { return m_componentUrl; }
    QVariantMap arguments() const { return m_page.arguments; }
    // One argument, typed for QML bindings; empty when it is missing or of another type.
    Q_INVOKABLE QString textArgument(const QString &name) const;
    Q_INVOKABLE QUrl urlArgument(const QString &name) const;
    // An object the opener handed over (a page that shows its opener's view model).
    Q_INVOKABLE QObject *objectArgument(const QString &name) const;
    QVariant extra() const { return m_page.extra; }
    QObject *viewModel() const { return m_viewModel; }
    QList<RouteEntry *> children() const { return m_children; }
    QQmlListProperty<RouteEntry> childList();

    // Takes ownership of an object nobody owns yet; set once, before any view sees the entry.
    // Refuses (false, logged) an object that already has a parent: it is someone else's, and
    // popping this page must not delete it.
    bool adoptViewModel(QObject *viewModel);

    // A view that shows this page: the entry and its view model stay until the view is
    // destroyed, so a page that animates out keeps its view model to the end.
    Q_INVOKABLE void attachView(QObject *view);

    // The page has left the stack: tells whoever waits for its result, then goes once no
    // view shows it any more.
    void release(const QVariant &result = {});

    // Shell stack operations.
    void resetChildren(RouteEntry *child);
    // Shows the tab of the page: its kept stack when it was left at that very location,
    // else a new page from make(); the stack left behind is kept for a later return. The
    // current tab's own first location goes back to that page as it is. firstPageOnly: a
    // kept stack comes back without the pages above its first one. False, with nothing
    // changed, when make() gives no page.
    bool showTab(const RoutePage &page, const std::function<RouteEntry *()> &make, bool firstPageOnly = false);
    // The pages showTab() with these arguments would take off the shell, the top one first.
    QList<RouteEntry *> pagesShowTabDrops(const RoutePage &page, bool firstPageOnly) const;
    // This page and every page it holds (a shell's stack and its kept tabs), the top one first.
    void collectPages(QList<RouteEntry *> &pages) const;
    void pushChild(RouteEntry *child);
    RouteEntry *popChild();

signals:
    void childrenChanged();
    void childPushed(RouteEntry *child);
    void childPopped();
    void childrenReset();
    // The page left the stack with this result.
    void popped(const QVariant &result);

private:
    void deleteWhenUnseen();

    RoutePage m_page;
    bool m_isShell;
    QUrl m_componentUrl;
    QObject *m_viewModel = nullptr;
    QList<RouteEntry *> m_children;
    QHash<QString, QList<RouteEntry *>> m_parkedTabs; // shell only: stacks of the tabs not shown
    QList<QPointer<QObject>> m_views;
    bool m_released = false;
};

// Maps every location of the main window to a screen behind the sign-in guard, keeps the
// root and shell page stacks, and records a viewed screen for every new screen reached.
// What each location shows is decided by a route table; the router keeps the stacks.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged FINAL)
    Q_PROPERTY(QQmlListProperty<RouteEntry> stack READ stackList NOTIFY stackChanged FINAL)
    Q_PROPERTY(bool canPop READ canPop NOTIFY canPopChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
public:
    static constexpr int kRedirectLimit = 5;

    // Without services (tests of the decisions alone) pages get no view models.
    explicit AppRouter(AuthRepository *auth, ServiceContainer *services = nullptr,
                       const RouteTable &routes = appRoutes(), QObject *parent = nullptr);
    ~AppRouter() override;
    // The container the pages' view models come from; none in tests of the decisions alone.
    ServiceContainer *services() const;

    // Given the path of each location shown, in order.
    using ScreenTracker = std::function<void(const QString &path)>;
    void setScreenTracker(ScreenTracker tracker) { m_trackRouteScreen = std::move(tracker); }

    // Records "screen_viewed" for every new screen: the screen name is the route row's.
    void setAnalytics(AnalyticsContextProvider *context, AppAnalyticsService *analytics);

    // The decisions of the main window's route table.
    static QUrl componentUrlFor(const QString &screen) { return appRoutes().componentUrlFor(screen); }
    static std::optional<QString> guardRedirect(const QString &path, bool signedIn)
    {
        return appRoutes().guardRedirect(path, signedIn);
    }
    static std::optional<QString> routeRedirect(const QString &location, const QVariant &extra,
                                                bool *known = nullptr)
    {
        return appRoutes().routeRedirect(location, extra, known);
    }
    static RoutePage buildPage(const QString &location, const QVariant &extra)
    {
        return appRoutes().buildPage(location, extra);
    }

    // Runs the guard and route redirects until a page stays, at most kRedirectLimit times.
    QCoro::Task<RouteResolution> resolve(QString location, QVariant extra);

    QString location() const;
    QList<RouteEntry *> stack() const { return m_stack; }
    QQmlListProperty<RouteEntry> stackList();
    bool canPop() const;
    QString error() const { return m_error; }
    RouteEntry *top() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    // The page the user sees: the shell's top page when the top is the shell.
    RouteEntry *visibleEntry() const;

    // Replaces the navigation stack with the location.
    Q_INVOKABLE void go(const QString &location, const QVariant &extra = {});
    // A navigation entry's press: like go(), but a shell tab kept at that location comes
    // back at its first page, without the pages that were pushed over it.
    Q_INVOKABLE void goToTabRoot(const QString &location);
    Q_INVOKABLE void push(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE void pop(const QVariant &result = {});
    // Pushes and waits for the page's result.
    QCoro::Task<QVariant> pushForResult(const QString &location, const QVariant &extra = {});
    // Shows a web page inside the app (page name "webPage"); completes when it is popped.
    // Only http(s) pages open; anything else is refused and logged.
    QCoro::Task<> openWebPage(const QString &title, const QString &url);
    Q_INVOKABLE void showWebPage(const QString &title, const QString &url);
    // Re-evaluates the current location (the guard after a sign-in change).
    void refresh();
    // A page on any stack checks its leave (RouteLeaveCheck): quitting would take it away.
    bool holdsLeaveChecks() const { return m_holdsLeaveChecks; }
    // Asks every page that checks its leave, the top one first, as quitting takes them all;
    // false as soon as one refuses.
    QCoro::Task<bool> mayQuit();
    // Completes when every queued navigation has been applied.
    QCoro::Task<> settled();
    void dispose();

signals:
    void locationChanged();
    void stackChanged();
    void canPopChanged();
    void errorChanged();
    void rootReset();
    void rootPushed(RouteEntry *entry);
    void rootPopped();
    void idle();
    void leaveChecksChanged();

private:
    QCoro::Task<> _goToStart();
    // Asks where the signed-in user belongs and opens the onboarding when it is due and the
    // home is what shows.
    QCoro::Task<> _offerOnboarding();
    // Asks once more, on the home, when the last question went unanswered.
    void askOnboardingAgain();

    enum class Op { go, push, refresh };
    struct Request {
        Op op;
        QString location;
        QVariant extra;
        std::shared_ptr<QPointer<RouteEntry>> created;
        bool tabRoot = false;
    };

    void enqueue(Request request);
    QCoro::Task<> drain();
    // The pages applying the request would take off their stacks, the top one first.
    QList<RouteEntry *> pagesLeaving(const Request &request, const RoutePage &page) const;
    // Asks each leaving page that checks its leave (RouteLeaveCheck), the top one first; false
    // as soon as one refuses.
    QCoro::Task<bool> leavingPagesAgree(QList<RouteEntry *> leaving);
    void apply(const Request &request, const RouteResolution &resolution);
    // Null when the route's factory gave an object it does not own (logged).
    RouteEntry *makeEntry(const RoutePage &page, QObject *parent);
    RouteEntry *makeShell(const RoutePage &page);
    // The navigation did not happen: the route's factory broke the ownership rule.
    void failNavigation(const RoutePage &page);
    void trackShown(const RoutePage &page);
    // Puts the in-app web page onto the nearest navigator.
    RouteEntry *pushUnrouted(const RoutePage &page, const QUrl &component, bool rootNavigator);
    void appendToRoot(RouteEntry *entry);
    // Emits what the stacks' change made different for bindings.
    void navigationChanged();
    void setError(const QString &error);

    QPointer<AuthRepository> m_auth;
    QPointer<ServiceContainer> m_services;
    SignedInDestination *m_destination = nullptr; // a container service: lives as long as the container
    RouteTable m_routes;
    ScreenTracker m_trackRouteScreen;
    QList<RouteEntry *> m_stack;
    std::deque<Request> m_queue;
    bool m_draining = false;
    bool m_disposed = false;
    QString m_error;
    QString m_location;
    bool m_canPop = false;
    bool m_offeringOnboarding = false;
    bool m_homeLeftSinceAsked = false; // the home has been left since the last question
    bool m_holdsLeaveChecks = false;
};
