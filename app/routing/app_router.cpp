#include "app_router.h"

#include "data/repositories/auth/auth_repository.h"
#include "data/services/analytics/analytics_context_provider.h"
#include "data/services/analytics/app_analytics_service.h"
#include "routing/route_extras.h"
#include "ui/core/utils/web_page.h"

#include <QCoroSignal>
#include <QHash>
#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcRouter, "kestrova.router")

namespace {

const QString kShellScreen = QStringLiteral("HomeScaffold");
const QUrl kPlaceholderUrl(QStringLiteral("qrc:/Kestrova/ui/core/widgets/PlaceholderScreen.qml"));
const QUrl kShellUrl(QStringLiteral("qrc:/Kestrova/ui/core/widgets/HomeShell.qml"));

QHash<QString, QUrl> &screenRegistry()
{
    static QHash<QString, QUrl> registry;
    return registry;
}

QString pathOf(const QString &location)
{
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    QString path = q < 0 ? location : location.left(q);
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        path.truncate(hash);
    if (path.isEmpty())
        return QStringLiteral("/");
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QUrlQuery queryOf(const QString &location)
{
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    return q < 0 ? QUrlQuery() : QUrlQuery(location.mid(q + 1));
}

std::optional<qint64> queryInt(const QUrlQuery &query, const QString &key)
{
    if (!query.hasQueryItem(key))
        return std::nullopt;
    bool ok = false;
    const qint64 value = query.queryItemValue(key, QUrl::FullyDecoded).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QVariant optionalToVariant(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

bool isText(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QString>();
}

bool isTrue(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

const QStringList &shellPaths()
{
    static const QStringList paths = {QStringLiteral("/"),           QStringLiteral("/resumes"),
                                      QStringLiteral("/copilot"),    QStringLiteral("/jd-analysis"),
                                      QStringLiteral("/mock-interview"), QStringLiteral("/settings")};
    return paths;
}

const QStringList &editorPaths()
{
    static const QStringList paths = {
        QStringLiteral("/resumes/editor/personal-info"), QStringLiteral("/resumes/editor/experience"),
        QStringLiteral("/resumes/editor/education"),     QStringLiteral("/resumes/editor/project"),
        QStringLiteral("/resumes/editor/custom-section"),
        QStringLiteral("/resumes/editor/custom-section-existing")};
    return paths;
}

const QStringList &plainPaths()
{
    static const QStringList paths = {
        QStringLiteral("/landing"), QStringLiteral("/login"), QStringLiteral("/login/code"),
        QStringLiteral("/onboarding"), QStringLiteral("/settings/account-security"),
        QStringLiteral("/settings/font-size"), QStringLiteral("/mock-interview/create"),
        QStringLiteral("/mock-interview/live"), QStringLiteral("/copilot/interview/jd-picker"),
        QStringLiteral("/copilot/interview/session"), QStringLiteral("/copilot/pc-relay"),
        QStringLiteral("/copilot/written-test/settings"), QStringLiteral("/copilot/written-test/scanner"),
        QStringLiteral("/copilot/written-test/session"), QStringLiteral("/copilot/written-test/unavailable"),
        QStringLiteral("/knowledge-base"), QStringLiteral("/knowledge-base/purchase"),
        QStringLiteral("/resumes/upload")};
    return paths;
}

bool isKnownPath(const QString &path)
{
    return shellPaths().contains(path) || plainPaths().contains(path) || editorPaths().contains(path);
}

// The live mock interview runs on this desktop.
constexpr bool kLiveMockInterviewSupported = true;

QVariantMap loginArguments(bool agreementAccepted)
{
    return {{QStringLiteral("agreementAccepted"), agreementAccepted}};
}

} // namespace

RouteEntry::RouteEntry(RoutePage page, bool isShell, QUrl componentUrl, QObject *parent)
    : QObject(parent), m_page(std::move(page)), m_isShell(isShell), m_componentUrl(std::move(componentUrl))
{
}

void RouteEntry::resetChildren(RouteEntry *child)
{
    const QList<RouteEntry *> old = m_children;
    m_children = {child};
    emit childrenReset();
    emit childrenChanged();
    for (RouteEntry *entry : old) {
        emit entry->popped({});
        entry->deleteLater();
    }
}

void RouteEntry::pushChild(RouteEntry *child)
{
    m_children.append(child);
    emit childPushed(child);
    emit childrenChanged();
}

RouteEntry *RouteEntry::popChild()
{
    if (m_children.size() <= 1)
        return nullptr;
    RouteEntry *child = m_children.takeLast();
    emit childPopped();
    emit childrenChanged();
    return child;
}

AppRouter::AppRouter(AuthRepository *auth, QObject *parent) : QObject(parent), m_auth(auth)
{
    if (m_auth)
        connect(m_auth, &AuthRepository::changed, this, &AppRouter::refresh);
    // The initial location, once whoever created the router has finished wiring it.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            if (m_stack.isEmpty() && m_queue.empty() && !m_draining)
                go(QStringLiteral("/"));
        },
        Qt::QueuedConnection);
}

AppRouter::~AppRouter() = default;

void AppRouter::setAnalytics(AnalyticsContextProvider *context, AppAnalyticsService *analytics)
{
    QPointer<AnalyticsContextProvider> ctx = context;
    // _trackRouteScreen
    setScreenTracker([ctx, analytics](const QString &path) {
        if (!ctx || !analytics)
            return;
        const std::optional<QString> previous = ctx->screen();
        if (const std::optional<QString> screen = ctx->updateRoute(path))
            analytics->trackScreenViewed(previous, *screen);
    });
    setScreenEnterTracker([ctx, analytics](const QString &screen) {
        if (!ctx || !analytics)
            return;
        const std::optional<QString> previous = ctx->enterScreen(screen);
        if (previous != screen)
            analytics->trackScreenViewed(previous, screen);
    });
}

void AppRouter::registerScreen(const QString &screen, const QUrl &url)
{
    screenRegistry().insert(screen, url);
}

QUrl AppRouter::componentUrlFor(const QString &screen)
{
    if (screen == kShellScreen)
        return screenRegistry().value(screen, kShellUrl);
    return screenRegistry().value(screen, kPlaceholderUrl);
}

std::optional<QString> AppRouter::guardRedirect(const QString &path, bool signedIn)
{
    const bool signInPage = path == QLatin1String("/login") || path == QLatin1String("/login/code")
        || path == QLatin1String("/landing");
    if (signedIn && signInPage)
        return QStringLiteral("/");
    if (!signedIn && !signInPage)
        return QStringLiteral("/landing");
    return std::nullopt;
}

std::optional<QString> AppRouter::routeRedirect(const QString &location, const QVariant &extra, bool *known)
{
    const QString path = pathOf(location);
    const QUrlQuery query = queryOf(location);
    if (known)
        *known = isKnownPath(path);

    if (path == QLatin1String("/mock-interview/create")) {
        if (extra.metaType() == QMetaType::fromType<MockInterviewCreateRouteExtra>())
            return std::nullopt;
        return QStringLiteral("/mock-interview");
    }
    if (path == QLatin1String("/mock-interview/live")) {
        if (!kLiveMockInterviewSupported)
            return QStringLiteral("/");
        const auto sessionId = queryInt(query, QStringLiteral("session_id"));
        if (!sessionId || *sessionId < 1)
            return QStringLiteral("/mock-interview");
        return std::nullopt;
    }
    if (path == QLatin1String("/copilot/interview/jd-picker")) {
        if (extra.metaType() == QMetaType::fromType<InterviewJdPickerRouteExtra>())
            return std::nullopt;
        return QStringLiteral("/");
    }
    if (path == QLatin1String("/copilot/interview/session")) {
        if (extraIsObjectOf(extra, "CopilotViewModel"))
            return std::nullopt;
        return QStringLiteral("/");
    }
    if (path == QLatin1String("/copilot/written-test/session")) {
        if (extraIsObjectOf(extra, "WrittenTestCopilotViewModel"))
            return std::nullopt;
        return QStringLiteral("/copilot/written-test/settings");
    }
    if (path == QLatin1String("/knowledge-base/purchase")) {
        if (extraIsObjectOf(extra, "KnowledgeBaseViewModel"))
            return std::nullopt;
        return QStringLiteral("/knowledge-base");
    }
    if (path == QLatin1String("/resumes/upload")) {
        if (!query.queryItemValue(QStringLiteral("request_id"), QUrl::FullyDecoded).isEmpty())
            return std::nullopt;
        return QStringLiteral("/resumes");
    }
    if (editorPaths().contains(path)) {
        // _redirectIfExtraNotMap
        if (extraIsMap(extra))
            return std::nullopt;
        return QStringLiteral("/resumes");
    }
    return std::nullopt;
}

RoutePage AppRouter::buildPage(const QString &location, const QVariant &extra)
{
    RoutePage page;
    page.location = location;
    page.path = pathOf(location);
    page.extra = extra;
    const QString &path = page.path;
    const QUrlQuery query = queryOf(location);

    const auto screen = [&page](const QString &name, RoutePageKind kind = RoutePageKind::standard) {
        page.screen = name;
        page.kind = kind;
    };

    if (shellPaths().contains(path)) {
        page.inShell = true;
        page.kind = RoutePageKind::noTransition;
    }

    if (path == QLatin1String("/landing")) {
        screen(QStringLiteral("LandingScreen"));
    } else if (path == QLatin1String("/login")) {
        screen(QStringLiteral("LoginScreen"));
        bool accepted = true;
        if (extraIsMap(extra)) {
            const QVariantMap map = extraAsMap(extra);
            if (map.contains(QStringLiteral("agreementAccepted")))
                accepted = isTrue(map.value(QStringLiteral("agreementAccepted")));
        }
        page.arguments = loginArguments(accepted);
    } else if (path == QLatin1String("/login/code")) {
        const QVariantMap map = extraIsMap(extra) ? extraAsMap(extra) : QVariantMap();
        const bool hasPhone = isText(map.value(QStringLiteral("phoneNumber")));
        const bool hasEmail = isText(map.value(QStringLiteral("email")));
        const QVariant viewModel = map.value(QStringLiteral("smsLoginViewModel"));
        if (hasPhone != hasEmail && extraIsObjectOf(viewModel, "SmsLoginViewModel")) {
            screen(QStringLiteral("LoginCodeScreen"));
            page.arguments = {
                {hasPhone ? QStringLiteral("phoneNumber") : QStringLiteral("email"),
                 map.value(hasPhone ? QStringLiteral("phoneNumber") : QStringLiteral("email"))},
                {QStringLiteral("smsLoginViewModel"), viewModel},
                {QStringLiteral("passwordResetAfterSms"), isTrue(map.value(QStringLiteral("passwordResetAfterSms")))}};
        } else {
            screen(QStringLiteral("LoginScreen"));
            page.arguments = loginArguments(true);
        }
    } else if (path == QLatin1String("/")) {
        page.screen = QStringLiteral("InterviewHomeScreen");
    } else if (path == QLatin1String("/resumes")) {
        page.screen = QStringLiteral("ResumeListScreen");
    } else if (path == QLatin1String("/copilot")) {
        page.screen = QStringLiteral("CopilotMainScreen");
    } else if (path == QLatin1String("/jd-analysis")) {
        page.screen = QStringLiteral("JdAnalysisScreen");
        const JdAnalysisRouteExtra routeExtra = jdAnalysisRouteExtraFromExtra(extra);
        const JdAnalysisCompactMode mode = query.hasQueryItem(QStringLiteral("view"))
            ? jdAnalysisCompactModeFromObject(query.queryItemValue(QStringLiteral("view"), QUrl::FullyDecoded))
            : routeExtra.compactMode;
        const bool picking = routeExtra.pickForCurrentInterviewSettings;
        page.arguments = {
            {QStringLiteral("attemptId"), optionalToVariant(queryInt(query, QStringLiteral("attempt_id")))},
            {QStringLiteral("topic"), optionalToVariant(queryInt(query, QStringLiteral("topic")))},
            {QStringLiteral("compactMode"), jdAnalysisCompactModeName(mode)},
            {QStringLiteral("pickForCurrentInterviewSettings"), picking},
            {QStringLiteral("hasCreate"), true},
            {QStringLiteral("hasOpenAttempt"), true},
            {QStringLiteral("hasBack"),
             !(mode == JdAnalysisCompactMode::dashboard && !routeExtra.allowDashboardBack)},
            {QStringLiteral("hasAttachmentChosen"), picking},
            {QStringLiteral("hasCancel"), picking}};
    } else if (path == QLatin1String("/mock-interview")) {
        page.screen = QStringLiteral("MockInterviewWorkbenchRouteOwner");
        page.arguments = {{QStringLiteral("jdAttemptId"),
                           optionalToVariant(queryInt(query, QStringLiteral("jd_attempt")))}};
    } else if (path == QLatin1String("/settings")) {
        page.screen = QStringLiteral("SettingScreen");
    } else if (path == QLatin1String("/onboarding")) {
        screen(QStringLiteral("OnboardingScreen"));
    } else if (path == QLatin1String("/settings/account-security")) {
        screen(QStringLiteral("AccountSecurityScreen"));
    } else if (path == QLatin1String("/settings/font-size")) {
        screen(QStringLiteral("FontSizeScreen"));
    } else if (path == QLatin1String("/mock-interview/create")) {
        screen(QStringLiteral("MockInterviewCreateScreen"));
        page.arguments = {{QStringLiteral("viewModel"),
                           QVariant::fromValue(extra.value<MockInterviewCreateRouteExtra>().viewModel.data())}};
    } else if (path == QLatin1String("/mock-interview/live")) {
        screen(QStringLiteral("MockInterviewLiveScreen"));
        const qint64 sessionId = queryInt(query, QStringLiteral("session_id")).value_or(0);
        std::optional<MockInterviewLiveRouteExtra> live;
        if (extra.metaType() == QMetaType::fromType<MockInterviewLiveRouteExtra>()) {
            const auto candidate = extra.value<MockInterviewLiveRouteExtra>();
            if (candidate.sessionId == sessionId)
                live = candidate;
        }
        const std::optional<QString> jdTitle = live ? live->jdTitle() : std::nullopt;
        page.arguments = {
            {QStringLiteral("sessionId"), sessionId},
            {QStringLiteral("webSocketUrl"),
             live && live->webSocketUrl ? *live->webSocketUrl
                                        : QStringLiteral("/api/mock-interview/session?session_id=")
                     + QString::number(sessionId)},
            {QStringLiteral("jdTitle"), jdTitle ? QVariant(*jdTitle) : QVariant()},
            {QStringLiteral("onboardingTrial"), live && live->onboardingTrial ? *live->onboardingTrial : false},
            {QStringLiteral("hasCallback"), live && bool(live->callback)}};
    } else if (path == QLatin1String("/copilot/interview/jd-picker")) {
        screen(QStringLiteral("JdAnalysisScreen"));
        page.arguments = {{QStringLiteral("compactMode"), QStringLiteral("create")},
                          {QStringLiteral("pickForCurrentInterviewSettings"), true},
                          {QStringLiteral("hasCreate"), false},
                          {QStringLiteral("hasOpenAttempt"), false},
                          {QStringLiteral("hasBack"), true},
                          {QStringLiteral("hasAttachmentChosen"), true},
                          {QStringLiteral("hasCancel"), true}};
    } else if (path == QLatin1String("/copilot/interview/session")) {
        screen(QStringLiteral("InterviewScreen"));
        page.arguments = {{QStringLiteral("viewModel"), extra}};
    } else if (path == QLatin1String("/copilot/pc-relay")) {
        // Relay enabled and written test allowed on this desktop.
        const auto purpose = guardedPcRelayPurposeFromRouteExtra(extra, true, true);
        if (purpose) {
            screen(QStringLiteral("PcRelayScreen"));
            page.arguments = {{QStringLiteral("purpose"),
                               *purpose == PcRelayPurpose::interview ? QStringLiteral("interview")
                                                                     : QStringLiteral("writtenTest")}};
        } else {
            screen(QStringLiteral("CopilotUnavailableScreen"));
        }
    } else if (path.startsWith(QLatin1String("/copilot/written-test/"))) {
        // The phone's written test has no desktop screen.
        screen(QStringLiteral("CopilotUnavailableScreen"));
    } else if (path == QLatin1String("/knowledge-base")) {
        screen(QStringLiteral("KnowledgeBaseMainScreen"), RoutePageKind::materialsSubpage);
    } else if (path == QLatin1String("/knowledge-base/purchase")) {
        screen(QStringLiteral("KnowledgeBasePurchaseScreen"), RoutePageKind::materialsSubpage);
        page.arguments = {{QStringLiteral("viewModel"), extra}};
    } else if (path == QLatin1String("/resumes/upload")) {
        screen(QStringLiteral("AsyncResumeImportScreen"));
        page.arguments = {{QStringLiteral("requestId"),
                           query.queryItemValue(QStringLiteral("request_id"), QUrl::FullyDecoded)}};
    } else if (editorPaths().contains(path)) {
        static const QHash<QString, QString> editors = {
            {QStringLiteral("/resumes/editor/personal-info"), QStringLiteral("PersonalInfoEditorScreen")},
            {QStringLiteral("/resumes/editor/experience"), QStringLiteral("ExperienceEditorScreen")},
            {QStringLiteral("/resumes/editor/education"), QStringLiteral("EducationEditorScreen")},
            {QStringLiteral("/resumes/editor/project"), QStringLiteral("ProjectEditorScreen")},
            {QStringLiteral("/resumes/editor/custom-section"), QStringLiteral("CustomSectionEditorScreen")},
            {QStringLiteral("/resumes/editor/custom-section-existing"), QStringLiteral("CustomSectionEditorScreen")}};
        screen(editors.value(path));
        page.arguments = extraAsMap(extra);
    }
    return page;
}

QCoro::Task<RouteResolution> AppRouter::resolve(QString location, QVariant extra)
{
    QPointer<AppRouter> self = this;
    RouteResolution resolution;
    int redirects = 0;
    for (;;) {
        resolution.visited.append(location);
        const QString path = pathOf(location);
        bool signedIn = false;
        if (m_auth)
            signedIn = co_await m_auth->isAuthenticated();
        if (!self)
            co_return resolution;

        std::optional<QString> next = guardRedirect(path, signedIn);
        if (!next) {
            bool known = false;
            next = routeRedirect(location, extra, &known);
            if (!known) {
                resolution.error = QStringLiteral("No route for location: ") + location;
                co_return resolution;
            }
        }
        if (!next) {
            // Only the location that is shown counts as viewed, not one redirected away.
            if (m_trackRouteScreen)
                m_trackRouteScreen(path);
            resolution.page = buildPage(location, extra);
            co_return resolution;
        }
        if (++redirects > kRedirectLimit) {
            resolution.error = QStringLiteral("Too many redirects: ") + resolution.visited.join(QStringLiteral(" => "));
            co_return resolution;
        }
        location = *next;
    }
}

QString AppRouter::location() const
{
    RouteEntry *entry = visibleEntry();
    return entry ? entry->location() : QString();
}

RouteEntry *AppRouter::visibleEntry() const
{
    RouteEntry *entry = top();
    if (entry && entry->isShell() && !entry->children().isEmpty())
        return entry->children().last();
    return entry;
}

void AppRouter::go(const QString &location, const QVariant &extra)
{
    enqueue({Op::go, location, extra, nullptr});
}

void AppRouter::push(const QString &location, const QVariant &extra)
{
    enqueue({Op::push, location, extra, nullptr});
}

QCoro::Task<QVariant> AppRouter::pushForResult(const QString &location, const QVariant &extra)
{
    auto created = std::make_shared<QPointer<RouteEntry>>();
    enqueue({Op::push, location, extra, created});
    QPointer<AppRouter> self = this;
    co_await settled();
    if (!self || !*created)
        co_return QVariant();
    const auto result = co_await qCoro(created->data(), &RouteEntry::popped);
    co_return result;
}

QCoro::Task<QVariant> AppRouter::pushTrackedScreen(const QUrl &component, const QString &screenName,
                                                  const QVariantMap &properties, bool fullscreenDialog,
                                                  bool rootNavigator)
{
    if (m_enterScreen)
        m_enterScreen(screenName);
    RoutePage page;
    page.location = location();
    page.path = page.location.isEmpty() ? QString() : pathOf(page.location);
    page.screen = screenName;
    page.arguments = properties;
    page.arguments.insert(QStringLiteral("fullscreenDialog"), fullscreenDialog);
    RouteEntry *shell = top();
    RouteEntry *entry = nullptr;
    if (!rootNavigator && shell && shell->isShell()) {
        entry = new RouteEntry(page, false, component, shell);
        shell->pushChild(entry);
    } else {
        entry = new RouteEntry(page, false, component, this);
        m_stack.append(entry);
        emit rootPushed(entry);
        emit stackChanged();
    }
    emit locationChanged();
    const QVariant result = co_await qCoro(entry, &RouteEntry::popped);
    co_return result;
}

void AppRouter::pushTracked(const QUrl &component, const QString &screenName, const QVariantMap &properties,
                            bool fullscreenDialog, bool rootNavigator)
{
    pushTrackedScreen(component, screenName, properties, fullscreenDialog, rootNavigator);
}

QCoro::Task<> AppRouter::openWebPage(const QString &title, const QString &url)
{
    const QUrl parsed(url);
    if (!isWebPageUrlAllowed(parsed)) {
        qCWarning(lcRouter) << "refused to open a page that is not http(s):" << parsed.scheme();
        co_return;
    }
    RoutePage page;
    page.location = location();
    page.path = pathOf(page.location);
    page.screen = QStringLiteral("webPage");
    page.arguments = {{QStringLiteral("title"), title}, {QStringLiteral("url"), parsed}};
    RouteEntry *shell = top();
    const QUrl component(QStringLiteral("qrc:/Kestrova/ui/core/widgets/WebViewScreen.qml"));
    RouteEntry *entry = nullptr;
    if (shell && shell->isShell()) {
        entry = new RouteEntry(page, false, component, shell);
        shell->pushChild(entry);
    } else {
        entry = new RouteEntry(page, false, component, this);
        m_stack.append(entry);
        emit rootPushed(entry);
        emit stackChanged();
    }
    co_await qCoro(entry, &RouteEntry::popped);
}

void AppRouter::showWebPage(const QString &title, const QString &url)
{
    openWebPage(title, url);
}

bool AppRouter::canPop() const
{
    RouteEntry *entry = top();
    if (entry && entry->isShell() && entry->children().size() > 1)
        return true;
    return m_stack.size() > 1;
}

void AppRouter::pop(const QVariant &result)
{
    RouteEntry *entry = top();
    if (!entry)
        return;
    RouteEntry *removed = nullptr;
    if (entry->isShell() && entry->children().size() > 1) {
        removed = entry->popChild();
    } else if (m_stack.size() > 1) {
        removed = m_stack.takeLast();
        emit rootPopped();
        emit stackChanged();
    }
    if (!removed)
        return;
    emit locationChanged();
    emit removed->popped(result);
    removed->deleteLater();
}

void AppRouter::refresh()
{
    enqueue({Op::refresh, QString(), QVariant(), nullptr});
}

QCoro::Task<> AppRouter::settled()
{
    if (!m_draining && m_queue.empty())
        co_return;
    co_await qCoro(this, &AppRouter::idle);
}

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
    if (!m_draining)
        drain();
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
            RouteEntry *current = visibleEntry();
            if (!current)
                continue;
            request.location = current->location();
            request.extra = current->extra();
        }
        const RouteResolution resolution = co_await resolve(request.location, request.extra);
        if (!self || m_disposed)
            co_return;
        apply(request, resolution);
    }
    if (self) {
        m_draining = false;
        emit idle();
    }
}

RouteEntry *AppRouter::makeEntry(const RoutePage &page, QObject *parent)
{
    return new RouteEntry(page, false, componentUrlFor(page.screen), parent);
}

void AppRouter::apply(const Request &request, const RouteResolution &resolution)
{
    if (!resolution.page) {
        qCWarning(lcRouter) << resolution.error;
        setError(resolution.error);
        return;
    }
    setError(QString());
    const RoutePage &page = *resolution.page;

    if (request.op == Op::refresh) {
        // Staying where we are needs no change; a redirect replaces the stack.
        RouteEntry *current = visibleEntry();
        if (current && current->location() == page.location)
            return;
    }

    if (request.op == Op::push) {
        RouteEntry *shell = top();
        if (page.inShell && shell && shell->isShell()) {
            RouteEntry *child = makeEntry(page, shell);
            shell->pushChild(child);
            if (request.created)
                *request.created = child;
            emit locationChanged();
            return;
        }
        RouteEntry *entry = nullptr;
        if (page.inShell) {
            entry = new RouteEntry(page, true, componentUrlFor(kShellScreen), this);
            entry->resetChildren(makeEntry(page, entry));
        } else {
            entry = makeEntry(page, this);
        }
        m_stack.append(entry);
        if (request.created)
            *request.created = page.inShell ? entry->children().last() : entry;
        emit rootPushed(entry);
        emit stackChanged();
        emit locationChanged();
        return;
    }

    // go / refresh: the new location's pages replace the stack. The shell is kept when the
    // new page is one of its own, so its navigator (and the sidebar) stays.
    const QList<RouteEntry *> old = m_stack;
    RouteEntry *keptShell = nullptr;
    if (page.inShell && !old.isEmpty() && old.first()->isShell())
        keptShell = old.first();

    if (keptShell) {
        keptShell->resetChildren(makeEntry(page, keptShell));
        m_stack = {keptShell};
    } else if (page.inShell) {
        auto *shell = new RouteEntry(page, true, componentUrlFor(kShellScreen), this);
        shell->resetChildren(makeEntry(page, shell));
        m_stack = {shell};
    } else {
        m_stack = {makeEntry(page, this)};
    }
    emit rootReset();
    emit stackChanged();
    emit locationChanged();
    for (RouteEntry *entry : old) {
        if (entry == keptShell)
            continue;
        emit entry->popped({});
        entry->deleteLater();
    }
}

void AppRouter::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}
