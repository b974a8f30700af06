/*
 * Answers a navigation from a table of rows: the guard, the row's own redirect, then the page to
 * build. A row is found by its exact path once pathOf has taken off the query, the fragment and a
 * trailing slash. buildPage checks neither guard nor redirect, so the caller has to settle both
 * first.
 */
#include "route_table.h"

namespace {

const QUrl kShellUrl(QStringLiteral("qrc:/Kestrova/ui/core/widgets/HomeShell.qml"));
const QString kShellScreen = QStringLiteral("HomeScaffold");

QUrlQuery queryOf(const QString &location)
{
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    return q < 0 ? QUrlQuery() : QUrlQuery(location.mid(q + 1));
}

RouteRequest requestFor(const QString &location, const QVariant &extra)
{
    return {location, RouteTable::pathOf(location), queryOf(location), extra};
}

} // namespace

// "/a/?x=1" gives "/a", and both "" and "?x=1" give "/".
QString RouteTable::pathOf(const QString &location)
{
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    QString path = q < 0 ? location : location.left(q);
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        path.truncate(hash);
    if (path.isEmpty())
        return QStringLiteral("/");
    // The size check keeps "/" from being cut down to an empty path.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QUrl RouteTable::componentUrl(const char *qml)
{
    // Module files resolve inside the module's resources; tests may name any URL.
    static const QUrl moduleRoot(QStringLiteral("qrc:/Kestrova/"));
    return moduleRoot.resolved(QUrl(QString::fromUtf8(qml)));
}

// Expects a path already passed through pathOf. With duplicate paths the first row wins, and the
// pointer is good for as long as the rows behind the span.
const RouteRow *RouteTable::find(const QString &path) const
{
    for (const RouteRow &row : m_rows) {
        if (path == QLatin1String(row.path))
            return &row;
    }
    return nullptr;
}

std::optional<QString> RouteTable::analyticsScreen(const QString &location) const
{
    const RouteRow *row = find(pathOf(location));
    if (!row || !row->analytics)
        return std::nullopt;
    return QString::fromLatin1(row->analytics);
}

std::optional<QString> RouteTable::guardRedirect(const QString &path, bool signedIn) const
{
    // A path without a route is guarded like any signed-in page; the route lookup reports it.
    const RouteRow *row = find(path);
    const bool signInPage = row && row->guard == RouteGuard::signedOut;
    if (signedIn && signInPage)
        return QStringLiteral("/");
    // The row of "/landing" has to be guarded as signedOut, or a signed-out user would be sent
    // there again from there.
    if (!signedIn && !signInPage)
        return QStringLiteral("/landing");
    return std::nullopt;
}

std::optional<QString> RouteTable::routeRedirect(const QString &location, const QVariant &extra, bool *known,
                                                 ServiceContainer *services) const
{
    RouteRequest request = requestFor(location, extra);
    request.services = services;
    const RouteRow *row = find(request.path);
    // Set before the early return, so a caller can tell a route without a redirect from a path
    // without a route.
    if (known)
        *known = row != nullptr;
    if (!row || !row->redirect)
        return std::nullopt;
    return row->redirect(request);
}

RoutePage RouteTable::buildPage(const QString &location, const QVariant &extra) const
{
    // The request's services stay null here; only routeRedirect fills them in, so argument
    // builders cannot count on them.
    RouteRequest request = requestFor(location, extra);
    RoutePage page;
    page.location = location;
    page.path = request.path;
    page.extra = extra;
    const RouteRow *row = find(request.path);
    // An unknown path gives a page with no screen, component or view model factory.
    if (!row)
        return page;
    page.kind = row->kind;
    page.inShell = row->inShell;

    // With a fallback, the screen, arguments, component and view model factory come from the
    // fallback's row, while path, kind and inShell stay those of the row asked for.
    const RouteRow *shown = row;
    std::optional<QVariantMap> arguments = row->arguments ? row->arguments(request) : QVariantMap();
    if (!arguments && row->fallback) {
        // The fallback screen is built as if reached without an extra.
        shown = find(QString::fromLatin1(row->fallback));
        Q_ASSERT_X(shown, "RouteTable", "a fallback names a path without a row");
        if (!shown)
            shown = row;
        request.extra = QVariant();
        arguments = shown->arguments ? shown->arguments(request) : QVariantMap();
    }
    page.screen = QString::fromLatin1(shown->screen);
    // Falling back happens once: if the arguments are still missing, the screen shown gets an
    // empty map.
    page.arguments = arguments.value_or(QVariantMap());
    page.component = componentUrl(shown->qml);
    page.viewModel = shown->viewModel;
    return page;
}

QUrl RouteTable::componentUrlFor(const QString &screen) const
{
    // The shell's frame is known by name here, ahead of the rows.
    if (screen == kShellScreen)
        return kShellUrl;
    for (const RouteRow &row : m_rows) {
        if (screen == QLatin1String(row.screen))
            return componentUrl(row.qml);
    }
    return {};
}

std::optional<qint64> queryInt(const QUrlQuery &query, const QString &key)
{
    if (!query.hasQueryItem(key))
        return std::nullopt;
    // "12" gives 12 and "-3" gives -3; "", "12a" and a number beyond qint64 leave ok false and
    // give nothing.
    bool ok = false;
    const qint64 value = query.queryItemValue(key, QUrl::FullyDecoded).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QVariant optionalToVariant(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}
