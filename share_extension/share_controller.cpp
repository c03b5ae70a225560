#include "share_controller.h"

#include "handoff/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QUuid>

#include <cstdio>

namespace tolva::share {

namespace {

// Diagnostics go to the standard output, never to the learner.
void sharePrint(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::vector<SharedMediaType> kindsOfFile(const QString &path)
{
    const QString mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    if (mime.startsWith(QLatin1String("image/")))
        return {SharedMediaType::image, SharedMediaType::file};
    if (mime.startsWith(QLatin1String("video/")))
        return {SharedMediaType::video, SharedMediaType::file};
    return {SharedMediaType::file};
}

// Which video a thumbnail was made from: its size and its first mebibyte.
QString videoFingerprint(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(file.size()));
    hash.addData(file.read(1 << 20));
    return QString::fromLatin1(hash.result().toHex());
}

// Before a file is written at `path`: whatever is there goes, a link included (never its
// target).
bool clearPlace(const QString &path)
{
    const QFileInfo info(path);
    return !(info.exists() || info.isSymLink()) || QFile::remove(path);
}

const QString kThumbnailSourceKey = QStringLiteral("QuendrelVideo");
constexpr qint64 kThumbnailFrameAtMs = 600 * 1000;

} // namespace

ShareAttachment attachmentFromArgument(const QString &argument)
{
    const QUrl url(argument, QUrl::StrictMode);
    // A file URL is always meant as a file; so is an existing file, or an absolute path into an
    // existing folder (a file that went missing is an error). An IPA transcription ("/r/ as in
    // red", "/həˈləʊ/") names no folder, or ends with "/": a text.
    const QFileInfo info(argument);
    const bool path = argument.startsWith(QLatin1Char('/')) && !argument.endsWith(QLatin1Char('/')) &&
                      QFileInfo(info.absolutePath()).isDir();
    if (url.isLocalFile() || info.isFile() || path) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QFileInfo(argument).absoluteFilePath();
        ShareAttachment attachment{QUrl::fromLocalFile(path), kindsOfFile(path), std::nullopt};
        if (!QFileInfo(path).isFile())
            attachment.error = QStringLiteral("No such file: ") + path;
        return attachment;
    }
    if (url.isValid() && !url.scheme().isEmpty() && argument.contains(QStringLiteral("://")) && !url.host().isEmpty())
        return ShareAttachment{url, {SharedMediaType::url}, std::nullopt};
    return ShareAttachment{argument, {SharedMediaType::text}, std::nullopt};
}

ShareCommand parseShareCommand(const QStringList &arguments)
{
    ShareCommand command;
    bool options = true;
    for (const QString &argument : arguments) {
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            command.help = true;
        } else {
            command.items << argument;
        }
    }
    return command;
}

QString shareHelpText()
{
    return QStringLiteral("Usage: quendrel-share [--help] [--] ITEM...\n"
                          "Hands each ITEM to Quendrel: an existing file (or a file:// URL), a web address, or else a text.\n"
                          "The application picks the items up now when it runs, or at its next start.\n"
                          "  -h, --help  Show this help.\n"
                          "  --          Every later argument is an item, even one that begins with \"-\".\n"
                          "Exit status: 0 when the items were handed over or kept for the next start, 1 when nothing could be handed over,\n"
                          "2 when --help came with items (the help is printed; the items are not handed over).\n");
}

QString notHandedOverNotice(const ShareCommand &command)
{
    if (!command.help || command.items.isEmpty())
        return {};
    QStringList quoted;
    for (const QString &item : command.items)
        quoted << QLatin1Char('"') + QString(item).replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\"")).replace(QLatin1Char('\n'), QLatin1String("\\n")) + QLatin1Char('"');
    return QStringLiteral("quendrel-share: --help was given, so these items were not handed over: ") + quoted.join(QLatin1Char(' '));
}

QString mimeTypeForPath(const QString &path)
{
    const auto type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

ShareController::ShareController(handoff::SharedGroup group, QString hostBundleId, VideoReader videos, Opener opener)
    : _group(std::move(group))
    , _host(std::move(hostBundleId))
    , _videos(std::move(videos))
    , _opener(std::move(opener))
{
}

ShareEnd ShareController::run(const std::vector<ShareAttachment> &attachments)
{
    if (attachments.empty())
        return ShareEnd::nothingToShare;
    if (_host.isEmpty() || !_group.ensureCreated()) {
        sharePrint(QStringLiteral("[ERROR] Error loading data!"));
        return ShareEnd::failed;
    }
    // Each attachment is added, skipped or has failed before the next starts, so the request
    // ends once, after the last one, whatever each one gave.
    for (const auto &attachment : attachments) {
        if (attachment.error) {
            // The records collected so far are not handed over.
            sharePrint(QStringLiteral("[ERROR] Error loading data!"));
            _ended = true;
            return ShareEnd::failed;
        }
        handleAttachment(attachment);
    }
    // Items that all failed (copies, frames) leave nothing to hand over: that is no success.
    if (_sharedMedia.empty()) {
        sharePrint(QStringLiteral("[ERROR] Error loading data!"));
        _ended = true;
        return ShareEnd::failed;
    }
    return saveAndRedirect(std::nullopt);
}

void ShareController::handleAttachment(const ShareAttachment &attachment)
{
    std::optional<SharedMediaType> kind;
    for (auto candidate : handoff::kAllMediaTypes) {
        if (std::find(attachment.conforms.begin(), attachment.conforms.end(), candidate) != attachment.conforms.end()) {
            kind = candidate;
            break;
        }
    }
    if (!kind)
        return;
    switch (*kind) {
    case SharedMediaType::text:
        if (const auto *text = std::get_if<QString>(&attachment.item))
            _sharedMedia.push_back({*text, QStringLiteral("text/plain"), {}, {}, {}, SharedMediaType::text});
        return;
    case SharedMediaType::url:
        if (const auto *url = std::get_if<QUrl>(&attachment.item))
            _sharedMedia.push_back({url->toString(QUrl::FullyEncoded), {}, {}, {}, {}, SharedMediaType::url});
        return;
    case SharedMediaType::image:
    case SharedMediaType::video:
    case SharedMediaType::file:
        if (const auto *url = std::get_if<QUrl>(&attachment.item))
            handleFile(*url, *kind);
        else if (const auto *image = std::get_if<QImage>(&attachment.item))
            handleImage(*image, *kind);
        return;
    }
}

QString ShareController::containerName(const QString &wanted, SharedMediaType type)
{
    QString name = wanted;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (type == SharedMediaType::image)
            name += QStringLiteral(".png");
        else if (type == SharedMediaType::video)
            name += QStringLiteral(".mp4");
        else if (type == SharedMediaType::text)
            name += QStringLiteral(".txt");
    }
    // Two items of one request never share a file: the later one gets "name-2.ext", ...
    const QFileInfo info(name);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = name;
    for (int n = 2; _usedNames.count(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + suffix;
    _usedNames.insert(candidate);
    return candidate;
}

void ShareController::handleFile(const QUrl &source, SharedMediaType type)
{
    const QString sourcePath = source.toLocalFile();
    const QString name = containerName(QFileInfo(sourcePath).fileName(), type);
    const QString destination = _group.containerPath() + QLatin1Char('/') + name;
    const QUrl destinationUrl = QUrl::fromLocalFile(destination);
    // A file of the same name from an earlier request is replaced.
    clearPlace(destination);
    QFile input(sourcePath);
    if (!input.copy(destination)) {
        sharePrint(QStringLiteral("Cannot copy item at ") + source.toString() + QStringLiteral(" to ") + destinationUrl.toString()
                   + QStringLiteral(": ") + input.errorString());
        return;
    }
    // A copy takes the mode of the file it copies.
    private_files::narrowToOwner(destination);
    const QString location = handoff::locationOf(destination);
    const QString mime = mimeTypeForPath(sourcePath);
    if (type == SharedMediaType::video) {
        const auto info = videoInfo(destination, name);
        if (!info)
            return;
        _sharedMedia.push_back({location, mime, handoff::locationOf(info->first), info->second, {}, SharedMediaType::video});
        return;
    }
    _sharedMedia.push_back({location, mime, {}, {}, {}, type});
}

std::optional<std::pair<QString, std::optional<qint64>>> ShareController::videoInfo(const QString &copy, const QString &copyName)
{
    const QString thumbnail = _group.containerPath() + QLatin1Char('/') + handoff::thumbnailFileName(copyName);
    const QString fingerprint = videoFingerprint(copy);
    // A thumbnail is reused only when it was made from this very video; another video that
    // was shared under the same name gets its own frame.
    QImageReader existing(thumbnail);
    const bool reusable = QFileInfo::exists(thumbnail) && !fingerprint.isEmpty() && existing.text(kThumbnailSourceKey) == fingerprint;
    const auto video = _videos ? _videos(copy, reusable ? -1 : kThumbnailFrameAtMs) : std::nullopt;
    if (reusable)
        return std::pair{thumbnail, video ? video->durationMs : std::nullopt};
    if (!video || video->frame.isNull())
        return std::nullopt;
    QImage frame = video->frame.scaled(360, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    frame.setText(kThumbnailSourceKey, fingerprint);
    // PNG data under the ".jpg" name, as the application reads it.
    clearPlace(thumbnail);
    if (!frame.save(thumbnail, "PNG"))
        return std::nullopt;
    private_files::narrowToOwner(thumbnail);
    return std::pair{thumbnail, video->durationMs};
}

void ShareController::handleImage(const QImage &image, SharedMediaType type)
{
    const QString destination = _group.containerPath() + QLatin1Char('/') + containerName(QStringLiteral("TempImage.png"), type);
    if (writeTempFile(image, destination)) {
        _sharedMedia.push_back({handoff::locationOf(destination),
                                type == SharedMediaType::image ? std::optional(QStringLiteral("image/png")) : std::nullopt,
                                {}, {}, {}, type});
    }
}

bool ShareController::writeTempFile(const QImage &image, const QString &destination)
{
    if (!clearPlace(destination)) {
        sharePrint(QStringLiteral("Cannot write to temp file: cannot remove ") + destination);
        return false;
    }
    // An image without PNG data is a failure: no record may point to a file that was never written.
    if (image.isNull()) {
        sharePrint(QStringLiteral("Cannot write to temp file: the image has no PNG data"));
        return false;
    }
    QFile file(destination);
    if (!file.open(QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner) || !image.save(&file, "PNG")) {
        sharePrint(QStringLiteral("Cannot write to temp file: ") + file.errorString());
        file.remove();
        return false;
    }
    return true;
}

ShareEnd ShareController::saveAndRedirect(const std::optional<QString> &message)
{
    if (std::exchange(_ended, true))
        return ShareEnd::failed;
    // A damaged defaults file is set aside: the hand-off never depends on it. Items that cannot
    // be stored are not handed over, and the application is not opened for nothing.
    auto defaults = handoff::SharedDefaults::open(_group, true);
    if (!defaults) {
        sharePrint(QStringLiteral("[ERROR] Error loading data!"));
        return ShareEnd::failed;
    }
    defaults->setData(handoff::kUserDefaultsKey, handoff::encodeList(_sharedMedia));
    if (message)
        defaults->setText(handoff::kUserDefaultsMessageKey, *message);
    else
        defaults->remove(handoff::kUserDefaultsMessageKey);
    if (!defaults->synchronize()) {
        sharePrint(QStringLiteral("[ERROR] Error loading data!"));
        return ShareEnd::failed;
    }
    if (_opener && _opener(handoff::handOffUrl(_host)))
        return ShareEnd::redirected;
    sharePrint(QStringLiteral("Quendrel could not be opened: it takes the shared items at its next start."));
    return ShareEnd::keptForNextStart;
}

} // namespace tolva::share
