/*
 * Records the last error time through the container's writer; the default provider gives an empty
 * writer.
 */
#include "core/error_marks.h"

#include "core/clock.h"

namespace tolva {

const Provider<ErrorTimeWriter> errorTimeWriterProvider(QStringLiteral("errorTimeWriterProvider"),
                                                        [](Ref &) { return ErrorTimeWriter(); });

QCoro::Task<void> markErrorShown(QPointer<ProviderContainer> container)
{
    try {
        if (!container)
            co_return;
        const ErrorTimeWriter write = container->read(errorTimeWriterProvider);
        // An empty writer, the default, drops the mark.
        if (write)
            co_await write(Clock::instance().nowMs());
    } catch (...) {
    }
}

} // namespace tolva
