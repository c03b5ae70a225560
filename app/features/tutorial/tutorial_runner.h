#pragma once

// Runs a tutorial once: shows its coach marks unless the device-wide list of seen tutorials
// has it, and records it as seen unless the learner dismissed it. Never fails to its caller.

#include "core/state/provider_container.h"
#include "design_system/coach_mark.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace tolva {

struct TutorialRun {
    QPointer<QObject> host;        // the page's item; nothing is shown once it is gone
    QString avatarAsset;
    QString id;
    std::function<std::vector<CoachMarkStep>()> buildSteps;
    QObject *routeListenable = nullptr;      // its signals mean the route changed
    std::function<bool()> isHostRouteCurrent; // the coach mark hides while another page covers
};

QCoro::Task<void> maybeRunTutorial(ProviderContainer *container, TutorialRun run);

} // namespace tolva
