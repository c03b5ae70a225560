#pragma once

// The screens that exist: the route table names each page's screen, and the QML file of the
// screens' module that bears that name (`HomeScreen` is HomeScreen.qml, wherever it lies under
// the module) shows it. A name without its file keeps the neutral pending page.

#include <QString>

namespace tolva {

// The component's URL ("qrc:/Tolva/Screens/..."), empty when the screen is not built.
QString screenComponentUrl(const QString &screen);

// What a page shows, in one word for tools and logs: the screen name, "pending <name>" for a
// screen not built yet, "not-found" for an unknown location.
QString shownScreenLabel(const QString &screen);

} // namespace tolva
