#pragma once

// The share program's work for one request: it takes what another application shares (texts,
// links, files, in-memory images), copies files into the shared container, writes the hand-off
// list into the shared defaults and opens the application through the hand-off URL. It shows
// nothing of its own.

#include "handoff/handoff_record.h"
#include "handoff/shared_container.h"

#include <QImage>
#include <QStringList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace tolva::share {

using handoff::SharedMediaFile;
using handoff::SharedMediaList;
using handoff::SharedMediaType;

// One shared item as loaded: a text, a URL (web address or file) or an image object, with the
// kinds it conforms to; `error` when loading it failed.
struct ShareAttachment {
    std::variant<QString, QUrl, QImage> item;
    std::vector<SharedMediaType> conforms;
    std::optional<QString> error;
};

// A command-line argument as an attachment: a file (a file:// URL, an existing file, or an
// absolute path into an existing folder) by its MIME type, a web address of any scheme, else a
// text (also a text that begins with "/" or "-" and is no such path: "/həˈləʊ/", "-reverse").
ShareAttachment attachmentFromArgument(const QString &argument);

// The program's command line (the arguments after the program's name): "--help" or "-h" asks
// for the help; "--" ends the options, so that "-- --help" shares the text "--help"; every
// other argument is one shared item, whatever it looks like.
struct ShareCommand {
    bool help = false;
    QStringList items;
};
ShareCommand parseShareCommand(const QStringList &arguments);
QString shareHelpText();
// With the help, nothing is handed over: the line that names the items given with it (for the
// standard error), empty when there are none.
QString notHandedOverNotice(const ShareCommand &command);
// The exit status when the help came with items, which were not handed over.
inline constexpr int kShareNotHandedOverStatus = 2;

// What the video reader gives: the duration (none when unknown) and one frame.
struct VideoFrame {
    std::optional<qint64> durationMs;
    QImage frame;
};
// `atMs` below 0: only the duration is wanted (no frame).
using VideoReader = std::function<std::optional<VideoFrame>(const QString &path, qint64 atMs)>;

// The preferred MIME type for the file's extension; "application/octet-stream" when unknown.
QString mimeTypeForPath(const QString &path);

// redirected: handed to the application; keptForNextStart: stored, but the application could
// not be reached or started (it picks the items up at its next start); failed: nothing was
// handed over (the error alert is due).
enum class ShareEnd { redirected, keptForNextStart, failed, nothingToShare };

class ShareController {
public:
    using Opener = std::function<bool(const QString &url)>;
    ShareController(handoff::SharedGroup group, QString hostBundleId, VideoReader videos, Opener opener);

    // Handles every attachment, then ends the request once.
    ShareEnd run(const std::vector<ShareAttachment> &attachments);

    const SharedMediaList &sharedMedia() const { return _sharedMedia; }

private:
    void handleAttachment(const ShareAttachment &attachment);
    void handleFile(const QUrl &source, SharedMediaType type);
    void handleImage(const QImage &image, SharedMediaType type);
    // A name for the copy that no earlier item of this request took.
    QString containerName(const QString &wanted, SharedMediaType type);
    std::optional<std::pair<QString, std::optional<qint64>>> videoInfo(const QString &source, const QString &copyName);
    bool writeTempFile(const QImage &image, const QString &destination);
    ShareEnd saveAndRedirect(const std::optional<QString> &message);

    handoff::SharedGroup _group;
    QString _host;
    VideoReader _videos;
    Opener _opener;
    SharedMediaList _sharedMedia;
    std::set<QString> _usedNames;
    bool _ended = false;
};

} // namespace tolva::share
