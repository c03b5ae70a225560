/*
 * Turns the application's arguments into a CommandLine: positional hand-off URLs, an optional
 * screenshot file and the web services' address, which also draws on an environment variable.
 */
#include "shell/command_line.h"

#include "features/product/services_address.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace tolva {

CommandLine CommandLine::parse(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the first screen to <file>, then quit."),
                                  QStringLiteral("file"));
    parser.addOption(screenshot);
    QCommandLineOption services(QStringLiteral("services"),
                                QStringLiteral("Use the web services at <address> instead of the maker's (for example the trial "
                                               "services, http://127.0.0.1:47180). The environment variable QUENDREL_SERVICES "
                                               "does the same."),
                                QStringLiteral("address"));
    parser.addOption(services);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A hand-off URL of the share program."), QStringLiteral("[url]"));
    // On --help, or on an option it does not know, process() prints and ends the process, so
    // nothing below runs.
    parser.process(app);

    CommandLine line;
    line.urls = parser.positionalArguments();
    // Left unset when the option is absent, so callers can tell that no picture was asked for.
    if (parser.isSet(screenshot))
        line.screenshotPath = parser.value(screenshot);
    // The option's value (empty when it is not given) and the environment variable both go to
    // servicesAddress, which may write a refusal into line.error.
    line.servicesBase = servicesAddress(parser.value(services), qEnvironmentVariable(kServicesEnvironmentVariable), &line.error);
    return line;
}

} // namespace tolva
