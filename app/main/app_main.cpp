/*
 * Starts the main window and the floating panel, each on the engine it is given. The main path
 * migrates old preferences, fills a service container owned by the engine, starts the updater and
 * then builds MainApp and its root view. The panel path needs only a view model on the engine's
 * messenger. Both load their QML through createRoot.
 */
#include "app_main.h"

#include "application/updates/desktop_auto_updater.h"
#include "utils/detach.h"
#include "config/app_settings_provider.h"
#include "config/providers_remote.h"
#include "config/service_container.h"
#include "engine.h"
#include "main/main_app.h"
#include "main/qml_module_check.h"
#include "platform/windows/windows_legacy_preferences_migrator.h"
#include "ui/core/utils/asset_image_provider.h"
#include "ui/overlay/view_models/overlay_content_view_model.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>

Q_LOGGING_CATEGORY(lcAppMain, "kestrova.main")

namespace {

// The image provider is installed before the component loads, so images requested while the root
// is created can be found. On failure it logs the QML errors, sets no root object and returns
// null.
QObject *createRoot(Engine &engine, const QString &url, const QVariantMap &properties)
{
    AssetImageProvider::install(*engine.qmlEngine());
    QQmlComponent component(engine.qmlEngine(), QUrl(url));
    QObject *root = component.createWithInitialProperties(properties);
    if (!root) {
        qCCritical(lcAppMain) << "cannot create" << url << component.errorString();
        return nullptr;
    }
    engine.setRootObject(root);
    return root;
}

} // namespace

QCoro::Task<> appMain(Engine &engine)
{
    // The engine can be destroyed while the migration is suspended, so the reference may be used
    // again only after this guard is checked.
    QPointer<Engine> guard = &engine;
    // Qt Quick Controls takes its style before the first QML that imports it loads; a later call
    // has no effect.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    co_await WindowsLegacyPreferencesMigrator(false).migrate();
    if (!guard)
        co_return;
    auto *container = new ServiceContainer(&engine);
    providersRemote(*container, ServiceEnvironment{engine.appMessenger()});
    // Not awaited: its failures never stop start-up.
    detach(container->read<DesktopAutoUpdater>()->init(), container, "desktop updater start");
    runMainApp(engine, container);
}

MainApp *runMainApp(Engine &engine, ServiceContainer *container)
{
    // The container builder's step: settings load just after the first frame.
    QPointer<ServiceContainer> containerGuard = container;
    // Queued before MainApp's constructor adds its own post-frame callback. The guard covers a
    // container destroyed before the first frame.
    engine.addPostFrameCallback([containerGuard]() {
        if (containerGuard)
            containerGuard->read<AppSettingsProvider>()->initialize();
    });
    // The container is also the parent, so MainApp is deleted with it.
    auto *mainApp = new MainApp(*container, engine, container);
    createRoot(engine, QStringLiteral("qrc:/Kestrova/main/Main.qml"),
               {{QStringLiteral("mainApp"), QVariant::fromValue(mainApp)}});
    // The first page does not need the check: it runs once that page is on screen.
    QPointer<Engine> engineGuard = &engine;
    engine.addPostFrameCallback([engineGuard]() {
        if (engineGuard)
            reportMissingQmlModules(*engineGuard->qmlEngine());
    });
    return mainApp;
}

void overlayMain(Engine &engine)
{
    // One style per process: the main window's engine may have set it already.
    if (QQuickStyle::name() != QLatin1String("Material"))
        QQuickStyle::setStyle(QStringLiteral("Material"));
    auto *content = new OverlayContentViewModel(engine.appMessenger(), &engine);
    createRoot(engine, QStringLiteral("qrc:/Kestrova/main/OverlayMain.qml"),
               {{QStringLiteral("viewModel"), QVariant::fromValue(content)}});
    // Started after the root is created, so the view already has its view model when the content
    // starts.
    content->start();
}
