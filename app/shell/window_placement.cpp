#include "shell/window_placement.h"

#include "core/storage/app_directories.h"
#include "handoff/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace tolva {

namespace {
constexpr int kSaveDelayMs = 500;
// Smaller than this, a stored size is a mistake (or another screen's): the first-start size.
constexpr int kSmallestWindowSide = 200;
} // namespace

QRect fittedWindowGeometry(const QRect &available, const std::optional<QRect> &saved, QSize preferred, int frameAllowance)
{
    const QSize room(std::max(available.width() - frameAllowance / 4, 1), std::max(available.height() - frameAllowance, 1));
    if (saved && saved->width() >= kSmallestWindowSide && saved->height() >= kSmallestWindowSide && saved->width() <= room.width()
        && saved->height() <= room.height()) {
        // Its place moved inside the area (a screen that shrank or went away).
        const int x = std::clamp(saved->x(), available.left(), available.left() + room.width() - saved->width());
        const int y = std::clamp(saved->y(), available.top(), available.top() + room.height() - saved->height());
        return QRect(QPoint(x, y), saved->size());
    }
    const QSize size(std::min(preferred.width(), room.width()), std::min(preferred.height(), room.height()));
    return QRect(QPoint(available.left() + (room.width() - size.width()) / 2, available.top() + (room.height() - size.height()) / 2), size);
}

std::optional<SavedWindowPlace> readWindowPlace(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return std::nullopt;
    bool ok[4] = {};
    const QRect frame(file.value(QStringLiteral("x")).toInt(&ok[0]), file.value(QStringLiteral("y")).toInt(&ok[1]),
                      file.value(QStringLiteral("width")).toInt(&ok[2]), file.value(QStringLiteral("height")).toInt(&ok[3]));
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    return SavedWindowPlace{frame, file.value(QStringLiteral("maximized")).toBool()};
}

bool writeWindowPlace(const QString &path, const SavedWindowPlace &place)
{
    if (!private_files::makeFolders(QFileInfo(path).absolutePath()))
        return false;
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("x"), place.frame.x());
    file.setValue(QStringLiteral("y"), place.frame.y());
    file.setValue(QStringLiteral("width"), place.frame.width());
    file.setValue(QStringLiteral("height"), place.frame.height());
    file.setValue(QStringLiteral("maximized"), place.maximized);
    file.sync();
    // QSettings makes its file with the default mode.
    private_files::narrowToOwner(path);
    return file.status() == QSettings::NoError;
}

WindowPlacement::WindowPlacement(QObject *parent)
    : QObject(parent)
{
    _saveSoon.setSingleShot(true);
    _saveSoon.setInterval(kSaveDelayMs);
    connect(&_saveSoon, &QTimer::timeout, this, &WindowPlacement::save);
}

WindowPlacement::~WindowPlacement()
{
    if (_saveSoon.isActive())
        save();
}

QString WindowPlacement::storePath()
{
    return dirs::applicationSupport() + QStringLiteral("/window.ini");
}

void WindowPlacement::setWindow(QWindow *window)
{
    if (_window == window)
        return;
    if (_window) {
        disconnect(_window, nullptr, this, nullptr);
        _window->removeEventFilter(this);
    }
    _window = window;
    emit windowChanged();
    if (_placed)
        place();
}

void WindowPlacement::componentComplete()
{
    _placed = true;
    place();
}

void WindowPlacement::place()
{
    if (!_window)
        return;
    const QScreen *screen = _window->screen() ? _window->screen() : QGuiApplication::primaryScreen();
    const auto saved = readWindowPlace(storePath());
    if (screen) {
        const QRect geometry = fittedWindowGeometry(screen->availableGeometry(),
                                                    saved ? std::optional<QRect>(saved->frame) : std::nullopt);
        _window->resize(geometry.size());
        _window->setFramePosition(geometry.topLeft());
    }
    if (saved && saved->maximized)
        _window->setWindowStates(Qt::WindowMaximized);
    auto soon = [this] { _saveSoon.start(); };
    connect(_window, &QWindow::xChanged, this, soon);
    connect(_window, &QWindow::yChanged, this, soon);
    connect(_window, &QWindow::widthChanged, this, soon);
    connect(_window, &QWindow::heightChanged, this, soon);
    connect(_window, &QWindow::windowStateChanged, this, soon);
    _window->installEventFilter(this);
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Close)
        save();
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::save()
{
    _saveSoon.stop();
    if (!_window || !_window->isVisible())
        return;
    const bool maximized = _window->windowStates().testFlag(Qt::WindowMaximized);
    // A maximised window keeps the place it had before, to come back to.
    if (maximized) {
        auto kept = readWindowPlace(storePath());
        writeWindowPlace(storePath(), SavedWindowPlace{kept ? kept->frame : QRect(_window->framePosition(), _window->size()), true});
        return;
    }
    if (_window->windowStates() & (Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    writeWindowPlace(storePath(), SavedWindowPlace{QRect(_window->framePosition(), _window->size()), false});
}

} // namespace tolva
