#include "logging.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>

#include <cstdio>

namespace {

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *level = "INFO";
    FILE *out = stdout;
    switch (type) {
    case QtDebugMsg:
        level = "DEBUG";
        break;
    case QtInfoMsg:
        break;
    case QtWarningMsg:
        level = "WARNING";
        break;
    case QtCriticalMsg:
        level = "SEVERE";
        out = stderr;
        break;
    case QtFatalMsg:
        level = "FATAL";
        out = stderr;
        break;
    }
    const QByteArray line = QStringLiteral("%1 %2 [%3] %4\n")
                                .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                     QLatin1String(level),
                                     QLatin1String(context.category ? context.category : "default"),
                                     message)
                                .toUtf8();
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), out);
    std::fflush(out);
}

// The rules files Qt reads below the rules set in code; where one exists it decides alone.
bool hasRulesFile()
{
    const QString name = QStringLiteral("qtlogging.ini");
    if (!QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("QtProject/") + name).isEmpty())
        return true;
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::DataPath) + QLatin1Char('/') + name);
}

} // namespace

void installKestrovaMessageHandler()
{
    qInstallMessageHandler(handler);
    // QT_LOGGING_RULES and QT_LOGGING_CONF take precedence over rules set here, so debug
    // output can be turned on in the field for one area: QT_LOGGING_RULES="kestrova.api.debug=true".
    if (!hasRulesFile())
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}
