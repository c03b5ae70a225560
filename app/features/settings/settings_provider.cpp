/*
 * Turns stored settings into values the interface reads, and writes switch changes back.
 * `settingsProvider`, `transcriptionEnabledProvider` and `audioSpeedsUiProvider` all watch the
 * settings repository and the "variable" table, so they rebuild when either changes.
 * `setSettingSwitch` writes a switch, invalidates the providers that read it and waits for the
 * rebuild. The anonymous helpers turn rate text into slider steps.
 */
#include "features/settings/settings_provider.h"

#include "core/number_text.h"
#include "features/course_database/db_holder.h"
#include "features/course_database/settings_repository.h"
#include "features/settings/playback_rate.h"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {
// Missing text, text that does not parse and non-finite values such as "inf" all fall back to 1.0.
double settingsRateOrOne(const std::optional<QString> &text)
{
    if (!text)
        return 1.0;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 1.0;
}

// Steps are tenths of the rate. "0.75" gives round(7.5) = 8, "1.5" gives 15, clamped to 10, and
// "abc" counts as 1.0, giving 10.
int settingsRateStep(const std::optional<QString> &text, int low)
{
    // std::round takes halves away from zero: 0.25 gives step 3.
    const double step = std::round(settingsRateOrOne(text) * 10);
    return int(std::clamp(step, double(low), 10.0));
}
} // namespace

// The six reads run one after another, and the provider's value appears only once all of them have
// completed.
const FutureProvider<AppSettings> settingsProvider(QStringLiteral("settingsProvider"), [](Ref ref) -> QCoro::Task<AppSettings> {
    // Settings an exchange brings (changed on another device) show at once.
    watchTables(ref, {QStringLiteral("variable")});
    const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    AppSettings s;
    s.soundEffects = co_await settings->soundEffectsEnabled();
    s.images = co_await settings->imagesEnabled();
    s.darkMode = co_await settings->darkModeEnabled();
    s.transcription = co_await settings->transcriptionEnabled();
    s.exampleOnFront = co_await settings->exampleOnFrontEnabled();
    s.localNotifications = co_await settings->localNotificationsActivated();
    co_return s;
});

const FutureProvider<bool> transcriptionEnabledProvider(QStringLiteral("transcriptionEnabledProvider"), [](Ref ref) -> QCoro::Task<bool> {
    watchTables(ref, {QStringLiteral("variable")});
    const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    const std::optional<QString> value = co_await settings->getVariable(settings_keys::transcriptionEnabled);
    // A missing variable compares unequal to "false", so an unset value counts as on; only the
    // exact text "false" turns it off.
    co_return value != QStringLiteral("false");
});

QString settingSwitchKey(SettingSwitch which)
{
    switch (which) {
    case SettingSwitch::soundEffects:
        return settings_keys::soundEffectsEnabled;
    case SettingSwitch::images:
        return settings_keys::imagesEnabled;
    case SettingSwitch::darkMode:
        return settings_keys::darkModeEnabled;
    case SettingSwitch::exampleOnFront:
        return settings_keys::exampleOnFrontEnabled;
    case SettingSwitch::transcription:
        return settings_keys::transcriptionEnabled;
    }
    // Reached only for a value outside the enumerators; it yields an empty key.
    return {};
}

QCoro::Task<void> setSettingSwitch(QPointer<ProviderContainer> container, SettingSwitch which, bool value)
{
    if (!container)
        co_return;
    const SettingsRepositoryPtr settings = container->read(settingsRepositoryProvider);
    co_await settings->setVariableBool(settingSwitchKey(which), value);
    // Checked again because the container may be destroyed while the write is awaited.
    if (!container)
        co_return;
    container->invalidate(settingsProvider);
    // Only the transcription switch feeds a second provider, so only that switch invalidates it.
    if (which == SettingSwitch::transcription)
        container->invalidate(transcriptionEnabledProvider);
    // Awaiting the rebuild means the returned task ends only after the new settings have been read
    // back.
    co_await container->readFuture(settingsProvider);
}

AudioSpeedSteps audioSpeedSteps(const std::optional<QString> &speechSpeed, const std::optional<QString> &playbackRate)
{
    // Speech has a floor of 1; playback has a floor of kSlowestPlaybackStep.
    return {settingsRateStep(speechSpeed, 1), settingsRateStep(playbackRate, kSlowestPlaybackStep)};
}

QString audioSpeedText(int step)
{
    // Step 7 becomes 0.7 before formatting, so `settingsRateStep` can read the stored text back as
    // the same step.
    return realText(step / 10.0);
}

const FutureProvider<AudioSpeedSteps> audioSpeedsUiProvider(QStringLiteral("audioSpeedsUiProvider"), [](Ref ref) -> QCoro::Task<AudioSpeedSteps> {
    watchTables(ref, {QStringLiteral("variable")});
    const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    const auto speechText = co_await settings->getVariable(settings_keys::speechSpeed);
    // Playback comes from a local parameter rather than a variable, so a change in the "variable"
    // table does not touch it. This provider rebuilds on an explicit invalidation or a repository
    // change.
    const auto playbackText = co_await settings->localParam(settings_keys::playbackRate);
    co_return audioSpeedSteps(speechText, playbackText);
});

} // namespace tolva
