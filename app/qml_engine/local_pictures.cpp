#include "qml_engine/local_pictures.h"

#include "design_system/tolva_icons.h"
#include "handoff/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQmlFile>
#include <QThread>

#include <algorithm>

namespace tolva {

namespace {

// Formats built into Qt's GUI library. A reader that is only given the suffix asks every
// format plugin whether it reads one of these (loading them all); given the format itself and
// no detection, it takes the built-in handler directly.
bool isBuiltInFormat(const QString &suffix)
{
    return suffix == QLatin1String("png") || suffix == QLatin1String("bmp");
}

// Suffixes routed to the provider: the built-in formats and those whose plugin the reader finds
// by the suffix alone. Others (a GIF for AnimatedImage among them) keep Qt's own path.
bool isRoutedSuffix(const QString &suffix)
{
    static const QStringList routed{QStringLiteral("png"), QStringLiteral("bmp"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                    QStringLiteral("svg"), QStringLiteral("svgz"), QStringLiteral("webp")};
    return routed.contains(suffix);
}

bool isScalable(const QByteArray &format)
{
    return format == "svg" || format == "svgz";
}

// The size Qt Quick loads a local picture at, for an Image whose fill mode keeps the aspect
// ratio (PreserveAspectFit, PreserveAspectCrop): the smallest scaling that covers the requested
// sides, up or down. A provider is not told the fill mode: a Stretch Image with a sourceSize
// larger than the picture, or of another shape, gets this size where Qt's own path would keep
// the picture's size (raster) or take the requested size exactly (SVG). None of ours does.
QSize loadSize(const QSize &original, const QSize &requested, bool scalable, double devicePixelRatio)
{
    if (original.isEmpty())
        return {};
    if (requested.width() <= 0 && requested.height() <= 0) {
        // An SVG without a sourceSize is drawn sharp on the window's pixels.
        return scalable ? original * devicePixelRatio : QSize();
    }
    double ratio = 0.0;
    if (requested.width() > 0)
        ratio = double(requested.width()) / original.width();
    if (requested.height() > 0)
        ratio = std::max(ratio, double(requested.height()) / original.height());
    return QSize(qRound(original.width() * ratio), qRound(original.height() * ratio));
}

class LocalPictureRouter : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        if (type != UrlString || !(url.scheme() == QLatin1String("qrc") || url.isLocalFile()))
            return url;
        if (!isRoutedSuffix(QFileInfo(url.path()).suffix().toLower()))
            return url;
        return QUrl(QStringLiteral("image://%1/").arg(QLatin1String(kLocalPictureProvider)) + url.toString(QUrl::FullyEncoded));
    }
};

} // namespace

LocalPictureProvider::LocalPictureProvider()
    : QQuickImageProvider(QQuickImageProvider::Image),
      _devicePixelRatio(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0)
{
}

QImage LocalPictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QUrl address(id);
    const QString path = QQmlFile::urlToLocalFileOrQrc(address);
    if (path.isEmpty())
        return {};
    // A pipe planted in the cache would block the open, a link would read elsewhere.
    if (!path.startsWith(QLatin1Char(':')) && !private_files::regularFileSize(path))
        return {};
    // Opened here: a reader that fails to open a file tries it with every suffix it knows,
    // which loads every plugin.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString suffix = QFileInfo(path).suffix().toLower();
    QImageReader reader(&file);
    if (isBuiltInFormat(suffix)) {
        reader.setFormat(suffix.toLatin1());
        reader.setAutoDetectImageFormat(false);
    }

    if (const auto tint = TolvaIcons::tintOf(address)) {
        // A tinted icon: the picture fitted in the square that the Image asks for.
        const QSize original = reader.size();
        const int side = requestedSize.width() > 0 ? requestedSize.width() : original.width();
        if (side <= 0)
            return {};
        reader.setScaledSize(original.isEmpty() ? QSize(side, side) : original.scaled(side, side, Qt::KeepAspectRatio));
        const QImage source = reader.read();
        if (source.isNull())
            return {};
        if (size)
            *size = QSize(side, side);
        return TolvaIcons::tint(source, side, *tint);
    }

    // For an SVG without a sourceSize, Qt hands over its unset sourceSize ((-1, -1), or (0, -1)
    // with one side set to -1) times the window's pixel ratio, rounded. The ratio itself, read
    // on the UI thread, is taken when it gives the same.
    double devicePixelRatio = 1.0;
    if (requestedSize.width() <= 0 && requestedSize.height() <= 0) {
        if (qGuiApp && QThread::currentThread() == qGuiApp->thread())
            _devicePixelRatio = qGuiApp->devicePixelRatio();
        const double seen = _devicePixelRatio;
        const QSize unset(requestedSize.width() < 0 ? -1 : 0, requestedSize.height() < 0 ? -1 : 0);
        const int carried = -std::min(requestedSize.width(), requestedSize.height());
        devicePixelRatio = carried == 0 || unset * seen == requestedSize ? seen : double(carried);
    }

    const auto readScaled = [&](QImageReader &from) {
        const QSize original = from.size();
        const QSize scaled = loadSize(original, requestedSize, isScalable(from.format()), devicePixelRatio);
        if (scaled.isValid() && scaled != original)
            from.setScaledSize(scaled);
        QImage image = from.read();
        if (size)
            *size = original.isValid() ? original : image.size();
        return image;
    };
    QImage image = readScaled(reader);
    if (image.isNull() && isBuiltInFormat(suffix)) {
        // Not what its suffix says: read it as Qt would, by its content.
        file.seek(0);
        QImageReader byContent(&file);
        image = readScaled(byContent);
    }
    return image;
}

void setUpQmlEngine(QQmlEngine &engine)
{
    // Stateless, shared by every engine and never destroyed: an engine may resolve addresses
    // until its very end.
    static LocalPictureRouter router;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QLatin1String(kLocalPictureProvider), new LocalPictureProvider);
    engine.addUrlInterceptor(&router);
}

} // namespace tolva
