#pragma once

// What a screen reader gets from a window of ours: the accessible interfaces that the AT-SPI
// bridge exposes (QAccessible::queryAccessibleInterface from the window down), walked in this
// process.

#include <QStringList>
#include <QVariantMap>

class QObject;
class QQuickWindow;

namespace tolva::test {

// The tree as a screen reader hears it, one line per shown interface, indented by depth:
// `<role>: "<name>"` then its value and states ("= 10", "[checked]", "[password]").
QStringList accessibleTreeLines(QQuickWindow *window);

// What a screen reader gets of one item: {role (the QAccessible::Role's key), name,
// description, value, text (all its text interface gives), checkable, checked, password,
// disabled, focused}.
QVariantMap heardItem(QObject *item);

// What a screen reader misses or misreads on the window, one line per fault, empty when none:
// - every shown text (Text items, words and markup alike) is a named static text, or the words
//   of the control it stands in (a button's label); a text inside a button (a tab, a check
//   box...) is also in that button's name (or its description), which is what a screen reader
//   says of it; a single letter or sign is said by the name its own way;
// - every control has the role of its kind and a name, a slider or drop-down a name that is not
//   its value, a check box its state; an item that acts (press action) or that Tab reaches is
//   in the tree as a control;
// - a dialog is named;
// - a password field is one (role and state), named, and exposes none of its text;
// - each interface's parent is the one it was reached from.
QStringList accessibilityFaults(QQuickWindow *window);

} // namespace tolva::test
