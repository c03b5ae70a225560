#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>

class QQuickItem;

namespace tolva {

// What screen readers get of an item whose state or value Qt 6.4 cannot say: it exposes every
// QML item as enabled whatever its `enabled`, and a slider's value as its position. An item
// that declares one of these properties is read through Qt Quick's own interface with:
// - `drawnDisabled`: the disabled state while it (or `!enabled`) holds, a change of it reaching
//   the client as a state change; such an item may stay enabled so that it keeps the keyboard
//   (a used key of the writing keyboard that was just pressed);
// - `accessibleValue` (with `accessibleMinimum`, `accessibleMaximum`): the value said in place
//   of the position (a text size slider's percentage for its step); a value that a client sets
//   goes to the item's `setAccessibleValue(value)` when it declares one;
// - a signal `accessibleShown()`: emitted once the item came to rest on screen (slid or faded
//   in, which moves no visibility), it tells the client that the item and every item in it that
//   shows are showing, so that a screen reader's cache does not keep them as hidden.
// A popup's own item (a sheet's, a dialog's, which a screen reader takes as a dialog window) is
// read through it too: as the popup starts to close, it tells the client that its window is no
// longer active, as a dialog window does. Qt Quick's popups tell nothing, and a screen reader
// then took the control that gets the keyboard back as the focus coming into the page from
// elsewhere, and read the page around it again, with every text of it.
class ItemStateAccessible : public QAccessibleInterface, public QAccessibleValueInterface {
public:
    ItemStateAccessible(QQuickItem *item, QAccessibleInterface *inner);
    ~ItemStateAccessible() override;

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QColor foregroundColor() const override;
    QColor backgroundColor() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // The value, when the item gives its own.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // Whether the item is drawn disabled now.
    static bool drawnDisabled(const QQuickItem *item);

    // Tells the client that the popup whose item this is closes (see above).
    void tellPopupClosing();

private:
    QPointer<QQuickItem> _item;
    QAccessibleInterface *_inner;
    // Read as a window while it says that it is no longer active: the client's bridge reports
    // the activation of windows only.
    bool _closingWindow = false;
};

// Tells screen readers when an item's disabled state changes, when it came to show, and when the
// popup of a popup's item closes.
class ItemStateWatch : public QObject {
    Q_OBJECT
public:
    explicit ItemStateWatch(QQuickItem *item);
public slots:
    void changed();
    void shown();
    void popupClosing();

private:
    bool _disabled;
};

void installItemStateAccessibility();
// Sends the events above to `sink` in place of the platform's client, also when no screen
// reader's bridge is active (a test reads them); null: to the client again.
using ItemStateEventSink = void (*)(QAccessibleEvent *);
void setItemStateEventSink(ItemStateEventSink sink);

} // namespace tolva
