#pragma once

// The help pages that screens open by identifier.
//
// Least form: the help file and its bottom sheet do not exist yet, so opening a page records
// its identifier and shows nothing (as a missing page does).

#include "core/state/provider_container.h"

#include <QStringList>

#include <memory>

namespace tolva {

class HelpPages {
public:
    void show(const QString &pageId) { _requested << pageId; }
    const QStringList &requested() const { return _requested; }

private:
    QStringList _requested;
};

extern const Provider<std::shared_ptr<HelpPages>> helpPagesProvider;

} // namespace tolva
