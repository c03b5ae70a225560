#pragma once

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolva {

// What the learner allows to be measured, and when the choice was made.
struct PrivacyChoice {
    bool statistics = false;
    bool adMeasurement = false;
    bool adPersonalization = false;
    QDateTime at;

    bool operator==(const PrivacyChoice &) const = default;

    nlohmann::ordered_json toJson() const;
    // None for anything that is not a version-1 record with a readable date.
    static std::optional<PrivacyChoice> fromJson(const nlohmann::ordered_json &json);

    PrivacyChoice copyWith(std::optional<bool> statistics, std::optional<bool> adMeasurement,
                           std::optional<bool> adPersonalization, const QDateTime &now) const;
};

} // namespace tolva
