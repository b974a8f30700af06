#include "platform_actions.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPlatformActions, "kestrova.ui.platform")

QString toString(PermissionPurpose purpose)
{
    return purpose == PermissionPurpose::microphone ? QStringLiteral("PermissionPurpose.microphone")
                                                    : QStringLiteral("PermissionPurpose.camera");
}

QCoro::Task<> openMicrophoneSettings()
{
    qCInfo(lcPlatformActions) << "no microphone privacy settings on this system; nothing opened";
    co_return;
}
