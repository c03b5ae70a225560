#pragma once

// Recovery of a course database that holds no card: downloads and installs the course's
// content. Runs at start, when the application returns to the foreground, and from the retry
// button of the missing-content view. One recovery at a time: callers during a recovery share
// its result.

#include "core/one_shot.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace tolva {

// What the recovery needs from the rest of the application; the start-up overrides the
// defaults (nothing, false, "fr").
struct ContentRecoveryContext {
    // After content was recovered (screens reload).
    std::function<void()> onRecovered;
    // True while a course switch runs; the switch installs content itself.
    std::function<bool()> switchInProgress;
    // The translation language to download.
    std::function<QString()> translationLanguage;
};

extern const Provider<ContentRecoveryContext> contentRecoveryContextProvider;

// The two steps of one recovery, built for the database and course current at its start.
struct ContentRecoverySteps {
    std::function<QCoro::Task<bool>()> hasContent;
    std::function<QCoro::Task<void>()> update;
};

class MissingContentRecovery {
public:
    MissingContentRecovery(std::function<bool()> switchInProgress, std::function<ContentRecoverySteps()> steps,
                           std::function<void()> onRecovered);
    ~MissingContentRecovery();
    MissingContentRecovery(const MissingContentRecovery &) = delete;
    MissingContentRecovery &operator=(const MissingContentRecovery &) = delete;

    // True when content is present afterwards. Never fails.
    QCoro::Task<bool> recoverIfMissing();
    bool isRecovering() const { return _running.has_value(); }

private:
    QCoro::Task<void> run(OneShot<bool> flight);
    // Works on copies of the callbacks: it may outlive this object.
    static QCoro::Task<bool> recoverOnce(std::function<bool()> switchInProgress, std::function<ContentRecoverySteps()> makeSteps,
                                         std::function<void()> onRecovered);

    std::function<bool()> _switchInProgress;
    std::function<ContentRecoverySteps()> _steps;
    std::function<void()> _onRecovered;
    std::optional<OneShot<bool>> _running;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// The recovery of the state container: over the open database, the current course and the
// recovery context. The download of each file is limited to 45 s.
extern const Provider<std::shared_ptr<MissingContentRecovery>> missingContentRecoveryProvider;

} // namespace tolva
