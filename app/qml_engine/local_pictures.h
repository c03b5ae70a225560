#pragma once

#include <QQuickImageProvider>

#include <atomic>

class QQmlEngine;

namespace tolva {

// Our own pictures (qrc: and file: sources of Image items) are read by our image provider, not by
// Qt Quick's local-file path: on its first local picture, that path asks QImageReader for every
// format it supports, which loads every image-format plugin of the system and the libraries they
// link (about 1.4 MiB resident for pictures that are PNG or SVG). Our provider reads a file by the
// format its suffix names, so only that format's plugin loads (PNG is built into Qt).
//
// A URL interceptor rewrites qrc: and file: addresses that end in a picture suffix to
// "image://local/<address>" where Qt resolves them for loading; what QML reads back from
// `Image.source` stays the address it was given (Qt.resolvedUrl of a picture's name does give
// the rewritten address). The provider also draws tinted icons (TolvaIcons::tinted).
inline constexpr char kLocalPictureProvider[] = "local";

// Routes the engine's local pictures through the provider. Every engine that shows our screens
// calls it (with the import path of our module) before loading any QML.
void setUpQmlEngine(QQmlEngine &engine);

// The provider: reads the picture at `id` (a qrc: or file: address) at the size that Qt Quick
// would load for a local file with the same `sourceSize`.
class LocalPictureProvider : public QQuickImageProvider {
public:
    LocalPictureProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    // The device pixel ratio last seen on the UI thread (read on the reader thread too).
    std::atomic<double> _devicePixelRatio;
};

} // namespace tolva
