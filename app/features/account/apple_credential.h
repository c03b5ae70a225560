#pragma once

// What the platform's identity service gives for an outside sign-in.

#include <QString>

#include <optional>

namespace tolva {

struct AppleCredential {
    QString userIdentifier; // never empty
    std::optional<QString> email;
    std::optional<QString> givenName;
    bool operator==(const AppleCredential &) const = default;
};

} // namespace tolva
