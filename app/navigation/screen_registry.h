#pragma once

// The screens that are built: the route table's screen name to its QML component. A screen
// not listed here shows the pending page.

#include <QString>
#include <QUrl>

namespace tolva {

// The component of a screen, empty when the screen is not built yet.
QUrl screenComponentUrl(const QString &screen);

} // namespace tolva
