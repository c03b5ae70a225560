/*
 * Turns the old web application's local-storage rows into typed values for the current
 * application. decodeWebKitValue converts each stored SQL cell to text. LegacyLocalStorage holds
 * the resulting key-to-text map, and every accessor reads it through value(), so missing, empty
 * and "null" entries all come out as none. The accessors normalise what they find: email is
 * trimmed and lowercased, speed and font size are clamped and snapped to fixed steps, and the
 * stored course code is split into a mapped language and a specialization.
 */
#include "features/legacy_import/legacy_local_storage.h"

#include "core/database/sql_value.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tolva {

namespace {
const QString kLegacyCurrentOriginalKey = QStringLiteral("TOLVA.LNG.LANGUAGE_CURRENT_ORIGINAL");
const QString kLegacyLiteSuffix = QStringLiteral("-lite");
} // namespace

// Text cells pass through unchanged. Blobs are read two bytes per character, low byte first, so
// the bytes 0x41 0x00 give U+0041. Any other cell type gives none.
std::optional<QString> decodeWebKitValue(const SqlValue &value)
{
    if (value.isText())
        return value.toOptionalText();
    if (!value.isBlob())
        return std::nullopt;
    const QByteArray bytes = value.blob();
    // An odd byte count cannot form whole UTF-16 units, so the cell is dropped rather than cut
    // short.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    return text;
}

bool LegacyLocalStorage::belongsToOldApplication() const
{
    // One matching key is enough and values are not inspected, so even an empty "userEmail" entry
    // marks the storage as the old application's.
    for (const auto &[key, v] : _items)
        if (key == QLatin1String("userEmail") || key == QLatin1String("userPassword") || key.startsWith(QLatin1String("TOLVA.")))
            return true;
    return false;
}

std::optional<QString> LegacyLocalStorage::value(const QString &key) const
{
    const auto it = _items.find(key);
    if (it == _items.end() || it->second.isEmpty() || it->second == QLatin1String("null"))
        return std::nullopt;
    return it->second;
}

std::optional<QString> LegacyLocalStorage::email() const
{
    const auto v = value(QStringLiteral("userEmail"));
    // Lowercased so that finish() can compare it with a stored email that is lowercased the same
    // way.
    return v ? std::optional<QString>(v->trimmed().toLower()) : std::nullopt;
}

std::optional<QString> LegacyLocalStorage::password() const
{
    return value(QStringLiteral("userPassword"));
}

std::optional<QString> LegacyLocalStorage::authMethod() const
{
    const auto v = value(QStringLiteral("authMethod"));
    if (v == QStringLiteral("apple") || v == QStringLiteral("fb"))
        return v;
    return std::nullopt;
}

bool LegacyLocalStorage::onboardingDone() const
{
    // Only the exact text "false" counts; any other text or a missing key means not done.
    return value(QStringLiteral("TOLVA.firstLaunch")) == QStringLiteral("false");
}

std::optional<QString> LegacyLocalStorage::playbackRate() const
{
    const auto v = value(QStringLiteral("playbackRate"));
    if (!v)
        return std::nullopt;
    bool ok = false;
    const double rate = v->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate <= 0)
        return std::nullopt;
    // std::round rounds halves away from zero.
    const double tenths = std::round(std::clamp(rate, 0.3, 1.0) * 10);
    // Example: "0.75" gives 7.5 tenths, rounded to 8, so "0.8". "1.5" is clamped to 1.0, which is
    // 10 tenths, so "1.0". "0.1" is clamped to 0.3, so "0.3".
    const int whole = int(tenths) / 10;
    return QString::number(whole) + QLatin1Char('.') + QString::number(int(tenths) % 10);
}

std::optional<double> LegacyLocalStorage::textScale() const
{
    const auto v = value(QStringLiteral("TOLVA.DISPLAY.fontSize"));
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int size = v->trimmed().toInt(&ok);
    if (!ok || size < 15 || size > 30)
        return std::nullopt;
    static constexpr std::array<double, 6> steps{1.0, 1.15, 1.3, 1.5, 1.75, 2.0};
    // Example: 18 gives 1.125, and the nearest step is 1.15. 30 gives 1.875, which is equally far
    // from 1.75 and 2.0, so the tie rule picks 2.0.
    const double scale = size / 16.0;
    double best = steps.front();
    for (double step : steps) // a tie goes to the later step
        if (std::abs(step - scale) <= std::abs(best - scale))
            best = step;
    // Sizes 15 to 17 land on 1.0 and are reported as none, so they leave the current setting
    // alone.
    if (best == 1.0)
        return std::nullopt;
    return best;
}

std::optional<QString> LegacyLocalStorage::learnedLanguage() const
{
    const auto v = value(kLegacyCurrentOriginalKey);
    if (!v)
        return std::nullopt;
    const QString language = v->section(QLatin1Char('-'), 0, 0).toLower();
    if (language.isEmpty())
        return std::nullopt;
    if (language == QLatin1String("cn"))
        return QStringLiteral("zh");
    if (language == QLatin1String("jp"))
        return QStringLiteral("ja");
    return language;
}

std::optional<Course> LegacyLocalStorage::learnedCourse() const
{
    const auto language = learnedLanguage();
    if (!language)
        return std::nullopt;
    // The key is known to be present, because learnedLanguage() just found it.
    QString stored = *value(kLegacyCurrentOriginalKey);
    if (stored.endsWith(kLegacyLiteSuffix))
        stored.chop(kLegacyLiteSuffix.size());
    // Everything after the first '-' once "-lite" is chopped: "jp-business-lite" gives "business".
    // A code with no '-' gives an empty specialization and the plain course.
    const QString specialization = stored.section(QLatin1Char('-'), 1);
    const Course special(*language, specialization);
    // The specialized course is kept only when courseInterfaces() lists the recovered UI language
    // for it. Otherwise, or when either lookup gives none, the plain language course is returned.
    if (!specialization.isEmpty()) {
        const auto interfaces = courseInterfaces(special);
        const auto ui = uiLanguage();
        if (interfaces && ui && interfaces->contains(*ui))
            return special;
    }
    return Course(*language);
}

std::optional<QString> LegacyLocalStorage::uiLanguage() const
{
    // Without a stored course code, the per-course key is built from "en". remove() drops every
    // "-lite" occurrence, and the per-course translation key is tried before the general one.
    const QString course = value(kLegacyCurrentOriginalKey).value_or(QStringLiteral("en")).remove(kLegacyLiteSuffix);
    if (const auto v = value(QStringLiteral("TOLVA.LNG.LANGUAGE_TRANSLATION_") + course))
        return v;
    return value(QStringLiteral("TOLVA.LNG.LANGUAGE_TRANSLATION"));
}

std::optional<QString> LegacyLocalStorage::cordovaAppVersion() const
{
    return value(kLegacyCurrentOriginalKey);
}

} // namespace tolva
