#pragma once

// Notices about courses that this application does not teach: after a sign-in, the account's
// specialised courses; on the home tab, the previous application's course that was updated in
// place. Each notice is shown once per device (its key is remembered before it shows).

#include "core/state/provider_container.h"
#include "features/account/professional_courses.h"

#include <functional>

namespace tolva {

// Where a notice appears: whether the screen that asked is still shown, and its two-button
// dialog (true: confirm, false: cancel, none: dismissed).
struct NoticeHost {
    std::function<bool()> mounted;
    std::function<QCoro::Task<std::optional<bool>>(QString title, QString body, QString confirm, QString cancel)> dialog;
};

using NoticeSeen = std::function<QCoro::Task<bool>(QString key)>;
using NoticeMark = std::function<QCoro::Task<void>(QString key)>;

inline const QString kInPlaceNoticeKey = QStringLiteral("in-place-update");

class GlobalParamStore;
// The notices already shown, as this device remembers them.
NoticeSeen deviceNoticeSeen(std::shared_ptr<GlobalParamStore> store);
NoticeMark deviceNoticeMark(std::shared_ptr<GlobalParamStore> store);

// True when the notice was shown. Its cancel button opens the support chat.
QCoro::Task<bool> showSpecializedAppNotice(NoticeHost host, ProviderContainer *container, SpecializedAppsInfo info,
                                           NoticeSeen seen, NoticeMark mark);

struct InPlaceCourse {
    QString language;
    QString specialization;
    bool operator==(const InPlaceCourse &) const = default;
};
// The previous application's course, from its recorded version or else the first of its
// specialised database files; none when this application offers that course.
std::optional<InPlaceCourse> inPlaceCourseNotice(const std::optional<QString> &recorded, const QStringList &files);

QCoro::Task<void> maybeShowInPlaceCourseNotice(NoticeHost host, ProviderContainer *container);
QCoro::Task<bool> showInPlaceCourseNotice(NoticeHost host, ProviderContainer *container, InPlaceCourse course,
                                          NoticeSeen seen, NoticeMark mark);

} // namespace tolva
