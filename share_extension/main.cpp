// quendrel-share: the share handler of the desktop. Each argument is one shared item (a text,
// a link or a file); it hands them to Quendrel and exits.

#include "handoff/handoff_record.h"
#include "handoff/instance_channel.h"
#include "handoff/shared_container.h"
#include "share_controller.h"
#include "video_reader.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendrel-share"));
    using namespace tolva;

    std::vector<share::ShareAttachment> attachments;
    for (const QString &argument : app.arguments().mid(1))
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
    case share::ShareEnd::redirected: return 0;
    case share::ShareEnd::nothingToShare: return 0;
    case share::ShareEnd::failed: return 1;
    }
    return 1;
}
