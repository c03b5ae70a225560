// The trial services program: serves accounts, synchronisation, the shipped courses and
// translation on 127.0.0.1 until it is stopped. Start the application against it with
// `quendrel --services http://127.0.0.1:<port>` (or QUENDREL_SERVICES).

#include "local_services/trial_services.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolva_dev_services"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Trial services for the application, on 127.0.0.1 only."));
    parser.addHelpOption();
    // The default applies when --port is absent. A value of 0 is passed on to start() as a request
    // for any free port, as the help text says.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Listen on <port> (default 47180; 0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("47180"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Keep accounts and served files in <folder> (default: quendrel-trial-services in the user's data folder)."),
                                  QStringLiteral("folder"));
    parser.addOption(port);
    parser.addOption(data);
    parser.process(app);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // toUInt rejects text that is not a number, and the range check keeps the value within
    // quint16, so the later cast cannot wrap. For example, 70000 is refused with exit code 2.
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "--port takes a number from 0 to 65535\n");
        return 2;
    }
    // Without --data, a fixed subfolder of the generic writable data location is used.
    const QString folder = parser.isSet(data) ? parser.value(data)
                                              : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                                    QStringLiteral("/quendrel-trial-services");
    tolva::services::TrialServices services(folder);
    // A failure to start exits with code 1 and the service's own error text, unlike a bad
    // argument, which exits with 2.
    if (!services.start(quint16(portNumber))) {
        std::fprintf(stderr, "%s\n", qPrintable(services.errorText()));
        return 1;
    }
    std::printf("Trial services at %s (courses %s; data in %s)\n", qPrintable(services.baseUrl()),
                qPrintable(services.courses().join(QStringLiteral(", "))), qPrintable(services.dataFolder()));
    // Flushed so that a process reading the output through a pipe sees the address line before the
    // event loop takes over.
    std::fflush(stdout);
    return app.exec();
}
