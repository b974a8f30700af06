/*
 * Turns the loosely typed extras and mode texts that reach a route into typed values, and builds
 * the locations of the JD analysis and mock interview pages. The readers compare the exact
 * metatype before they take a value, so an extra of another type ends in a default or in nothing,
 * not in a conversion. Code that accepts a map asks extraIsMap first and only then calls
 * extraAsMap. Nothing is kept between calls.
 */
#include "route_extras.h"

#include <QJSValue>
#include <QUrlQuery>

QString jdAnalysisCompactModeName(JdAnalysisCompactMode mode)
{
    switch (mode) {
    case JdAnalysisCompactMode::create:
        return QStringLiteral("create");
    case JdAnalysisCompactMode::detail:
        return QStringLiteral("detail");
    case JdAnalysisCompactMode::dashboard:
        // Shares the return below with a value outside the enumerators.
        break;
    }
    return QStringLiteral("dashboard");
}

// Takes the enum itself or its text, where "new" also means create and "report" also means detail.
// The comparison is case-sensitive: "Detail", an invalid variant or another type gives dashboard.
JdAnalysisCompactMode jdAnalysisCompactModeFromObject(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<JdAnalysisCompactMode>())
        return value.value<JdAnalysisCompactMode>();
    if (value.metaType() == QMetaType::fromType<QString>()) {
        const QString text = value.toString();
        if (text == QLatin1String("create") || text == QLatin1String("new"))
            return JdAnalysisCompactMode::create;
        if (text == QLatin1String("detail") || text == QLatin1String("report"))
            return JdAnalysisCompactMode::detail;
    }
    return JdAnalysisCompactMode::dashboard;
}

JdAnalysisRouteExtra jdAnalysisRouteExtraFromExtra(const QVariant &extra)
{
    if (extra.metaType() == QMetaType::fromType<JdAnalysisRouteExtra>())
        return extra.value<JdAnalysisRouteExtra>();
    if (extraIsMap(extra)) {
        const QVariantMap map = extraAsMap(extra);
        const QVariant pick = map.value(QStringLiteral("pickForCurrentInterviewSettings"));
        JdAnalysisRouteExtra out;
        // Only a real bool counts: toBool() alone would also turn the text "true" or the number 1
        // into true. A missing key gives an invalid variant and so false.
        out.pickForCurrentInterviewSettings = pick.metaType() == QMetaType::fromType<bool>() && pick.toBool();
        out.compactMode = jdAnalysisCompactModeFromObject(map.value(QStringLiteral("compactMode")));
        return out;
    }
    return {};
}

// Detail with attempt 7 and topic 2 gives "/jd-analysis?view=detail&attempt_id=7&topic=2".
// Dashboard is the default and is left out, and a topic without an attempt is dropped, since it is
// only written beside the attempt's id.
QString jdAnalysisLocation(JdAnalysisCompactMode mode, std::optional<qint64> attemptId,
                           std::optional<qint64> topicIndex)
{
    QUrlQuery query;
    if (mode != JdAnalysisCompactMode::dashboard)
        query.addQueryItem(QStringLiteral("view"), jdAnalysisCompactModeName(mode));
    if (attemptId) {
        query.addQueryItem(QStringLiteral("attempt_id"), QString::number(*attemptId));
        if (topicIndex)
            query.addQueryItem(QStringLiteral("topic"), QString::number(*topicIndex));
    }
    const QString text = query.toString(QUrl::FullyEncoded);
    return text.isEmpty() ? QStringLiteral("/jd-analysis") : QStringLiteral("/jd-analysis?") + text;
}

std::optional<PcRelayPurpose> guardedPcRelayPurposeFromRouteExtra(const QVariant &extra, bool relayEnabled,
                                                                  bool writtenTestAllowed)
{
    if (!relayEnabled || extra.metaType() != QMetaType::fromType<PcRelayPurpose>())
        return std::nullopt;
    const auto purpose = extra.value<PcRelayPurpose>();
    // The second switch holds back the written test alone; an interview passes whenever the relay
    // is enabled.
    if (purpose == PcRelayPurpose::writtenTest && !writtenTestAllowed)
        return std::nullopt;
    return purpose;
}

std::optional<QString> MockInterviewLiveRouteExtra::jdTitle() const
{
    if (!rawJdTitle)
        return std::nullopt;
    // A title of nothing but spaces counts as no title.
    const QString trimmed = rawJdTitle->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString mockInterviewLiveLocation(qint64 sessionId)
{
    return QStringLiteral("/mock-interview/live?session_id=") + QString::number(sessionId);
}

QString mockInterviewLocation(std::optional<qint64> jdAttemptId)
{
    if (!jdAttemptId)
        return QStringLiteral("/mock-interview");
    return QStringLiteral("/mock-interview?jd_attempt=") + QString::number(*jdAttemptId);
}

bool extraIsMap(const QVariant &extra)
{
    const QMetaType type = extra.metaType();
    if (type == QMetaType::fromType<QVariantMap>())
        return true;
    if (type == QMetaType::fromType<QJSValue>()) {
        const QJSValue value = extra.value<QJSValue>();
        // isObject() is also true for arrays, functions and wrapped QObjects, none of which is a
        // plain map with text keys.
        return value.isObject() && !value.isArray() && !value.isCallable() && !value.isQObject();
    }
    return false;
}

QVariantMap extraAsMap(const QVariant &extra)
{
    // A QJSValue has to be unwrapped with toVariant() first; only then does toMap() see the
    // object's properties.
    if (extra.metaType() == QMetaType::fromType<QJSValue>())
        return extra.value<QJSValue>().toVariant().toMap();
    return extra.toMap();
}
