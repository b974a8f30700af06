/*
 * Runs the local service as a command-line program: it reads the port, starts listening, prints
 * the codes a user needs to sign in and redeem, then serves until the event loop ends.
 */
#include "account_routes.h"
#include "local_service.h"
#include "logging.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    installKestrovaMessageHandler();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrova-local-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the Kestrova service"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1"),
                                  QStringLiteral("port"), QStringLiteral("28380"));
    parser.addOption(portOption);
    parser.process(app);

    // Declared after app, so it is destroyed first, while the application object its sockets and
    // timers rely on still exists.
    LocalService service;
    if (!service.start(quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    std::printf("Development sign-in code: %s (any phone number or e-mail address; the captcha is not checked)\n",
                AccountStandIn::kDevelopmentCode);
    std::printf("Redeem codes: %s (grants 500 points once), %s (already used)\n", AccountStandIn::kRedeemCode,
                AccountStandIn::kUsedRedeemCode);
    // Output to a pipe is buffered in blocks, and exec() does not return while serving, so a
    // waiting reader would not see these lines without the flush.
    std::fflush(stdout);
    return app.exec();
}
