#include "logging.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMutex>

#include <cstdio>

namespace {

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg)
        return;
    const char *level = "INFO";
    FILE *out = stdout;
    switch (type) {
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
    default:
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

} // namespace

void installKestrovaMessageHandler()
{
    qInstallMessageHandler(handler);
}
