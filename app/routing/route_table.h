#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <optional>
#include <span>

class QObject;
class ServiceContainer;

enum class RoutePageKind { standard, noTransition, materialsSubpage };

// Who may see a route: the sign-in pages are for signed-out users only, every other page
// for signed-in users only.
enum class RouteGuard { signedIn, signedOut };

struct RoutePage;

// A location being evaluated: what the route's redirect and argument builder read.
struct RouteRequest {
    QString location; // as navigated to, with its query
    QString path;     // without query or fragment
    QUrlQuery query;
    QVariant extra;
    // What a redirect may read of the app's state; none in tests of the decisions alone.
    ServiceContainer *services = nullptr;
};

// A whole number from the query; nothing when the key is missing or not a number.
std::optional<qint64> queryInt(const QUrlQuery &query, const QString &key);
// An argument that may be absent: an invalid QVariant then.
QVariant optionalToVariant(const std::optional<qint64> &value);

// Nothing to stay, else the location to go to instead.
using RouteRedirect = std::optional<QString> (*)(const RouteRequest &request);
// The screen's arguments, read from the query and the typed extra. Nothing: the request
// does not fit this screen and the row's fallback screen is shown at the same location.
using RouteArguments = std::optional<QVariantMap> (*)(const RouteRequest &request);
// A new view model for the page, owned by the page's stack entry; nullptr: the page takes none.
// Only an object the factory made itself: one that already has a parent fails the navigation.
using RouteViewModelFactory = QObject *(*)(ServiceContainer &services, const RoutePage &page);

// One route: a path and everything the router decides for it.
struct RouteRow {
    const char *path;
    const char *screen;
    const char *analytics = nullptr; // the screen name analytics records; none: entering records nothing
    const char *qml = nullptr;       // the page's QML file, relative to the Kestrova module
    RoutePageKind kind = RoutePageKind::standard;
    bool inShell = false;           // a page of the navigation shell's own navigator
    RouteGuard guard = RouteGuard::signedIn;
    RouteRedirect redirect = nullptr;   // runs after the guard
    RouteArguments arguments = nullptr; // none: the screen takes no arguments
    const char *fallback = nullptr;     // the row whose screen shows when the arguments do not fit
    RouteViewModelFactory viewModel = nullptr;
};

// What one location shows: the screen, how its page behaves and what the route hands it.
struct RoutePage {
    QString location;     // as navigated to, with its query
    QString path;         // the matched path
    QString screen;       // the screen the route builds
    RoutePageKind kind = RoutePageKind::standard;
    bool inShell = false; // a page of the navigation shell
    QVariantMap arguments;
    QVariant extra;
    QUrl component;
    RouteViewModelFactory viewModel = nullptr;
};

// A new view model for the navigation shell's frame, owned by the shell's entry.
using RouteShellViewModelFactory = QObject *(*)(ServiceContainer &services);

// The decisions over a table of routes; no state, no QML.
class RouteTable {
public:
    constexpr explicit RouteTable(std::span<const RouteRow> rows, RouteShellViewModelFactory shellViewModel = nullptr)
        : m_rows(rows), m_shellViewModel(shellViewModel)
    {
    }

    std::span<const RouteRow> rows() const { return m_rows; }
    RouteShellViewModelFactory shellViewModel() const { return m_shellViewModel; }
    const RouteRow *find(const QString &path) const;
    // The screen name analytics records for a location; none for a location without one.
    std::optional<QString> analyticsScreen(const QString &location) const;

    // The guard: signed-out users stay on the sign-in pages, signed-in users away from them.
    std::optional<QString> guardRedirect(const QString &path, bool signedIn) const;
    // The route's own redirect, after the guard; also tells whether the path has a route.
    std::optional<QString> routeRedirect(const QString &location, const QVariant &extra,
                                         bool *known = nullptr, ServiceContainer *services = nullptr) const;
    // The page a location builds once no redirect applies.
    RoutePage buildPage(const QString &location, const QVariant &extra) const;
    // Where the named screen's QML lives.
    QUrl componentUrlFor(const QString &screen) const;

    static QString pathOf(const QString &location);
    static QUrl componentUrl(const char *qml);

private:
    std::span<const RouteRow> m_rows;
    RouteShellViewModelFactory m_shellViewModel = nullptr;
};

// The main window's routes.
const RouteTable &appRoutes();
