/*
 * Provides the reader for the Polish feature flag and the set of hidden learning languages built
 * from it; the set is {"pl"} unless the flag reads boolean true.
 */
#include "features/languages/polish_target_flag.h"

#include "features/telemetry/posthog_recorder.h"
#include "core/clock.h"

namespace tolva {

const Provider<FeatureFlagReader> polishTargetFlagReaderProvider(QStringLiteral("polishTargetFlagReaderProvider"),
                                                                 [](Ref &) -> FeatureFlagReader {
                                                                     return [] { return PostHogRecorder::instance().featureFlag(kPolishTargetFlag); };
                                                                 });

const FutureProvider<QSet<QString>> hiddenTargetLanguagesProvider(
    QStringLiteral("hiddenTargetLanguagesProvider"), [](Ref ref) -> QCoro::Task<QSet<QString>> {
        const FeatureFlagReader reader = ref.read(polishTargetFlagReaderProvider);
        const QSet<QString> polishHidden{QStringLiteral("pl")};
        try {
            FeatureFlagValue value = co_await reader();
            // The flags arrive shortly after start: ask again every 200 ms, for 3 s at most.
            qint64 waited = 0;
            // At 15 reads of 200 ms the two limits meet at 3 s. The loop ends at the first known
            // value, so a flag already known costs no delay.
            for (int reads = 0; !value && waited < 3000 && reads < 15; ++reads) {
                co_await delay(200);
                waited += 200;
                value = co_await reader();
            }
            // A known flag that is false or not a boolean keeps Polish hidden, as does any
            // exception from the reader or the delay.
            if (value && value->is_boolean() && value->get<bool>())
                co_return QSet<QString>{};
        } catch (...) {
        }
        co_return polishHidden;
    });

} // namespace tolva
