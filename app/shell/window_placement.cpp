/*
 * Restores and remembers the window's size, position and maximised state in a small INI-style file
 * in the application support folder. place reads the file and fits the stored frame into the
 * screen's available area, or centres the preferred size when the stored frame is unusable. It
 * then connects geometry and state changes to a single-shot timer. The timer merges a burst of
 * changes into one save after the last one. A close event saves at once, and so does destruction
 * while a save is still pending. Placement waits for QML to complete the component; a window set
 * after that is placed right away.
 */
#include "shell/window_placement.h"

#include "core/storage/app_directories.h"
#include "handoff/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <map>

namespace tolva {

namespace {
// Each geometry change restarts the timer, so a drag is saved once, this long after it stops.
constexpr int kSaveDelayMs = 500;
// Smaller than this, a stored size is a mistake (or another screen's): the first-start size.
constexpr int kSmallestWindowSide = 200;
} // namespace

QRect fittedWindowGeometry(const QRect &available, const std::optional<QRect> &saved, QSize preferred, int frameAllowance)
{
    // The width takes off a quarter of the frame allowance and the height all of it. For example,
    // 1920x1040 available with an allowance of 40 gives 1910x1000 of room. Each side is kept at
    // least 1.
    const QSize room(std::max(available.width() - frameAllowance / 4, 1), std::max(available.height() - frameAllowance, 1));
    // A saved frame is kept only if each side lies between kSmallestWindowSide and the room;
    // otherwise the preferred size is used.
    if (saved && saved->width() >= kSmallestWindowSide && saved->height() >= kSmallestWindowSide && saved->width() <= room.width()
        && saved->height() <= room.height()) {
        // Its place moved inside the area (a screen that shrank or went away).
        const int x = std::clamp(saved->x(), available.left(), available.left() + room.width() - saved->width());
        const int y = std::clamp(saved->y(), available.top(), available.top() + room.height() - saved->height());
        return QRect(QPoint(x, y), saved->size());
    }
    // The preferred size is cut to the room and centred in it; a preferred width of 1280 in a room
    // of 1910 puts x at left + 315.
    const QSize size(std::min(preferred.width(), room.width()), std::min(preferred.height(), room.height()));
    return QRect(QPoint(available.left() + (room.width() - size.width()) / 2, available.top() + (room.height() - size.height()) / 2), size);
}

namespace {
// A few short lines; the file is read and written here rather than by QSettings, which would
// open a pipe in its place and wait, and write through a link.
constexpr qint64 kWindowFileMaxBytes = 4096;
} // namespace

std::optional<SavedWindowPlace> readWindowPlace(const QString &path)
{
    const auto bytes = private_files::readRegularFile(path, kWindowFileMaxBytes);
    if (!bytes)
        return std::nullopt;
    // The INI form that QSettings wrote before: "key=value" lines under "[General]".
    std::map<QString, QString> values;
    // Section headers, and lines with no key before '=', are skipped; a later duplicate key
    // overwrites an earlier one.
    for (const QByteArray &raw : bytes->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !line.startsWith(QLatin1Char('[')))
            values[line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
    }
    const auto number = [&values](const char *key, bool *ok) {
        const auto it = values.find(QLatin1String(key));
        // A missing key clears its ok flag and gives 0; for keys that are present, toInt sets the
        // flag.
        return it == values.end() ? (*ok = false, 0) : it->second.toInt(ok);
    };
    bool ok[4] = {};
    const QRect frame(number("x", &ok[0]), number("y", &ok[1]), number("width", &ok[2]), number("height", &ok[3]));
    // All four numbers must parse and both sides must be positive; any failure gives no saved
    // place.
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    const auto maximized = values.find(QStringLiteral("maximized"));
    // Only the exact text "true" counts as maximised.
    return SavedWindowPlace{frame, maximized != values.end() && maximized->second == QLatin1String("true")};
}

bool writeWindowPlace(const QString &path, const SavedWindowPlace &place)
{
    // The keys match those the reader looks up, and the reader does not depend on their order.
    const QString text = QStringLiteral("[General]\nheight=%1\nmaximized=%2\nwidth=%3\nx=%4\ny=%5\n")
                             .arg(place.frame.height())
                             .arg(place.maximized ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(place.frame.width())
                             .arg(place.frame.x())
                             .arg(place.frame.y());
    // The success flag of replaceFile is returned; save does not check it.
    return private_files::replaceFile(path, text.toUtf8());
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
    // A change still waiting on the timer is written before the object goes away.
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
        // The old window's connections and event filter are removed, so it no longer starts saves.
        disconnect(_window, nullptr, this, nullptr);
        _window->removeEventFilter(this);
    }
    _window = window;
    emit windowChanged();
    // Before componentComplete the window is only stored; placement happens there.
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
    // Falls back to the primary screen when the window has none. With no screen at all, size and
    // position stay as they are, and only the maximised state is applied.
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
    // A close saves at once, because save skips invisible windows and the window may be hidden
    // before the timer fires.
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
        // The frame stored before is kept. If there is none, the current maximised frame is
        // stored, as when a first run starts maximised.
        auto kept = readWindowPlace(storePath());
        writeWindowPlace(storePath(), SavedWindowPlace{kept ? kept->frame : QRect(_window->framePosition(), _window->size()), true});
        return;
    }
    // Minimised and full-screen frames are not stored, so the file stays as it was.
    if (_window->windowStates() & (Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    writeWindowPlace(storePath(), SavedWindowPlace{QRect(_window->framePosition(), _window->size()), false});
}

} // namespace tolva
