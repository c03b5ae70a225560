/*
 * Turns an account's app list into the course to take after sign-in. It keeps the current course
 * when asked to, when nothing usable is owned, or when the only owned course is already current. A
 * single other course is switched to automatically, and several are offered in list order. Each
 * course gets a source: its own source when it differs from the app's language, otherwise the
 * account's first such source if the course accepts it as an interface.
 */
#include "features/languages/login_target_decision.h"

namespace tolva {

LoginTargetDecision decideLoginTarget(const QList<UserApp> &apps, const Course &current, bool keepCurrent,
                                      const QSet<QString> &hidden)
{
    if (keepCurrent)
        return KeepCurrentTarget{};
    // In list order; the first entry of a course wins.
    std::vector<std::pair<Course, UserApp>> owned;
    // A server's list may be long: each course is looked up once.
    QSet<Course> seen;
    for (const UserApp &app : apps) {
        // Entries without a language are skipped, as are hidden languages.
        if (app.lng.isEmpty())
            continue;
        const Course course = app.course();
        if (hidden.contains(course.language))
            continue;
        if (!seen.contains(course)) {
            seen.insert(course);
            owned.emplace_back(course, app);
        }
    }
    if (owned.empty())
        return KeepCurrentTarget{};

    const auto ownSource = [](const UserApp &app) -> std::optional<QString> {
        if (app.source && *app.source != app.lng)
            return app.source;
        return std::nullopt;
    };
    std::optional<QString> accountSource;
    for (const auto &[course, app] : owned) {
        if ((accountSource = ownSource(app)))
            break;
    }
    const auto sourceOf = [&](const Course &course, const UserApp &app) -> std::optional<QString> {
        if (const auto own = ownSource(app))
            return own;
        // An account source equal to this app's own language would just name the course language,
        // so no source is given.
        if (!accountSource || *accountSource == app.lng)
            return std::nullopt;
        const auto interfaces = courseInterfaces(course);
        // When the course's interface list is unknown, the account source is kept.
        if (interfaces && !interfaces->contains(*accountSource))
            return std::nullopt;
        return accountSource;
    };

    if (owned.size() == 1) {
        const auto &[course, app] = owned.front();
        if (course == current)
            return KeepCurrentTarget{};
        return AutoSwitchTarget{course, sourceOf(course, app)};
    }
    AskTarget ask;
    for (const auto &[course, app] : owned)
        ask.courses << OwnedCourse{course, sourceOf(course, app)};
    return ask;
}

} // namespace tolva
