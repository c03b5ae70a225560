// quendrel-share: the share handler of the desktop. Each argument is one shared item (a text,
// a link or a file); it hands them to Quendrel and exits. `--help` tells how.

#include "error_alert.h"
#include "handoff/handoff_record.h"
#include "handoff/instance_channel.h"
#include "handoff/private_files.h"
#include "handoff/shared_container.h"
#include "l10n/app_localizations.h"
#include "share_controller.h"
#include "video_reader.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <cstdio>

int main(int argc, char *argv[])
{
    // What it copies and writes is for this user only.
    tolva::private_files::restrictNewFileModes();
    using namespace tolva;
    // Every argument is the learner's: Qt is given none, so that a text such as "-reverse" is
    // shared, not taken as one of its options.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const share::ShareCommand command = share::parseShareCommand(arguments);
    if (command.help) {
        std::fputs(share::shareHelpText().toLocal8Bit().constData(), stdout);
        // Items given with the help are not shared: said, and not a success.
        const QString notice = share::notHandedOverNotice(command);
        if (notice.isEmpty())
            return 0;
        std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
        return share::kShareNotHandedOverStatus;
    }
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QCoreApplication::setApplicationName(QStringLiteral("quendrel-share"));

    std::vector<share::ShareAttachment> attachments;
    for (const QString &argument : command.items)
        attachments.push_back(share::attachmentFromArgument(argument));

    const QString host = handoff::hostBundleIdOfExtension(handoff::kShareBundleId);
    handoff::SharedGroup group(handoff::appGroupId(host));
    share::ShareController controller(group, host, [](const QString &path, qint64 atMs) { return share::readVideoFrame(path, atMs); },
                                      [](const QString &url) {
                                          // The running application takes it over its socket;
                                          // otherwise the desktop starts it for the URL scheme.
                                          return handoff::sendToRunningInstance({url}) || QDesktopServices::openUrl(QUrl(url));
                                      });
    switch (controller.run(attachments)) {
    case share::ShareEnd::redirected:
    case share::ShareEnd::keptForNextStart:
    case share::ShareEnd::nothingToShare:
        return 0;
    case share::ShareEnd::failed:
        break;
    }
    // The interface's languages only; any other system language reads English.
    std::unique_ptr<AppLocalizations> texts;
    try {
        texts = lookupAppLocalizations(QLocale::system());
    } catch (const std::exception &) {
        texts = lookupAppLocalizations(QStringLiteral("en"));
    }
    if (!share::showErrorAlert(texts->text<"shareErrorTitle">(), texts->text<"shareErrorMessage">()))
        std::fprintf(stderr, "%s: %s\n", qPrintable(texts->text<"shareErrorTitle">()), qPrintable(texts->text<"shareErrorMessage">()));
    return 1;
}
