/*
 * Drives the native updater through named commands and mirrors its events in one
 * DesktopUpdateState. Commands go out through invoke(), whose result is used only to report that a
 * command failed; progress arrives separately through onNativeEvent(), which maps each known event
 * type to a new state. runCheck() awaits init() first, so the event connections exist before a
 * check is requested. Both paths change the state through setState(), and failures reach it
 * through fail().
 */
#include "desktop_auto_updater.h"

#include "platform/update/desktop_updater_platform.h"
#include "utils/app_exception.h"
#include "utils/detach.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariantMap>

#include <cmath>

Q_LOGGING_CATEGORY(lcDesktopAutoUpdater, "kestrova.updates")

namespace {

// Event values are loosely typed: anything but the listed numeric types, such as a missing key or
// a number sent as text, counts as 0.
double number(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return 0;
    }
}

double clamp01(double value)
{
    // The finite test comes first because std::clamp would hand NaN straight back; NaN and the
    // infinities become 0.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// A non-empty text, or none.
std::optional<QString> nonEmptyText(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Prefers the platform's own message; another kind of error, or a platform error with an empty
// message, gives the fallback.
QString failureMessage(const Result<void> &result, const QString &fallback)
{
    if (const auto *platform = result.errorAs<PlatformException>(); platform && !platform->message.isEmpty())
        return platform->message;
    return fallback;
}

} // namespace

// An absent argument means "keep", so this cannot clear version or errorMessage; a freshly built
// DesktopUpdateState does that.
DesktopUpdateState DesktopUpdateState::copyWith(DesktopUpdatePhase newPhase, std::optional<double> newProgress,
                                                std::optional<QString> newVersion) const
{
    DesktopUpdateState copy = *this;
    copy.phase = newPhase;
    if (newProgress)
        copy.progress = *newProgress;
    if (newVersion)
        copy.version = newVersion;
    return copy;
}

DesktopAutoUpdater::DesktopAutoUpdater(DesktopUpdaterPlatform *platform, QObject *parent)
    : QObject(parent), m_platform(platform)
{
}

void DesktopAutoUpdater::setState(const DesktopUpdateState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void DesktopAutoUpdater::fail(const QString &message)
{
    // Built fresh rather than with copyWith(), so the progress and version of the failed update
    // are dropped.
    setState({DesktopUpdatePhase::error, 0, std::nullopt, message});
}

QCoro::Task<> DesktopAutoUpdater::init()
{
    if (m_subscribed || !m_platform)
        co_return;
    // Set before the first await, so a second call made while the command below is pending does
    // not connect the slots twice. That second call returns without waiting for the command.
    m_subscribed = true;
    connect(m_platform, &DesktopUpdaterPlatform::event, this, &DesktopAutoUpdater::onNativeEvent);
    connect(m_platform, &DesktopUpdaterPlatform::streamError, this, &DesktopAutoUpdater::onStreamError);
    // Started after both connections, so events sent as soon as listening begins find their slots.
    m_platform->listen();
    // Arguments as locals: GCC 12 mishandles temporaries inside a co_await expression.
    const QVariantMap noInterval{{QStringLiteral("interval"), 0}};
    auto switching = m_platform->invoke(QStringLiteral("setScheduledCheckInterval"), noInterval);
    const Result<void> off = co_await switching;
    // Only logged: a check can still go ahead. Nothing of this object is used after the await, so
    // no QPointer is needed here.
    if (off.isError())
        qCWarning(lcDesktopAutoUpdater).noquote() << "Failed to switch scheduled checks off:" << off.error().toString();
}

QCoro::Task<> DesktopAutoUpdater::check(std::optional<QString> feedUrl)
{
    return runCheck(std::move(feedUrl), true);
}

QCoro::Task<> DesktopAutoUpdater::retry()
{
    // No feed address is passed, so the one set by an earlier check stays in force. Unlike
    // check(), this one asks for a foreground check.
    return runCheck(std::nullopt, false);
}

QCoro::Task<> DesktopAutoUpdater::runCheck(std::optional<QString> feedUrl, bool inBackground)
{
    // Each await below may outlive this object, so self is tested after it before a member is
    // touched.
    QPointer<DesktopAutoUpdater> self = this;
    co_await init();
    if (!self || !m_platform)
        co_return;
    // The feed has to be in place before the check is requested; if setting it fails, the error is
    // shown and no check starts. An empty address is treated like none.
    if (feedUrl && !feedUrl->isEmpty()) {
        const QVariantMap feed{{QStringLiteral("feedURL"), *feedUrl}};
        auto setting = m_platform->invoke(QStringLiteral("setFeedURL"), feed);
        const Result<void> set = co_await setting;
        if (!self)
            co_return;
        if (set.isError()) {
            qCWarning(lcDesktopAutoUpdater).noquote() << "Failed to set the feed:" << set.error().toString();
            fail(failureMessage(set, tr("Update check failed")));
            co_return;
        }
    }
    const QVariantMap how{{QStringLiteral("inBackground"), inBackground}};
    auto checking = m_platform->invoke(QStringLiteral("checkForUpdates"), how);
    const Result<void> started = co_await checking;
    // Success changes nothing here, since the phases of the check arrive as events.
    if (self && started.isError()) {
        qCWarning(lcDesktopAutoUpdater).noquote() << "Failed to start an update check:" << started.error().toString();
        fail(failureMessage(started, tr("Update check failed")));
    }
}

QCoro::Task<> DesktopAutoUpdater::install()
{
    QPointer<DesktopAutoUpdater> self = this;
    // Shown before the command is sent, so the screen reacts at once; a failed command replaces it
    // with the error state.
    setState(m_state.copyWith(DesktopUpdatePhase::installing));
    if (!m_platform)
        co_return;
    auto installing = m_platform->invoke(QStringLiteral("installUpdate"), QVariantMap());
    const Result<void> started = co_await installing;
    if (self && started.isError()) {
        qCWarning(lcDesktopAutoUpdater).noquote() << "Failed to trigger install:" << started.error().toString();
        fail(failureMessage(started, tr("Install failed")));
    }
}

QCoro::Task<> DesktopAutoUpdater::dismiss()
{
    // Goes back to idle without waiting for the platform, and a failed cancel is only logged, so
    // the user is not shown an error for something already dismissed.
    setState(DesktopUpdateState{});
    if (!m_platform)
        co_return;
    auto cancelling = m_platform->invoke(QStringLiteral("cancelUpdate"), QVariantMap());
    const Result<void> cancelled = co_await cancelling;
    if (cancelled.isError())
        qCWarning(lcDesktopAutoUpdater).noquote() << "Failed to cancel the update:" << cancelled.error().toString();
}

void DesktopAutoUpdater::startCheck()
{
    detach(check(), this, "update check");
}

void DesktopAutoUpdater::startRetry()
{
    detach(retry(), this, "update retry");
}

void DesktopAutoUpdater::startInstall()
{
    detach(install(), this, "update install");
}

void DesktopAutoUpdater::startDismiss()
{
    detach(dismiss(), this, "update dismiss");
}

void DesktopAutoUpdater::onNativeEvent(const QVariant &message)
{
    // A message must be a map with a text "type"; others are dropped without touching the state. A
    // missing "data" becomes an empty map, so the lookups below yield 0 or no text.
    if (message.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = message.toMap();
    const QVariant typeValue = map.value(QStringLiteral("type"));
    if (typeValue.typeId() != QMetaType::QString)
        return;
    const QString type = typeValue.toString();
    const QVariantMap data = map.value(QStringLiteral("data")).toMap();

    if (type == QLatin1String("checking")) {
        // A new check starts from a fresh state, clearing the version and error left by the one
        // before.
        setState({DesktopUpdatePhase::checking, 0, std::nullopt, std::nullopt});
    } else if (type == QLatin1String("update-available")) {
        const std::optional<QString> version = nonEmptyText(data.value(QStringLiteral("version")));
        // Falls back to the version already known when the event names none, but resets progress
        // and error.
        setState({DesktopUpdatePhase::downloading, 0, version ? version : m_state.version, std::nullopt});
    } else if (type == QLatin1String("download-started")) {
        setState(m_state.copyWith(DesktopUpdatePhase::downloading, 0.0));
    } else if (type == QLatin1String("download-progress")) {
        const double total = number(data.value(QStringLiteral("total")));
        const double received = number(data.value(QStringLiteral("received")));
        // The total may be unknown or 0, which would make the division meaningless, so progress
        // stays 0 then. 30 of 120 gives 0.25, and more received than total is held at 1.
        setState(m_state.copyWith(DesktopUpdatePhase::downloading, total > 0 ? clamp01(received / total) : 0.0));
    } else if (type == QLatin1String("extracting")) {
        setState(m_state.copyWith(DesktopUpdatePhase::extracting, clamp01(number(data.value(QStringLiteral("progress"))))));
    } else if (type == QLatin1String("update-ready")) {
        // Progress is set to 1 outright, whatever the last extracting event said; an event without
        // a version keeps the known one.
        setState(m_state.copyWith(DesktopUpdatePhase::readyToInstall, 1.0,
                                  nonEmptyText(data.value(QStringLiteral("version")))));
    } else if (type == QLatin1String("installing")) {
        setState(m_state.copyWith(DesktopUpdatePhase::installing));
    } else if (type == QLatin1String("installed")) {
        setState(m_state.copyWith(DesktopUpdatePhase::installed));
    } else if (type == QLatin1String("update-not-available") || type == QLatin1String("dismissed")) {
        setState(DesktopUpdateState{});
    } else if (type == QLatin1String("error")) {
        const QVariant error = data.value(QStringLiteral("error"));
        // An error that is not text gets a general message in its place.
        const QString text = error.typeId() == QMetaType::QString ? error.toString() : tr("Update error");
        qCWarning(lcDesktopAutoUpdater).noquote() << "Update error:" << text;
        fail(text);
    } else {
        // An unknown type is only logged, so the state on screen stays as it was.
        qCDebug(lcDesktopAutoUpdater).noquote() << "Unhandled update event:" << type;
    }
}

void DesktopAutoUpdater::onStreamError(const QString &error)
{
    qCWarning(lcDesktopAutoUpdater).noquote() << "Update event stream failed:" << error;
    fail(error);
}

// ---- banner texts -------------------------------------------------------------------
