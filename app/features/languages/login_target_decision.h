#pragma once

// Which course a device takes after a sign-in, from the courses the account owns: keep the
// current one, switch to the only one owned, or ask the learner.

#include "features/account/user_apps.h"

#include <QSet>

#include <variant>

namespace tolva {

struct OwnedCourse {
    Course course;
    std::optional<QString> source;
    bool operator==(const OwnedCourse &) const = default;
};

struct KeepCurrentTarget {
    bool operator==(const KeepCurrentTarget &) const = default;
};
struct AutoSwitchTarget {
    Course course;
    std::optional<QString> source;
    bool operator==(const AutoSwitchTarget &) const = default;
};
struct AskTarget {
    QList<OwnedCourse> courses;
    bool operator==(const AskTarget &) const = default;
};
// The account's list could not be read: the learner may choose any learnable course.
struct AskAnyTarget {
    UserAppsFailure failure;
    QSet<QString> hidden;
    bool operator==(const AskAnyTarget &other) const
    {
        return failure.text() == other.failure.text() && failure.kind() == other.failure.kind() && hidden == other.hidden;
    }
};

using LoginTargetDecision = std::variant<KeepCurrentTarget, AutoSwitchTarget, AskTarget, AskAnyTarget>;

LoginTargetDecision decideLoginTarget(const QList<UserApp> &apps, const Course &current, bool keepCurrent,
                                      const QSet<QString> &hidden);

} // namespace tolva
