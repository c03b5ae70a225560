#pragma once

// Where a per-application language of the operating system would be set. Linux desktops have
// none, so both calls do nothing.

#include <QCoroTask>
#include <QLocale>

namespace tolva {

class PlatformAppLocale {
public:
    static QCoro::Task<void> apply(QLocale locale);
    static QCoro::Task<void> clear();
};

} // namespace tolva
