/*
 * Turns requested locations into a stack of page entries that QML shows. go, push and refresh only
 * queue a request. drain takes requests one at a time: resolve follows the redirects, the pages
 * about to go are asked whether they agree, and apply changes the stack without waiting in
 * between. Root entries sit in m_stack, while a shell entry holds its current tab's pages and the
 * parked stacks of other tabs. pop and pushUnrouted act at once, outside the queue. A removed
 * entry is released and deletes itself when no view is left.
 */
#include "app_router.h"

#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/services/analytics/analytics_context_provider.h"
#include "data/services/analytics/app_analytics_service.h"
#include "platform/app_lifecycle.h"
#include "routing/route_leave_check.h"
#include "routing/signed_in_destination.h"
#include "ui/core/utils/web_page.h"
#include "utils/detach.h"

#include <QCoroSignal>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRouter, "kestrova.router")

namespace {

// The name makeShell looks up for the shell's component, whichever page the shell opens with.
const QString kShellScreen = QStringLiteral("HomeScaffold");

// The router's own failures, shown in place of a page.
const char *const kNoRoute = QT_TRANSLATE_NOOP("AppRouter", "No route for location: %1");
const char *const kRedirectLoop = QT_TRANSLATE_NOOP("AppRouter", "Too many redirects: %1");
const char *const kNotOpened = QT_TRANSLATE_NOOP("AppRouter", "The page could not be opened: %1");

// Fills the text twice: translated for the user, and untranslated for the log, so log lines read
// the same in every interface language.
void fail(RouteResolution &resolution, const char *source, const QString &detail)
{
    resolution.error = AppRouter::tr(source).arg(detail);
    resolution.logText = QString::fromLatin1(source).arg(detail);
}

// A read-only view of a list of entries for QML.
QQmlListProperty<RouteEntry> readOnlyList(QObject *owner, QList<RouteEntry *> *list)
{
    // Only the count and at functions are supplied, so QML can index the list but not append to it
    // or clear it. The list is passed by address and read live, so it has to be a member that
    // lives as long as owner.
    return QQmlListProperty<RouteEntry>(
        owner, list,
        [](QQmlListProperty<RouteEntry> *p) { return static_cast<QList<RouteEntry *> *>(p->data)->size(); },
        [](QQmlListProperty<RouteEntry> *p, qsizetype i) { return static_cast<QList<RouteEntry *> *>(p->data)->at(i); });
}

} // namespace

RouteEntry::RouteEntry(RoutePage page, bool isShell, QUrl componentUrl, QObject *parent)
    : QObject(parent), m_page(std::move(page)), m_isShell(isShell), m_componentUrl(std::move(componentUrl))
{
}

QString RouteEntry::textArgument(const QString &name) const
{
    const QVariant value = m_page.arguments.value(name);
    // Nothing is converted: an argument stored as the number 5 gives an empty text, not "5".
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

QUrl RouteEntry::urlArgument(const QString &name) const
{
    const QVariant value = m_page.arguments.value(name);
    if (value.metaType() == QMetaType::fromType<QUrl>())
        return value.toUrl();
    // Text is accepted as well as a QUrl; any other type, or a missing argument, gives an empty
    // URL.
    return value.metaType() == QMetaType::fromType<QString>() ? QUrl(value.toString()) : QUrl();
}

QObject *RouteEntry::objectArgument(const QString &name) const
{
    const QVariant value = m_page.arguments.value(name);
    // The flag test keeps value() away from arguments that are not QObject pointers; those give
    // null.
    return value.metaType().flags().testFlag(QMetaType::PointerToQObject) ? value.value<QObject *>() : nullptr;
}

QQmlListProperty<RouteEntry> RouteEntry::childList()
{
    return readOnlyList(this, &m_children);
}

// Takes ownership by becoming the view model's parent, so the two die together. Null is accepted
// and means a page without a view model. An object that already has a parent belongs to someone
// else: it is refused and left untouched, and the caller drops the entry. May succeed with an
// object only once per entry.
bool RouteEntry::adoptViewModel(QObject *viewModel)
{
    Q_ASSERT(!m_viewModel);
    if (viewModel && viewModel->parent()) {
        qCWarning(lcRouter) << "the route of" << m_page.path << "gave a view model it does not own:"
                            << viewModel->metaObject()->className();
        return false;
    }
    m_viewModel = viewModel;
    if (m_viewModel)
        m_viewModel->setParent(this);
    return true;
}

// Remembers each view that shows this entry, because a page can leave the stack while its view
// still exists. A released entry stays alive until the last of these views is destroyed.
void RouteEntry::attachView(QObject *view)
{
    if (!view || m_views.contains(view))
        return;
    m_views.append(view);
    connect(view, &QObject::destroyed, this, [this](QObject *gone) {
        // Pointers that are already null go too, so the emptiness test in deleteWhenUnseen counts
        // living views only.
        m_views.removeIf([gone](const QPointer<QObject> &v) { return !v || v.data() == gone; });
        if (m_released)
            deleteWhenUnseen();
    });
}

// Ends the entry's time on the stack; a second call does nothing. Children are released before
// their shell and without a result. popped goes out before the deletion is arranged, so whoever
// waits for the result gets it while the entry still exists.
void RouteEntry::release(const QVariant &result)
{
    if (m_released)
        return;
    m_released = true;
    // A shell's pages leave with it, the parked tabs' pages too.
    for (RouteEntry *child : std::as_const(m_children))
        child->release();
    for (const QList<RouteEntry *> &stack : std::as_const(m_parkedTabs)) {
        for (RouteEntry *child : stack)
            child->release();
    }
    m_parkedTabs.clear();
    emit popped(result);
    deleteWhenUnseen();
}

void RouteEntry::deleteWhenUnseen()
{
    m_views.removeIf([](const QPointer<QObject> &v) { return !v; });
    // Deletion is deferred to the event loop, since this can run inside the entry's own signal
    // handling.
    if (m_views.isEmpty())
        deleteLater();
}

// Replaces the shown pages with one new page. The old ones are released only after both signals,
// so views hear of the new list before the old entries can go.
void RouteEntry::resetChildren(RouteEntry *child)
{
    const QList<RouteEntry *> old = m_children;
    m_children = {child};
    emit childrenReset();
    emit childrenChanged();
    for (RouteEntry *entry : old)
        entry->release();
}

// Shows the page in this shell, where a tab is named by the path of its first page. The current
// tab is rebuilt or cut back to its first page; another tab is restored from its parked stack or
// made anew. make runs before any change, so false means the shell is exactly as it was.
bool RouteEntry::showTab(const RoutePage &page, const std::function<RouteEntry *()> &make, bool firstPageOnly)
{
    const QString currentTab = m_children.isEmpty() ? QString() : m_children.first()->path();
    if (currentTab == page.path) {
        // Same tab but another location: the whole stack of this tab gives way to one new page.
        if (m_children.first()->location() != page.location) {
            RouteEntry *child = make();
            if (!child)
                return false;
            resetChildren(child);
            return true;
        }
        // The tab's own first page again: back to it, as it was.
        const QList<RouteEntry *> above = m_children.mid(1);
        if (above.isEmpty())
            return true;
        // With pages A, B and C the list becomes A alone, with its view model kept, and B and C
        // are released.
        m_children = {m_children.first()};
        emit childrenReset();
        emit childrenChanged();
        for (RouteEntry *entry : above)
            entry->release();
        return true;
    }
    // Another tab: its kept stack when it was left at this location, else a new page, made
    // before anything changes.
    const QList<RouteEntry *> parked = m_parkedTabs.value(page.path);
    // Only the first parked page is compared; whatever was opened above it comes back along with
    // it.
    const bool reuse = !parked.isEmpty() && parked.first()->location() == page.location;
    RouteEntry *made = reuse ? nullptr : make();
    if (!reuse && !made)
        return false;
    // This tab's stack waits, with its pages' view models, until it is shown again.
    if (!m_children.isEmpty())
        m_parkedTabs.insert(currentTab, m_children);
    // Taking the stack out of the map means it is never both shown and parked. When it is not
    // reused, this also fetches the outdated pages that have to be released.
    QList<RouteEntry *> next = m_parkedTabs.take(page.path);
    if (!reuse) {
        for (RouteEntry *entry : std::as_const(next))
            entry->release();
        next = {made};
    } else if (firstPageOnly) {
        // A parked stack of A, B and C comes back as A alone.
        for (RouteEntry *entry : next.mid(1))
            entry->release();
        next = {next.first()};
    }
    m_children = next;
    emit childrenReset();
    emit childrenChanged();
    return true;
}

// Works out which pages showTab would release, without changing anything, so they can be asked
// first. The conditions have to match those in showTab, or a page would go unasked. Pages come
// topmost first: for A, B and C with A staying, the result is C, B.
QList<RouteEntry *> RouteEntry::pagesShowTabDrops(const RoutePage &page, bool firstPageOnly) const
{
    QList<RouteEntry *> dropped;
    const auto topFirst = [&dropped](const QList<RouteEntry *> &stack) {
        for (auto it = stack.crbegin(); it != stack.crend(); ++it)
            (*it)->collectPages(dropped);
    };
    const QString currentTab = m_children.isEmpty() ? QString() : m_children.first()->path();
    if (currentTab == page.path) {
        topFirst(m_children.first()->location() != page.location ? m_children : m_children.mid(1));
        return dropped;
    }
    // The current tab is kept; the other one loses its kept stack unless that comes back.
    const QList<RouteEntry *> parked = m_parkedTabs.value(page.path);
    const bool reuse = !parked.isEmpty() && parked.first()->location() == page.location;
    if (!reuse)
        topFirst(parked);
    else if (firstPageOnly)
        topFirst(parked.mid(1));
    return dropped;
}

// Appends the whole subtree, with the entry itself last. A shell showing A and B gives B, A, then
// its parked pages, then the shell. The const_cast is needed because the lists hold plain pointers
// while this method is const.
void RouteEntry::collectPages(QList<RouteEntry *> &pages) const
{
    for (auto it = m_children.crbegin(); it != m_children.crend(); ++it)
        (*it)->collectPages(pages);
    for (const QList<RouteEntry *> &stack : m_parkedTabs) {
        for (auto it = stack.crbegin(); it != stack.crend(); ++it)
            (*it)->collectPages(pages);
    }
    pages.append(const_cast<RouteEntry *>(this));
}

void RouteEntry::pushChild(RouteEntry *child)
{
    m_children.append(child);
    emit childPushed(child);
    emit childrenChanged();
}

// Gives null rather than remove the last page, since a shell without a page would have no current
// tab. The child is only detached here; the caller has to release it.
RouteEntry *RouteEntry::popChild()
{
    if (m_children.size() <= 1)
        return nullptr;
    RouteEntry *child = m_children.takeLast();
    emit childPopped();
    emit childrenChanged();
    return child;
}

AppRouter::AppRouter(AuthRepository *auth, ServiceContainer *services, const RouteTable &routes, QObject *parent)
    : QObject(parent), m_auth(auth), m_services(services), m_routes(routes)
{
    // A change of the signed-in state resolves the current location again, so the guard can move
    // the user to another page.
    if (m_auth)
        connect(m_auth, &AuthRepository::changed, this, &AppRouter::refresh);
    if (m_services)
        m_destination = m_services->tryRead<SignedInDestination>();
    // A question about the onboarding that went unanswered is asked again when the home
    // shows again or the app comes back to the front on it.
    connect(this, &AppRouter::locationChanged, this, [this] {
        // The flag is cleared when the question is put, so staying on "/" does not repeat it;
        // coming back from another location does.
        if (location() != QLatin1String("/"))
            m_homeLeftSinceAsked = true;
        else if (m_homeLeftSinceAsked)
            askOnboardingAgain();
    });
    if (AppLifecycle *lifecycle = m_services ? m_services->tryRead<AppLifecycle>() : nullptr) {
        connect(lifecycle, &AppLifecycle::foregroundChanged, this, [this](bool foreground) {
            if (foreground)
                askOnboardingAgain();
        });
    }
    // The initial location, once whoever created the router has finished wiring it.
    QMetaObject::invokeMethod(
        this, [this]() { detach(_goToStart(), this, "start location"); }, Qt::QueuedConnection);
}

QCoro::Task<> AppRouter::_goToStart()
{
    // The home shows at once; a signed-in start then lands where a sign-in would, unless the
    // user has already moved on. The answer needs the service, which must not hold the window.
    if (m_stack.isEmpty() && m_queue.empty() && !m_draining)
        go(QStringLiteral("/"));
    co_await _offerOnboarding();
}

void AppRouter::askOnboardingAgain()
{
    // Asks only while the decision is open, no earlier question is still running and the home is
    // what the user sees.
    if (!m_destination || !m_destination->unsettled() || m_offeringOnboarding || location() != QLatin1String("/"))
        return;
    detach(_offerOnboarding(), this, "onboarding asked again");
}

// Asks where a signed-in user should land and goes there if the home is still shown. Every wait
// can outlast the router, so self is tested after each one before a member is touched.
QCoro::Task<> AppRouter::_offerOnboarding()
{
    QPointer<AppRouter> self = this;
    if (!m_destination || !m_auth)
        co_return;
    // Stays set across the waits, so returning to the home or to the foreground cannot start a
    // second question meanwhile.
    m_offeringOnboarding = true;
    const bool signedIn = co_await m_auth->isAuthenticated();
    if (!self)
        co_return;
    if (!signedIn) {
        m_offeringOnboarding = false;
        co_return;
    }
    m_homeLeftSinceAsked = false;
    co_await m_destination->decide();
    if (!self)
        co_return;
    m_offeringOnboarding = false;
    // Navigations already queued finish first, so the location compared below is the one the user
    // ends up on.
    co_await settled();
    if (!self)
        co_return;
    // "/" may have taken the answer itself when it was resolved after the decision.
    if (const std::optional<QString> onboarding = m_destination->takeHomeRedirect();
        onboarding && location() == QLatin1String("/"))
        go(*onboarding);
}

ServiceContainer *AppRouter::services() const
{
    return m_services;
}

AppRouter::~AppRouter() = default;

void AppRouter::setAnalytics(AnalyticsContextProvider *context, AppAnalyticsService *analytics)
{
    QPointer<AnalyticsContextProvider> ctx = context;
    // The route table is captured by value, so the tracker has its own copy for turning a path
    // into a screen name.
    setScreenTracker([ctx, analytics, routes = m_routes](const QString &path) {
        if (!ctx || !analytics)
            return;
        // Read before updateRoute, which may replace it. When updateRoute gives no screen, nothing
        // is tracked.
        const std::optional<QString> previous = ctx->screen();
        if (const std::optional<QString> screen = ctx->updateRoute(routes.analyticsScreen(path)))
            analytics->trackScreenViewed(previous, *screen);
    });
}

// Follows redirects until a location needs none, then builds its page. It leaves the stack alone,
// so drain can still discard the outcome. The result holds either a page or an error; a result
// returned because the router is gone holds neither.
QCoro::Task<RouteResolution> AppRouter::resolve(QString location, QVariant extra)
{
    QPointer<AppRouter> self = this;
    RouteResolution resolution;
    int redirects = 0;
    for (;;) {
        resolution.visited.append(location);
        const QString path = RouteTable::pathOf(location);
        bool signedIn = false;
        // Asked again for each location, as the user may sign in or out during the waits. Without
        // an auth repository the user counts as signed out.
        if (m_auth)
            signedIn = co_await m_auth->isAuthenticated();
        if (!self)
            co_return resolution;

        // The sign-in guard comes first; the route's own redirect is consulted only when the guard
        // has no objection.
        std::optional<QString> next = m_routes.guardRedirect(path, signedIn);
        // Leaving the sign-in pages: where a signed-in user lands is decided once, now.
        if (next && signedIn && m_destination) {
            m_homeLeftSinceAsked = false;
            co_await m_destination->decide();
            if (!self)
                co_return resolution;
        }
        if (!next) {
            bool known = false;
            // Known tells a route without a redirect from a location that matches no route, as
            // both give an empty next.
            next = m_routes.routeRedirect(location, extra, &known, m_services);
            if (!known) {
                fail(resolution, kNoRoute, location);
                co_return resolution;
            }
        }
        if (!next) {
            resolution.page = m_routes.buildPage(location, extra);
            resolution.signedIn = signedIn;
            co_return resolution;
        }
        // Exactly kRedirectLimit redirects are allowed and the next one fails. The error then
        // lists the way taken, such as "/a => /b => /a".
        if (++redirects > kRedirectLimit) {
            fail(resolution, kRedirectLoop, resolution.visited.join(QStringLiteral(" => ")));
            co_return resolution;
        }
        location = *next;
    }
}

QQmlListProperty<RouteEntry> AppRouter::stackList()
{
    return readOnlyList(this, &m_stack);
}

QString AppRouter::location() const
{
    RouteEntry *entry = visibleEntry();
    return entry ? entry->location() : QString();
}

bool AppRouter::canPop() const
{
    // Two pages in the top shell or two root entries are enough. A shell with one page, alone on
    // the root stack, cannot be popped.
    RouteEntry *entry = top();
    if (entry && entry->isShell() && entry->children().size() > 1)
        return true;
    return m_stack.size() > 1;
}

RouteEntry *AppRouter::visibleEntry() const
{
    RouteEntry *entry = top();
    if (entry && entry->isShell() && !entry->children().isEmpty())
        return entry->children().last();
    return entry;
}

// Has to run after every change of the stack. It compares the new state with the remembered values
// and signals only the differences, so a page replaced by one at the same location emits no
// locationChanged.
void AppRouter::navigationChanged()
{
    const QString location = this->location();
    if (location != m_location) {
        m_location = location;
        emit locationChanged();
    }
    const bool canPop = this->canPop();
    if (canPop != m_canPop) {
        m_canPop = canPop;
        emit canPopChanged();
    }
    QList<RouteEntry *> pages;
    for (RouteEntry *entry : std::as_const(m_stack))
        entry->collectPages(pages);
    // Parked tabs count as well, because collectPages includes them: unsaved work can sit in a tab
    // that is not shown.
    const bool holds = std::any_of(pages.cbegin(), pages.cend(), [](RouteEntry *page) {
        return qobject_cast<RouteLeaveCheck *>(page->viewModel()) != nullptr;
    });
    if (holds != m_holdsLeaveChecks) {
        m_holdsLeaveChecks = holds;
        emit leaveChecksChanged();
    }
}

// Asks all pages, parked ones included, from the top of the stack down. Nothing is closed here;
// the caller acts on the answer.
QCoro::Task<bool> AppRouter::mayQuit()
{
    QList<RouteEntry *> pages;
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
        (*it)->collectPages(pages);
    auto asking = leavingPagesAgree(pages);
    co_return co_await std::move(asking);
}

void AppRouter::go(const QString &location, const QVariant &extra)
{
    enqueue({Op::go, location, extra, nullptr});
}

void AppRouter::goToTabRoot(const QString &location)
{
    // The last field sets tabRoot: returning to a parked tab then keeps only its first page, where
    // go would bring back the whole stack.
    enqueue({Op::go, location, QVariant(), nullptr, true});
}

void AppRouter::push(const QString &location, const QVariant &extra)
{
    enqueue({Op::push, location, extra, nullptr});
}

QCoro::Task<QVariant> AppRouter::pushForResult(const QString &location, const QVariant &extra)
{
    // Shared with the queued request, so apply can fill in the entry it creates even though that
    // happens later.
    auto created = std::make_shared<QPointer<RouteEntry>>();
    enqueue({Op::push, location, extra, created});
    QPointer<AppRouter> self = this;
    co_await settled();
    // Still null when the page could not be opened, or null again when it has already been
    // deleted; the caller gets an invalid QVariant in both cases.
    if (!self || !*created)
        co_return QVariant();
    const auto result = co_await qCoro(created->data(), &RouteEntry::popped);
    co_return result;
}

// Shows a component that has no route. It skips the queue, the redirects and the view model, and
// changes the stack before it returns. Unless rootNavigator is set, a shell on top receives the
// page as its child.
RouteEntry *AppRouter::pushUnrouted(const RoutePage &page, const QUrl &component, bool rootNavigator)
{
    RouteEntry *shell = top();
    RouteEntry *entry = nullptr;
    if (!rootNavigator && shell && shell->isShell()) {
        entry = new RouteEntry(page, false, component, shell);
        shell->pushChild(entry);
    } else {
        entry = new RouteEntry(page, false, component, this);
        appendToRoot(entry);
    }
    navigationChanged();
    return entry;
}

void AppRouter::appendToRoot(RouteEntry *entry)
{
    m_stack.append(entry);
    emit rootPushed(entry);
    emit stackChanged();
}

QCoro::Task<> AppRouter::openWebPage(const QString &title, const QString &url)
{
    const QUrl parsed(url);
    if (!isWebPageUrlAllowed(parsed)) {
        qCWarning(lcRouter) << "refused to open a page that is not http(s):" << parsed.scheme();
        co_return;
    }
    RoutePage page;
    // The web page borrows the location below it, so opening it does not change location(), and a
    // refresh resolves the route the user came from.
    page.location = location();
    page.path = RouteTable::pathOf(page.location);
    page.screen = QStringLiteral("webPage");
    page.arguments = {{QStringLiteral("title"), title}, {QStringLiteral("url"), parsed}};
    RouteEntry *entry =
        pushUnrouted(page, QUrl(QStringLiteral("qrc:/Kestrova/ui/core/widgets/WebViewScreen.qml")), false);
    co_await qCoro(entry, &RouteEntry::popped);
}

void AppRouter::showWebPage(const QString &title, const QString &url)
{
    detach(openWebPage(title, url), this, "web page");
}

void AppRouter::pop(const QVariant &result)
{
    RouteEntry *entry = top();
    if (!entry)
        return;
    RouteEntry *removed = nullptr;
    // The shell's own pages go first; the root stack is touched only when the shell has a single
    // page left.
    if (entry->isShell() && entry->children().size() > 1) {
        removed = entry->popChild();
    } else if (m_stack.size() > 1) {
        removed = m_stack.takeLast();
        emit rootPopped();
        emit stackChanged();
    }
    if (!removed)
        return;
    // The router's state is brought up to date before popped is emitted, so code waiting for the
    // result already sees the new location.
    navigationChanged();
    removed->release(result);
}

void AppRouter::refresh()
{
    enqueue({Op::refresh, QString(), QVariant(), nullptr});
}

QCoro::Task<> AppRouter::settled()
{
    if (!m_draining && m_queue.empty())
        co_return;
    // idle is emitted only when the queue has run empty, so this also waits for requests added in
    // the meantime.
    co_await qCoro(this, &AppRouter::idle);
}

// Drops the waiting requests and takes no new ones. A navigation already under way sees the flag
// after its current wait and stops before it changes the stack.
void AppRouter::dispose()
{
    m_disposed = true;
    m_queue.clear();
    if (m_auth)
        disconnect(m_auth, nullptr, this, nullptr);
}

void AppRouter::enqueue(Request request)
{
    if (m_disposed)
        return;
    m_queue.push_back(std::move(request));
    // One drain runs at a time. A request made while it works, even from a signal that apply
    // emits, is picked up by its loop.
    if (!m_draining)
        detach(drain(), this, "navigation");
}

QCoro::Task<> AppRouter::drain()
{
    // Navigations apply one after the other, in the order asked for.
    m_draining = true;
    QPointer<AppRouter> self = this;
    while (self && !m_queue.empty()) {
        Request request = std::move(m_queue.front());
        m_queue.pop_front();
        if (request.op == Op::refresh) {
            // The current page is looked up when the refresh gets its turn, because requests ahead
            // of it may have changed the page. With nothing shown there is nothing to refresh.
            RouteEntry *current = visibleEntry();
            if (!current)
                continue;
            request.location = current->location();
            request.extra = current->extra();
        }
        const RouteResolution resolution = co_await resolve(request.location, request.extra);
        if (!self || m_disposed)
            co_return;
        // A page that holds unsaved work decides whether it goes. Without a signed-in user
        // there is nothing it could save: the account's work went with the account.
        if (resolution.page && resolution.signedIn && request.op != Op::push) {
            auto asking = leavingPagesAgree(pagesLeaving(request, *resolution.page));
            const bool agreed = co_await std::move(asking);
            if (!self || m_disposed)
                co_return;
            if (!agreed) {
                qCInfo(lcRouter) << "A page kept its unsaved work: the navigation to"
                                 << RouteTable::pathOf(request.location) << "did not happen";
                // Only this request is dropped; later ones in the queue still get their turn.
                continue;
            }
        }
        apply(request, resolution);
    }
    if (self) {
        m_draining = false;
        emit idle();
    }
}

// Predicts which entries apply will release, topmost first, so its conditions have to stay in step
// with apply and showTab.
QList<RouteEntry *> AppRouter::pagesLeaving(const Request &request, const RoutePage &page) const
{
    if (request.op == Op::push)
        return {};
    if (request.op == Op::refresh) {
        RouteEntry *current = visibleEntry();
        // A refresh that ends where it began leaves the stack as it is.
        if (current && current->location() == page.location)
            return {};
    }
    // As apply() goes: the shell stays for one of its own pages, everything else goes.
    RouteEntry *keptShell = page.inShell && !m_stack.isEmpty() && m_stack.first()->isShell() ? m_stack.first() : nullptr;
    QList<RouteEntry *> leaving;
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it != keptShell)
            (*it)->collectPages(leaving);
    }
    // For a root stack of shell and X, a go to one of the shell's tabs lists X first and then what
    // the tab change drops.
    if (keptShell)
        leaving.append(keptShell->pagesShowTabDrops(page, request.tabRoot));
    return leaving;
}

// Asks the pages one after another in the order given and stops at the first refusal, so later
// pages are not bothered. False is also the answer when the router is destroyed during a wait.
QCoro::Task<bool> AppRouter::leavingPagesAgree(QList<RouteEntry *> leaving)
{
    QPointer<AppRouter> self = this;
    // A page may go while another is asked.
    QList<QPointer<RouteEntry>> pages;
    for (RouteEntry *entry : std::as_const(leaving))
        pages.append(entry);
    for (const QPointer<RouteEntry> &entry : std::as_const(pages)) {
        // A page deleted in the meantime, or one whose view model has no leave check, counts as
        // agreeing.
        auto *check = entry ? qobject_cast<RouteLeaveCheck *>(entry->viewModel()) : nullptr;
        if (!check)
            continue;
        auto asking = check->mayLeave();
        const bool mayLeave = co_await std::move(asking);
        if (!self)
            co_return false;
        if (!mayLeave)
            co_return false;
    }
    co_return true;
}

// Makes an entry owned by parent. Null means the route gave a view model with a parent of its own;
// the new entry is then already deleted.
RouteEntry *AppRouter::makeEntry(const RoutePage &page, QObject *parent)
{
    auto *entry = new RouteEntry(page, false, page.component, parent);
    // A new view model each time the route builds its page.
    if (m_services && page.viewModel && !entry->adoptViewModel(page.viewModel(*m_services, page))) {
        delete entry;
        return nullptr;
    }
    return entry;
}

// Makes a shell together with its first page, or null if either view model is refused. The page is
// a QObject child of the shell, so deleting the shell cleans up both.
RouteEntry *AppRouter::makeShell(const RoutePage &page)
{
    auto *shell = new RouteEntry(page, true, m_routes.componentUrlFor(kShellScreen), this);
    if (m_services && m_routes.shellViewModel() && !shell->adoptViewModel(m_routes.shellViewModel()(*m_services))) {
        delete shell;
        return nullptr;
    }
    RouteEntry *child = makeEntry(page, shell);
    if (!child) {
        delete shell;
        return nullptr;
    }
    shell->resetChildren(child);
    return shell;
}

void AppRouter::failNavigation(const RoutePage &page)
{
    qCWarning(lcRouter).noquote() << QString::fromLatin1(kNotOpened).arg(page.location);
    setError(tr(kNotOpened).arg(page.location));
}

// Carries out a resolved request. There is no wait in here, so no other navigation can come in
// halfway. Whatever fails, the stack stays as it was and an error is set.
void AppRouter::apply(const Request &request, const RouteResolution &resolution)
{
    if (!resolution.page) {
        qCWarning(lcRouter).noquote() << resolution.logText;
        setError(resolution.error);
        return;
    }
    setError(QString());
    const RoutePage &page = *resolution.page;
    // Before the page's view model is made, so what it asks of the service carries its screen.
    trackShown(page);

    if (request.op == Op::refresh) {
        // Staying where we are needs no change; a redirect replaces the stack.
        RouteEntry *current = visibleEntry();
        if (current && current->location() == page.location)
            return;
    }

    if (request.op == Op::push) {
        RouteEntry *shell = top();
        RouteEntry *created = nullptr;
        // A shell page joins the shell on top. If no shell is on top it brings a new one, and a
        // page outside the shell goes on the root stack and covers everything.
        if (page.inShell && shell && shell->isShell()) {
            created = makeEntry(page, shell);
            if (created)
                shell->pushChild(created);
        } else if (page.inShell) {
            if (RouteEntry *entry = makeShell(page)) {
                // The caller asked for the page, not its shell, so the shell's only child is what
                // gets reported back.
                created = entry->children().last();
                appendToRoot(entry);
            }
        } else {
            created = makeEntry(page, this);
            if (created)
                appendToRoot(created);
        }
        if (!created) {
            failNavigation(page);
            return;
        }
        if (request.created)
            *request.created = created;
        navigationChanged();
        return;
    }

    // go / refresh: the new location's pages replace the stack. The shell is kept when the
    // new page is one of its own, so its navigator (and the sidebar) stays.
    const QList<RouteEntry *> old = m_stack;
    // Only the bottom root entry can be a shell that is kept; entries above it are released
    // further down.
    RouteEntry *keptShell = nullptr;
    if (page.inShell && !old.isEmpty() && old.first()->isShell())
        keptShell = old.first();

    RouteEntry *root = nullptr;
    if (keptShell)
        root = keptShell->showTab(page, [&] { return makeEntry(page, keptShell); }, request.tabRoot) ? keptShell : nullptr;
    else if (page.inShell)
        root = makeShell(page);
    else
        root = makeEntry(page, this);
    // showTab, makeShell and makeEntry give up before the old pages are touched, so the user stays
    // where they were.
    if (!root) {
        failNavigation(page);
        return;
    }
    // A tab of the shell that already stands alone on the root stack leaves the root as it is.
    const bool rootKept = old == QList<RouteEntry *>{root};
    m_stack = {root};
    if (!rootKept) {
        emit rootReset();
        emit stackChanged();
    }
    navigationChanged();
    // Old entries are released last, when the views and the location already reflect the new
    // stack. The kept shell is left out because it is still in use.
    for (RouteEntry *entry : old) {
        if (entry != keptShell)
            entry->release();
    }
}

void AppRouter::trackShown(const RoutePage &page)
{
    // Only the location that is shown counts as viewed, not one redirected away.
    if (m_trackRouteScreen)
        m_trackRouteScreen(page.path);
}

void AppRouter::setError(const QString &error)
{
    // The same failure twice in a row signals once; a resolved navigation in between clears the
    // text, and the next failure signals again.
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}
