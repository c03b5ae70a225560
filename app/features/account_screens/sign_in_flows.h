#pragma once

// Signing a device in to an existing account: the account's courses choose the device's course
// (by themselves or through a sheet) before the first synchronisation, so that the learner's
// progress lands in the right course database. Also the reports of a sign-in and the
// newsletter subscription that follows a new account.

#include "core/state/provider_container.h"
#include "features/languages/login_target_decision.h"
#include "features/languages/professional_course_notice.h"
#include "features/account/professional_courses.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tolva {

// What a sign-in needs from the screen that started it: whether it is still shown, and its
// sheets. A member left empty counts as a sheet dismissed at once.
struct SignInHost {
    std::function<bool()> mounted;
    // The account's courses; the sheet switches to the chosen one and completes when it closes.
    std::function<QCoro::Task<void>(QList<OwnedCourse> courses)> showAccountLanguageSheet;
    // Any learnable course but the hidden ones; the chosen course (already switched to), or none.
    std::function<QCoro::Task<std::optional<Course>>(QSet<QString> hidden)> showAnyCourseSheet;
    // The interface sheet offered when the interface is in the learning language.
    std::function<QCoro::Task<void>()> showIncompatibleInterfaceSheet;
    NoticeHost notices;

    bool isMounted() const { return !mounted || mounted(); }
};

// True when the synchronisation succeeded. Failures before it end in the controller's error
// state (failLoginBeforeSync); the caller shows it through syncErrorText.
QCoro::Task<bool> loginWithAccountLanguage(SignInHost host, ProviderContainer *container, QString email,
                                           QString password, std::optional<QString> authMethod = std::nullopt);

} // namespace tolva
