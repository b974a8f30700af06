/*
 * Declares an analytics interface whose named helpers all end in one pure virtual track(), so an
 * implementation has to supply that method alone. The Umami implementation carries it out as an
 * HTTP post to the endpoint in its config. It draws ids, screen, app and device data from
 * providers it is given, and awaits some of them before it sends.
 */
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

class AnalyticsContextProvider;
class AnalyticsIdentityService;
class AppDeviceInfoProvider;
class AppInfoProvider;
class Clock;
class QNetworkAccessManager;

// Event properties in the order given: text, number, boolean, or absent (invalid QVariant).
using AnalyticsProperties = QList<QPair<QString, QVariant>>;

// Named usage events. Sending never blocks or fails a feature: each call answers whether
// the event was accepted.
class AppAnalyticsService {
public:
    virtual ~AppAnalyticsService() = default;
    virtual QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties = {}) = 0;

    // The helpers are coroutines and take their arguments by value: a reference could point to
    // something gone by the time the coroutine resumes.
    QCoro::Task<bool> trackScreenViewed(std::optional<QString> previousScreen, QString screen);
    QCoro::Task<bool> trackAuthAction(QString action, std::optional<QString> result = std::nullopt);
    QCoro::Task<bool> trackPurchaseAction(QString action, std::optional<QString> paymentMethod,
                                          std::optional<QString> planId, AnalyticsProperties properties = {},
                                          std::optional<QString> result = std::nullopt);
    QCoro::Task<bool> trackInterviewAction(QString action, QString interviewMode,
                                           AnalyticsProperties properties = {},
                                           std::optional<QString> result = std::nullopt);
};

struct UmamiAnalyticsConfig {
    // When false, track() answers false before it reads or creates an id.
    bool enabled = true;
    QUrl endpoint;
    QString website;
    QString hostname;
    // Put before the screen name to form the event's url.
    QString urlPrefix = QStringLiteral("/app");

    static UmamiAnalyticsConfig fromSettings();
};

class UmamiAppAnalyticsService : public AppAnalyticsService {
public:
    // In milliseconds, counted from the post to the end of the reply. Gathering the metadata
    // before it is not included.
    static constexpr qint64 kSendLimitMs = 3'000;

    // Events go out through the process's shared network manager.
    UmamiAppAnalyticsService(QNetworkAccessManager *network, AnalyticsIdentityService *identity,
                             AnalyticsContextProvider *context, AppDeviceInfoProvider *deviceInfo,
                             AppInfoProvider *appInfo, UmamiAnalyticsConfig config, Clock *clock = nullptr);
    ~UmamiAppAnalyticsService() override;

    QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties = {}) override;

    static AnalyticsProperties _sanitizeProperties(const AnalyticsProperties &properties);
    QString _eventUrl(const QString &screen) const;

private:
    QCoro::Task<AnalyticsProperties> _appMetadata();
    QCoro::Task<bool> _send(QByteArray body);

    // The pointers from here on are borrowed and not deleted here. Their owner has to keep them
    // alive while the service or one of its calls is running.
    AnalyticsIdentityService *m_identity;
    AnalyticsContextProvider *m_context;
    AppDeviceInfoProvider *m_deviceInfo;
    AppInfoProvider *m_appInfo;
    UmamiAnalyticsConfig m_config;
    Clock *m_clock;
    QNetworkAccessManager *m_network;
};
