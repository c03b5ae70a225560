#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QCoreApplication;

namespace tolva {

// What the application's command line asks: hand-off URLs or reminder clicks, a picture of the
// first screen, the web services' address (the option or QUENDREL_SERVICES).
struct CommandLine {
    QStringList urls;
    std::optional<QString> screenshotPath;
    std::optional<QString> servicesBase;
    // Set when the services' address is refused: the program says it and ends.
    QString error;

    // Parses the application's arguments (--help prints and ends the process).
    static CommandLine parse(const QCoreApplication &app);
};

} // namespace tolva
