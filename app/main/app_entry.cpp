/*
 * Prepares web view and accessibility support for the process and registers the two start
 * functions by name.
 */
#include "app_entry.h"

#include "engine.h"
#include "main/app_main.h"
#include "ui/core/utils/accessible_dialogs.h"
#include "ui/core/utils/accessible_press.h"
#include "ui/core/utils/web_page.h"
#include "utils/detach.h"

void prepareAppProcess()
{
    prepareWebViewSupport();
    installAccessiblePressForwarding();
    installAccessibleDialogs();
}

void registerAppEntryPoints()
{
    // appMain is a coroutine, so detach starts it from this plain callback.
    EntryPoints::registerEntryPoint(QStringLiteral("appMain"),
                                    [](Engine &engine) { detach(appMain(engine), &engine, "appMain"); });
    EntryPoints::registerEntryPoint(QStringLiteral("overlayMain"), &overlayMain);
}
