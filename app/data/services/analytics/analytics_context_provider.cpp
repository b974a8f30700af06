#include "analytics_context_provider.h"

#include <QUrl>

namespace {
void addIfPresent(QList<QPair<QString, QString>> &headers, const QString &name, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        headers.append({name, *value});
}
} // namespace

void AnalyticsContextProvider::_makeCurrent(const QString &screen)
{
    m_screen = screen;
    m_screenSection.reset();
    m_screenUiComponent.reset();
}

std::optional<QString> AnalyticsContextProvider::enterScreen(const QString &screen)
{
    const std::optional<QString> previous = m_screen;
    if (m_screen != screen)
        _makeCurrent(screen);
    return previous;
}

std::optional<QString> AnalyticsContextProvider::updateRoute(const QString &location)
{
    const auto screen = screenForRoute(location);
    if (!screen || screen == m_screen)
        return std::nullopt;
    _makeCurrent(*screen);
    return screen;
}

void AnalyticsContextProvider::setInteractionContext(std::optional<QString> screenSection)
{
    m_screenSection = std::move(screenSection);
    m_screenUiComponent.reset();
}

QList<QPair<QString, QString>> AnalyticsContextProvider::requestHeaders() const
{
    QList<QPair<QString, QString>> headers{{QStringLiteral("X-Analytics-Trigger-Source"), QStringLiteral("app")}};
    addIfPresent(headers, QStringLiteral("X-Analytics-Screen"), m_screen);
    addIfPresent(headers, QStringLiteral("X-Analytics-Screen-Section"), m_screenSection);
    return headers;
}

std::optional<QString> AnalyticsContextProvider::screenForRoute(const QString &location)
{
    // A location may carry a query or fragment; the path decides.
    const QString path = QUrl(location).path();
    if (path.startsWith(QLatin1String("/resumes/editor/")))
        return QStringLiteral("resume_editor");
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("/landing"), QStringLiteral("landing")},
        {QStringLiteral("/login"), QStringLiteral("sign_in")},
        {QStringLiteral("/"), QStringLiteral("home")},
        {QStringLiteral("/onboarding"), QStringLiteral("onboarding")},
        {QStringLiteral("/jd-analysis"), QStringLiteral("jd_analysis")},
        {QStringLiteral("/copilot"), QStringLiteral("copilot_home")},
        {QStringLiteral("/copilot/interview/session"), QStringLiteral("interview_session")},
        {QStringLiteral("/copilot/written-test/settings"), QStringLiteral("written_test_setup")},
        {QStringLiteral("/copilot/written-test/session"), QStringLiteral("written_test_session")},
        {QStringLiteral("/resumes"), QStringLiteral("resume_list")},
        {QStringLiteral("/resumes/upload"), QStringLiteral("resume_import")},
        {QStringLiteral("/knowledge-base"), QStringLiteral("knowledge_base")},
        {QStringLiteral("/knowledge-base/purchase"), QStringLiteral("knowledge_base_purchase")},
        {QStringLiteral("/settings"), QStringLiteral("settings")},
        {QStringLiteral("/settings/font-size"), QStringLiteral("font_size_settings")},
    };
    for (const auto &[route, screen] : table) {
        if (path == route)
            return screen;
    }
    return std::nullopt;
}
