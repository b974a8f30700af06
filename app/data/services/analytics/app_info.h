#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>

class Clock;

// What the service and analytics learn about this build.
struct AppInfoSnapshot {
    QString version;
    int buildNumber = 0;
    QString buildNumberText;
    QString platform;
    QString channel;

    bool operator==(const AppInfoSnapshot &) const = default;
};

// The package information as the platform reports it, before validation.
struct PackageInfo {
    QString version;
    QString buildNumber;
    QString packageName;
};

// Validates and converts; throws FormatException naming the first missing piece.
AppInfoSnapshot appInfoFromPackageInfo(const PackageInfo &info);

class AppInfoProvider {
public:
    virtual ~AppInfoProvider() = default;
    // Throws an AppException when the package information is unusable.
    virtual QCoro::Task<AppInfoSnapshot> getAppInfo() = 0;
};

// Reads the build's own version settings.
class PlatformAppInfoProvider : public AppInfoProvider {
public:
    PlatformAppInfoProvider();
    explicit PlatformAppInfoProvider(PackageInfo info);
    QCoro::Task<AppInfoSnapshot> getAppInfo() override;

private:
    PackageInfo m_info;
};

// Device properties for analytics and headers. This build sends none.
struct AppDeviceInfo {
    QMap<QString, QString> toAnalyticsProperties() const { return {}; }
};

class AppDeviceInfoProvider {
public:
    virtual ~AppDeviceInfoProvider() = default;
    virtual QCoro::Task<AppDeviceInfo> getDeviceInfo() = 0;
};

// Loads once and caches; a failed load caches the empty value.
class PlatformAppDeviceInfoProvider : public AppDeviceInfoProvider {
public:
    QCoro::Task<AppDeviceInfo> getDeviceInfo() override;

private:
    std::optional<AppDeviceInfo> m_cached;
};

// getDeviceInfo() limited to 500 ms; the empty value on time-out or failure.
QCoro::Task<AppDeviceInfo> bestEffortAppDeviceInfo(AppDeviceInfoProvider *provider, Clock *clock);
