/*
 * Reads and writes the application's settings in two database tables: variable, which holds named
 * values such as the level and the boolean switches, and local_param, which holds the uid, the
 * learning language and the interface locale. Every method is a coroutine that awaits one or more
 * queries on the shared database handle. Typed getters read through getVariable or localParam,
 * turn the stored text into a bool, an int or a string, and answer a default when the row is
 * missing or unreadable. Booleans are stored as the texts "true" and "false".
 */
#include "core/storage/settings_repository.h"

#include "core/database/db_holder.h"

namespace tolva {

namespace k = settings_keys;

// Keeps the database handle for the repository's lifetime; every query below runs on it.
SettingsRepository::SettingsRepository(AppDatabasePtr db)
    : _db(std::move(db))
{
}

QCoro::Task<std::optional<QString>> SettingsRepository::getVariable(QString name) const
{
    auto query = _db->customSelect(QStringLiteral("SELECT value FROM variable WHERE name = ?"), name);
    const auto rows = co_await std::move(query);
    // No row for the name gives none; otherwise the first column of the first row is returned as
    // optional text.
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front().at(0).toOptionalText();
}

QCoro::Task<void> SettingsRepository::setVariable(QString name, QString value) const
{
    auto reading = getVariable(name);
    const auto current = co_await std::move(reading);
    // An absent row compares unequal to any value, so it gets written; an unchanged value costs no
    // write.
    if (current == value)
        co_return;
    // Insert-or-ignore followed by update acts as an upsert: the insert adds a row when nothing
    // conflicts, and the update then sets the value in the row that holds the name, however that
    // row got there.
    auto statement = _db->customStatement(QStringLiteral("INSERT OR IGNORE INTO variable (name, value) VALUES (?, ?)"), name, value);
    co_await std::move(statement);
    auto statement2 = _db->customStatement(QStringLiteral("UPDATE variable SET value = ? WHERE name = ?"), value, name);
    co_await std::move(statement2);
}

QCoro::Task<void> SettingsRepository::setVariableBool(QString name, bool value) const
{
    auto writing = setVariable(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    co_await std::move(writing);
}

QCoro::Task<std::optional<QString>> SettingsRepository::localParam(QString name) const
{
    auto query = _db->customSelect(QStringLiteral("SELECT value FROM local_param WHERE name = ?"), name);
    const auto rows = co_await std::move(query);
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front().at(0).toOptionalText();
}

QCoro::Task<void> SettingsRepository::setLocalParam(QString name, QString value) const
{
    // Unlike setVariable, nothing is read first: insert-or-replace writes the row whether or not
    // one exists.
    auto statement = _db->customStatement(QStringLiteral("INSERT OR REPLACE INTO local_param (name, value) VALUES (?, ?)"), name, value);
    co_await std::move(statement);
}

QCoro::Task<void> SettingsRepository::removeLocalParam(QString name) const
{
    auto statement = _db->customStatement(QStringLiteral("DELETE FROM local_param WHERE name = ?"), name);
    co_await std::move(statement);
}

QCoro::Task<std::optional<bool>> SettingsRepository::getBool(QString name) const
{
    auto reading = getVariable(name);
    const auto v = co_await std::move(reading);
    // Only the exact texts "true" and "false" count; "True", "1" or a missing row give none.
    if (v == QStringLiteral("true"))
        co_return true;
    if (v == QStringLiteral("false"))
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<bool> SettingsRepository::boolOr(QString name, bool fallback) const
{
    auto reading = getBool(name);
    co_return (co_await std::move(reading)).value_or(fallback);
}

QCoro::Task<QString> SettingsRepository::learningObjective() const
{
    auto reading = getVariable(k::learningObjective);
    // A missing row gives "travel", but a stored empty text comes back empty;
    // chosenLearningObjective treats that case as no choice.
    co_return (co_await std::move(reading)).value_or(QStringLiteral("travel"));
}

QCoro::Task<std::optional<QString>> SettingsRepository::chosenLearningObjective() const
{
    auto reading = getVariable(k::learningObjective);
    const auto stored = co_await std::move(reading);
    co_return stored && !stored->isEmpty() ? stored : std::nullopt;
}

QCoro::Task<int> SettingsRepository::level() const
{
    auto reading = getVariable(k::level);
    const auto v = co_await std::move(reading);
    bool ok = false;
    // A missing row or a text that is not an integer gives 0: "12" gives 12, "abc" gives 0.
    const int level = v ? v->toInt(&ok) : 0;
    co_return ok ? level : 0;
}

QCoro::Task<void> SettingsRepository::setLevel(int level) const
{
    auto writing = setVariable(k::level, QString::number(level));
    co_await std::move(writing);
}

QCoro::Task<bool> SettingsRepository::soundEffectsEnabled() const
{
    auto reading = getBool(k::soundEffectsEnabled);
    if (const auto b = co_await std::move(reading))
        co_return *b;
    // Unlike the boolOr getters, a missing or unreadable value is written back as "true", so later
    // reads find the row.
    auto writing = setVariable(k::soundEffectsEnabled, QStringLiteral("true"));
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<bool> SettingsRepository::gameServicesEnabled() const
{
    auto reading = boolOr(k::gameServicesEnabled, false);
    co_return co_await std::move(reading);
}
QCoro::Task<bool> SettingsRepository::localNotificationsActivated() const
{
    auto reading = boolOr(k::localNotificationsActivated, true);
    co_return co_await std::move(reading);
}
QCoro::Task<bool> SettingsRepository::exampleOnFrontEnabled() const
{
    auto reading = boolOr(k::exampleOnFrontEnabled, true);
    co_return co_await std::move(reading);
}
QCoro::Task<bool> SettingsRepository::transcriptionEnabled() const
{
    auto reading = boolOr(k::transcriptionEnabled, true);
    co_return co_await std::move(reading);
}
QCoro::Task<bool> SettingsRepository::darkModeEnabled() const
{
    auto reading = boolOr(k::darkModeEnabled, false);
    co_return co_await std::move(reading);
}
QCoro::Task<bool> SettingsRepository::imagesEnabled() const
{
    auto reading = boolOr(k::imagesEnabled, true);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> SettingsRepository::uid() const
{
    // The local_param row takes precedence; the variable table is read only when it gives none.
    auto reading = localParam(k::uid);
    if (auto local = co_await std::move(reading))
        co_return local;
    auto reading2 = getVariable(k::uid);
    co_return co_await std::move(reading2);
}

QCoro::Task<std::optional<QString>> SettingsRepository::currentLearningLanguage() const
{
    auto reading = localParam(k::currentLearningLang);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> SettingsRepository::uiLanguage() const
{
    auto reading = localParam(k::uiLocale);
    co_return co_await std::move(reading);
}

// Builds one repository over the database that appDatabaseProvider supplies.
const Provider<SettingsRepositoryPtr> settingsRepositoryProvider(QStringLiteral("settingsRepositoryProvider"), [](Ref &ref) {
    return std::make_shared<SettingsRepository>(ref.watch(appDatabaseProvider));
});

} // namespace tolva
