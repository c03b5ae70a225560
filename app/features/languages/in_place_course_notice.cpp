#include "features/languages/in_place_course_notice.h"

namespace tolva {
namespace {
int g_checks = 0;
}

QCoro::Task<void> maybeShowInPlaceCourseNotice(ProviderContainer *)
{
    ++g_checks;
    co_return;
}

int inPlaceCourseNoticeChecks()
{
    return g_checks;
}

QString courseCoachAvatarAsset(const Course &)
{
    return QStringLiteral("qrc:/assets/brand/logo_quendrel.svg");
}

} // namespace tolva
