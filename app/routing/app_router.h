#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class AnalyticsContextProvider;
class AppAnalyticsService;
class AuthRepository;

enum class RoutePageKind { standard, noTransition, materialsSubpage };

// What one location shows: the screen, how its page behaves and what the route hands it.
struct RoutePage {
    QString location;     // as navigated to, with its query
    QString path;         // the matched path
    QString screen;       // the screen the route builds
    RoutePageKind kind = RoutePageKind::standard;
    bool inShell = false; // a page of the navigation shell
    QVariantMap arguments;
    QVariant extra;
};

struct RouteResolution {
    std::optional<RoutePage> page; // absent: the router's error
    QStringList visited;           // every location evaluated, in order
    QString error;
};

// One page on a navigator's stack. A shell entry holds the shell's own stack.
class RouteEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString location READ location CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString screen READ screen CONSTANT)
    Q_PROPERTY(bool animated READ animated CONSTANT)
    Q_PROPERTY(bool isShell READ isShell CONSTANT)
    Q_PROPERTY(QUrl componentUrl READ componentUrl CONSTANT)
    Q_PROPERTY(QVariantMap arguments READ arguments CONSTANT)
    Q_PROPERTY(QVariant extra READ extra CONSTANT)
    Q_PROPERTY(QList<RouteEntry *> children READ children NOTIFY childrenChanged)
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
    QVariant extra() const { return m_page.extra; }
    QList<RouteEntry *> children() const { return m_children; }

    // Shell stack operations.
    void resetChildren(RouteEntry *child);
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
    RoutePage m_page;
    bool m_isShell;
    QUrl m_componentUrl;
    QList<RouteEntry *> m_children;
};

// Maps every location of the main window to a screen behind the sign-in guard, keeps the
// root and shell page stacks, and records a viewed screen for every new screen reached.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QList<RouteEntry *> stack READ stack NOTIFY stackChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    static constexpr int kRedirectLimit = 5;

    AppRouter(AuthRepository *auth, QObject *parent = nullptr);
    ~AppRouter() override;

    // Given the location path; records a viewed screen when the path maps to a new one.
    using ScreenTracker = std::function<void(const QString &path)>;
    void setScreenTracker(ScreenTracker tracker) { m_trackRouteScreen = std::move(tracker); }

    // Given a screen name; returns the screen that was current (for pages pushed outside
    // the route table).
    using ScreenEnterTracker = std::function<void(const QString &screenName)>;
    void setScreenEnterTracker(ScreenEnterTracker tracker) { m_enterScreen = std::move(tracker); }

    // Records "screen_viewed" for every new screen: route changes map through the context's
    // route table, tracked pushes enter their screen by name.
    void setAnalytics(AnalyticsContextProvider *context, AppAnalyticsService *analytics);

    // Where a screen's QML lives; screens without one show a placeholder page.
    static void registerScreen(const QString &screen, const QUrl &url);
    static QUrl componentUrlFor(const QString &screen);

    // The guard: signed-out users stay on the sign-in pages, signed-in users away from them.
    static std::optional<QString> guardRedirect(const QString &path, bool signedIn);
    // The route's own redirect, after the guard; also tells whether the path has a route.
    static std::optional<QString> routeRedirect(const QString &location, const QVariant &extra, bool *known = nullptr);
    // The page a location builds once no redirect applies.
    static RoutePage buildPage(const QString &location, const QVariant &extra);

    // Runs the guard and route redirects until a page stays, at most kRedirectLimit times.
    QCoro::Task<RouteResolution> resolve(QString location, QVariant extra);

    QString location() const;
    QList<RouteEntry *> stack() const { return m_stack; }
    QString error() const { return m_error; }
    RouteEntry *top() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    // The page the user sees: the shell's top page when the top is the shell.
    RouteEntry *visibleEntry() const;

    // Replaces the navigation stack with the location.
    Q_INVOKABLE void go(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE void push(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE bool canPop() const;
    Q_INVOKABLE void pop(const QVariant &result = {});
    // Pushes and waits for the page's result.
    QCoro::Task<QVariant> pushForResult(const QString &location, const QVariant &extra = {});
    // Pushes a page that is not in the route table, recording it as a viewed screen, onto
    // the nearest navigator (the shell's when the shell is on top) or the root one; waits
    // for the result the page is popped with.
    QCoro::Task<QVariant> pushTrackedScreen(const QUrl &component, const QString &screenName,
                                            const QVariantMap &properties = {}, bool fullscreenDialog = false,
                                            bool rootNavigator = false);
    Q_INVOKABLE void pushTracked(const QUrl &component, const QString &screenName,
                                 const QVariantMap &properties = {}, bool fullscreenDialog = false,
                                 bool rootNavigator = false);
    // Shows a web page inside the app (page name "webPage"); completes when it is popped.
    // Only http(s) pages open; anything else is refused and logged.
    QCoro::Task<> openWebPage(const QString &title, const QString &url);
    Q_INVOKABLE void showWebPage(const QString &title, const QString &url);
    // Re-evaluates the current location (the guard after a sign-in change).
    void refresh();
    // Completes when every queued navigation has been applied.
    QCoro::Task<> settled();
    void dispose();

signals:
    void locationChanged();
    void stackChanged();
    void errorChanged();
    void rootReset();
    void rootPushed(RouteEntry *entry);
    void rootPopped();
    void idle();

private:
    enum class Op { go, push, refresh };
    struct Request {
        Op op;
        QString location;
        QVariant extra;
        std::shared_ptr<QPointer<RouteEntry>> created;
    };

    void enqueue(Request request);
    QCoro::Task<> drain();
    void apply(const Request &request, const RouteResolution &resolution);
    RouteEntry *makeEntry(const RoutePage &page, QObject *parent);
    void setError(const QString &error);

    QPointer<AuthRepository> m_auth;
    ScreenTracker m_trackRouteScreen;
    ScreenEnterTracker m_enterScreen;
    QList<RouteEntry *> m_stack;
    std::deque<Request> m_queue;
    bool m_draining = false;
    bool m_disposed = false;
    QString m_error;
};
