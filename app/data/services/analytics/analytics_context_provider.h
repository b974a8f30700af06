#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

// The current screen and section, and the analytics headers derived from them. Changes on
// every screen change; it never notifies.
class AnalyticsContextProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> screen() const { return m_screen; }
    std::optional<QString> screenSection() const { return m_screenSection; }
    std::optional<QString> screenUiComponent() const { return m_screenUiComponent; }

    // Returns the previous screen.
    std::optional<QString> enterScreen(const QString &screen);
    // A route's screen name (none: a route analytics does not name). Returns it when it is
    // another screen than the current one, else absent.
    std::optional<QString> updateRoute(const std::optional<QString> &screen);
    void setInteractionContext(std::optional<QString> screenSection = std::nullopt);
    QList<QPair<QString, QString>> requestHeaders() const;

    void dispose() {}

private:
    void _makeCurrent(const QString &screen);

    std::optional<QString> m_screen;
    std::optional<QString> m_screenSection;
    std::optional<QString> m_screenUiComponent;
};
