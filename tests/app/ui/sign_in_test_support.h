#pragma once

#include "config/service_container.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "local_service.h"
#include "ui/auth/view_models/captcha_view_model.h"
#include "ui/core/notifications/notification_manager.h"

#include <QJsonObject>
#include <QList>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// What screens told the user, in order.
class RecordingNotifications : public NotificationManager {
public:
    struct Card {
        int seconds;
        QString message;
        QString title;
        NotificationTone tone;
    };
    QStringList errors;
    QStringList infos;
    QList<Card> cards;

    void showErrorToast(const QString &message) override { errors << message; }
    void showInfoToast(const QString &message) override { infos << message; }
    QCoro::Task<TopCard *> showTopSnackBar(int seconds, const QString &message, const QString &title,
                                           TopCard::Options options) override
    {
        cards.append({seconds, message, title, options.tone});
        co_return nullptr;
    }
};

// Plays the captcha dialog of a prompt as a user and the page would: when a dialog shows,
// the page posts `message`, or the user closes the dialog when it is empty; a dialog asked
// to close closes.
class CaptchaPlayer : public QObject {
public:
    static constexpr auto kPass = R"({"ret": 0, "ticket": "t", "randstr": "r"})";
    QString message = QString::fromLatin1(kPass);
    int shown = 0;

    explicit CaptchaPlayer(CaptchaPrompt *prompt) : m_prompt(prompt)
    {
        connect(prompt, &CaptchaPrompt::currentChanged, this, [this]() {
            if (!m_prompt || !m_prompt->current())
                return;
            ++shown;
            QPointer<CaptchaViewModel> captcha = m_prompt->current();
            QTimer::singleShot(0, this, [this, captcha]() {
                if (!captcha || !m_prompt)
                    return;
                if (message.isEmpty())
                    m_prompt->dialogClosed();
                else
                    captcha->handleJsMessage(message);
            });
        });
        connect(prompt, &CaptchaPrompt::closeRequested, this, [this]() {
            QTimer::singleShot(0, this, [this]() {
                if (m_prompt)
                    m_prompt->dialogClosed();
            });
        });
    }

private:
    QPointer<CaptchaPrompt> m_prompt;
};

// The JSON bodies the stand-in received on one path, in order.
inline QList<QJsonObject> bodiesTo(const LocalService &service, const QString &path)
{
    QList<QJsonObject> bodies;
    for (const LocalService::Request &request : service.requests()) {
        if (request.path == path)
            bodies.append(request.jsonBody());
    }
    return bodies;
}

// The session token in a file of this test's own home instead of the session's keyring,
// which other test processes share: a sign-in here signs nobody else in.
inline void keepSecretsPrivate(ServiceContainer &container)
{
    container.replace<SharedPreferencesService>(ServiceContainer::Kind::Plain, [](ServiceContainer &) {
        const QString file = QDir::homePath() + QStringLiteral("/test-secrets.json");
        auto secrets = std::make_shared<SecretStore>(std::make_unique<OwnerOnlyFileSecretBackend>(file),
                                                     std::make_unique<OwnerOnlyFileSecretBackend>(file));
        return new SharedPreferencesService(PreferencesStore::shared(), secrets);
    });
}
