#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;

// The anonymous id and the signed-in user's analytics id, cached over the preferences
// store. Keeps working from its caches when the store fails.
class AnalyticsIdentityService {
public:
    static constexpr auto kAnonymousIdKey = "ANALYTICS_ANONYMOUS_ID";
    static constexpr auto kDistinctIdKey = "ANALYTICS_DISTINCT_ID";

    using UuidGenerator = std::function<QString()>;
    explicit AnalyticsIdentityService(std::shared_ptr<PreferencesStore> store, UuidGenerator uuid = {});
    virtual ~AnalyticsIdentityService() = default;

    QString getOrCreateAnonymousId();
    QString rotateAnonymousId();
    std::optional<QString> getAnalyticsDistinctId();
    void setAnalyticsDistinctId(const QString &id);
    void clearAnalyticsDistinctId();
    void resetForLogout();

private:
    QString _newAnonymousId() const;

    std::shared_ptr<PreferencesStore> m_store;
    UuidGenerator m_uuid;
    std::optional<QString> m_anonymousId;
    std::optional<QString> m_distinctId;
};
