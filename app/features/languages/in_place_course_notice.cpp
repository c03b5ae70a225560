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

// Least form: the brand's square mark for every course until the coach pictures exist (the
// coach bubble sizes its picture by its aspect ratio, so a wide logo squeezed the text).
QString courseCoachAvatarAsset(const Course &)
{
    return QStringLiteral("qrc:/assets/brand/logo_mark.svg");
}

} // namespace tolva
