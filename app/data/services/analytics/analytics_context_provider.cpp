/*
 * Tracks the current screen and the section in use, and turns them into request headers. Both ways
 * of changing screen go through _makeCurrent, so a section never outlives its screen.
 */
#include "analytics_context_provider.h"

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
    // Entering the current screen again keeps its section; the returned value is then that same
    // screen.
    if (m_screen != screen)
        _makeCurrent(screen);
    return previous;
}

std::optional<QString> AnalyticsContextProvider::updateRoute(const std::optional<QString> &screen)
{
    // An empty result tells the caller that nothing changed, either because no screen was given or
    // it is already current.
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
    // The source header is sent even before a screen is known; the others are left out while unset
    // or empty.
    QList<QPair<QString, QString>> headers{{QStringLiteral("X-Analytics-Trigger-Source"), QStringLiteral("app")}};
    addIfPresent(headers, QStringLiteral("X-Analytics-Screen"), m_screen);
    addIfPresent(headers, QStringLiteral("X-Analytics-Screen-Section"), m_screenSection);
    return headers;
}
