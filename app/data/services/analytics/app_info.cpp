/*
 * Supplies the app's version data and device properties to the code that labels requests and
 * events. The package strings are checked at each getAppInfo() call, so a bad one surfaces there
 * as a FormatException and not at construction. Device data goes through
 * bestEffortAppDeviceInfo(), which races the provider against a timer and turns failure or
 * lateness into the empty value.
 */
#include "app_info.h"

#include "build_settings/app_version.h"
#include "clock.h"
#include "utils/app_exception.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>

#include <memory>

namespace {
constexpr qint64 kDeviceInfoLimitMs = 500;
constexpr auto kPackageName = "com.brevant.kestrova";

// Something to await that two senders can release, the finished load or the timer, whichever comes
// first.
class Latch : public QObject {
    Q_OBJECT
signals:
    void fired();
};
} // namespace

AppInfoSnapshot appInfoFromPackageInfo(const PackageInfo &info)
{
    const QString version = info.version.trimmed();
    const QString buildNumber = info.buildNumber.trimmed();
    const QString packageName = info.packageName.trimmed();
    if (version.isEmpty())
        throw FormatException(QStringLiteral("Package version is empty"));
    if (buildNumber.isEmpty())
        throw FormatException(QStringLiteral("Package build number is empty"));
    bool ok = false;
    // Rejects "1.2" and numbers too large for an int. The text is kept beside the number, since
    // the two can differ: "042" gives 42 and "042".
    const int number = buildNumber.toInt(&ok);
    if (!ok)
        throw FormatException(QStringLiteral("Package build number is not numeric (%1)").arg(buildNumber));
    if (packageName.isEmpty())
        throw FormatException(QStringLiteral("Package name is empty"));
    return AppInfoSnapshot{version, number, buildNumber, QStringLiteral("macos"), QStringLiteral("mac_dmg")};
}

PlatformAppInfoProvider::PlatformAppInfoProvider()
    : m_info{QStringLiteral(KESTROVA_APP_VERSION), QStringLiteral(KESTROVA_BUILD_NUMBER),
             QString::fromLatin1(kPackageName)}
{
}

PlatformAppInfoProvider::PlatformAppInfoProvider(PackageInfo info) : m_info(std::move(info)) {}

QCoro::Task<AppInfoSnapshot> PlatformAppInfoProvider::getAppInfo()
{
    co_return appInfoFromPackageInfo(m_info);
}

QCoro::Task<AppDeviceInfo> PlatformAppDeviceInfoProvider::getDeviceInfo()
{
    // The load has nothing to read on this platform and completes at once, so no second
    // caller can meet it in flight.
    if (!m_cached)
        m_cached = AppDeviceInfo{};
    // A copy: QCoro's promise moves from an lvalue handed to co_return.
    co_return AppDeviceInfo(*m_cached);
}

QCoro::Task<AppDeviceInfo> bestEffortAppDeviceInfo(AppDeviceInfoProvider *provider, Clock *clock)
{
    if (!provider)
        co_return AppDeviceInfo{};
    struct Box {
        Latch latch;
        std::optional<AppDeviceInfo> value;
        bool finished = false;
    };
    // Shared with the load, which may end after the time-out has let this function return. Its own
    // copy of the pointer keeps the latch and the value alive until then.
    auto box = std::make_shared<Box>();
    auto run = [](AppDeviceInfoProvider *p, std::shared_ptr<Box> b) -> QCoro::Task<> {
        try {
            b->value = co_await p->getDeviceInfo();
        } catch (...) {
        }
        // Set after a failure too, and before the signal. A provider that answers at once fires
        // the latch before there is a waiter, and this flag is what keeps the code below from
        // waiting for a signal already gone.
        b->finished = true;
        emit b->latch.fired();
    };
    run(provider, box); // eager: finishes here when the provider answers at once
    if (!box->finished) {
        clock->singleShot(kDeviceInfoLimitMs, &box->latch, [b = box.get()]() { emit b->latch.fired(); });
        co_await qCoro(&box->latch, &Latch::fired);
    }
    co_return box->value.value_or(AppDeviceInfo{});
}

#include "app_info.moc"
