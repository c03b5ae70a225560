#include "qml_engine/desktop_back_keys.h"

#include "qml_engine/scene_children.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <functional>

namespace tolva {

namespace {

// Popup.CloseOnEscape of the controls' popups.
constexpr int kPopupClosesOnEscape = 0x10;

bool shownOnScreen(const QQuickItem *item)
{
    return item->isVisible() && item->opacity() > 0 && item->width() > 0 && item->height() > 0;
}

// The popup in front (a sheet, a dialog): the last open one of the window's overlay. Its item
// belongs to the popup object, which says whether it may be dismissed and closes.
QObject *popupInFront(QQuickWindow *window)
{
    for (QQuickItem *layer : window->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        const auto items = layer->childItems();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            QObject *popup = (*it)->QObject::parent();
            if ((*it)->isVisible() && popup && popup->inherits("QQuickPopup"))
                return popup;
        }
    }
    return nullptr;
}

} // namespace

DesktopBackKeys::DesktopBackKeys(QObject *parent)
    : QObject(parent)
{
}

void DesktopBackKeys::setWindow(QQuickWindow *window)
{
    if (_window == window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window)
        _window->installEventFilter(this);
    emit windowChanged();
}

QQuickItem *DesktopBackKeys::backControlInFront(QQuickItem *root)
{
    QQuickItem *found = nullptr;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!shownOnScreen(item))
            return;
        if (item->property("backControl").toBool())
            found = item;
        // In stacking order: an overlay raised over the page (a coach mark) is in front of the
        // page's own back arrow even when it was made first.
        QList<QQuickItem *> children = ownSceneChildren(item);
        std::stable_sort(children.begin(), children.end(),
                         [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
        for (QQuickItem *child : children)
            walk(child);
    };
    if (root)
        walk(root);
    return found;
}

bool DesktopBackKeys::goBack(QQuickWindow *window)
{
    if (!window)
        return false;
    if (QObject *popup = popupInFront(window)) {
        // The sheet or dialog in front takes the key: it closes when it may be dismissed.
        if (popup->property("closePolicy").toInt() & kPopupClosesOnEscape)
            QMetaObject::invokeMethod(popup, "close");
        return true;
    }
    QQuickItem *control = backControlInFront(window->contentItem());
    if (!control)
        return false;
    QMetaObject::invokeMethod(control, "activate");
    return true;
}

bool DesktopBackKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back) && key->modifiers() == Qt::NoModifier)
            return key->isAutoRepeat() || goBack(_window);
        break;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
            goBack(_window);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::BackButton)
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tolva
