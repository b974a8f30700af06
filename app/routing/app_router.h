#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>

class AuthRepository;

// Decides which screen shows for a location. Listens to the authentication repository
// and re-runs its guard on every sign-in change.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
public:
    AppRouter(AuthRepository *auth, QObject *parent = nullptr);
    ~AppRouter() override;

    QString location() const { return m_location; }
    // Replaces the navigation stack with the location.
    Q_INVOKABLE void go(const QString &location);
    void dispose();

signals:
    void locationChanged();

private:
    QPointer<AuthRepository> m_auth;
    QString m_location = QStringLiteral("/");
};
