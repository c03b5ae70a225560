#include "features/settings/text_scale.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/storage/global_param_store.h"

#include <cmath>

namespace tolva {

double snapTextScale(std::optional<double> value)
{
    if (!value || std::isnan(*value))
        return 1.0;
    double best = kTextScaleSteps[0];
    for (double step : kTextScaleSteps)
        if (std::abs(step - *value) < std::abs(best - *value))
            best = step;
    return best;
}

QCoro::Task<void> TextScaleNotifier::set(double value)
{
    setState(snapTextScale(value));
    const auto store = ref().read(globalParamStoreProvider);
    try {
        auto writing = store->setTextScale(state());
        co_await std::move(writing);
    } catch (const PlatformError &e) {
        logWarn(QStringLiteral("settings"), QStringLiteral("text size not saved: ") + e.text());
    }
}

const NotifierProvider<TextScaleNotifier> textScaleProvider(QStringLiteral("textScaleProvider"));

} // namespace tolva
