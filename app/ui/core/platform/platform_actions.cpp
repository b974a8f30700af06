/*
 * Supplies the desktop's small platform answers: a text name for a permission purpose, a starting
 * folder for file dialogs, and a log entry in place of microphone settings.
 */
#include "platform_actions.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcPlatformActions, "kestrova.ui.platform")

QString toString(PermissionPurpose purpose)
{
    return purpose == PermissionPurpose::microphone ? QStringLiteral("PermissionPurpose.microphone")
                                                    : QStringLiteral("PermissionPurpose.camera");
}

QUrl filePickerFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system can name a documents folder that does not exist, so the path is checked on disk
    // before it is preferred to home.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QUrl::fromLocalFile(documents);
    return QUrl::fromLocalFile(QDir::homePath());
}

QCoro::Task<> openMicrophoneSettings()
{
    qCInfo(lcPlatformActions) << "no microphone privacy settings on this system; nothing opened";
    co_return;
}
