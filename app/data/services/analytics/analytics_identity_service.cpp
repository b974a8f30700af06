/*
 * Keeps two ids in memory with the preferences store behind them: a generated anonymous one and a
 * distinct one set from outside. Reads try the member first and go to the store when it holds
 * nothing. Writes change the member before the store, so a store that throws an AppException costs
 * persistence, not the answer; the failure is logged and swallowed. Logging out drops the distinct
 * id and replaces the anonymous one.
 */
#include "analytics_identity_service.h"

#include "data/services/preferences/preferences_store.h"
#include "utils/app_exception.h"

#include <QLoggingCategory>
#include <QUuid>

Q_LOGGING_CATEGORY(lcAnalyticsIdentity, "kestrova.analytics.identity")

namespace {
const QString kAnonymousKey = QString::fromLatin1(AnalyticsIdentityService::kAnonymousIdKey);
const QString kDistinctKey = QString::fromLatin1(AnalyticsIdentityService::kDistinctIdKey);
} // namespace

AnalyticsIdentityService::AnalyticsIdentityService(std::shared_ptr<PreferencesStore> store, UuidGenerator uuid)
    : m_store(std::move(store)), m_uuid(std::move(uuid))
{
    // Without a generator the ids are random UUIDs in lower case, without braces.
    if (!m_uuid)
        m_uuid = []() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); };
}

QString AnalyticsIdentityService::_newAnonymousId() const
{
    return QStringLiteral("anon_") + m_uuid();
}

QString AnalyticsIdentityService::getOrCreateAnonymousId()
{
    if (m_anonymousId && !m_anonymousId->isEmpty())
        return *m_anonymousId;
    try {
        const auto stored = m_store->getString(kAnonymousKey);
        if (stored && !stored->isEmpty()) {
            m_anonymousId = stored;
            return *stored;
        }
        const QString id = _newAnonymousId();
        // Set before the write: if setString() throws, the catch block finds this id and returns
        // it instead of making a second one.
        m_anonymousId = id;
        m_store->setString(kAnonymousKey, id);
        return id;
    } catch (const AppException &e) {
        qCWarning(lcAnalyticsIdentity).noquote() << "Failed to read analytics anonymous id" << e.toString();
        // An id made here stays in memory. Later calls return it from the check at the top,
        // without another try at the store.
        if (!m_anonymousId || m_anonymousId->isEmpty())
            m_anonymousId = _newAnonymousId();
        return *m_anonymousId;
    }
}

QString AnalyticsIdentityService::rotateAnonymousId()
{
    const QString id = _newAnonymousId();
    m_anonymousId = id;
    try {
        m_store->setString(kAnonymousKey, id);
    } catch (const AppException &e) {
        qCWarning(lcAnalyticsIdentity).noquote() << "Failed to persist rotated analytics anonymous id" << e.toString();
    }
    return id;
}

std::optional<QString> AnalyticsIdentityService::getAnalyticsDistinctId()
{
    if (m_distinctId && !m_distinctId->isEmpty())
        return m_distinctId;
    try {
        // A missing value leaves the member empty, so the next call asks the store again.
        m_distinctId = m_store->getString(kDistinctKey);
    } catch (const AppException &e) {
        qCWarning(lcAnalyticsIdentity).noquote() << "Failed to read analytics distinct id" << e.toString();
    }
    // A stored blank id counts as none.
    if (m_distinctId && m_distinctId->trimmed().isEmpty())
        return std::nullopt;
    return m_distinctId;
}

void AnalyticsIdentityService::setAnalyticsDistinctId(const QString &id)
{
    const QString trimmed = id.trimmed();
    // A blank id is ignored and leaves the current one in place; removing it is the job of
    // clearAnalyticsDistinctId().
    if (trimmed.isEmpty())
        return;
    m_distinctId = trimmed;
    try {
        m_store->setString(kDistinctKey, trimmed);
    } catch (const AppException &e) {
        qCWarning(lcAnalyticsIdentity).noquote() << "Failed to persist analytics distinct id" << e.toString();
    }
}

void AnalyticsIdentityService::clearAnalyticsDistinctId()
{
    m_distinctId.reset();
    try {
        m_store->remove(kDistinctKey);
    } catch (const AppException &e) {
        qCWarning(lcAnalyticsIdentity).noquote() << "Failed to clear analytics distinct id" << e.toString();
    }
}

void AnalyticsIdentityService::resetForLogout()
{
    // Both steps swallow an AppException from the store, so a failed removal does not stop the
    // rotation.
    clearAnalyticsDistinctId();
    rotateAnonymousId();
}
