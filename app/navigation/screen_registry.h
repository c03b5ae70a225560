#pragma once

// The screens that exist: the route table's screen name to the QML component that shows it.
// A name missing here keeps the neutral pending page.

#include <QString>

namespace tolva {

// The component's URL ("qrc:/Tolva/..."), empty when the screen is not built.
QString screenComponentUrl(const QString &screen);

// What a page shows, in one word for tools and logs: the screen name, "pending <name>" for a
// screen not built yet, "not-found" for an unknown location.
QString shownScreenLabel(const QString &screen);

} // namespace tolva
