#pragma once

// Where the application's window opens: the size and place it had when it was last closed,
// kept inside the screen's available area; on a first start a phone's proportions fitted into
// that area (a screen 800 pixels high still shows the tab bar). The window's size and place
// are written again a moment after each change, to a small file of the data folder.
//
//   Window { id: window; WindowPlacement { window: window } }

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QWindow>
#include <QRect>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tolva {

struct SavedWindowPlace {
    QRect frame; // the place of the frame, the size of the contents
    bool maximized = false;
    bool operator==(const SavedWindowPlace &) const = default;
};

// The geometry to open at (frame position, content size) within `available`. `saved` is kept
// when its size fits, moved inside the area when it lies (partly) outside; otherwise, and
// without one, `preferred` shrunk to the area, centred. The window's decorations are not
// known before it shows: `frameAllowance` is taken off the area's height (title bar), a quarter
// of it off its width (borders).
QRect fittedWindowGeometry(const QRect &available, const std::optional<QRect> &saved, QSize preferred = {390, 844},
                           int frameAllowance = 48);

// The stored place: none when the file is missing or unreadable.
std::optional<SavedWindowPlace> readWindowPlace(const QString &path);
bool writeWindowPlace(const QString &path, const SavedWindowPlace &place);

class WindowPlacement : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit WindowPlacement(QObject *parent = nullptr);
    ~WindowPlacement() override;

    QWindow *window() const { return _window; }
    void setWindow(QWindow *window);

    void classBegin() override {}
    void componentComplete() override;

    // The file of the window's place (in the application's data folder).
    static QString storePath();

signals:
    void windowChanged();

protected:
    // The window's closing writes its place at once.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void save();

    QPointer<QWindow> _window;
    QTimer _saveSoon;
    bool _placed = false;
};

} // namespace tolva
