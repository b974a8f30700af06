/*
 * Turns named usage events into JSON posts to a collector and answers whether it took them. The
 * named helpers build an ordered property list and hand it to track(), which adds the ids, the
 * screen context and the app and device metadata, filters the merged list and writes it out in
 * list order. Where two sources give the same key, put() lets the later value win but keeps the
 * earlier position. An AppException on the way ends in track() as a logged false, so a failed send
 * does not reach the caller as an exception.
 */
#include "app_analytics_service.h"

#include "analytics_context_provider.h"
#include "analytics_identity_service.h"
#include "app_info.h"
#include "clock.h"
#include "data/services/api/api_client.h"
#include "utils/app_exception.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

Q_LOGGING_CATEGORY(lcUmamiAnalytics, "kestrova.analytics")

namespace {

// The longest text kept: 256 code points pass, and with 257 the whole property is dropped.
constexpr int kMaxTextLength = 256;

// Parts of key names that keep a property from being sent. They must be in lower case, because
// isBlockedKey() looks for them in a lowered key. They also match inside longer words, so a new
// property name has to be checked against this list: "profile_type" contains "file" and would be
// dropped.
const QStringList &blockedKeyFragments()
{
    static const QStringList fragments{"phone",  "email",       "token",     "jwt",     "captcha", "ticket",    "randstr",
                                       "receipt", "transaction", "sourceid", "source_id", "url",   "file",      "path",
                                       "prompt", "answer",      "question",  "transcript", "stack", "exception"};
    return fragments;
}

// A substring match that ignores case: "PhoneNumber" is lowered to "phonenumber", contains "phone"
// and is blocked.
bool isBlockedKey(const QString &trimmedKey)
{
    const QString lower = trimmedKey.toLower();
    for (const QString &fragment : blockedKeyFragments()) {
        if (lower.contains(fragment))
            return true;
    }
    return false;
}

// A later entry replaces an earlier one of the same key in place.
void put(AnalyticsProperties &map, const QString &key, const QVariant &value)
{
    for (auto &entry : map) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    map.append({key, value});
}

// An absent value adds no entry. An empty string is added here and falls out later in
// _sanitizeProperties().
void putIfGiven(AnalyticsProperties &map, const QString &key, const std::optional<QString> &value)
{
    if (value)
        put(map, key, *value);
}

// QJsonDocument takes an array or an object at the top level, so the value is wrapped in an array
// of one and the brackets are cut off again: ["a"] becomes "a". Quotes and escapes are thus Qt's
// own, and an invalid variant gives null.
QByteArray jsonScalar(const QVariant &value)
{
    QJsonArray holder{QJsonValue::fromVariant(value)};
    const QByteArray text = QJsonDocument(holder).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// Members in the order built: the collector sees the same order we build.
QByteArray orderedObject(const QList<QPair<QString, QByteArray>> &members)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i)
            out += ',';
        // The name goes through jsonScalar() for its quotes and escapes. The value is JSON text
        // already and goes in unchanged, which is what lets one object be a member of another.
        out += jsonScalar(members[i].first) + ':' + members[i].second;
    }
    return out + '}';
}

QByteArray orderedObject(const AnalyticsProperties &properties)
{
    QList<QPair<QString, QByteArray>> members;
    for (const auto &[key, value] : properties)
        members.append({key, jsonScalar(value)});
    return orderedObject(members);
}

// A number, a boolean or an empty string counts as not given, so the caller can fall back to
// another source.
std::optional<QString> nonEmptyText(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QCoro::Task<bool> AppAnalyticsService::trackScreenViewed(std::optional<QString> previousScreen, QString screen)
{
    AnalyticsProperties properties{{"screen", screen}};
    putIfGiven(properties, "previous_screen", previousScreen);
    co_return co_await track(QStringLiteral("screen_viewed"), properties);
}

QCoro::Task<bool> AppAnalyticsService::trackAuthAction(QString action, std::optional<QString> result)
{
    // The fixed screen and screen_ui_component win over what the context provider holds when
    // track() merges the properties.
    AnalyticsProperties properties{
        {"screen", "sign_in"}, {"screen_ui_component", "sign_in_form"}, {"auth_method", "sms"}, {"action", action}};
    putIfGiven(properties, "result", result);
    co_return co_await track(QStringLiteral("auth_action"), properties);
}

QCoro::Task<bool> AppAnalyticsService::trackPurchaseAction(QString action, std::optional<QString> paymentMethod,
                                                           std::optional<QString> planId,
                                                           AnalyticsProperties properties, std::optional<QString> result)
{
    AnalyticsProperties all{{"screen", "checkout"}, {"action", action}};
    putIfGiven(all, "payment_method", paymentMethod);
    putIfGiven(all, "plan_id", planId);
    putIfGiven(all, "result", result);
    // The caller's properties come last, so an "action" or "plan_id" among them replaces the value
    // from the argument.
    for (const auto &[key, value] : properties)
        put(all, key, value);
    co_return co_await track(QStringLiteral("purchase_action"), all);
}

QCoro::Task<bool> AppAnalyticsService::trackInterviewAction(QString action, QString interviewMode,
                                                            AnalyticsProperties properties,
                                                            std::optional<QString> result)
{
    // No screen is set here: track() takes it from the caller's properties or else from the
    // context.
    AnalyticsProperties all{{"action", action}, {"interview_mode", interviewMode}};
    putIfGiven(all, "result", result);
    for (const auto &[key, value] : properties)
        put(all, key, value);
    co_return co_await track(QStringLiteral("interview_action"), all);
}

UmamiAnalyticsConfig UmamiAnalyticsConfig::fromSettings()
{
    // The enabled flag and urlPrefix keep the defaults of the struct.
    UmamiAnalyticsConfig config;
    // The collector lives with the service; the stand-in answers it in development.
    config.endpoint = QUrl(ApiOrigin::fromBuildSettings().text() + QStringLiteral("/api/share"));
    config.website = QStringLiteral("5f0c2f64-8a0e-4d55-9b7c-3c1e2d7a9b41");
    config.hostname = QStringLiteral("kestrova.app");
    return config;
}

// The context, deviceInfo and appInfo may be null: their properties are then left out, and the
// screen falls back to "unknown". A null clock becomes the system clock. The identity service and
// the network manager are used without a check and must be given.
UmamiAppAnalyticsService::UmamiAppAnalyticsService(QNetworkAccessManager *network, AnalyticsIdentityService *identity,
                                                   AnalyticsContextProvider *context, AppDeviceInfoProvider *deviceInfo,
                                                   AppInfoProvider *appInfo, UmamiAnalyticsConfig config, Clock *clock)
    : m_identity(identity),
      m_context(context),
      m_deviceInfo(deviceInfo),
      m_appInfo(appInfo),
      m_config(std::move(config)),
      m_clock(clock ? clock : Clock::system()),
      m_network(network)
{
}

UmamiAppAnalyticsService::~UmamiAppAnalyticsService() = default;

// Drops, without an error, what may not be sent: blank or blocked keys, missing values, and types
// outside the switch such as lists, maps and dates. Order is kept. Keys are compared after
// trimming, so " plan" and "plan" become one entry with the later value.
AnalyticsProperties UmamiAppAnalyticsService::_sanitizeProperties(const AnalyticsProperties &properties)
{
    AnalyticsProperties kept;
    for (const auto &[key, value] : properties) {
        const QString trimmedKey = key.trimmed();
        // A screen section that is not set arrives here as an invalid QVariant, so it is left out
        // of the event and not sent as null.
        if (trimmedKey.isEmpty() || isBlockedKey(trimmedKey) || !value.isValid() || value.isNull())
            continue;
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QString text = value.toString().trimmed();
            // Longer texts are dropped, not cut; length in code points.
            const qsizetype length = text.toUcs4().size();
            if (length >= 1 && length <= kMaxTextLength)
                put(kept, trimmedKey, text);
            break;
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            put(kept, trimmedKey, value);
            break;
        default:
            break;
        }
    }
    return kept;
}

QString UmamiAppAnalyticsService::_eventUrl(const QString &screen) const
{
    // One trailing slash is cut, so the prefixes "/app" and "/app/" both give "/app/checkout" for
    // the screen "checkout".
    QString prefix = m_config.urlPrefix;
    if (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix + QLatin1Char('/') + screen;
}

QCoro::Task<AnalyticsProperties> UmamiAppAnalyticsService::_appMetadata()
{
    AnalyticsProperties metadata;
    if (m_appInfo) {
        try {
            // Nothing is appended before this answers, so a failure leaves out the app entries as
            // a group and the event still goes out.
            const AppInfoSnapshot info = co_await m_appInfo->getAppInfo();
            metadata.append({"app_version", info.version});
            metadata.append({"build_number", info.buildNumberText});
            if (info.platform != QLatin1String("unknown")) {
                metadata.append({"app_platform", info.platform});
                metadata.append({"os_name", info.platform});
            }
        } catch (const AppException &) {
        }
    }
    // This wait has its own 500 ms limit and comes before _send() starts its 3 seconds, so the two
    // can add up.
    const AppDeviceInfo device = co_await bestEffortAppDeviceInfo(m_deviceInfo, m_clock);
    const auto properties = device.toAnalyticsProperties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        put(metadata, it.key(), it.value());
    co_return metadata;
}

QCoro::Task<bool> UmamiAppAnalyticsService::track(QString eventName, AnalyticsProperties properties)
{
    if (!m_config.enabled)
        co_return false;
    try {
        // The ids and the screen are taken before the first co_await, so a logout or a screen
        // change while the metadata is gathered does not alter them.
        const QString anonymousId = m_identity->getOrCreateAnonymousId();
        const std::optional<QString> distinctId = m_identity->getAnalyticsDistinctId();
        QString screen = QStringLiteral("unknown");
        bool screenGiven = false;
        // Runs to the end of the list so that the last non-empty "screen" wins, as it would with
        // put().
        for (const auto &[key, value] : properties) {
            if (key == QLatin1String("screen")) {
                if (const auto text = nonEmptyText(value)) {
                    screen = *text;
                    screenGiven = true;
                }
            }
        }
        if (!screenGiven && m_context && m_context->screen())
            screen = *m_context->screen();
        const AnalyticsProperties metadata = co_await _appMetadata();

        AnalyticsProperties data{{"schema_version", "app_v1"},
                                 {"event_name", eventName},
                                 {"event_origin", "app"},
                                 {"anonymous_id", anonymousId},
                                 {"auth_state", distinctId ? "authenticated" : "anonymous"}};
        if (distinctId)
            data.append({"analytics_distinct_id", *distinctId});
        data.append({"screen", screen});
        data.append({"screen_section", m_context && m_context->screenSection() ? QVariant(*m_context->screenSection()) : QVariant()});
        data.append({"screen_ui_component",
                     m_context && m_context->screenUiComponent() ? QVariant(*m_context->screenUiComponent()) : QVariant()});
        // Metadata goes in first and the event's own properties after it. On a shared key the
        // event wins: a "screen_section" given by the caller replaces the one from the context.
        for (const auto &[key, value] : metadata)
            put(data, key, value);
        for (const auto &[key, value] : properties)
            put(data, key, value);
        // Filtered after the merge, so the same rules hold for the fields added above. The payload
        // members outside "data", such as the name and the url, do not pass through here.
        data = _sanitizeProperties(data);

        // The "id" member is the distinct id when there is one, else the anonymous id.
        const QByteArray payload = orderedObject(QList<QPair<QString, QByteArray>>{
            {"website", jsonScalar(m_config.website)},
            {"hostname", jsonScalar(m_config.hostname)},
            {"url", jsonScalar(_eventUrl(screen))},
            {"name", jsonScalar(eventName)},
            {"id", jsonScalar(distinctId.value_or(anonymousId))},
            {"data", orderedObject(data)},
        });
        const QByteArray body = orderedObject(QList<QPair<QString, QByteArray>>{{"type", jsonScalar(QStringLiteral("event"))},
                                                                               {"payload", payload}});
        // Awaited inside the try, so that a time-out or network failure thrown by _send() ends in
        // the catch below as false.
        co_return co_await _send(body);
    } catch (const AppException &e) {
        qCDebug(lcUmamiAnalytics).noquote() << "App analytics event failed: " + eventName << e.toString();
        co_return false;
    }
}

// Throws when the time runs out or no HTTP status arrived, as with a refused connection. An answer
// with another status, such as 404, is not an exception but false.
QCoro::Task<bool> UmamiAppAnalyticsService::_send(QByteArray body)
{
    QNetworkRequest request(m_config.endpoint);
    request.setRawHeader("Content-Type", "application/json");
    // Deleted later: the call resumes inside the reply's own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->post(request, body),
                                                                   [](QNetworkReply *r) { r->deleteLater(); });
    // The whole exchange gets 3 seconds; past that the event is dropped.
    ClockTimer *limit = m_clock->createTimer(reply.get());
    limit->setSingleShot(true);
    bool timedOut = false;
    QNetworkReply *raw = reply.get();
    // The flag tells this abort from other failures, since the reply by itself would just report a
    // cancelled operation.
    QObject::connect(limit, &ClockTimer::timeout, raw, [raw, &timedOut]() {
        timedOut = true;
        raw->abort();
    });
    limit->start(kSendLimitMs);
    co_await raw;
    // The timer is a child of the reply and lives until its deferred deletion, while timedOut goes
    // with this coroutine. A timer left running could write to it afterwards.
    limit->stop();
    if (timedOut)
        throw TimeoutException(QStringLiteral("analytics endpoint did not answer within 3 seconds"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkException(reply->errorString(), int(reply->error()));
    const int code = status.toInt();
    co_return code >= 200 && code <= 299;
}
