// Started by tst_logging: logs one record of each level through the process message handler,
// as the programs do, and exits.
#include "logging.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProbe, "kestrova.probe")

int main(int argc, char *argv[])
{
    installKestrovaMessageHandler();
    QCoreApplication app(argc, argv);
    qCDebug(lcProbe) << "probe debug";
    qDebug() << "uncategorised debug";
    qCInfo(lcProbe) << "probe info";
    qCWarning(lcProbe) << "probe warning";
    qCCritical(lcProbe) << "probe severe";
    return 0;
}
