/*
 * Drives the consent screen. It mirrors trackingAllowedProvider into ready and trackingAllowed,
 * and holds an optional working choice while the learner customises. Each final choice goes to
 * PrivacyNotifier::save as a detached task. Without a container it only keeps local state, which
 * showPreview sets directly.
 */
#include "features/privacy/privacy_screen_model.h"

#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "core/clock.h"
#include "features/product/external_links.h"
#include "features/privacy/privacy_provider.h"

namespace tolva {

PrivacyScreenModel::PrivacyScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    // Watching it asks for the tracking authorisation, so the system's prompt comes with the screen.
    watch(trackingAllowedProvider, [this](const AsyncValue<bool> &v) {
        // An error counts as not allowed.
        const bool ready = v.valueOrNull() != nullptr || v.hasError();
        // True only for a loaded true value; loading, false and errors all give false.
        const bool allowed = v.valueOrNull() && *v.valueOrNull();
        // Emits only when one of the two flags actually changes.
        if (ready == _ready && allowed == _trackingAllowed)
            return;
        _ready = ready;
        _trackingAllowed = allowed;
        emit changed();
    });
}

void PrivacyScreenModel::save(PrivacyChoice choice)
{
    // Without a container nothing is saved.
    if (auto *privacy = hasContainer() ? readNotifier(privacyProvider) : nullptr)
        startDetached(privacy->save(std::move(choice)));
}

void PrivacyScreenModel::declineAll()
{
    save(PrivacyChoice{false, false, false, Clock::instance().now()});
}

void PrivacyScreenModel::acceptAll()
{
    // Advertising purposes are accepted only when tracking is allowed, matching what save would
    // keep.
    save(PrivacyChoice{true, _trackingAllowed, _trackingAllowed, Clock::instance().now()});
}

void PrivacyScreenModel::customize()
{
    // Customising starts from all three purposes off.
    _working = PrivacyChoice{false, false, false, Clock::instance().now()};
    emit changed();
}

void PrivacyScreenModel::setFlag(const QString &flag, bool value)
{
    // Ignored outside customisation; unknown flag names return before changed is emitted.
    if (!_working)
        return;
    const QDateTime now = Clock::instance().now();
    if (flag == u"statistics")
        _working = _working->copyWith(value, std::nullopt, std::nullopt, now);
    else if (flag == u"adMeasurement")
        _working = _working->copyWith(std::nullopt, value, std::nullopt, now);
    else if (flag == u"adPersonalization")
        _working = _working->copyWith(std::nullopt, std::nullopt, value, now);
    else
        return;
    emit changed();
}

void PrivacyScreenModel::saveCustom()
{
    if (_working)
        save(_working->copyWith(std::nullopt, std::nullopt, std::nullopt, Clock::instance().now()));
}

void PrivacyScreenModel::openPrivacyPolicy()
{
    if (hasContainer())
        startDetached(openExternalUrl(read(appConfigProvider).privacyPolicyUrl));
}

void PrivacyScreenModel::showPreview(bool trackingAllowed, bool customizing)
{
    _ready = true;
    _trackingAllowed = trackingAllowed;
    // The preview's working choice has statistics on and both advertising purposes off.
    if (customizing)
        _working = PrivacyChoice{true, false, false, Clock::instance().now()};
    else
        _working.reset();
    emit changed();
}

} // namespace tolva
