#include "core/error_marks.h"

#include "core/clock.h"

namespace tolva {

namespace {
ErrorTimeWriter &errorTimeWriter()
{
    static ErrorTimeWriter w;
    return w;
}
} // namespace

QCoro::Task<void> markErrorShown()
{
    if (!errorTimeWriter())
        co_return;
    try {
        auto writing = errorTimeWriter();
        co_await std::move(writing)(Clock::instance().nowMs());
    } catch (...) {
    }
}

void setErrorTimeWriter(ErrorTimeWriter w)
{
    errorTimeWriter() = std::move(w);
}

} // namespace tolva
