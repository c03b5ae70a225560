/*
 * Wraps Qt Quick's accessibility interface for items that declare drawnDisabled or
 * accessibleValue. An installed factory builds Qt Quick's own interface for such an item and
 * returns an ItemStateAccessible that forwards calls to it. The wrapper reports the item disabled
 * when drawnDisabled holds, and offers a value interface read from the item's accessible
 * properties. For items with drawnDisabled, an ItemStateWatch child sends a state change event
 * when the drawn state flips, so assistive clients notice.
 */
#include "qml/item_state_accessible.h"

#include <QMetaProperty>
#include <QQuickItem>

namespace tolva {
namespace {

constexpr char kProperty[] = "drawnDisabled";
constexpr char kValue[] = "accessibleValue";

bool declares(const QObject *object, const char *property)
{
    return object->metaObject()->indexOfProperty(property) >= 0;
}

// Set while Qt Quick's own interface is made for the item that ours wraps.
bool buildingInner = false;

QAccessibleInterface *itemStateFactory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    // The flag makes this factory step aside while the inner interface is made; without it,
    // queryAccessibleInterface would call it again for the same item and recurse.
    if (buildingInner || !item || !(declares(item, kProperty) || declares(item, kValue)))
        return nullptr;
    buildingInner = true;
    QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(item);
    buildingInner = false;
    if (!inner)
        return nullptr;
    // The item is read through ours from now on: the cache maps it to the interface returned last.
    return new ItemStateAccessible(item, inner);
}

} // namespace

ItemStateAccessible::ItemStateAccessible(QQuickItem *item, QAccessibleInterface *inner)
    : _item(item), _inner(inner)
{
    // One watch per item, looked up among direct children, however often an interface is made for
    // that item.
    if (declares(item, kProperty) && !item->findChild<ItemStateWatch *>(QString(), Qt::FindDirectChildrenOnly))
        new ItemStateWatch(item);
}

ItemStateAccessible::~ItemStateAccessible()
{
    // The inner interface was registered by queryAccessibleInterface, so it is released through
    // its id together with the wrapper.
    if (const QAccessible::Id id = QAccessible::uniqueId(_inner))
        QAccessible::deleteAccessibleInterface(id);
}

bool ItemStateAccessible::drawnDisabled(const QQuickItem *item)
{
    // Disabled for accessibility when the item is disabled or its drawnDisabled property is true.
    return item && (!item->isEnabled() || item->property(kProperty).toBool());
}

bool ItemStateAccessible::isValid() const { return _item && _inner->isValid(); }
QObject *ItemStateAccessible::object() const { return _item; }
QWindow *ItemStateAccessible::window() const { return _inner->window(); }
QList<QPair<QAccessibleInterface *, QAccessible::Relation>> ItemStateAccessible::relations(QAccessible::Relation match) const
{
    return _inner->relations(match);
}
QAccessibleInterface *ItemStateAccessible::focusChild() const { return _inner->focusChild(); }
QAccessibleInterface *ItemStateAccessible::childAt(int x, int y) const { return _inner->childAt(x, y); }
QAccessibleInterface *ItemStateAccessible::parent() const { return _inner->parent(); }
QAccessibleInterface *ItemStateAccessible::child(int index) const { return _inner->child(index); }
int ItemStateAccessible::childCount() const { return _inner->childCount(); }
int ItemStateAccessible::indexOfChild(const QAccessibleInterface *child) const { return _inner->indexOfChild(child); }
QString ItemStateAccessible::text(QAccessible::Text t) const { return _inner->text(t); }
void ItemStateAccessible::setText(QAccessible::Text t, const QString &text) { _inner->setText(t, text); }
QRect ItemStateAccessible::rect() const { return _inner->rect(); }
QAccessible::Role ItemStateAccessible::role() const { return _inner->role(); }
QColor ItemStateAccessible::foregroundColor() const { return _inner->foregroundColor(); }
QColor ItemStateAccessible::backgroundColor() const { return _inner->backgroundColor(); }
void *ItemStateAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The value interface exists only for items that declare accessibleValue; other interface
    // types come from the inner interface.
    if (type == QAccessible::ValueInterface && _item && declares(_item, kValue))
        return static_cast<QAccessibleValueInterface *>(this);
    return _inner->interface_cast(type);
}

QVariant ItemStateAccessible::currentValue() const { return _item ? _item->property(kValue) : QVariant(); }
// Clients change the value through the item's own keys, which know its steps.
void ItemStateAccessible::setCurrentValue(const QVariant &) {}
QVariant ItemStateAccessible::maximumValue() const { return _item ? _item->property("accessibleMaximum") : QVariant(); }
QVariant ItemStateAccessible::minimumValue() const { return _item ? _item->property("accessibleMinimum") : QVariant(); }
QVariant ItemStateAccessible::minimumStepSize() const { return 0; }

QAccessible::State ItemStateAccessible::state() const
{
    QAccessible::State state = _inner->state();
    if (drawnDisabled(_item))
        state.disabled = true;
    return state;
}

ItemStateWatch::ItemStateWatch(QQuickItem *item)
    : QObject(item), _disabled(ItemStateAccessible::drawnDisabled(item))
{
    connect(item, &QQuickItem::enabledChanged, this, &ItemStateWatch::changed);
    // drawnDisabled is declared in QML, so its notify signal is found through the meta object and
    // connected by method rather than by member pointer.
    const QMetaProperty property = item->metaObject()->property(item->metaObject()->indexOfProperty(kProperty));
    if (property.hasNotifySignal())
        connect(item, property.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("changed()")));
}

void ItemStateWatch::changed()
{
    auto *item = static_cast<QQuickItem *>(parent());
    const bool disabled = ItemStateAccessible::drawnDisabled(item);
    // Only real flips are announced; an enabled change that leaves drawnDisabled true changes
    // nothing.
    if (disabled == _disabled)
        return;
    _disabled = disabled;
    if (!QAccessible::isActive())
        return;
    // The event's state marks which flag changed, not its new value; clients read the value from
    // state().
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

void installItemStateAccessibility()
{
    QAccessible::installFactory(itemStateFactory);
}

} // namespace tolva
