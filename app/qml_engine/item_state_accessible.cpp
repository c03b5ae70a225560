#include "qml_engine/item_state_accessible.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QQuickItem>

namespace tolva {
namespace {

constexpr char kProperty[] = "drawnDisabled";
constexpr char kValue[] = "accessibleValue";
constexpr char kShown[] = "accessibleShown()";

// Where the events go when not to the platform's client (a test that reads them).
ItemStateEventSink eventSink = nullptr;

bool eventsWanted()
{
    return eventSink || QAccessible::isActive();
}

void send(QAccessibleEvent *event)
{
    if (eventSink)
        eventSink(event);
    else
        QAccessible::updateAccessibility(event);
}

bool declares(const QObject *object, const char *property)
{
    return object->metaObject()->indexOfProperty(property) >= 0;
}

bool declaresShown(const QObject *object)
{
    return object->metaObject()->indexOfSignal(kShown) >= 0;
}

constexpr char kAboutToHide[] = "aboutToHide()";

// The popup whose own item `item` is (a Popup's item belongs to the popup), if it is one.
QObject *popupOf(const QQuickItem *item)
{
    QObject *popup = item->parent();
    return item->inherits("QQuickPopupItem") && popup && popup->metaObject()->indexOfSignal(kAboutToHide) >= 0 ? popup : nullptr;
}

// Tells the client that `iface` and what it holds show now (each one that does).
void announceShown(QAccessibleInterface *iface, int depth)
{
    if (!iface || !iface->isValid() || depth > 200)
        return;
    const QAccessible::State state = iface->state();
    if (state.invisible)
        return;
    if (!state.offscreen) {
        QAccessibleEvent event(iface, QAccessible::ObjectShow);
        send(&event);
    }
    for (int i = 0; i < iface->childCount(); ++i)
        announceShown(iface->child(i), depth + 1);
}

// Set while Qt Quick's own interface is made for the item that ours wraps.
bool buildingInner = false;
// Set as the application ends, before the accessibility cache deletes every interface it holds
// (the inner ones too): an interface of ours then leaves the cache alone.
bool cacheEnding = false;
void markCacheEnding()
{
    cacheEnding = true;
}

QAccessibleInterface *itemStateFactory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (buildingInner || !item || !(declares(item, kProperty) || declares(item, kValue) || declaresShown(item) || popupOf(item)))
        return nullptr;
    // The cache exists by now and its clean-up is registered: this one runs before it.
    static const bool registered = (qAddPostRoutine(markCacheEnding), true);
    Q_UNUSED(registered);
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
    if ((declares(item, kProperty) || declaresShown(item) || popupOf(item))
        && !item->findChild<ItemStateWatch *>(QString(), Qt::FindDirectChildrenOnly))
        new ItemStateWatch(item);
}

ItemStateAccessible::~ItemStateAccessible()
{
    if (cacheEnding)
        return;
    if (const QAccessible::Id id = QAccessible::uniqueId(_inner))
        QAccessible::deleteAccessibleInterface(id);
}

bool ItemStateAccessible::drawnDisabled(const QQuickItem *item)
{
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
QAccessible::Role ItemStateAccessible::role() const { return _closingWindow ? QAccessible::Window : _inner->role(); }
QColor ItemStateAccessible::foregroundColor() const { return _inner->foregroundColor(); }
QColor ItemStateAccessible::backgroundColor() const { return _inner->backgroundColor(); }
void *ItemStateAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface && _item && declares(_item, kValue))
        return static_cast<QAccessibleValueInterface *>(this);
    return _inner->interface_cast(type);
}

QVariant ItemStateAccessible::currentValue() const { return _item ? _item->property(kValue) : QVariant(); }
// The item knows its steps: it takes the value said through its `setAccessibleValue`, when it
// has one; nothing else could move it to a value of its own scale.
void ItemStateAccessible::setCurrentValue(const QVariant &value)
{
    if (!_item || _item->metaObject()->indexOfMethod("setAccessibleValue(QVariant)") < 0)
        return;
    QMetaObject::invokeMethod(_item, "setAccessibleValue", Q_ARG(QVariant, value));
}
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

void ItemStateAccessible::tellPopupClosing()
{
    // The window's activation changed and it is no longer active (the state says so).
    QAccessible::State changed;
    changed.active = true;
    QAccessibleStateChangeEvent event(_item, changed);
    _closingWindow = true;
    send(&event);
    _closingWindow = false;
}

ItemStateWatch::ItemStateWatch(QQuickItem *item)
    : QObject(item), _disabled(ItemStateAccessible::drawnDisabled(item))
{
    connect(item, &QQuickItem::enabledChanged, this, &ItemStateWatch::changed);
    const int index = item->metaObject()->indexOfProperty(kProperty);
    const QMetaProperty property = item->metaObject()->property(index);
    if (index >= 0 && property.hasNotifySignal())
        connect(item, property.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("changed()")));
    if (declaresShown(item))
        connect(item, item->metaObject()->method(item->metaObject()->indexOfSignal(kShown)), this,
                metaObject()->method(metaObject()->indexOfSlot("shown()")));
    // Before the keyboard goes back to the page: the popup says so as it starts to close.
    if (QObject *popup = popupOf(item))
        connect(popup, popup->metaObject()->method(popup->metaObject()->indexOfSignal(kAboutToHide)), this,
                metaObject()->method(metaObject()->indexOfSlot("popupClosing()")));
}

void ItemStateWatch::popupClosing()
{
    if (!eventsWanted())
        return;
    // Ours unless the client read the item before the factory was installed.
    if (auto *iface = dynamic_cast<ItemStateAccessible *>(QAccessible::queryAccessibleInterface(parent())))
        iface->tellPopupClosing();
}

void ItemStateWatch::shown()
{
    if (eventsWanted())
        announceShown(QAccessible::queryAccessibleInterface(parent()), 0);
}

void ItemStateWatch::changed()
{
    auto *item = static_cast<QQuickItem *>(parent());
    const bool disabled = ItemStateAccessible::drawnDisabled(item);
    if (disabled == _disabled)
        return;
    _disabled = disabled;
    if (!eventsWanted())
        return;
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(item, changed);
    send(&event);
}

void setItemStateEventSink(ItemStateEventSink sink)
{
    eventSink = sink;
}

void installItemStateAccessibility()
{
    QAccessible::installFactory(itemStateFactory);
}

} // namespace tolva
