#include "core/storage/keychain.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/storage/app_directories.h"
#include "handoff/private_files.h"
#include "handoff/whole_file_write.h"

#include <QCoroFuture>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QtConcurrent>

#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <thread>
#include <variant>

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

std::map<QString, QString> FileKeychain::load() const
{
    std::map<QString, QString> items;
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        return items;
    const QByteArray content = file.readAll();
    file.close();
    if (content.trimmed().isEmpty())
        return items;
    const auto json = nlohmann::ordered_json::parse(content.toStdString(), nullptr, false);
    if (!json.is_object()) {
        // Kept aside for a person to look at: the next write would replace it.
        const QString stamp = Clock::instance().now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        QString aside = _path + QStringLiteral(".damaged-") + stamp;
        for (int n = 2; QFile::exists(aside); ++n)
            aside = _path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
        if (!QFile::rename(_path, aside)) {
            logError(QStringLiteral("keychain"), QStringLiteral("Fichier de réglages illisible, impossible à mettre de côté : ") + _path);
            throw PlatformError(QStringLiteral("io"), QStringLiteral("unreadable device settings: ") + _path);
        }
        logWarn(QStringLiteral("keychain"), QStringLiteral("Fichier de réglages illisible, mis de côté : ") + aside);
        return items;
    }
    for (const auto &[k, v] : json.items())
        if (v.is_string())
            items[QString::fromStdString(k)] = QString::fromStdString(v.get<std::string>());
    return items;
}

void FileKeychain::save(const std::map<QString, QString> &items) const
{
    dirs::makePrivateFolder(QFileInfo(_path).absolutePath());
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto &[k, v] : items)
        json[k.toStdString()] = v.toStdString();
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly))
        throw PlatformError(QStringLiteral("io"), file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!writeWholeFile(file, QByteArray::fromStdString(json.dump(2))))
        throw PlatformError(QStringLiteral("io"), file.errorString());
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


// Whether the service has no collection behind its default alias. Asked after a store there
// failed: services answer that with different errors (gnome-keyring with an unknown method on
// the missing collection's path).
bool noDefaultCollection(GCancellable *cancellable)
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    SecretCollection *collection = secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, cancellable, &error);
    const bool missing = !collection && !error;
    g_clear_error(&error);
    if (collection)
        g_object_unref(collection);
    g_object_unref(service);
    return missing;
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
    const QByteArray service = _service.toUtf8(), account = key.toUtf8();
    co_return co_await secretCall<std::optional<QString>>(_limitMs, _unresponsive, [service, account](GCancellable *cancellable) -> std::optional<QString> {
        GError *error = nullptr;
        gchar *value = secret_password_lookup_sync(schema(), cancellable, &error, "service", service.constData(), "account",
                                                   account.constData(), nullptr);
        if (error)
            throwGError(error);
        if (!value)
            return std::nullopt;
        QString text = QString::fromUtf8(value);
        secret_password_free(value);
        return text;
    });
}

QCoro::Task<void> SecretServiceKeychain::write(QString key, QString value)
{
    const QByteArray service = _service.toUtf8(), account = key.toUtf8(), secret = value.toUtf8();
    auto work = secretCall<void>(_limitMs, _unresponsive, [service, account, secret](GCancellable *cancellable) {
        GError *error = nullptr;
        const QByteArray label = "Quendrel: " + account;
        const auto store = [&](const char *collection) {
            secret_password_store_sync(schema(), collection, label.constData(), secret.constData(), cancellable, &error, "service",
                                       service.constData(), "account", account.constData(), nullptr);
        };
        store(SECRET_COLLECTION_DEFAULT);
        if (error && noDefaultCollection(cancellable)) {
            // A keyring that was never unlocked at a login has no collection behind its default
            // alias (it names "login"), and making one asks the learner for a new keyring
            // password. The session collection of the same service keeps the item while the
            // keyring runs; lookups search every collection.
            g_clear_error(&error);
            logWarn(QStringLiteral("keychain"),
                    QStringLiteral("Trousseau sans collection par défaut : élément gardé dans la collection de session : ") +
                        QString::fromUtf8(account));
            store(SECRET_COLLECTION_SESSION);
        }
        if (error)
            throwGError(error);
    });
    co_await std::move(work);
}

QCoro::Task<void> SecretServiceKeychain::remove(QString key)
{
    const QByteArray service = _service.toUtf8(), account = key.toUtf8();
    co_await secretCall<void>(_limitMs, _unresponsive, [service, account](GCancellable *cancellable) {
        GError *error = nullptr;
        secret_password_clear_sync(schema(), cancellable, &error, "service", service.constData(), "account",
                                   account.constData(), nullptr);
        if (error)
            throwGError(error);
    });
}

QCoro::Task<std::map<QString, QString>> SecretServiceKeychain::readAll()
{
    const QByteArray service = _service.toUtf8();
    co_return co_await secretCall<std::map<QString, QString>>(_limitMs, _unresponsive, [service](GCancellable *cancellable) {
        std::map<QString, QString> items;
        GError *error = nullptr;
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, (gpointer) "service", (gpointer) service.constData());
        GList *found = secret_password_searchv_sync(
            schema(), attributes, SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
            cancellable, &error);
        g_hash_table_unref(attributes);
        if (error)
            throwGError(error);
        for (GList *l = found; l; l = l->next) {
            auto *item = SECRET_RETRIEVABLE(l->data);
            GHashTable *attrs = secret_retrievable_get_attributes(item);
            const auto *account = static_cast<const char *>(g_hash_table_lookup(attrs, "account"));
            SecretValue *value = secret_retrievable_retrieve_secret_sync(item, cancellable, nullptr);
            if (account)
                items[QString::fromUtf8(account)] = value ? QString::fromUtf8(secret_value_get_text(value)) : QString();
            if (value)
                secret_value_unref(value);
            g_hash_table_unref(attrs);
        }
        g_list_free_full(found, g_object_unref);
        return items;
    });
}

QCoro::Task<void> SecretServiceKeychain::removeAll()
{
    const QByteArray service = _service.toUtf8();
    co_await secretCall<void>(_limitMs, _unresponsive, [service](GCancellable *cancellable) {
        GError *error = nullptr;
        secret_password_clear_sync(schema(), cancellable, &error, "service", service.constData(), nullptr);
        if (error)
            throwGError(error);
    });
}

// --- the application's keychain ----------------------------------------------------------------

namespace {
// In the copy: written last by a fill, so a copy without it is not read.
const QString kCopyComplete = QStringLiteral("settings_copy_complete");
} // namespace

// What the Secret Service gets in the background, in order, and the copy that answers reads.
struct DeviceKeychain::Background {
    struct Op {
        enum class Kind { write, remove, forgetAll } kind;
        QString key;
        QString value;
        // Set when a caller awaits the operation: its failure, or none.
        std::shared_ptr<QPromise<std::exception_ptr>> done;
    };

    std::shared_ptr<Keychain> secretService;
    std::shared_ptr<FileKeychain> copy;
    bool copyComplete = false;
    bool filling = false;
    // Changes made while a fill reads the Secret Service: they win over what it read.
    std::map<QString, std::optional<QString>> sinceFill;
    std::deque<Op> queue;
    bool draining = false;
    std::vector<std::shared_ptr<QPromise<void>>> waiters;

    void wakeWaitersIfIdle()
    {
        if (draining || filling)
            return;
        for (auto &w : std::exchange(waiters, {})) {
            w->start();
            w->finish();
        }
    }
};

namespace {

QCoro::Task<void> drain(std::shared_ptr<DeviceKeychain::Background> bg)
{
    using Kind = DeviceKeychain::Background::Op::Kind;
    bg->draining = true;
    while (!bg->queue.empty()) {
        auto op = std::move(bg->queue.front());
        bg->queue.pop_front();
        std::exception_ptr failure;
        try {
            if (op.kind == Kind::write) {
                co_await bg->secretService->write(op.key, op.value);
            } else if (op.kind == Kind::remove) {
                co_await bg->secretService->remove(op.key);
            } else {
                const auto items = co_await bg->secretService->readAll();
                co_await bg->secretService->removeAll();
                QStringList keys;
                for (const auto &[key, value] : items)
                    keys.append(key);
                // Key names only: values may be secrets.
                if (!keys.isEmpty())
                    logWarn(QStringLiteral("keychain"), QString::number(keys.size()) +
                                                            QStringLiteral(" item(s) of a previous install deleted: ") +
                                                            keys.join(QStringLiteral(", ")));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (op.done) {
            op.done->start();
            op.done->addResult(failure);
            op.done->finish();
        } else if (failure) {
            // The key only: values may be secrets.
            logWarn(QStringLiteral("keychain"), QStringLiteral("Réglage non recopié dans le service de secrets : ") +
                                                    (op.key.isEmpty() ? QStringLiteral("*") : op.key) + QStringLiteral(" (") +
                                                    describeError(failure).text + QLatin1Char(')'));
        }
    }
    bg->draining = false;
    bg->wakeWaitersIfIdle();
}

// Queues an operation for the Secret Service; the returned future (when `awaited`) gives its
// failure, or none.
std::optional<QFuture<std::exception_ptr>> enqueue(const std::shared_ptr<DeviceKeychain::Background> &bg,
                                                   DeviceKeychain::Background::Op op, bool awaited)
{
    std::optional<QFuture<std::exception_ptr>> future;
    if (awaited) {
        op.done = std::make_shared<QPromise<std::exception_ptr>>();
        future = op.done->future();
    }
    bg->queue.push_back(std::move(op));
    if (!bg->draining)
        startDetached(drain(bg));
    return future;
}

QCoro::Task<void> awaitQueued(QFuture<std::exception_ptr> future)
{
    const std::exception_ptr failure = co_await future;
    if (failure)
        std::rethrow_exception(failure);
}

bool copyIsComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A damaged copy is not complete: the fill writes it again.
    const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    return json.is_object() && json.contains(kCopyComplete.toStdString());
}

// Copies the settings that are not secrets from the Secret Service, once per device.
QCoro::Task<void> fill(std::shared_ptr<DeviceKeychain::Background> bg)
{
    bg->filling = true;
    bg->sinceFill.clear();
    std::exception_ptr failure;
    try {
        auto items = co_await bg->secretService->readAll();
        // Completed meanwhile (a new installation forgot everything): what was read is stale.
        if (!bg->copyComplete) {
            for (const auto &[key, value] : bg->sinceFill) {
                if (value)
                    items[key] = *value;
                else
                    items.erase(key);
            }
            co_await bg->copy->removeAll();
            for (const auto &[key, value] : items) {
                if (isSecretKey(key) || key == kCopyComplete)
                    continue;
                co_await bg->copy->write(key, value);
            }
            co_await bg->copy->write(kCopyComplete, QStringLiteral("yes"));
            bg->copyComplete = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logWarn(QStringLiteral("keychain"), QStringLiteral("Copie des réglages non faite, le service de secrets reste lu : ") +
                                                describeError(failure).text);
    bg->sinceFill.clear();
    bg->filling = false;
    bg->wakeWaitersIfIdle();
}

} // namespace

DeviceKeychain::DeviceKeychain(Sources sources)
    : _sources(std::move(sources))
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

QCoro::Task<std::shared_ptr<Keychain>> DeviceKeychain::chosen()
{
    if (!_store) {
        // The D-Bus questions block: asked once on a pool thread, every early caller awaits them.
        if (!_probe)
            _probe = QtConcurrent::run(_sources.secretServiceAvailable);
        QFuture<bool> probe = *_probe;
        const bool available = co_await probe;
        if (!_store)
            choose(available);
    }
    // A copy: QCoro's co_return moves from a non-const lvalue, which would empty the member.
    co_return std::shared_ptr<Keychain>(_keychain);
}

void DeviceKeychain::choose(bool secretServiceAvailable)
{
    const QString note = secretServiceNotePath(_sources.fallbackPath);
    if (secretServiceAvailable) {
        _store = Store::secretService;
        _keychain = _sources.secretService();
        _background = std::make_shared<Background>();
        _background->secretService = _keychain;
        _background->copy = std::make_shared<FileKeychain>(settingsCopyPath(_sources.fallbackPath));
        _background->copyComplete = copyIsComplete(settingsCopyPath(_sources.fallbackPath));
        if (!_background->copyComplete)
            startDetached(fill(_background));
        if (QFile::exists(note))
            return;
        if (QFile::exists(_sources.fallbackPath))
            logWarn(QStringLiteral("keychain"), QStringLiteral("Service de secrets présent : les réglages de ") + _sources.fallbackPath +
                                                    QStringLiteral(" ne sont plus lus"));
        QSaveFile file(note);
        if (private_files::openPrivately(file)) {
            writeWholeFile(file, "The Secret Service holds this device's settings since " +
                                     Clock::instance().now().toUTC().toString(Qt::ISODate).toUtf8() +
                                     ".\nWithout it the application starts with defaults and writes nothing;\n"
                                     "delete this file to keep the settings in this folder instead.\n");
        }
        if (!QFile::exists(note))
            logWarn(QStringLiteral("keychain"), QStringLiteral("Note du service de secrets non écrite : ") + note);
        return;
    }
    if (QFile::exists(note)) {
        _store = Store::readOnly;
        logError(QStringLiteral("keychain"),
                 QStringLiteral("Service de secrets absent alors qu'il tient les réglages de l'appareil : valeurs par défaut, "
                                "rien n'est écrit (supprimer ") +
                     note + QStringLiteral(" pour passer au fichier)"));
        return;
    }
    _store = Store::file;
    logWarn(QStringLiteral("keychain"),
            QStringLiteral("Aucun service de secrets : réglages de l'appareil dans un fichier, mots de passe non conservés"));
    _keychain = std::make_shared<FileKeychain>(_sources.fallbackPath);
}

void DeviceKeychain::dropped(const QString &key) const
{
    // The key only: values may be secrets.
    logWarn(QStringLiteral("keychain"), QStringLiteral("Réglage non écrit, service de secrets absent : ") + key);
}

bool DeviceKeychain::readsFromCopy(const QString &key) const
{
    return _background && _background->copyComplete && !isSecretKey(key);
}

QCoro::Task<DeviceKeychain::Store> DeviceKeychain::store()
{
    co_await chosen();
    co_return *_store;
}

QCoro::Task<void> DeviceKeychain::settled()
{
    co_await chosen();
    const auto bg = _background;
    if (!bg || (!bg->draining && !bg->filling))
        co_return;
    auto waiter = std::make_shared<QPromise<void>>();
    bg->waiters.push_back(waiter);
    QFuture<void> idle = waiter->future();
    co_await idle;
}

QCoro::Task<bool> DeviceKeychain::forgetEverythingInBackground()
{
    co_await chosen();
    const auto bg = _background;
    if (!bg)
        co_return false;
    co_await bg->copy->removeAll();
    co_await bg->copy->write(kCopyComplete, QStringLiteral("yes"));
    // A fill that is still reading would bring the old items back.
    bg->sinceFill.clear();
    bg->copyComplete = true;
    enqueue(bg, {Background::Op::Kind::forgetAll, {}, {}, {}}, false);
    co_return true;
}

QCoro::Task<void> DeviceKeychain::change(QString key, std::optional<QString> value)
{
    const auto bg = _background;
    if (bg->copyComplete) {
        if (value) {
            co_await bg->copy->write(key, *value);
        } else {
            co_await bg->copy->remove(key);
        }
    } else if (bg->filling) {
        bg->sinceFill[key] = value;
    }
    using Kind = Background::Op::Kind;
    // Read from the copy: the Secret Service is not waited for.
    const bool waitForIt = !bg->copyComplete || isSecretKey(key);
    auto future = enqueue(bg, {value ? Kind::write : Kind::remove, key, value.value_or(QString()), {}}, waitForIt);
    if (future) {
        co_await awaitQueued(*future);
    }
}

QCoro::Task<std::optional<QString>> DeviceKeychain::read(QString key)
{
    // A copy: QCoro's co_return moves from a non-const lvalue, which would empty the kept secret.
    if (const auto kept = _runSecrets.find(key); kept != _runSecrets.end())
        co_return std::optional<QString>(kept->second);
    const auto keychain = co_await chosen();
    if (!keychain)
        co_return std::nullopt;
    if (readsFromCopy(key)) {
        co_return co_await _background->copy->read(key);
    }
    co_return co_await keychain->read(key);
}

QCoro::Task<void> DeviceKeychain::write(QString key, QString value)
{
    // Kept for the run first: a store that refuses or loses it does not end the run's exchanges.
    if (isSecretKey(key))
        _runSecrets[key] = value;
    const auto keychain = co_await chosen();
    if (!keychain) {
        dropped(key);
        co_return;
    }
    if (_background) {
        co_await change(key, value);
        co_return;
    }
    co_await keychain->write(key, value);
}

QCoro::Task<void> DeviceKeychain::remove(QString key)
{
    _runSecrets.erase(key);
    const auto keychain = co_await chosen();
    if (!keychain) {
        dropped(key);
        co_return;
    }
    if (_background) {
        co_await change(key, std::nullopt);
        co_return;
    }
    co_await keychain->remove(key);
}

QCoro::Task<std::map<QString, QString>> DeviceKeychain::readAll()
{
    const auto keychain = co_await chosen();
    // Unreadable rather than empty: the previous-install check then waits for a start where
    // the store that holds the items answers, instead of marking this install as fresh.
    if (!keychain)
        throw PlatformError(QStringLiteral("unavailable"), QStringLiteral("service de secrets absent"));
    co_return co_await keychain->readAll();
}

QCoro::Task<void> DeviceKeychain::removeAll()
{
    _runSecrets.clear();
    const auto keychain = co_await chosen();
    if (!keychain) {
        dropped(QStringLiteral("*"));
        co_return;
    }
    if (_background) {
        co_await forgetEverythingInBackground();
        co_return;
    }
    co_await keychain->removeAll();
}

} // namespace tolva
