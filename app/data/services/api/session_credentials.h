#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The session token that signed requests carry. The authentication repository writes it;
// the API client reads it for every request, so a replaced token signs the next one.
class SessionCredentials : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<QString> &token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }

    // The authorization header's value: "Bearer " and the token; nothing while signed out.
    std::optional<QString> authorization() const;

private:
    std::optional<QString> m_token;
};
