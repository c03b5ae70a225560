#include "core/storage/keychain.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/storage/app_directories.h"
#include "handoff/private_files.h"

#include <QCoroFuture>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QScopeGuard>
#include <QtConcurrent>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>
#include <variant>

#include <sys/stat.h>

#undef signals
#include <libsecret/secret.h>
#define signals Q_SIGNALS

namespace tolva {

// --- selection -----------------------------------------------------------------------------

namespace {
std::shared_ptr<Keychain> &applicationSlot()
{
    static std::shared_ptr<Keychain> k;
    return k;
}
} // namespace

std::shared_ptr<Keychain> Keychain::application()
{
    auto &k = applicationSlot();
    if (!k) {
        k = std::make_shared<DeviceKeychain>(DeviceKeychain::Sources{
            &SecretServiceKeychain::available, [] { return std::make_shared<SecretServiceKeychain>(); },
            FileKeychain::defaultPath()});
    }
    return k;
}

void Keychain::setApplication(std::shared_ptr<Keychain> keychain)
{
    applicationSlot() = std::move(keychain);
}

bool isSecretKey(const QString &key)
{
    return key == QLatin1String("userPassword") || key.contains(QLatin1String("token"), Qt::CaseInsensitive) ||
           key.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

// --- memory ----------------------------------------------------------------------------------

void MemoryKeychain::maybeFail() const
{
    if (failure)
        throw PlatformError(failure->first, failure->second);
}

QCoro::Task<std::optional<QString>> MemoryKeychain::read(QString key)
{
    maybeFail();
    auto it = items.find(key);
    co_return it == items.end() ? std::nullopt : std::optional<QString>(it->second);
}

QCoro::Task<void> MemoryKeychain::write(QString key, QString value)
{
    maybeFail();
    items[key] = value;
    co_return;
}

QCoro::Task<void> MemoryKeychain::remove(QString key)
{
    maybeFail();
    items.erase(key);
    co_return;
}

QCoro::Task<std::map<QString, QString>> MemoryKeychain::readAll()
{
    maybeFail();
    // A copy: QCoro's co_return moves from a non-const lvalue, which would empty the items.
    co_return std::map<QString, QString>(items);
}

QCoro::Task<void> MemoryKeychain::removeAll()
{
    maybeFail();
    items.clear();
    co_return;
}

// --- file --------------------------------------------------------------------------------------

FileKeychain::FileKeychain(QString path)
    : _path(std::move(path))
{
}

QString FileKeychain::defaultPath()
{
    return dirs::deviceSettings() + QStringLiteral("/device_settings.json");
}

namespace {

// Settings are a few short values: anything near this size is not a settings file.
constexpr qint64 kDeviceSettingsMaxBytes = 1 << 20;

// How the file stands (which file, its size and its last change), without reading it.
QByteArray fileStamp(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArrayLiteral("none");
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino)) + ':' +
           QByteArray::number(qulonglong(info.st_mode)) + ':' + QByteArray::number(qlonglong(info.st_size)) + ':' +
           QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(info.st_mtim.tv_nsec));
}

} // namespace

std::map<QString, QString> FileKeychain::load() const
{
    const QByteArray stamp = fileStamp(_path);
    if (_items && stamp == _itemsStamp)
        return *_items;
    std::map<QString, QString> items;
    QString refusal;
    const auto content = private_files::readRegularFile(_path, kDeviceSettingsMaxBytes, &refusal);
    const bool tooLarge = !content && private_files::regularFileSize(_path).value_or(0) > kDeviceSettingsMaxBytes;
    if (!content && !tooLarge) {
        // None, or a link, pipe or folder in its place: nothing is read through it, and the next
        // write replaces it.
        if (!refusal.isEmpty())
            logWarn(QStringLiteral("keychain"), QStringLiteral("Fichier de réglages refusé (%1) : %2").arg(refusal, _path));
        _items = items;
        _itemsStamp = stamp;
        return items;
    }
    const auto json = content && !content->trimmed().isEmpty()
                          ? nlohmann::ordered_json::parse(content->constData(), content->constData() + content->size(), nullptr, false)
                          : nlohmann::ordered_json::object();
    if (!json.is_object() || tooLarge) {
        // Kept aside for a person to look at: the next write would replace it.
        const QString when = Clock::instance().now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        const auto aside = private_files::setAside(_path, when);
        if (!aside) {
            logError(QStringLiteral("keychain"), QStringLiteral("Fichier de réglages illisible, impossible à mettre de côté : ") + _path);
            throw PlatformError(QStringLiteral("io"), QStringLiteral("unreadable device settings: ") + _path);
        }
        logWarn(QStringLiteral("keychain"), QStringLiteral("Fichier de réglages illisible, mis de côté : ") + *aside);
        _items = items;
        _itemsStamp = fileStamp(_path);
        return items;
    }
    for (const auto &[k, v] : json.items())
        if (v.is_string())
            items[QString::fromStdString(k)] = QString::fromStdString(v.get<std::string>());
    _items = items;
    _itemsStamp = stamp;
    return items;
}

void FileKeychain::save(const std::map<QString, QString> &items) const
{
    dirs::makePrivateFolder(QFileInfo(_path).absolutePath());
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto &[k, v] : items)
        json[k.toStdString()] = v.toStdString();
    QString reason;
    if (!private_files::replaceFile(_path, QByteArray::fromStdString(json.dump(2)), &reason))
        throw PlatformError(QStringLiteral("io"), reason);
    _items = items;
    _itemsStamp = fileStamp(_path);
}

QCoro::Task<std::optional<QString>> FileKeychain::read(QString key)
{
    if (isSecretKey(key))
        co_return std::nullopt;
    const auto items = load();
    auto it = items.find(key);
    co_return it == items.end() ? std::nullopt : std::optional<QString>(it->second);
}

QCoro::Task<void> FileKeychain::write(QString key, QString value)
{
    if (isSecretKey(key)) {
        logWarn(QStringLiteral("keychain"), QStringLiteral("Secret non conservé sans service de secrets : ") + key);
        co_return;
    }
    auto items = load();
    items[key] = value;
    save(items);
}

QCoro::Task<void> FileKeychain::remove(QString key)
{
    auto items = load();
    if (items.erase(key))
        save(items);
    co_return;
}

QCoro::Task<std::map<QString, QString>> FileKeychain::readAll()
{
    co_return load();
}

QCoro::Task<void> FileKeychain::removeAll()
{
    if (QFile::exists(_path))
        save({});
    co_return;
}

// --- Secret Service ----------------------------------------------------------------------------

namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {"org.quendrel.Keychain",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

[[noreturn]] void throwGError(GError *error)
{
    const QString message = QString::fromUtf8(error->message);
    const QString code = QString::number(error->code);
    g_error_free(error);
    throw PlatformError(code, message);
}

// Each question to the bus while choosing the store.
constexpr int kBusQuestionLimitMs = 2000;

// A blocking libsecret call with a time limit. It runs on a thread of its own, not the pool:
// a call that never returns must not hold a pool thread, which the end of the process waits
// for. Past the limit the call is cancelled and fails with PlatformError("timeout").
template <class R>
QCoro::Task<R> secretCall(qint64 limitMs, std::shared_ptr<std::atomic<bool>> unresponsive, std::function<R(GCancellable *)> work)
{
    // Once a call found the service silent, the others fail at once rather than each waiting
    // for the limit (the start-up reads several settings).
    if (unresponsive->load())
        throw PlatformError(QStringLiteral("timeout"), QStringLiteral("service de secrets sans réponse"));
    using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    using Outcome = std::variant<Value, std::exception_ptr>;
    GCancellable *cancellable = g_cancellable_new();
    QPromise<Outcome> promise;
    QFuture<Outcome> future = promise.future();
    g_object_ref(cancellable); // the thread's own reference
    std::thread([promise = std::move(promise), work = std::move(work), cancellable]() mutable {
        promise.start();
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<R>) {
                work(cancellable);
                outcome = Value{};
            } else {
                outcome = work(cancellable);
            }
        } catch (...) {
            outcome = std::current_exception();
        }
        promise.addResult(std::move(outcome));
        promise.finish();
        g_object_unref(cancellable);
    }).detach();

    auto waiting = [](QFuture<Outcome> f) -> QCoro::Task<Outcome> { co_return co_await f; }(future);
    std::optional<Outcome> outcome;
    bool timedOut = false;
    try {
        outcome = co_await withTimeout(std::move(waiting), limitMs);
    } catch (const TimeoutError &) {
        timedOut = true;
    }
    if (timedOut) {
        g_cancellable_cancel(cancellable);
        if (!unresponsive->exchange(true))
            logWarn(QStringLiteral("keychain"), QStringLiteral("Service de secrets sans réponse après %1 ms : plus interrogé").arg(limitMs));
    }
    g_object_unref(cancellable);
    // A keychain failure like the others, which every caller already handles.
    if (timedOut)
        throw PlatformError(QStringLiteral("timeout"), QStringLiteral("service de secrets sans réponse après %1 ms").arg(limitMs));
    if (auto *error = std::get_if<std::exception_ptr>(&*outcome))
        std::rethrow_exception(*error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(std::get<Value>(*outcome));
}


// The service, with a session for the secrets' transfer.
SecretService *openService(GCancellable *cancellable)
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
    if (!service)
        throwGError(error);
    return service;
}

// The object path of the collection behind an alias when it exists and is unlocked; empty
// otherwise. Reading an alias never prompts.
QByteArray unlockedCollection(SecretService *service, const char *alias, GCancellable *cancellable, bool *exists = nullptr)
{
    GError *error = nullptr;
    SecretCollection *collection = secret_collection_for_alias_sync(service, alias, SECRET_COLLECTION_NONE, cancellable, &error);
    if (error) {
        if (g_cancellable_is_cancelled(cancellable))
            throwGError(error);
        g_clear_error(&error);
    }
    if (exists)
        *exists = collection != nullptr;
    if (!collection)
        return {};
    QByteArray path;
    if (!secret_collection_get_locked(collection))
        path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
    g_object_unref(collection);
    return path;
}

// The items of the service (of one account when given) that are unlocked, with their secrets.
// Locked items are left alone: unlocking one would ask the learner for the keyring's password.
template <class Visit>
void forEachUnlocked(SecretService *service, const QByteArray &name, const QByteArray *account, GCancellable *cancellable, Visit visit)
{
    GError *error = nullptr;
    GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, (gpointer) "service", (gpointer) name.constData());
    if (account)
        g_hash_table_insert(attributes, (gpointer) "account", (gpointer) account->constData());
    GList *found = secret_service_search_sync(service, schema(), attributes,
                                              SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), cancellable, &error);
    g_hash_table_unref(attributes);
    if (error)
        throwGError(error);
    const auto release = qScopeGuard([found] { g_list_free_full(found, g_object_unref); });
    for (GList *l = found; l; l = l->next) {
        auto *item = SECRET_ITEM(l->data);
        if (secret_item_get_locked(item))
            continue;
        GHashTable *attrs = secret_item_get_attributes(item);
        const auto *key = static_cast<const char *>(g_hash_table_lookup(attrs, "account"));
        const QString keyText = key ? QString::fromUtf8(key) : QString();
        g_hash_table_unref(attrs);
        if (keyText.isEmpty())
            continue;
        SecretValue *value = secret_item_get_secret(item);
        const QString text = value ? QString::fromUtf8(secret_value_get_text(value)) : QString();
        if (value)
            secret_value_unref(value);
        visit(item, keyText, text);
    }
}

// Where a new item goes without asking the learner anything: the collection behind the default
// alias when it exists and is unlocked, else the session collection (kept while the keyring
// runs). A keyring never unlocked at a login has no collection behind its default alias, and
// writing there makes the keyring ask for the password of a new one.
QByteArray collectionForWrites(SecretService *service, GCancellable *cancellable)
{
    bool defaultExists = false;
    if (QByteArray path = unlockedCollection(service, "default", cancellable, &defaultExists); !path.isEmpty())
        return path;
    const QByteArray session = unlockedCollection(service, "session", cancellable);
    if (session.isEmpty())
        throw PlatformError(QStringLiteral("no_collection"), QStringLiteral("aucune collection ouverte dans le service de secrets"));
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        logWarn(QStringLiteral("keychain"), QStringLiteral("Trousseau %1 : secrets gardés dans la collection de session, jusqu'à la fin de la session")
                                                .arg(defaultExists ? QStringLiteral("verrouillé") : QStringLiteral("sans collection par défaut")));
    return session;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString service, qint64 limitMs)
    : _service(std::move(service))
    , _limitMs(limitMs)
{
}

bool SecretServiceKeychain::available()
{
    // Plain messages rather than QDBusConnectionInterface: this runs on a pool thread, and
    // QDBusConnection::call is safe from any thread.
    // No address and no bus socket: asking would make D-Bus launch a bus, then a keyring that
    // may stop the start-up at its first write.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus")))
            return false;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    const auto ask = [&bus](const QString &method, const QVariantList &arguments) {
        auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.call(message, QDBus::Block, kBusQuestionLimitMs);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
    };
    if (ask(QStringLiteral("NameHasOwner"), {name}).toBool())
        return true;
    return ask(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(name);
}

QCoro::Task<std::optional<QString>> SecretServiceKeychain::read(QString key)
{
    const QByteArray name = _service.toUtf8(), account = key.toUtf8();
    co_return co_await secretCall<std::optional<QString>>(_limitMs, _unresponsive, [name, account](GCancellable *cancellable) {
        SecretService *service = openService(cancellable);
        const auto unref = qScopeGuard([service] { g_object_unref(service); });
        std::optional<QString> found;
        forEachUnlocked(service, name, &account, cancellable, [&found](SecretItem *, const QString &, const QString &value) {
            if (!found)
                found = value;
        });
        return found;
    });
}

QCoro::Task<std::optional<QString>> SecretServiceKeychain::readLasting(QString key)
{
    const QByteArray name = _service.toUtf8(), account = key.toUtf8();
    co_return co_await secretCall<std::optional<QString>>(_limitMs, _unresponsive, [name, account](GCancellable *cancellable) {
        SecretService *service = openService(cancellable);
        const auto unref = qScopeGuard([service] { g_object_unref(service); });
        // Items of the session collection end with the keyring's run.
        const QByteArray session = unlockedCollection(service, "session", cancellable);
        std::optional<QString> found;
        forEachUnlocked(service, name, &account, cancellable, [&](SecretItem *item, const QString &, const QString &value) {
            const QByteArray path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
            if (!found && (session.isEmpty() || !path.startsWith(session + '/')))
                found = value;
        });
        return found;
    });
}

QCoro::Task<void> SecretServiceKeychain::write(QString key, QString value)
{
    const QByteArray name = _service.toUtf8(), account = key.toUtf8(), secret = value.toUtf8();
    auto work = secretCall<void>(_limitMs, _unresponsive, [name, account, secret](GCancellable *cancellable) {
        SecretService *service = openService(cancellable);
        const auto unref = qScopeGuard([service] { g_object_unref(service); });
        const QByteArray collection = collectionForWrites(service, cancellable);
        GError *error = nullptr;
        const QByteArray label = "Quendrel: " + account;
        secret_password_store_sync(schema(), collection.constData(), label.constData(), secret.constData(), cancellable, &error,
                                   "service", name.constData(), "account", account.constData(), nullptr);
        if (error)
            throwGError(error);
    });
    co_await std::move(work);
}

namespace {
void deleteUnlocked(const QByteArray &name, const QByteArray *account, GCancellable *cancellable)
{
    SecretService *service = openService(cancellable);
    const auto unref = qScopeGuard([service] { g_object_unref(service); });
    std::vector<SecretItem *> items;
    forEachUnlocked(service, name, account, cancellable, [&items](SecretItem *item, const QString &, const QString &) {
        items.push_back(SECRET_ITEM(g_object_ref(item)));
    });
    std::exception_ptr failure;
    for (SecretItem *item : items) {
        GError *error = nullptr;
        if (!failure && !secret_item_delete_sync(item, cancellable, &error) && error) {
            try {
                throwGError(error);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        g_object_unref(item);
    }
    if (failure)
        std::rethrow_exception(failure);
}
} // namespace

QCoro::Task<void> SecretServiceKeychain::remove(QString key)
{
    const QByteArray name = _service.toUtf8(), account = key.toUtf8();
    co_await secretCall<void>(_limitMs, _unresponsive, [name, account](GCancellable *cancellable) { deleteUnlocked(name, &account, cancellable); });
}

QCoro::Task<std::map<QString, QString>> SecretServiceKeychain::readAll()
{
    const QByteArray name = _service.toUtf8();
    co_return co_await secretCall<std::map<QString, QString>>(_limitMs, _unresponsive, [name](GCancellable *cancellable) {
        SecretService *service = openService(cancellable);
        const auto unref = qScopeGuard([service] { g_object_unref(service); });
        std::map<QString, QString> items;
        forEachUnlocked(service, name, nullptr, cancellable,
                        [&items](SecretItem *, const QString &key, const QString &value) { items.emplace(key, value); });
        return items;
    });
}

QCoro::Task<void> SecretServiceKeychain::removeAll()
{
    const QByteArray name = _service.toUtf8();
    co_await secretCall<void>(_limitMs, _unresponsive, [name](GCancellable *cancellable) { deleteUnlocked(name, nullptr, cancellable); });
}
// --- the application's keychain ----------------------------------------------------------------

namespace {
// In the settings copy of earlier versions: written last by its fill, so a copy without it is
// not complete.
const QString kCopyComplete = QStringLiteral("settings_copy_complete");

bool copyIsComplete(const QString &path)
{
    const auto bytes = private_files::readRegularFile(path, kDeviceSettingsMaxBytes);
    if (!bytes)
        return false;
    // A damaged copy is not complete: the fill writes it again.
    const auto json = nlohmann::ordered_json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
    return json.is_object() && json.contains(kCopyComplete.toStdString());
}
} // namespace

struct DeviceKeychain::SecretSide {
    Sources sources;
    std::optional<QFuture<bool>> probe;
    std::optional<Store> store;
    std::shared_ptr<Keychain> service;
};

namespace {
// The Secret Service of the run, or null; the D-Bus questions block: asked once on a pool
// thread, every early caller awaits them.
QCoro::Task<std::shared_ptr<Keychain>> secretServiceOf(std::shared_ptr<DeviceKeychain::SecretSide> side)
{
    if (!side->store) {
        if (!side->probe)
            side->probe = QtConcurrent::run(side->sources.secretServiceAvailable);
        QFuture<bool> probe = *side->probe;
        const bool available = co_await probe;
        if (!side->store) {
            side->store = available ? DeviceKeychain::Store::secretService : DeviceKeychain::Store::file;
            if (available)
                side->service = side->sources.secretService();
            else
                logWarn(QStringLiteral("keychain"), QStringLiteral("Aucun service de secrets : mots de passe non conservés"));
        }
    }
    co_return std::shared_ptr<Keychain>(side->service);
}
} // namespace

DeviceKeychain::DeviceKeychain(Sources sources)
    : _secrets(std::make_shared<SecretSide>(SecretSide{std::move(sources), {}, {}, {}}))
    , _file(std::make_shared<FileKeychain>(_secrets->sources.fallbackPath))
{
}

QString DeviceKeychain::secretServiceNotePath(const QString &fallbackPath)
{
    return QFileInfo(fallbackPath).absolutePath() + QStringLiteral("/settings_in_secret_service");
}

QString DeviceKeychain::settingsCopyPath(const QString &fallbackPath)
{
    return QFileInfo(fallbackPath).absolutePath() + QStringLiteral("/settings_copy.json");
}

QCoro::Task<std::shared_ptr<Keychain>> DeviceKeychain::secretService()
{
    if (_forgetting && !_forgetting->isFinished()) {
        QFuture<void> forgetting = *_forgetting;
        co_await forgetting;
    }
    co_return co_await secretServiceOf(_secrets);
}

QCoro::Task<DeviceKeychain::Store> DeviceKeychain::store()
{
    co_await secretService();
    co_return *_secrets->store;
}

QCoro::Task<void> DeviceKeychain::settingsReady()
{
    if (!_settingsMoved) {
        auto done = std::make_shared<QPromise<void>>();
        _settingsMoved = done->future();
        done->start();
        co_await moveEarlierSettings();
        done->finish();
    } else if (!_settingsMoved->isFinished()) {
        QFuture<void> moving = *_settingsMoved;
        co_await moving;
    }
}

QCoro::Task<void> DeviceKeychain::moveEarlierSettings()
{
    // Earlier versions moved the settings into the Secret Service once one answered, and left
    // this note; a start without it then ignored the file. The settings now stay in the file:
    // what those versions kept elsewhere comes back into it, newest first.
    const QString note = secretServiceNotePath(_secrets->sources.fallbackPath);
    if (!QFile::exists(note))
        co_return;
    const QString copyPath = settingsCopyPath(_secrets->sources.fallbackPath);
    try {
        std::optional<std::map<QString, QString>> kept;
        QString from;
        if (copyIsComplete(copyPath)) {
            kept = co_await FileKeychain(copyPath).readAll();
            from = copyPath;
        } else if (const auto service = co_await secretService()) {
            kept = co_await service->readAll();
            from = QStringLiteral("le service de secrets");
        }
        int moved = 0;
        if (kept) {
            for (const auto &[key, value] : *kept) {
                if (isSecretKey(key) || key == kCopyComplete)
                    continue;
                co_await _file->write(key, value);
                ++moved;
            }
            logWarn(QStringLiteral("keychain"), QStringLiteral("Réglages de l'appareil repris de %1 dans %2 : %3")
                                                    .arg(from, _secrets->sources.fallbackPath)
                                                    .arg(moved));
        } else {
            logWarn(QStringLiteral("keychain"), QStringLiteral("Réglages laissés dans le service de secrets, absent : ") +
                                                    _secrets->sources.fallbackPath + QStringLiteral(" est lu"));
        }
    } catch (...) {
        // The note stays: the next start tries again; this one reads the file.
        logWarn(QStringLiteral("keychain"), QStringLiteral("Réglages de l'appareil non repris du service de secrets : ") +
                                                describeError(std::current_exception()).text);
        co_return;
    }
    QFile::remove(copyPath);
    if (!QFile::remove(note))
        logWarn(QStringLiteral("keychain"), QStringLiteral("Note du service de secrets non retirée : ") + note);
}

QCoro::Task<bool> DeviceKeychain::forgetEverythingInBackground()
{
    co_await settingsReady();
    // Without a Secret Service the caller reads and removes everything itself.
    const auto service = co_await secretServiceOf(_secrets);
    if (!service)
        co_return false;
    _runSecrets.clear();
    co_await _file->removeAll();
    // The Secret Service may keep its caller waiting: its items go in the background, and the
    // secrets' calls wait for that.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    _forgetting = done->future();
    startDetached([](std::shared_ptr<SecretSide> side, std::shared_ptr<QPromise<void>> done) -> QCoro::Task<void> {
        try {
            if (const auto service = co_await secretServiceOf(side)) {
                const auto items = co_await service->readAll();
                co_await service->removeAll();
                QStringList keys;
                for (const auto &[key, value] : items)
                    keys.append(key);
                // Key names only: values may be secrets.
                if (!keys.isEmpty())
                    logWarn(QStringLiteral("keychain"), QString::number(keys.size()) + QStringLiteral(" item(s) of a previous install deleted: ") +
                                                            keys.join(QStringLiteral(", ")));
            }
        } catch (...) {
            logWarn(QStringLiteral("keychain"), QStringLiteral("Éléments d'une installation précédente non effacés du service de secrets : ") +
                                                    describeError(std::current_exception()).text);
        }
        done->finish();
    }(_secrets, done));
    co_return true;
}

QCoro::Task<void> DeviceKeychain::settled()
{
    co_await settingsReady();
    if (_forgetting && !_forgetting->isFinished()) {
        QFuture<void> forgetting = *_forgetting;
        co_await forgetting;
    }
}

QCoro::Task<std::optional<QString>> DeviceKeychain::read(QString key)
{
    if (!isSecretKey(key)) {
        co_await settingsReady();
        co_return co_await _file->read(key);
    }
    // A copy: QCoro's co_return moves from a non-const lvalue, which would empty the kept secret.
    if (const auto kept = _runSecrets.find(key); kept != _runSecrets.end())
        co_return std::optional<QString>(kept->second);
    const auto service = co_await secretService();
    if (!service)
        co_return std::nullopt;
    co_return co_await service->read(key);
}

QCoro::Task<std::optional<QString>> DeviceKeychain::readLasting(QString key)
{
    if (!isSecretKey(key))
        co_return co_await read(key);
    const auto service = co_await secretService();
    if (!service)
        co_return std::nullopt;
    co_return co_await service->readLasting(key);
}

QCoro::Task<void> DeviceKeychain::write(QString key, QString value)
{
    if (!isSecretKey(key)) {
        co_await settingsReady();
        co_await _file->write(key, value);
        co_return;
    }
    // Kept for the run first: a store that refuses or loses it does not end the run's exchanges.
    _runSecrets[key] = value;
    const auto service = co_await secretService();
    if (!service) {
        // The key only: values are secrets.
        logWarn(QStringLiteral("keychain"), QStringLiteral("Secret non conservé sans service de secrets : ") + key);
        co_return;
    }
    co_await service->write(key, value);
}

QCoro::Task<void> DeviceKeychain::remove(QString key)
{
    if (!isSecretKey(key)) {
        co_await settingsReady();
        co_await _file->remove(key);
        co_return;
    }
    _runSecrets.erase(key);
    if (const auto service = co_await secretService())
        co_await service->remove(key);
}

QCoro::Task<std::map<QString, QString>> DeviceKeychain::readAll()
{
    co_await settingsReady();
    auto items = co_await _file->readAll();
    if (const auto service = co_await secretService()) {
        // Settings that earlier versions left there are older than the file's.
        const auto kept = co_await service->readAll();
        for (const auto &[key, value] : kept)
            items.emplace(key, value);
    }
    co_return items;
}

QCoro::Task<void> DeviceKeychain::removeAll()
{
    co_await settingsReady();
    _runSecrets.clear();
    co_await _file->removeAll();
    if (const auto service = co_await secretService())
        co_await service->removeAll();
}

} // namespace tolva
