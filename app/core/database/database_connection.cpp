#include "core/database/database_connection.h"

#include "core/database/database_errors.h"
#include "core/database/search_fold.h"
#include "core/database/written_table.h"
#include "core/storage/app_directories.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <atomic>
#include <set>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include <chrono>

#include <sqlite3.h>

namespace tolva {

namespace detail {

bool onUiThread()
{
    auto *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

QObject *resumeContext()
{
    QThread *thread = QThread::currentThread();
    if (auto *app = QCoreApplication::instance(); app && app->thread() == thread)
        return app;
    if (!thread->eventDispatcher())
        return nullptr;
    thread_local std::unique_ptr<QObject> context;
    if (!context)
        context = std::make_unique<QObject>();
    return context.get();
}

} // namespace detail

namespace {

// The statement cache is dropped whole when it grows past this; statement texts are constants,
// so in practice it holds every statement the application uses.
constexpr int kStatementCacheLimit = 200;

// Per connection: 32 MiB of page cache, and up to 1 GiB of the file mapped into memory
// (address space, not memory: pages are loaded as they are read). What the reads brought in
// is given back once the worker has been idle for kIdleBeforeRelease: the home's counts read
// the whole course, and its pages would otherwise stay in the process at rest (25 MiB more at
// 100,000 cards than at 1,000). A smaller cache without the map kept the memory but made a
// review batch of a large course several times slower.
constexpr int kCacheKiB = 32768;
constexpr qint64 kMmapBytes = 1024LL * 1024 * 1024;
constexpr auto kIdleBeforeRelease = std::chrono::seconds(2);

QString sqliteMessage(sqlite3 *db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

} // namespace

class SqliteWorker;

// Every running worker, so that they all stop (their files closed) before the application
// object goes away, even when a connection is still referenced by unfinished work.
struct WorkerRegistry {
    std::mutex mutex;
    std::set<SqliteWorker *> workers;
    // Workers holding jobs that the UI thread sent during the current round of its loop.
    std::vector<SqliteWorker *> holding;
    // The UI thread's dispatcher whose rounds hand them over (another application object
    // brings another one).
    QPointer<QAbstractEventDispatcher> hooked;
    std::atomic<bool> shuttingDown{false};
    bool routineAdded = false;
};
WorkerRegistry &registry()
{
    static WorkerRegistry *r = new WorkerRegistry;
    return *r;
}
void stopAllWorkers();
void releaseHeldJobs();

// The worker whose loop runs on this thread, if any.
thread_local SqliteWorker *currentWorker = nullptr;

class SqliteWorker {
public:
    explicit SqliteWorker(DatabaseConnection::PathResolver resolve, TableUpdateHub *hub)
        : _resolve(std::move(resolve))
        , _hub(hub)
        , _executor(*this)
    {
        _thread = std::thread([this] { loop(); });
        auto &r = registry();
        std::lock_guard lock(r.mutex);
        r.workers.insert(this);
        if (!std::exchange(r.routineAdded, true) && QCoreApplication::instance())
            qAddPostRoutine(stopAllWorkers);
    }

    ~SqliteWorker()
    {
        {
            auto &r = registry();
            std::lock_guard lock(r.mutex);
            r.workers.erase(this);
            std::erase(r.holding, this);
        }
        stop();
    }

    // Finishes the jobs already sent, closes the file and ends the thread.
    void stop()
    {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            moveHeldToQueue();
        }
        _cv.notify_all();
        if (_thread.get_id() == std::this_thread::get_id())
            _thread.detach();
        else if (_thread.joinable())
            _thread.join();
    }

    void submit(Job job)
    {
        if (holdForLoop()) {
            bool held = false;
            bool first = false;
            {
                std::lock_guard lock(_mutex);
                if (!_stopping) {
                    first = _held.empty();
                    _held.push_back(std::move(job));
                    held = true;
                }
            }
            if (held) {
                if (first) {
                    auto &r = registry();
                    std::lock_guard lock(r.mutex);
                    r.holding.push_back(this);
                }
                return;
            }
        }
        {
            std::lock_guard lock(_mutex);
            job.handOff = ++_handOffs;
            _queue.push_back(std::move(job));
        }
        detail::countJob(1);
        _cv.notify_all();
    }

    // UI thread, registry locked: hands the held jobs to the worker in one go.
    void releaseHeld()
    {
        size_t count;
        {
            std::lock_guard lock(_mutex);
            count = moveHeldToQueue();
        }
        if (count == 0)
            return;
        detail::countJob(count);
        _cv.notify_all();
    }

    // Worker thread: see detail::queueForUi.
    void queueForUi(std::function<void()> deliver) { _outbox.push_back(std::move(deliver)); }

    bool installSetUp(DatabaseConnection::SetUp setUp)
    {
        std::lock_guard lock(_mutex);
        if (_setUp)
            return false;
        _setUp = std::move(setUp);
        return true;
    }

    QString path() const
    {
        std::lock_guard lock(_mutex);
        return _path;
    }

    // --- worker thread only --------------------------------------------------------------

    SqlRows select(const QString &sql, const SqlArgs &args)
    {
        Cached &c = prepare(sql);
        StatementReset reset{c.stmt};
        bind(c, sql, args);
        SqlRows rows;
        std::shared_ptr<const QStringList> columns;
        const int count = sqlite3_column_count(c.stmt);
        for (;;) {
            const int rc = sqlite3_step(c.stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                throw statementError(rc, sql);
            if (!columns) {
                QStringList names;
                names.reserve(count);
                for (int i = 0; i < count; ++i)
                    names.append(QString::fromUtf8(sqlite3_column_name(c.stmt, i)));
                columns = std::make_shared<const QStringList>(std::move(names));
            }
            std::vector<SqlValue> values;
            values.reserve(size_t(count));
            for (int i = 0; i < count; ++i)
                values.push_back(columnValue(c.stmt, i));
            rows.emplace_back(columns, std::move(values));
        }
        return rows;
    }

    ExecResult execute(const QString &sql, const SqlArgs &args)
    {
        Cached &c = prepare(sql);
        StatementReset reset{c.stmt};
        bind(c, sql, args);
        int rc;
        while ((rc = sqlite3_step(c.stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throw statementError(rc, sql);
        ExecResult result{sqlite3_changes64(_db), sqlite3_last_insert_rowid(_db)};
        if (c.table)
            noteWrite(*c.table);
        return result;
    }

    void executeForEachRow(const QString &sql, size_t rows, const std::function<void(sqlite3_stmt *, size_t)> &bindRow)
    {
        Cached &c = prepare(sql);
        StatementReset reset{c.stmt};
        for (size_t row = 0; row < rows; ++row) {
            bindRow(c.stmt, row);
            int rc;
            while ((rc = sqlite3_step(c.stmt)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                throw statementError(rc, sql);
            sqlite3_reset(c.stmt);
        }
        if (c.table && rows > 0)
            noteWrite(*c.table);
    }

    void atomically(const std::function<void()> &body)
    {
        execute(QStringLiteral("SAVEPOINT tolva_batch"), {});
        _deferred.emplace_back();
        try {
            body();
            execute(QStringLiteral("RELEASE tolva_batch"), {});
        } catch (...) {
            _deferred.pop_back();
            try {
                execute(QStringLiteral("ROLLBACK TO tolva_batch"), {});
                execute(QStringLiteral("RELEASE tolva_batch"), {});
            } catch (...) {
                // The savepoint may already be gone with a transaction SQLite rolled back.
            }
            throw;
        }
        const QSet<QString> written = std::move(_deferred.back());
        _deferred.pop_back();
        for (const auto &t : written)
            noteWrite(t);
    }

    void postToUi(std::function<void()> work)
    {
        if (QCoreApplication::instance() && !detail::databasesShuttingDown())
            _outbox.push_back(std::move(work));
        else
            _hub->postToUi(std::move(work));
    }
    QString filePath() const { return _pathOnWorker; }
    sqlite3 *handle() const { return _db; }

private:
    struct Cached {
        sqlite3_stmt *stmt = nullptr;
        std::optional<QString> table;
        int parameterCount = 0;
    };
    struct StatementReset {
        sqlite3_stmt *stmt;
        ~StatementReset()
        {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    };

    SqliteError statementError(int rc, const QString &sql) const
    {
        const int code = sqlite3_extended_errcode(_db);
        // Damage found by a statement (the opening checks only a bounded part) names the file.
        const int primary = code & 0xFF;
        const QString where = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB
            ? QStringLiteral(" — base de données endommagée : ") + _pathOnWorker
            : QString();
        return SqliteError(code, QStringLiteral("%1 (code %2)%3 — instruction : %4").arg(sqliteMessage(_db, rc)).arg(code).arg(where, sql));
    }

    Cached &prepare(const QString &sql)
    {
        auto it = _cache.find(sql);
        if (it != _cache.end())
            return it.value();
        if (_cache.size() >= kStatementCacheLimit)
            clearCache();
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw statementError(rc, sql);
        }
        if (!stmt)
            throw ArgumentError(QStringLiteral("instruction vide : ") + sql);
        // One statement per call: anything after it other than blanks and semicolons is refused,
        // so a call never runs statements that its text does not announce.
        for (const char *p = tail; p && *p; ++p) {
            if (*p != ';' && !QChar::isSpace(uchar(*p))) {
                sqlite3_finalize(stmt);
                throw ArgumentError(QStringLiteral("une seule instruction par appel : ") + sql);
            }
        }
        Cached c{stmt, writtenTable(sql), sqlite3_bind_parameter_count(stmt)};
        return _cache.insert(sql, c).value();
    }

    void clearCache()
    {
        for (auto &c : _cache)
            sqlite3_finalize(c.stmt);
        _cache.clear();
    }

    void bind(const Cached &c, const QString &sql, const SqlArgs &args)
    {
        if (int(args.size()) != c.parameterCount)
            throw ArgumentError(QStringLiteral("%1 arguments pour %2 paramètres — instruction : %3")
                                    .arg(args.size())
                                    .arg(c.parameterCount)
                                    .arg(sql));
        for (int i = 0; i < int(args.size()); ++i) {
            const SqlValue &v = args[size_t(i)];
            int rc = SQLITE_OK;
            switch (v.type()) {
            case SqlValue::Type::Null:
                rc = sqlite3_bind_null(c.stmt, i + 1);
                break;
            case SqlValue::Type::Integer:
                rc = sqlite3_bind_int64(c.stmt, i + 1, v.integer());
                break;
            case SqlValue::Type::Real:
                rc = sqlite3_bind_double(c.stmt, i + 1, v.real());
                break;
            case SqlValue::Type::Text: {
                const QByteArray utf8 = v.text().toUtf8();
                rc = sqlite3_bind_text64(c.stmt, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case SqlValue::Type::Blob:
                rc = sqlite3_bind_blob64(c.stmt, i + 1, v.blob().constData(), sqlite3_uint64(v.blob().size()), SQLITE_TRANSIENT);
                break;
            }
            if (rc != SQLITE_OK)
                throw statementError(rc, sql);
        }
    }

    static SqlValue columnValue(sqlite3_stmt *stmt, int i)
    {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return SqlValue(qint64(sqlite3_column_int64(stmt, i)));
        case SQLITE_FLOAT:
            return SqlValue(sqlite3_column_double(stmt, i));
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            return SqlValue(textFromUtf8(text, sqlite3_column_bytes(stmt, i)));
        }
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, i));
            return SqlValue(QByteArray(data, sqlite3_column_bytes(stmt, i)));
        }
        default:
            return SqlValue();
        }
    }

    void noteWrite(const QString &table)
    {
        if (!_deferred.empty())
            _deferred.back().insert(table);
        else if (_activeLease)
            _leaseTables.insert(table);
        else
            announce({table});
    }

    // The notice goes with the results of the current hand-off.
    void announce(QSet<QString> tables)
    {
        if (tables.isEmpty())
            return;
        if (!QCoreApplication::instance() || detail::databasesShuttingDown()) {
            _hub->post(std::move(tables));
            return;
        }
        _outbox.push_back([hub = QPointer<TableUpdateHub>(_hub), tables = std::move(tables)] {
            if (hub)
                hub->deliver(tables);
        });
    }

    // Hands what the UI thread gets from the last hand-off over in one event.
    void flushOutbox()
    {
        if (_outbox.empty())
            return;
        auto items = std::exchange(_outbox, {});
        // Counted before the event leaves: once a caller sees its request completed, the
        // event is at most on its way.
        detail::countCompleted(std::exchange(_unpublished, 0));
        if (detail::databasesShuttingDown())
            return;
        detail::countEvent();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [items = std::move(items), mark = detail::DeliveryMark()] {
                for (const auto &item : items)
                    item();
            },
            Qt::QueuedConnection);
    }

    // Held jobs join the queue as one hand-off. Worker mutex locked.
    size_t moveHeldToQueue()
    {
        if (_held.empty())
            return 0;
        const quint64 handOff = ++_handOffs;
        const size_t count = _held.size();
        for (Job &job : _held) {
            job.handOff = handOff;
            _queue.push_back(std::move(job));
        }
        _held.clear();
        return count;
    }

    // Jobs sent by the UI thread wait for its loop to come round, when the thread has a loop.
    static bool holdForLoop()
    {
        if (!detail::onUiThread() || detail::databasesShuttingDown())
            return false;
        auto *dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher)
            return false;
        auto &r = registry();
        std::lock_guard lock(r.mutex);
        if (r.hooked == dispatcher)
            return true;
        // Before the loop sleeps, and when it wakes or is run by hand (processEvents).
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, releaseHeldJobs, Qt::DirectConnection);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, releaseHeldJobs, Qt::DirectConnection);
        r.hooked = dispatcher;
        return true;
    }

    // Opens, checks and configures the file, then runs the set-up once per opening.
    void ensureOpen()
    {
        if (_closed)
            throw DatabaseClosedError(QStringLiteral("base de données fermée : ") + _pathOnWorker);
        if (!_db)
            openFile();
        if (_setUpDone)
            return;
        DatabaseConnection::SetUp setUp;
        {
            std::lock_guard lock(_mutex);
            setUp = _setUp;
        }
        if (!setUp)
            return;
        try {
            setUp(_executor);
        } catch (...) {
            // The next statement opens the file again and repeats the set-up.
            closeFile();
            throw;
        }
        _setUpDone = true;
    }

    void openFile()
    {
        QString path;
        try {
            path = _resolve();
        } catch (const std::exception &e) {
            throw DatabaseOpenError(SQLITE_CANTOPEN, QStringLiteral("emplacement de la base introuvable : ") + QString::fromUtf8(e.what()));
        }
        _pathOnWorker = path;
        {
            std::lock_guard lock(_mutex);
            _path = path;
        }
        const QFileInfo info(path);
        // The database may hold the previous version's password copy: only this user reads it.
        if (!dirs::makePrivateFolder(info.absolutePath()))
            throw DatabaseOpenError(SQLITE_CANTOPEN, QStringLiteral("dossier de la base impossible à créer : ") + info.absolutePath());

        sqlite3 *db = nullptr;
        // A link planted in the database's place is refused, never written through.
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = sqliteMessage(db, rc);
            sqlite3_close_v2(db);
            throw DatabaseOpenError(rc, QStringLiteral("ouverture de la base impossible : %1 (%2)").arg(path, message));
        }
        _db = db;
        // Before any log file exists: SQLite gives them the mode of the database file.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            dirs::makeFilePrivate(path + QLatin1String(suffix));
        sqlite3_extended_result_codes(_db, 1);
        sqlite3_busy_timeout(_db, 5000);
        // No checkpoint when a file that fails its check is closed: it would write the pages
        // of the log into the damaged file and delete the log.
        sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        try {
            // Nothing is written before the file proved to be a sound database.
            checkFile(path);
            sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
            // Write-ahead log with a sync at every commit: a committed transaction survives a
            // killed process and a power cut.
            select(QStringLiteral("PRAGMA journal_mode=WAL"), {});
            execute(QStringLiteral("PRAGMA synchronous=FULL"), {});
            // A page cache and a memory mapping sized for a large course (a million cards take
            // some 250 MB): the learning queries then read their pages from memory.
            execute(QStringLiteral("PRAGMA cache_size=-%1").arg(kCacheKiB), {});
            select(QStringLiteral("PRAGMA mmap_size=%1").arg(kMmapBytes), {});
            registerTolvaSqliteFunctions(_db);
        } catch (const DatabaseOpenError &) {
            closeFile();
            throw;
        } catch (const std::exception &e) {
            const int code = _db ? sqlite3_extended_errcode(_db) : SQLITE_ERROR;
            closeFile();
            throw DatabaseOpenError(code, QStringLiteral("ouverture de la base impossible : %1 (%2)").arg(path, QString::fromUtf8(e.what())));
        }
    }

    // A check whose cost does not grow with the file: the header and the whole schema are
    // read (a file that is not a database, or whose schema is damaged, fails there), then the
    // first leaf of every table and index and the last leaf of every rowid table. Damage
    // deeper inside is reported by SQLite when a statement reaches it (SqliteError with a
    // corruption code, naming the file).
    void checkFile(const QString &path)
    {
        const SqlRows objects = select(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                      "WHERE type IN ('table', 'index') AND rootpage > 0"),
                                       {});
        // Names come from the file: only plain identifiers are put into the probes.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
        for (const SqlRow &object : objects) {
            const QString name = object.textValue(QStringLiteral("name"));
            const QString table = object.textValue(QStringLiteral("tbl_name"));
            if (!plainName.match(name).hasMatch() || !plainName.match(table).hasMatch())
                continue;
            QStringList probes;
            if (object.textValue(QStringLiteral("type")) == QLatin1String("table")) {
                probes << QStringLiteral("SELECT 1 FROM \"%1\" NOT INDEXED LIMIT 1").arg(name);
                if (!object.optText(QStringLiteral("sql")).value_or(QString()).contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive))
                    probes << QStringLiteral("SELECT max(rowid) FROM \"%1\"").arg(name);
            } else {
                probes << QStringLiteral("SELECT 1 FROM \"%1\" INDEXED BY \"%2\" LIMIT 1").arg(table, name);
            }
            for (const QString &probe : probes) {
                const int rc = probeStatement(probe);
                const int primary = rc & 0xFF;
                // Other refusals (a partial index that cannot serve a plain scan) say nothing
                // about the file.
                if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
                    throw DatabaseOpenError(rc, QStringLiteral("base de données endommagée : %1 (%2 : %3)")
                                                    .arg(path, name, sqliteMessage(_db, rc)));
            }
        }
    }

    // Runs a read outside the statement cache; its result code (SQLITE_OK when it ran).
    int probeStatement(const QString &sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
            else
                rc = sqlite3_extended_errcode(_db);
        } else {
            rc = sqlite3_extended_errcode(_db);
        }
        sqlite3_finalize(stmt);
        return rc;
    }

    void closeFile()
    {
        clearCache();
        if (_db) {
            sqlite3_close_v2(_db);
            _db = nullptr;
        }
        _setUpDone = false;
        _activeLease = 0;
        _leaseTables.clear();
        _deferred.clear();
    }

    void process(Job &job)
    {
        using Kind = Job::Kind;
        try {
            switch (job.kind) {
            case Kind::Run:
                if (job.lease != _activeLease)
                    throw DatabaseClosedError(QStringLiteral("transaction déjà terminée"));
                ensureOpen();
                job.run(_executor);
                return;
            case Kind::BeginLease:
                ensureOpen();
                execute(QStringLiteral("BEGIN IMMEDIATE"), {});
                _activeLease = job.newLease;
                _leaseTables.clear();
                job.run(_executor);
                return;
            case Kind::CommitLease: {
                if (job.lease != _activeLease)
                    throw DatabaseClosedError(QStringLiteral("transaction déjà terminée"));
                try {
                    execute(QStringLiteral("COMMIT"), {});
                } catch (...) {
                    rollbackLease();
                    throw;
                }
                _activeLease = 0;
                announce(std::exchange(_leaseTables, {}));
                job.run(_executor);
                return;
            }
            case Kind::RollbackLease:
                if (job.lease == _activeLease)
                    rollbackLease();
                job.run(_executor);
                return;
            case Kind::Close:
                closeFile();
                _closed = true;
                job.run(_executor);
                return;
            }
        } catch (...) {
            job.fail(std::current_exception());
        }
    }

    void rollbackLease()
    {
        if (_db && !sqlite3_get_autocommit(_db)) {
            try {
                execute(QStringLiteral("ROLLBACK"), {});
            } catch (...) {
                // Nothing more can be done; the file keeps its last committed state.
            }
        }
        _activeLease = 0;
        _leaseTables.clear();
        _deferred.clear();
    }

    // With a lease active only that lease's jobs may run (and stale ones, which fail at once);
    // otherwise the oldest job runs.
    std::deque<Job>::iterator pick()
    {
        if (!_activeLease)
            return _queue.begin();
        return std::find_if(_queue.begin(), _queue.end(), [](const Job &j) { return j.lease != 0; });
    }

    void loop()
    {
        currentWorker = this;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(_mutex);
                for (;;) {
                    auto it = pick();
                    // What the last hand-off gave the UI thread goes before the next one runs.
                    if (!_outbox.empty() && (it == _queue.end() || it->handOff != _lastHandOff)) {
                        lock.unlock();
                        flushOutbox();
                        lock.lock();
                        continue;
                    }
                    if (it != _queue.end()) {
                        job = std::move(*it);
                        _queue.erase(it);
                        break;
                    }
                    if (_stopping) {
                        if (_queue.empty())
                            break;
                        // Shutting down inside a transaction whose owner is gone: roll it
                        // back so the jobs waiting behind it can finish.
                        lock.unlock();
                        rollbackLease();
                        lock.lock();
                        continue;
                    }
                    publishCompleted();
                    if (_holdsPages && !_activeLease) {
                        if (_cv.wait_for(lock, kIdleBeforeRelease) == std::cv_status::timeout && pick() == _queue.end() &&
                            _outbox.empty() && !_stopping) {
                            lock.unlock();
                            releasePages();
                            lock.lock();
                        }
                        continue;
                    }
                    _cv.wait(lock);
                }
                if (!job.run && !job.fail) {
                    lock.unlock();
                    flushOutbox();
                    publishCompleted();
                    closeFile();
                    return;
                }
            }
            _lastHandOff = job.handOff;
            process(job);
            ++_unpublished;
            _holdsPages = _db != nullptr;
        }
    }

    // Gives back what the connection holds of the file: the pages read through the map (it is
    // unmapped, and mapped again by the next read, from the system's file cache) and the page
    // cache's pages that no statement uses.
    void releasePages()
    {
        _holdsPages = false;
        if (!_db)
            return;
        for (sqlite3_int64 size : {sqlite3_int64(0), sqlite3_int64(kMmapBytes)})
            sqlite3_file_control(_db, "main", SQLITE_FCNTL_MMAP_SIZE, &size);
        sqlite3_db_release_memory(_db);
    }

    // Jobs that gave the UI thread nothing, once the worker is idle.
    void publishCompleted()
    {
        if (_outbox.empty() && _unpublished)
            detail::countCompleted(std::exchange(_unpublished, 0));
    }

    DatabaseConnection::PathResolver _resolve;
    TableUpdateHub *_hub;
    StatementExecutor _executor;
    std::thread _thread;

    mutable std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<Job> _queue;
    // Sent by the UI thread during the current round of its loop.
    std::vector<Job> _held;
    quint64 _handOffs = 0;
    bool _stopping = false;
    DatabaseConnection::SetUp _setUp;
    QString _path;

    // Worker thread only.
    sqlite3 *_db = nullptr;
    QString _pathOnWorker;
    bool _setUpDone = false;
    bool _closed = false;
    quint64 _activeLease = 0;
    // Jobs ran since the pages were last given back (worker thread only).
    bool _holdsPages = false;
    QSet<QString> _leaseTables;
    std::vector<QSet<QString>> _deferred;
    QHash<QString, Cached> _cache;
    std::vector<std::function<void()>> _outbox;
    quint64 _lastHandOff = 0;
    quint64 _unpublished = 0;

    friend class StatementExecutor;
};

// --- StatementExecutor ---------------------------------------------------------------------

SqlRows StatementExecutor::select(const QString &sql, const SqlArgs &args)
{
    return _worker.select(sql, args);
}

ExecResult StatementExecutor::execute(const QString &sql, const SqlArgs &args)
{
    return _worker.execute(sql, args);
}

void StatementExecutor::executeForEachRow(const QString &sql, size_t rows, const std::function<void(sqlite3_stmt *, size_t)> &bindRow)
{
    _worker.executeForEachRow(sql, rows, bindRow);
}

void StatementExecutor::atomically(const std::function<void()> &body)
{
    _worker.atomically(body);
}

void StatementExecutor::postToUi(std::function<void()> work)
{
    _worker.postToUi(std::move(work));
}

QString StatementExecutor::filePath() const
{
    return _worker.filePath();
}

sqlite3 *StatementExecutor::handle() const
{
    return _worker.handle();
}

// --- DatabaseConnection --------------------------------------------------------------------

namespace {
void deleteHub(TableUpdateHub *hub)
{
    if (!hub)
        return;
    if (hub->thread() == QThread::currentThread())
        delete hub;
    else
        hub->deleteLater();
}
} // namespace

void stopAllWorkers()
{
    auto &r = registry();
    r.shuttingDown = true;
    std::set<SqliteWorker *> workers;
    {
        std::lock_guard lock(r.mutex);
        workers = r.workers;
    }
    for (auto *w : workers)
        w->stop();
}

void releaseHeldJobs()
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    if (r.holding.empty())
        return;
    for (auto *w : std::exchange(r.holding, {}))
        w->releaseHeld();
}

bool detail::queueForUi(std::function<void()> deliver)
{
    if (!currentWorker)
        return false;
    currentWorker->queueForUi(std::move(deliver));
    return true;
}

bool detail::databasesShuttingDown()
{
    return registry().shuttingDown;
}

DatabaseConnection::DatabaseConnection(PathResolver resolve)
    : _hub(new TableUpdateHub, deleteHub)
{
    _worker = std::make_unique<SqliteWorker>(std::move(resolve), _hub.get());
}

DatabaseConnection::~DatabaseConnection()
{
    // The worker finishes the jobs already sent, then closes the file; the hub outlives it.
    _worker.reset();
}

std::shared_ptr<DatabaseConnection> DatabaseConnection::open(PathResolver resolve)
{
    return std::shared_ptr<DatabaseConnection>(new DatabaseConnection(std::move(resolve)));
}

std::shared_ptr<DatabaseConnection> DatabaseConnection::openFile(const QString &path)
{
    return open([path] { return path; });
}

bool DatabaseConnection::installSetUp(SetUp setUp)
{
    return _worker->installSetUp(std::move(setUp));
}

QString DatabaseConnection::path() const
{
    return _worker->path();
}

void DatabaseConnection::submit(Job job)
{
    _worker->submit(std::move(job));
}

detail::JobAwaiter<quint64> DatabaseConnection::beginLease()
{
    auto state = std::make_shared<detail::JobState<quint64>>();
    Job job;
    job.kind = Job::Kind::BeginLease;
    job.newLease = _nextLease++;
    job.run = [state, lease = job.newLease](StatementExecutor &) { state->complete(lease); };
    job.fail = [state](std::exception_ptr e) { state->fail(std::move(e)); };
    submit(std::move(job));
    return detail::JobAwaiter<quint64>(state);
}

detail::JobAwaiter<std::monostate> DatabaseConnection::endLease(quint64 lease, bool commit)
{
    auto state = std::make_shared<detail::JobState<std::monostate>>();
    Job job;
    job.kind = commit ? Job::Kind::CommitLease : Job::Kind::RollbackLease;
    job.lease = lease;
    job.run = [state](StatementExecutor &) { state->complete({}); };
    job.fail = [state](std::exception_ptr e) { state->fail(std::move(e)); };
    submit(std::move(job));
    return detail::JobAwaiter<std::monostate>(state);
}

void DatabaseConnection::abandonLease(quint64 lease)
{
    Job job;
    job.kind = Job::Kind::RollbackLease;
    job.lease = lease;
    job.run = [](StatementExecutor &) {};
    job.fail = [](std::exception_ptr) {};
    submit(std::move(job));
}

detail::JobAwaiter<std::monostate> DatabaseConnection::close()
{
    auto state = std::make_shared<detail::JobState<std::monostate>>();
    Job job;
    job.kind = Job::Kind::Close;
    job.run = [state](StatementExecutor &) { state->complete({}); };
    job.fail = [state](std::exception_ptr e) { state->fail(std::move(e)); };
    submit(std::move(job));
    return detail::JobAwaiter<std::monostate>(state);
}

} // namespace tolva
