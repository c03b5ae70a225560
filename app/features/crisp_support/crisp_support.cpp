#include "features/crisp_support/crisp_support.h"

namespace tolva {
namespace {
int g_opened = 0;
}

void openCrispSupport()
{
    ++g_opened;
}

int crispSupportOpenCount()
{
    return g_opened;
}

} // namespace tolva
