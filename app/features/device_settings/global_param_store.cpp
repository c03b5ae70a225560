/*
 * Wraps a shared keychain as text items and reads an item in three other forms: a time in epoch
 * milliseconds, a separator-joined set of identifiers, and the account's email. Every helper goes
 * through read and write, so all values are stored as texts in the keychain.
 */
#include "features/device_settings/global_param_store.h"

namespace tolva {

namespace {
const QString kAccountEmail = QStringLiteral("account_email");

QStringList splitSet(const std::optional<QString> &raw, QChar separator)
{
    return raw ? raw->split(separator, Qt::SkipEmptyParts) : QStringList{};
}
} // namespace

GlobalParamStore::GlobalParamStore(std::shared_ptr<Keychain> kv)
    : _kv(std::move(kv))
{
}

QCoro::Task<std::optional<QString>> GlobalParamStore::read(QString key) const
{
    co_return co_await _kv->read(key);
}

QCoro::Task<std::optional<QString>> GlobalParamStore::readNonEmpty(QString key) const
{
    auto v = co_await read(std::move(key));
    co_return v && !v->isEmpty() ? v : std::nullopt;
}

QCoro::Task<void> GlobalParamStore::write(QString key, QString value) const
{
    co_await _kv->write(key, value);
}

QCoro::Task<std::optional<QDateTime>> GlobalParamStore::readTime(QString key) const
{
    const auto raw = co_await read(key);
    if (!raw)
        co_return std::nullopt;
    bool ok = false;
    // Example: "1714555800000" yields a time, while "abc" or the empty text fails toLongLong and
    // yields none.
    const qint64 ms = raw->toLongLong(&ok);
    if (!ok)
        co_return std::nullopt;
    co_return QDateTime::fromMSecsSinceEpoch(ms);
}

QCoro::Task<void> GlobalParamStore::writeTime(QString key, QDateTime time) const
{
    co_await write(key, QString::number(time.toMSecsSinceEpoch()));
}

QCoro::Task<bool> GlobalParamStore::inSet(QString key, QChar separator, QString id) const
{
    auto reading = read(key);
    co_return splitSet(co_await std::move(reading), separator).contains(id);
}

QCoro::Task<void> GlobalParamStore::addToSet(QString key, QChar separator, QString id) const
{
    // Both waits use this copy rather than *this, which may be gone by the time the read resumes.
    const GlobalParamStore self = *this;
    auto reading = self.read(key);
    QStringList ids = splitSet(co_await std::move(reading), separator);
    // Duplicates are dropped, so a set stored as "a,a,b" is rewritten as "a,b,id" when id is new;
    // if id is already there, nothing is written.
    ids.removeDuplicates();
    if (ids.contains(id))
        co_return;
    ids.append(id);
    co_await self.write(key, ids.join(separator));
}

// --- account ---

QCoro::Task<std::optional<QString>> GlobalParamStore::accountEmail() const
{
    co_return co_await readNonEmpty(kAccountEmail);
}

QCoro::Task<bool> GlobalParamStore::hasAccountEmailEntry() const
{
    // An entry holding the empty text still counts here, unlike in accountEmail.
    co_return (co_await read(kAccountEmail)).has_value();
}

QCoro::Task<std::optional<QString>> GlobalParamStore::accountEmailEntry() const
{
    co_return co_await read(kAccountEmail);
}

QCoro::Task<void> GlobalParamStore::setAccountEmail(QString email) const
{
    co_await write(kAccountEmail, email);
}

QCoro::Task<void> GlobalParamStore::clearAccountEmail() const
{
    // Sign-out writes the empty text instead of deleting, so the entry still exists afterwards.
    co_await write(kAccountEmail, QString());
}

const Provider<std::shared_ptr<GlobalParamStore>> globalParamStoreProvider(
    QStringLiteral("globalParamStoreProvider"), [](Ref &) { return std::make_shared<GlobalParamStore>(Keychain::application()); });

} // namespace tolva
