#pragma once

// The previous web application's local storage, as read from its file: a map from key to text,
// with accessors that turn the old values into the current application's.

#include "features/product/course.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace tolva {

class SqlValue;

// A local-storage value: text, or a byte string of UTF-16 little-endian text. A byte string of
// odd length and any other type give none.
std::optional<QString> decodeWebKitValue(const SqlValue &value);

class LegacyLocalStorage {
public:
    LegacyLocalStorage() = default;
    explicit LegacyLocalStorage(std::map<QString, QString> items)
        : _items(std::move(items))
    {
    }

    const std::map<QString, QString> &items() const { return _items; }
    // Some key is "userEmail", "userPassword", or begins with "TOLVA.".
    bool belongsToOldApplication() const;

    std::optional<QString> email() const;
    std::optional<QString> password() const;
    // "apple" or "fb"; none otherwise.
    std::optional<QString> authMethod() const;
    bool onboardingDone() const;
    // Decimal text of the clamped, rounded speed ("0.8", "1.0").
    std::optional<QString> playbackRate() const;
    // One of 1.15, 1.3, 1.5, 1.75, 2.0.
    std::optional<double> textScale() const;
    std::optional<QString> learnedLanguage() const;
    std::optional<Course> learnedCourse() const;
    std::optional<QString> uiLanguage() const;
    // The old application's course code, "-lite" ending included.
    std::optional<QString> cordovaAppVersion() const;

private:
    // Missing, empty and "null" are absent.
    std::optional<QString> value(const QString &key) const;

    std::map<QString, QString> _items;
};

} // namespace tolva
