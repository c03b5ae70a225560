/*
 * Keeps the learner's text size. `snapTextScale` forces any value onto one of the six steps.
 * `TextScaleNotifier` publishes a snapped value and then stores it through `TextScaleKeys`, which
 * reads and writes the "text_scale" parameter. `appliedTextScale` combines the platform's factor
 * with the user's, capped by `UserTextScaler`.
 */
#include "features/settings/text_scale.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/number_text.h"

#include <algorithm>
#include <cmath>

namespace tolva {

double snapTextScale(std::optional<double> value)
{
    if (!value || std::isnan(*value))
        return 1.0;
    double best = kTextScaleSteps[0];
    // The strict `<` keeps the earlier step on a tie. 1.2 snaps to 1.15 and 5.0 to 2.0; an
    // infinite value is never nearer than the first step, so it gives 1.0.
    for (double step : kTextScaleSteps)
        if (std::abs(step - *value) < std::abs(best - *value))
            best = step;
    return best;
}

QCoro::Task<void> TextScaleNotifier::set(double value)
{
    // The new size is published before the write, so the interface changes even when saving fails.
    setState(snapTextScale(value));
    const TextScaleKeys keys(*ref().read(globalParamStoreProvider));
    try {
        co_await keys.setTextScale(state());
    } catch (const PlatformError &e) {
        logWarn(QStringLiteral("settings"), QStringLiteral("text size not saved: ") + e.text());
    }
}

namespace {
const QString kTextScale = QStringLiteral("text_scale");
} // namespace

QCoro::Task<std::optional<double>> TextScaleKeys::textScale() const
{
    const auto raw = co_await _params.read(kTextScale);
    if (!raw)
        co_return std::nullopt;
    bool ok = false;
    const double v = raw->trimmed().toDouble(&ok);
    // The stored value comes back unsnapped; callers such as `restore` snap it.
    co_return ok ? std::optional<double>(v) : std::nullopt;
}

QCoro::Task<void> TextScaleKeys::setTextScale(double value) const
{
    co_await _params.write(kTextScale, realText(value));
}

double UserTextScaler::scale(double fontSize) const
{
    // The cap is three times the font size. With base 2 and factor 2 a size of 10 gives min(40,
    // 30) = 30.
    return std::min(base * fontSize * factor, kMaxTextScaleOfSize * fontSize);
}

double appliedTextScale(double platformFactor, double userFactor)
{
    // The user's factor 1.0 leaves the platform's text as it is.
    if (userFactor == 1.0)
        return platformFactor;
    // For any other factor, the combined and capped factor is the scale of size 1.0.
    return UserTextScaler{platformFactor, userFactor}.textScaleFactor();
}

const NotifierProvider<TextScaleNotifier> textScaleProvider(QStringLiteral("textScaleProvider"));

} // namespace tolva
