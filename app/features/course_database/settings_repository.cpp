/*
 * Reads and writes a course database's settings as text rows of `variable` and `local_param`, one
 * query or statement per call. Typed getters build on getVariable and localParam: booleans count
 * only the exact texts "true" and "false", and each getter applies its own default when nothing
 * usable is stored. Writes to `variable` go through setVariable, which skips the statements when
 * the stored text already matches. The provider builds one repository over the database that
 * appDatabaseProvider gives.
 */
#include "features/course_database/settings_repository.h"

#include "features/course_database/db_holder.h"

namespace tolva {

namespace k = settings_keys;

SettingsRepository::SettingsRepository(AppDatabasePtr db)
    : _db(std::move(db))
{
}

QCoro::Task<std::optional<QString>> SettingsRepository::getVariable(QString name) const
{
    // Only the first row is read when several match; no row gives none, and a NULL value is left
    // to toOptionalText.
    const auto rows = co_await _db->customSelect(QStringLiteral("SELECT value FROM variable WHERE name = ?"), name);
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front().at(0).toOptionalText();
}

QCoro::Task<void> SettingsRepository::setVariable(QString name, QString value) const
{
    // An absent row or NULL value compares unequal to any text, so these always lead to a write;
    // an equal text leaves the table and its watchers untouched.
    const auto current = co_await getVariable(name);
    if (current == value)
        co_return;
    // INSERT OR IGNORE leaves an existing row as it is when a constraint conflicts, and the UPDATE
    // then writes the value in either case.
    co_await _db->customStatement(QStringLiteral("INSERT OR IGNORE INTO variable (name, value) VALUES (?, ?)"), name, value);
    co_await _db->customStatement(QStringLiteral("UPDATE variable SET value = ? WHERE name = ?"), value, name);
}

QCoro::Task<void> SettingsRepository::setVariableBool(QString name, bool value) const
{
    co_await setVariable(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<std::optional<QString>> SettingsRepository::localParam(QString name) const
{
    const auto rows = co_await _db->customSelect(QStringLiteral("SELECT value FROM local_param WHERE name = ?"), name);
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front().at(0).toOptionalText();
}

QCoro::Task<void> SettingsRepository::setLocalParam(QString name, QString value) const
{
    // Replaces any row that conflicts on a constraint instead of comparing first, so every call
    // runs a statement.
    co_await _db->customStatement(QStringLiteral("INSERT OR REPLACE INTO local_param (name, value) VALUES (?, ?)"), name, value);
}

QCoro::Task<void> SettingsRepository::removeLocalParam(QString name) const
{
    co_await _db->customStatement(QStringLiteral("DELETE FROM local_param WHERE name = ?"), name);
}

QCoro::Task<std::optional<bool>> SettingsRepository::getBool(QString name) const
{
    const auto v = co_await getVariable(name);
    if (v == QStringLiteral("true"))
        co_return true;
    if (v == QStringLiteral("false"))
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<bool> SettingsRepository::boolOr(QString name, bool fallback) const
{
    // Any text other than the two exact words, such as "True" or "1", falls back like a missing
    // row.
    co_return (co_await getBool(name)).value_or(fallback);
}

QCoro::Task<QString> SettingsRepository::learningObjective() const
{
    // Only a missing row or NULL gives "travel"; a stored empty text is returned as it is, unlike
    // chosenLearningObjective.
    co_return (co_await getVariable(k::learningObjective)).value_or(QStringLiteral("travel"));
}

QCoro::Task<std::optional<QString>> SettingsRepository::chosenLearningObjective() const
{
    const auto stored = co_await getVariable(k::learningObjective);
    // For example a stored "" gives none here, while learningObjective returns "".
    co_return stored && !stored->isEmpty() ? stored : std::nullopt;
}

QCoro::Task<int> SettingsRepository::level() const
{
    const auto v = co_await getVariable(k::level);
    bool ok = false;
    // No row, or a text such as "7a" that toInt rejects, gives 0; "7" gives 7.
    const int level = v ? v->toInt(&ok) : 0;
    co_return ok ? level : 0;
}

QCoro::Task<void> SettingsRepository::setLevel(int level) const
{
    co_await setVariable(k::level, QString::number(level));
}

QCoro::Task<bool> SettingsRepository::soundEffectsEnabled() const
{
    if (const auto b = co_await getBool(k::soundEffectsEnabled))
        co_return *b;
    // A missing or unreadable value is written back as "true", so later reads, and the change
    // log's variable triggers, see an explicit row.
    co_await setVariable(k::soundEffectsEnabled, QStringLiteral("true"));
    co_return true;
}

QCoro::Task<bool> SettingsRepository::gameServicesEnabled() const
{
    co_return co_await boolOr(k::gameServicesEnabled, false);
}
QCoro::Task<bool> SettingsRepository::localNotificationsActivated() const
{
    co_return co_await boolOr(k::localNotificationsActivated, true);
}
QCoro::Task<bool> SettingsRepository::exampleOnFrontEnabled() const
{
    co_return co_await boolOr(k::exampleOnFrontEnabled, true);
}
QCoro::Task<bool> SettingsRepository::transcriptionEnabled() const
{
    co_return co_await boolOr(k::transcriptionEnabled, true);
}
QCoro::Task<bool> SettingsRepository::darkModeEnabled() const
{
    co_return co_await boolOr(k::darkModeEnabled, false);
}
QCoro::Task<bool> SettingsRepository::imagesEnabled() const
{
    co_return co_await boolOr(k::imagesEnabled, true);
}

QCoro::Task<std::optional<QString>> SettingsRepository::uid() const
{
    // A local row wins even when its text is empty; the synchronised `variable` is read only when
    // local_param has no usable value.
    if (auto local = co_await localParam(k::uid))
        co_return local;
    co_return co_await getVariable(k::uid);
}

QCoro::Task<std::optional<QString>> SettingsRepository::currentLearningLanguage() const
{
    co_return co_await localParam(k::currentLearningLang);
}

QCoro::Task<std::optional<QString>> SettingsRepository::uiLanguage() const
{
    co_return co_await localParam(k::uiLocale);
}

const Provider<SettingsRepositoryPtr> settingsRepositoryProvider(QStringLiteral("settingsRepositoryProvider"), [](Ref &ref) {
    return std::make_shared<SettingsRepository>(ref.watch(appDatabaseProvider));
});

} // namespace tolva
