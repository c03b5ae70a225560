/*
 * Reads and writes the privacy choice as one JSON string under a single device-wide key.
 */
#include "features/privacy/privacy_choice_keys.h"

namespace tolva {

namespace {
const QString kPrivacyChoice = QStringLiteral("privacy_choice");
} // namespace

QCoro::Task<std::optional<PrivacyChoice>> PrivacyChoiceKeys::privacyChoice() const
{
    const auto raw = co_await _params.read(kPrivacyChoice);
    if (!raw || raw->isEmpty())
        co_return std::nullopt;
    // Parsing with exceptions off marks malformed text as discarded instead of throwing, so a
    // corrupt record reads as none.
    const auto json = nlohmann::ordered_json::parse(raw->toStdString(), nullptr, false);
    if (json.is_discarded())
        co_return std::nullopt;
    co_return PrivacyChoice::fromJson(json);
}

QCoro::Task<void> PrivacyChoiceKeys::setPrivacyChoice(PrivacyChoice choice) const
{
    co_await _params.write(kPrivacyChoice, QString::fromStdString(choice.toJson().dump()));
}

} // namespace tolva
