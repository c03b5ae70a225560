#include "support/sync_simulation.h"

#include "features/account/credential_store.h"
#include "features/content/content_steps.h"
#include "core/database/database_connection.h"
#include "features/course_database/settings_repository.h"
#include "features/learning/learning_repository.h"
#include "features/progress/stats_repository.h"
#include "features/account/account_session.h"
#include "features/account/account_switch.h"
#include "features/sync/own_card_move.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_engine.h"
#include "features/user_cards_screens/user_cards_repository.h"
#include "support/moving_account.h"
#include "support/qt_test_helpers.h"

#include <QDateTime>
#include <QDir>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <tuple>

namespace tolva::test::sim {

namespace {

using Json = nlohmann::ordered_json;

const char *const kCourses[] = {"en", "es"};
constexpr int kCourseCount = 2;
constexpr int kContentCards = 6;
constexpr qint64 kTimeoutMs = 31000;
constexpr qint64 kDayMs = 86400000;
const QString kPassword = QStringLiteral("pw-sim");
const char *const kTables[][2] = {{"card_stat", "card_id"}, {"stat", "id"},       {"user_card", "id"},
                                  {"user_category", "id"},  {"variable", "name"}, {"user_variable", "name"}};

// The application dies: a programming error's type, so that nothing turns it into a result.
struct Killed : std::logic_error {
    Killed()
        : std::logic_error("killed")
    {
    }
};

QString email(int account)
{
    return QStringLiteral("learner%1@example.com").arg(account);
}

// The local day a statistic's moment counts for (a day starts strictly after midnight).
QDate dayOf(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms - 1).date();
}

// What a device added, as the account must count it.
struct Contribution {
    enum Kind { counter, total, firstRun, review } kind = counter;
    QString name;
    QDate day;
    qint64 amount = 0;
    // A date taken by a clock more than a day off: the account may not take it as it is.
    bool offClock = false;
};

// The state of a course card after an answer: when it was answered by the answering clock, and
// the figures that tell the answers apart.
struct CardState {
    double answeredAt = 0;
    std::map<QString, QString> figures;
    // Answered on a clock that was off, or one of the states met was: its order with the others is
    // not the answers' (a clock months ahead is bounded by the exchange's date); only the bounds
    // are checked.
    bool offClock = false;

    // Of two states of one card, the one answered last; on a tie, this one (the account's).
    void meet(const CardState &other)
    {
        const bool off = offClock || other.offClock;
        if (other.answeredAt > answeredAt)
            *this = other;
        offClock = off;
    }
};

struct CardModel {
    QString translation;
    QString category; // the own category's name; empty: the learner's root folder
    int answers = 0;
    int edited = 0;   // the step of its last edit (or of its making)
    // Texts that are right too: a copy carried unchanged into an account meets that account's
    // copy of a version the carrying database never held. Rows carry no time of edit, so the
    // two cannot be ordered there, and the account's copy stays (either, as long as all agree).
    std::set<QString> alsoRight;
};

// What a database carrying its cards into another account knows of them.
struct Carrier {
    const std::map<QString, std::set<QString>> *held = nullptr; // texts of each card it ever held
    const std::set<QString> *changed = nullptr;                  // cards edited here since it last agreed
    const std::set<QString> *unordered = nullptr;                // cards it held when it was updated
};

// What one account holds of one course (or a signed-out database holds for the next account).
struct Bucket {
    std::set<int> contributions;
    std::map<QString, CardModel> cards;
    std::set<QString> categories;
    std::map<qint64, CardState> states; // course cards answered
    // A database exchanged with a clock months off: its earlier first run (taken when its clock
    // was right or not) does not move the account's back, so the earliest is not known for sure.
    bool looseFirstRun = false;

    void absorb(const Bucket &other, Carrier carrier = {})
    {
        contributions.insert(other.contributions.begin(), other.contributions.end());
        for (const auto &[word, card] : other.cards) {
            // A copy carried from elsewhere may be older than the one here: the last edit wins.
            // Only the card's maker answers it: the copy with more answers holds them all.
            const auto here = cards.find(word);
            const bool older = here != cards.end() && here->second.edited > card.edited;
            const CardModel kept = older ? here->second : card;
            const int answers = std::max(card.answers, here != cards.end() ? here->second.answers : 0);
            std::set<QString> alsoRight = kept.alsoRight;
            if (!older && here != cards.end() && here->second.translation != card.translation && carrier.held
                && !carrier.changed->count(word)) {
                const auto held = carrier.held->find(word);
                if (held == carrier.held->end() || !held->second.count(here->second.translation)) {
                    alsoRight.insert(here->second.translation);
                    alsoRight.insert(here->second.alsoRight.begin(), here->second.alsoRight.end());
                }
            }
            // The versions a database held before its update are not known to it: a copy it
            // carries unchanged since cannot be ordered with the account's later one either.
            if (older && here->second.translation != card.translation && carrier.unordered && carrier.unordered->count(word)
                && !carrier.changed->count(word))
                alsoRight.insert(card.translation);
            cards[word] = card;
            cards[word].translation = kept.translation;
            cards[word].edited = kept.edited;
            cards[word].answers = answers;
            cards[word].alsoRight = std::move(alsoRight);
        }
        categories.insert(other.categories.begin(), other.categories.end());
        looseFirstRun = looseFirstRun || other.looseFirstRun;
        for (const auto &[card, state] : other.states) {
            const auto here = states.find(card);
            if (here == states.end())
                states[card] = state;
            else
                here->second.meet(state);
        }
    }
};

struct Db {
    int device = 0;
    int course = 0;
    QString path;
    AppDatabasePtr db;
    std::optional<int> account; // the account its data goes to; none when signed out
    qint64 created = 0;         // its starting date of last review, which no review moves back while it holds it
    bool exchanged = false;     // it has synchronised with an account
    bool unanswered = false;    // its last exchange may have reached the server, its answer unread
    int exchangedWith = -1;     // the account of its last successful exchange
    // Cards it held when it was updated, carried unchanged into its account and not exchanged
    // there yet, with their texts: until it exchanges, its copy cannot be ordered with an edit
    // that the account's other devices make meanwhile either.
    std::map<QString, QString> carriedUnordered;
    Bucket own;                 // while signed out
    std::vector<QString> made;  // own cards it made, by word
    std::map<QString, std::set<QString>> held; // every text of each own card it has held
    std::set<QString> changed;                 // own cards edited here since its last clean exchange
    std::set<QString> unordered;               // own cards it held when it was updated (see Carrier)
    // An open card form: the word, the id it holds and the last card move it knows.
    std::optional<std::tuple<QString, qint64, qint64>> form;
};

struct Device {
    int index = 0;
    int course = 0;
    std::optional<int> account;
    qint64 shift = 0;
    std::array<std::unique_ptr<Db>, kCourseCount> dbs;
};

// A number by its value, to the last bit: a real that changes on its way is no copy of it.
QString canonical(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(d))
        return QString::number(d, 'g', 17);
    return text;
}

QString textOf(const SqlValue &v)
{
    if (v.isNull())
        return {};
    if (v.isInteger())
        return QString::number(v.integer());
    if (v.isReal())
        return canonical(QString::number(v.real(), 'g', 17));
    return canonical(v.toOptionalText().value_or(QString()));
}

QString textOf(const Json &v)
{
    if (v.is_null())
        return {};
    if (v.is_string())
        return canonical(QString::fromStdString(v.get<std::string>()));
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    if (v.is_number_unsigned())
        return QString::number(v.get<quint64>());
    if (v.is_number_float())
        return canonical(QString::number(v.get<double>(), 'g', 17));
    return QString::fromStdString(v.dump());
}

using Row = std::map<QString, QString>;
using TableRows = std::map<QString, Row>;

bool zeroStat(const Row &row)
{
    const auto it = row.find(QStringLiteral("value"));
    return it == row.end() || it->second.isEmpty() || it->second == QLatin1String("0");
}

QString rowText(const Row &row)
{
    QStringList parts;
    for (const auto &[k, v] : row)
        parts << k + QLatin1Char('=') + v;
    return parts.join(QLatin1Char(' '));
}

class Simulation {
public:
    explicit Simulation(Options options)
        : _options(options)
    {
        _clock = std::make_shared<FakeClock>(options.startMs ? options.startMs
                                                             : QDateTime(QDate(2026, 5, 11), QTime(20, 3)).toMSecsSinceEpoch());
        _now = _clock->nowMs();
        _timers = std::make_shared<FakeTimers>();
        Clock::setInstance(_clock);
        Timers::setInstance(_timers);
        if (!_server.listen())
            fail(QStringLiteral("the trial server does not listen"));
        // The server's dates are the world's time, whatever a device's clock says.
        _server.setWallClock([this] { return _now; });
        for (int a = 0; a < options.accounts; ++a)
            _server.addAccount(email(a), kPassword, QStringLiteral("u-%1").arg(a));
        for (int d = 0; d < options.devices; ++d) {
            _devices.push_back(std::make_unique<Device>());
            _devices.back()->index = d;
        }
        _accounts.resize(size_t(options.accounts));
    }
    ~Simulation()
    {
        for (auto &device : _devices) {
            for (auto &db : device->dbs) {
                if (db && db->db) {
                    try {
                        await(db->db->close());
                    } catch (...) {
                    }
                }
            }
        }
        Clock::setInstance(nullptr);
        Timers::setInstance(nullptr);
    }

    Outcome run(const std::vector<Step> &schedule)
    {
        // Every device starts signed in to the first account on the first course, a few
        // minutes apart, and synchronises once.
        for (auto &device : _devices) {
            tick(3);
            device->account = 0;
            open(*device, 0);
            syncRun(current(*device), Fault::none, 0, QStringLiteral("first"));
        }
        for (size_t i = 0; i < schedule.size() && _outcome.failures.size() < 20; ++i) {
            _step = int(i);
            const Step &step = schedule[i];
            if (step.device < 0 || step.device >= int(_devices.size()))
                continue;
            tick(step.advanceMinutes);
            log(QStringLiteral("#%1 %2").arg(i).arg(describe(step)));
            try {
                apply(*_devices[size_t(step.device)], step);
            } catch (const std::exception &e) {
                fail(QStringLiteral("step #%1 (%2) threw: %3").arg(i).arg(describe(step), QString::fromUtf8(e.what())));
            }
            traceCard();
        }
        settleAll();
        check();
        return _outcome;
    }

private:
    // --- time -------------------------------------------------------------------------------
    void tick(qint64 minutes) { _now += minutes * 60000; }
    // The device's clock is more than a day off the world's (the server's).
    static bool clockOff(const Device &device) { return std::llabs(device.shift) > kDayMs; }
    void at(const Device &device) { _clock->set(_now + device.shift); }

    void log(const QString &line) { _outcome.log += line + QLatin1Char('\n'); }
    void fail(const QString &what) { _outcome.failures << what; }

    // By hand: TOLVA_SIM_TRACE_CARD=<card id> logs that card's state rows after each step.
    void traceCard()
    {
        const qint64 card = qEnvironmentVariableIntValue("TOLVA_SIM_TRACE_CARD");
        if (card <= 0)
            return;
        QStringList states;
        const auto figures = [](const Json &row) {
            return QStringLiteral("%1/%2").arg(textOf(row.value("reponseNb", Json())), textOf(row.value("due", Json())));
        };
        for (int a = 0; a < _options.accounts; ++a) {
            for (int c = 0; c < kCourseCount; ++c) {
                const auto rows = _server.rows(email(a), QStringLiteral("card_stat"), QString::fromLatin1(kCourses[c]));
                if (const auto it = rows.find(QString::number(card)); it != rows.end())
                    states << QStringLiteral("a%1/%2=%3").arg(a).arg(QString::fromLatin1(kCourses[c]), figures(it->second));
            }
        }
        for (const auto &device : _devices) {
            for (const auto &db : device->dbs) {
                if (!db)
                    continue;
                const SqlRows rows = await(db->db->customSelect(QStringLiteral("SELECT reponseNb, due FROM card_stat WHERE card_id = ?"), {card}));
                const bool pending = !await(db->db->customSelect(QStringLiteral("SELECT 1 FROM new_elem WHERE table_name = 'card_stat' AND id = ?"),
                                                                 {QString::number(card)}))
                                          .empty();
                if (!rows.empty())
                    states << QStringLiteral("d%1/%2=%3/%4%5")
                                  .arg(db->device)
                                  .arg(QString::fromLatin1(kCourses[db->course]), textOf(rows.front().at(0)), textOf(rows.front().at(1)),
                                       pending ? QStringLiteral("*") : QString());
            }
        }
        log(QStringLiteral("   card %1: %2").arg(card).arg(states.join(QLatin1Char(' '))));
    }

    // --- databases --------------------------------------------------------------------------
    Db &current(Device &device) { return *device.dbs[size_t(device.course)]; }

    // The databases whose data goes to this bucket.
    std::vector<const Db *> dbsOf(const Bucket &bucket)
    {
        std::vector<const Db *> out;
        for (const auto &device : _devices) {
            for (const auto &db : device->dbs) {
                if (db && &target(*db) == &bucket)
                    out.push_back(db.get());
            }
        }
        return out;
    }

    Bucket &target(Db &db)
    {
        if (db.account)
            return _accounts[size_t(*db.account)][size_t(db.course)];
        return db.own;
    }

    int contribute(Db &db, Contribution c)
    {
        // Taken by a clock months off, or a database's starting date taken by one.
        if (c.kind == Contribution::firstRun || c.kind == Contribution::review)
            c.offClock = clockOff(*_devices[size_t(db.device)]) || c.amount > _now + kDayMs;
        _contributions.push_back(std::move(c));
        const int id = int(_contributions.size()) - 1;
        target(db).contributions.insert(id);
        return id;
    }

    AppDatabasePtr openFile(const QString &path)
    {
        auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(path));
        await(db->customSelect(QStringLiteral("SELECT 1")));
        return db;
    }

    void open(Device &device, int course)
    {
        device.course = course;
        auto &slot = device.dbs[size_t(course)];
        if (slot)
            return;
        at(device);
        slot = std::make_unique<Db>();
        slot->device = device.index;
        slot->course = course;
        slot->path = _dir.filePath(QStringLiteral("d%1_quendrel_%2.db").arg(device.index).arg(QString::fromLatin1(kCourses[course])));
        slot->db = openFile(slot->path);
        slot->account = device.account;
        slot->created = _clock->nowMs();
        // The course's content, as installed on every device.
        for (int id = 1; id <= kContentCards; ++id)
            await(slot->db->customStatement(QStringLiteral("INSERT OR IGNORE INTO card (id, original, translation, category, level) "
                                                           "VALUES (?, ?, ?, '5', 1)"),
                                            {id, QStringLiteral("word%1").arg(id), QStringLiteral("mot%1").arg(id)}));
        contribute(*slot, {Contribution::firstRun, QStringLiteral("FirstRunTime"), {}, _clock->nowMs()});
        log(QStringLiteral("   device %1 opens course %2 at %3").arg(device.index).arg(QString::fromLatin1(kCourses[course]),
                                                                                         _clock->now().toString(Qt::ISODate)));
    }

    // The application starts again over the database: a switch it died in goes back, unless the
    // device had recorded the new account (as the start does, see recoverAccountSwitch).
    void reopen(Db &db)
    {
        try {
            await(db.db->close());
        } catch (...) {
        }
        db.db = openFile(db.path);
        const Device &device = *_devices[size_t(db.device)];
        const auto recovery = await(recoverAccountSwitch(db.db, device.account ? std::optional<QString>(email(*device.account)) : std::nullopt));
        if (recovery == AccountSwitchRecovery::rolledBack)
            log(QStringLiteral("   the start took database %1/%2 back to before its switch").arg(db.device).arg(QString::fromLatin1(kCourses[db.course])));
        else if (recovery == AccountSwitchRecovery::failed)
            fail(QStringLiteral("step #%1: device %2 could not take its database back to before its switch").arg(_step).arg(db.device));
    }

    // --- operations -------------------------------------------------------------------------
    UserCardsRepository cards(Db &db) { return UserCardsRepository(db.db, QString::fromLatin1(kCourses[db.course]), QStringLiteral("fr")); }

    std::optional<qint64> cardIdOf(Db &db, const QString &word)
    {
        const QString column = QString::fromLatin1(kCourses[db.course]);
        const SqlRows rows = await(db.db->customSelect(QStringLiteral("SELECT id FROM user_card WHERE \"%1\" = ? AND id > 90000000 "
                                                                      "ORDER BY id")
                                                           .arg(column),
                                                       {word}));
        if (rows.empty())
            return std::nullopt;
        return rows.front().at(0).toOptionalInt();
    }

    Srs scheduler()
    {
        return Srs({}, [this] { return double(_random() >> 11) * 0x1.0p-53; });
    }

    void answered(Db &db, qint64 cardId, int grade)
    {
        LearningRepository learning(db.db, false, scheduler());
        const auto card = await(learning.findCard(cardId));
        if (!card) {
            fail(QStringLiteral("step #%1: card %2 not found on device %3").arg(_step).arg(cardId).arg(db.device));
            return;
        }
        await(learning.answerCard(*card, grade));
        if (cardId <= kContentCards) {
            const SqlRow row = await(db.db->customSelect(QStringLiteral("SELECT due, interval, reponseNb, nbOK, nbKO, successiveRep, eFactor "
                                                                        "FROM card_stat WHERE card_id = ?"),
                                                         {cardId}))
                                   .at(0);
            CardState state;
            state.answeredAt = row.at(0).toOptionalReal().value_or(0) - row.at(1).toOptionalReal().value_or(0) * 86400.0;
            for (int i = 1; i < row.columns().size(); ++i)
                state.figures[row.columns().at(i)] = textOf(row.at(i));
            // A clock off, even by less than a day, orders answers otherwise than they came.
            state.offClock = _devices[size_t(db.device)]->shift != 0;
            auto &states = target(db).states;
            if (const auto here = states.find(cardId); here != states.end())
                here->second.meet(state);
            else
                states[cardId] = state;
        }
        // The session's end: reviewed count, date of the last review.
        StatsRepository stats(db.db);
        const SqlRows latest = await(
            db.db->customSelect(QStringLiteral("SELECT date FROM stat WHERE name = 'nbCardReviewed' ORDER BY date DESC LIMIT 1")));
        const qint64 now = _clock->nowMs();
        qint64 date = now;
        if (!latest.empty()) {
            // A later row of the same local day only: a row of a later day is another day's.
            const qint64 endOfDay = dayOf(now).addDays(1).startOfDay().toMSecsSinceEpoch();
            if (const auto d = latest.front().at(0).toOptionalReal(); d && *d > double(now) && *d < double(endOfDay))
                date = qint64(*d) + 1;
        }
        await(stats.updateReviewedCardsStats(1));
        await(stats.touchLastReviewDate());
        contribute(db, {Contribution::counter, QStringLiteral("nbCardReviewed"), dayOf(date), 1});
        contribute(db, {Contribution::review, QStringLiteral("lastReviewDate"), {}, std::max(now, db.created)});
    }

    void apply(Device &device, const Step &step)
    {
        at(device);
        Db &db = current(device);
        switch (step.op) {
        case Op::appTime: {
            const qint64 seconds = std::max<qint64>(1, step.value);
            await(StatsRepository(db.db).addAppForegroundTime(double(seconds)));
            contribute(db, {Contribution::counter, QStringLiteral("dailyAppTime"), dayOf(_clock->nowMs()), seconds});
            contribute(db, {Contribution::total, QStringLiteral("TotalAppTime"), {}, seconds});
            return;
        }
        case Op::usage:
            await(StatsRepository(db.db).incrementAppUsages());
            contribute(db, {Contribution::total, QStringLiteral("TotalAppUsages"), {}, 1});
            return;
        case Op::answer:
            answered(db, 1 + step.value % kContentCards, 3);
            return;
        case Op::favourite: {
            LearningRepository learning(db.db, false);
            if (const auto card = await(learning.findCard(1 + step.value % kContentCards)))
                await(learning.setFavourite(*card, !card->favourite));
            return;
        }
        case Op::makeCard: {
            const QString word = QStringLiteral("w%1").arg(_step);
            UserCardInput input;
            input.word = word;
            input.translation = QStringLiteral("t%1").arg(_step);
            input.categoryId = QStringLiteral("userCat_800");
            QString categoryName;
            const auto categories = await(cards(db).userCategories());
            std::vector<CategoryRow> own;
            for (const auto &c : categories) {
                if (c.id != QLatin1String("userCat_800"))
                    own.push_back(c);
            }
            if (!own.empty() && step.value % 3 != 0) {
                const CategoryRow &c = own[size_t(step.value) % own.size()];
                input.categoryId = c.id;
                categoryName = c.name.value_or(QString());
            }
            const qint64 id = await(cards(db).createCard(input));
            await(LearningRepository(db.db, false).createToLearnStat(id));
            db.made.push_back(word);
            db.held[word].insert(input.translation);
            target(db).cards[word] = {input.translation, categoryName, 0, _step, {}};
            log(QStringLiteral("   %1 is card %2").arg(word).arg(id));
            return;
        }
        case Op::editCard:
        case Op::answerOwn: {
            if (db.made.empty())
                return;
            const QString word = db.form && step.op == Op::editCard ? std::get<0>(*db.form)
                                                                    : db.made[size_t(step.value) % db.made.size()];
            auto id = cardIdOf(db, word);
            if (db.form && step.op == Op::editCard) {
                // The form saves the id it holds, after the moves it was told of.
                const auto [held, seen] = std::make_pair(std::get<1>(*db.form), std::get<2>(*db.form));
                id = await(followCardMoves(*db.db, held, seen)).first;
                db.form.reset();
            }
            auto &model = target(db).cards[word];
            if (!id) {
                fail(QStringLiteral("step #%1: device %2 lost its card %3").arg(_step).arg(db.device).arg(word));
                return;
            }
            if (step.op == Op::answerOwn) {
                answered(db, *id, 3);
                ++model.answers;
                return;
            }
            const SqlRows row = await(db.db->customSelect(QStringLiteral("SELECT category FROM user_card WHERE id = ?"), {*id}));
            UserCardInput input;
            input.word = word;
            input.translation = QStringLiteral("t%1").arg(_step);
            input.categoryId = row.empty() ? QStringLiteral("userCat_800") : row.front().at(0).toOptionalText().value_or(QString());
            await(cards(db).updateCard(*id, input));
            model.translation = input.translation;
            model.edited = _step;
            model.alsoRight.clear();
            for (const Db *other : dbsOf(target(db))) {
                if (other == &db)
                    continue;
                if (const auto it = other->carriedUnordered.find(word); it != other->carriedUnordered.end())
                    model.alsoRight.insert(it->second);
            }
            db.held[word].insert(input.translation);
            db.changed.insert(word);
            log(QStringLiteral("   %1 (card %2) now %3").arg(word).arg(*id).arg(input.translation));
            return;
        }
        case Op::makeCategory: {
            const QString name = QStringLiteral("c%1").arg(_step);
            const QString id = await(cards(db).createCategory(name));
            target(db).categories.insert(name);
            log(QStringLiteral("   %1 is category %2").arg(name, id));
            return;
        }
        case Op::sync:
            if (db.account || device.account)
                syncRun(db, step.fault, step.at, QString(), step.account, step.value);
            return;
        case Op::signOut:
            if (!device.account)
                return;
            settle(*device.account);
            db.own = Bucket();
            db.own.absorb(target(db));
            await(forgetDatabaseIdentity(db.db));
            db.account.reset();
            device.account.reset();
            return;
        case Op::signIn: {
            const int account = int(step.account % _options.accounts);
            if (device.account == account)
                return;
            if (device.account)
                settle(*device.account);
            for (auto &each : device.dbs) {
                if (each && each->account && each->account != account)
                    settle(*each->account);
            }
            // The device names the account once a run with it completes; each database of the
            // device goes to it with its own run (this one now, the other course's when it runs).
            syncRun(db, step.fault, step.at, QString(), 0, 0, account);
            return;
        }
        case Op::switchCourse:
            open(device, 1 - device.course);
            if (current(device).account)
                syncRun(current(device), Fault::none, 0, QString());
            return;
        case Op::openForm: {
            if (db.made.empty())
                return;
            const QString word = db.made[size_t(step.value) % db.made.size()];
            const qint64 seen = await(lastCardMove(*db.db));
            if (const auto id = cardIdOf(db, word))
                db.form = std::make_tuple(word, *id, seen);
            return;
        }
        case Op::clockBehind:
            // Right, a day behind, three months behind or three months ahead.
            device.shift = std::array<qint64, 4>{0, -kDayMs, -92 * kDayMs, 92 * kDayMs}[size_t(step.value % 4)];
            return;
        case Op::upgrade:
            // A database that synchronised before the merge kept anything about the account's keys,
            // nor claims of ids (they name the device by its receipt, kept in sync_state), nor the
            // versions of its own cards it held.
            if (const auto clash = unseenClash(db)) {
                // The step stands for a past spent on the older release, which never claimed an id;
                // a real update meets no claims at all. A claim of this database that another
                // device's overwrote, unseen here yet, is a clash that release lost on the spot:
                // no past the step can stand for.
                log(QStringLiteral("   not updated: %1 names another device on the server").arg(*clash));
                return;
            }
            if (db.unanswered) {
                // An upload the server may have stored, its answer never read: that release counted
                // such an upload again on the next exchange, a fault this one cannot undo after
                // the update. The step stands for no such past.
                log(QStringLiteral("   not updated: an upload awaits its outcome"));
                return;
            }
            // That release sent every statistic, the zero ones a new database seeds too, which
            // this one leaves out: the account is given those (the update takes every key of the
            // database for the account's). Another device's row under such an id would have moved
            // away from it in that past: no past the step can stand for.
            // That past ends with the last account it exchanged with (a switch since may have
            // failed before reaching the next one).
            const std::optional<int> past = db.account && db.exchanged ? std::optional<int>(db.exchangedWith) : std::nullopt;
            if (past && db.created > _now + kDayMs) {
                // That release sent it as its clock took it, months ahead: the bounds of this
                // release cannot hold over it. The step stands for no such past.
                log(QStringLiteral("   not updated: its starting date of last review was taken months ahead"));
                return;
            }
            const std::vector<Json> leftOut = past ? leftOutStats(db) : std::vector<Json>();
            const QString course = QString::fromLatin1(kCourses[db.course]);
            for (const Json &row : leftOut) {
                const auto onServer = _server.rows(email(*past), QStringLiteral("stat"), course);
                const auto it = onServer.find(textOf(row.at("id")));
                if (it != onServer.end() && it->second != row) {
                    log(QStringLiteral("   not updated: another device's statistic holds the id of its statistic %1").arg(it->first));
                    return;
                }
            }
            for (const Json &row : leftOut)
                _server.putRow(email(*past), QStringLiteral("stat"), row, course);
            if (past && db.created != 0) {
                // That release sent the database's starting date of last review in its first
                // exchange, which this one withholds: the account is given what that past gave it.
                const std::optional<QString> held = accountLastReview(*past, db.course);
                if (!held || held->toLongLong() < db.created)
                    _server.putRow(email(*past), QStringLiteral("variable"),
                                   {{"name", "lastReviewDate"}, {"value", QString::number(db.created).toStdString()}}, course);
                _contributions.push_back({Contribution::review, QStringLiteral("lastReviewDate"), {}, db.created});
                _accounts[size_t(*past)][size_t(db.course)].contributions.insert(int(_contributions.size()) - 1);
                log(QStringLiteral("   its starting date of last review went to the account before the update"));
            }
            // The next exchange marks every own card it holds as held since before it.
            for (const SqlRow &row : await(db.db->customSelect(
                     QStringLiteral("SELECT \"%1\" FROM user_card WHERE id > 90000000").arg(QString::fromLatin1(kCourses[db.course])))))
                db.unordered.insert(row.at(0).toOptionalText().value_or(QString()));
            // Nor does it know the versions it held before: only the ones it holds now.
            db.held.clear();
            noteHeld(db);
            for (const char *table : {"sync_known_key", "sync_state", "sync_upload", "sync_unsure_key", "sync_left_row", "sync_claim",
                                 "sync_held_row"})
                await(db.db->customStatement(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(table)));
            return;
        }
    }

    // Statistics this database never sent (zero ones, left out) and that no change waits for,
    // as the older release would have sent them.
    std::vector<Json> leftOutStats(Db &db)
    {
        std::vector<Json> out;
        // Updated already, with no exchange since: the update before gave them.
        if (await(db.db->customSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sync_known_key'"))).empty())
            return out;
        for (const SqlRow &r : await(db.db->customSelect(
                 QStringLiteral("SELECT id, date, name, value FROM stat WHERE CAST(id AS TEXT) NOT IN (SELECT id FROM sync_known_key WHERE "
                                "table_name = 'stat') AND CAST(id AS TEXT) NOT IN (SELECT id FROM new_elem WHERE table_name = 'stat')")))) {
            out.push_back({{"id", r.at(0).toOptionalInt().value_or(0)},
                           {"date", qint64(r.at(1).toOptionalReal().value_or(0))},
                           {"name", r.at(2).toOptionalText().value_or(QString()).toStdString()},
                           {"value", textOf(r.at(3)).toStdString()}});
        }
        return out;
    }

    // A claim of this database that the server holds for another device: a clash it has not
    // seen yet (it moves its row away when an answer shows it).
    std::optional<QString> unseenClash(Db &db)
    {
        const auto state = [&](const char *name) -> std::optional<QString> {
            if (await(db.db->customSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sync_state'"))).empty())
                return std::nullopt;
            const SqlRows rows = await(db.db->customSelect(QStringLiteral("SELECT value FROM sync_state WHERE name = ?"), {QString::fromLatin1(name)}));
            return rows.empty() ? std::nullopt : rows.front().at(0).toOptionalText();
        };
        const auto owner = state("account");
        const auto receipt = state("receipt");
        if (!owner || !receipt ||
            await(db.db->customSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sync_claim'"))).empty())
            return std::nullopt;
        const auto onServer = _server.rows(owner->trimmed().toLower(), QStringLiteral("variable"), QString::fromLatin1(kCourses[db.course]));
        for (const SqlRow &r : await(db.db->customSelect(QStringLiteral("SELECT table_name, id FROM sync_claim")))) {
            const QString name = QStringLiteral("syncReceipt.claim.%1.%2").arg(textOf(r.at(0)), textOf(r.at(1)));
            const auto it = onServer.find(name);
            if (it != onServer.end() && textOf(it->second.value("value", Json())) != *receipt)
                return name;
        }
        return std::nullopt;
    }

    // --- synchronisation --------------------------------------------------------------------
    SyncInfo infoFor(const Db &db, int account) const
    {
        SyncInfo i = syncTestInfo(email(account), QString::fromLatin1(kCourses[db.course]));
        i.deviceUuid = QStringLiteral("quendrel-sim-%1").arg(db.device);
        return i;
    }

    struct RunResult {
        bool ok = false;
        bool killed = false;
        qint64 sent = 0;
        qint64 received = 0;
    };

    // One synchronisation of `db` with its account, as the controller runs it, with `fault`
    // at exchange `atExchange`.
    // The account a run of `db` goes to: the device's (a switch when the database belongs to
    // another), else the database's own; `to` for a sign-in.
    RunResult syncRun(Db &db, Fault fault, int atExchange, const QString &why, int overlapWith = 0, qint64 duringSeconds = 0,
                      std::optional<int> to = std::nullopt)
    {
        RunResult outcome;
        Device &device = *_devices[size_t(db.device)];
        if (!to)
            to = device.account ? device.account : db.account;
        if (!to)
            return outcome;
        at(device);
        const int account = *to;
        const QString mail = email(account);
        // An account switch as the controller sees it: the database names another account.
        const SqlRows named = await(db.db->customSelect(QStringLiteral("SELECT value FROM variable WHERE name = 'userEmail'")));
        const std::optional<QString> previous = named.empty() ? std::nullopt : named.front().at(0).toOptionalText();
        const bool isSwitch = previous && *previous != mail;
        // A switch or a first synchronisation is all or nothing: the database is copied first.
        const bool staged = isSwitch || await(isFirstSynchronisation(db.db));
        if (staged)
            await(beginAccountSwitch(db.db, previous.value_or(QString()), mail));
        // The controller names the new account before the exchange.
        const auto settings = std::make_shared<SettingsRepository>(db.db);
        if (isSwitch)
            await(writeChangeAccountInfo(db.db, settings, mail, *previous));

        auto exchange = std::make_shared<std::atomic<int>>(-1);
        auto struck = std::make_shared<std::atomic<bool>>(false);
        const size_t firstExchange = _server.exchanges().size();
        SyncProgressCallback onProgress = [this, &db, exchange, struck, fault, atExchange](const SyncProgress &p) {
            if (p.phase == SyncPhase::contacting) {
                const int n = ++*exchange;
                if (n != atExchange)
                    return;
                // Here the request is on its way and the server (on this thread) has not read
                // it: the script reaches this very exchange.
                switch (fault) {
                case Fault::lostAnswer:
                    _server.queue({.hold = true});
                    _heldBy = &db;
                    struck->store(true);
                    break;
                case Fault::failed:
                    _server.queue({.status = 500});
                    struck->store(true);
                    break;
                case Fault::serverFlag:
                    _server.queue({.extraMembers = {{"serverShouldSendAllData", true}}});
                    struck->store(true);
                    break;
                case Fault::clientFlag:
                    _server.queue({.extraMembers = {{"clientShouldSendAllData", true}}});
                    struck->store(true);
                    break;
                case Fault::hostileRows:
                    _server.queue({.extraRows = hostileRows()});
                    struck->store(true);
                    break;
                case Fault::overlap:
                case Fault::writeDuring:
                    _server.queue({.hold = true});
                    _heldBy = &db;
                    break;
                default:
                    break;
                }
                return;
            }
            if (exchange->load() != atExchange || struck->load())
                return;
            if ((fault == Fault::overlap || fault == Fault::writeDuring) && p.phase == SyncPhase::contacting)
                return;
            if ((fault == Fault::killStored && p.phase == SyncPhase::downloading) ||
                (fault == Fault::killApplying && p.phase == SyncPhase::installing)) {
                struck->store(true);
                throw Killed();
            }
        };
        // What the learner adds while the run goes: the database's, unless a switch goes back.
        std::vector<Contribution> during;
        const auto keepDuring = [&](bool kept) {
            for (Contribution &c : during) {
                if (kept)
                    contribute(db, std::move(c));
                else
                    log(QStringLiteral("   %1 s added during the attempt went back with it").arg(c.amount));
            }
            during.clear();
        };
        detail::Outcome<SyncResult> out;
        auto running = detail::settle(runSync(db.db, std::nullopt, mail, kPassword, kTimeoutMs, _server.url(), isSwitch,
                                              infoFor(db, account), onProgress),
                                      &out);
        const auto mine = [&] { return _server.holding() && _heldBy == &db; };
        while (!out.done) {
            if (!processUntil([&] { return out.done || mine(); }, 60000)) {
                fail(QStringLiteral("step #%1: a synchronisation of device %2 never ended").arg(_step).arg(db.device));
                return outcome;
            }
            if (out.done || !mine())
                continue;
            _heldBy = nullptr;
            if (fault == Fault::lostAnswer) {
                // The answer is lost: the deadline passes.
                _timers->advance(kTimeoutMs + 1);
                processUntil([&] { return out.done; }, 60000);
                _server.release();
                continue;
            }
            struck->store(true);
            if (fault == Fault::overlap) {
                Device &other = *_devices[size_t(overlapWith) % _devices.size()];
                if (other.index != db.device && other.dbs[size_t(db.course)] && other.dbs[size_t(db.course)]->account == db.account)
                    syncRun(*other.dbs[size_t(db.course)], Fault::none, 0, QStringLiteral("meanwhile"));
                at(device);
            } else {
                const qint64 seconds = std::max<qint64>(1, duringSeconds);
                await(StatsRepository(db.db).addAppForegroundTime(double(seconds)));
                during.push_back({Contribution::counter, QStringLiteral("dailyAppTime"), dayOf(_clock->nowMs()), seconds});
                during.push_back({Contribution::total, QStringLiteral("TotalAppTime"), {}, seconds});
            }
            _server.release();
        }
        QStringList sentDates;
        for (size_t i = firstExchange; i < _server.exchanges().size(); ++i)
            sentDates << QString::fromStdString(_server.exchanges()[i].request["info"].value("lastSyncDate", Json()).dump());
        const QString tag = QStringLiteral("   sync d%1/%2 %3%4%5 [%6]")
                                .arg(db.device)
                                .arg(QString::fromLatin1(kCourses[db.course]))
                                .arg(mail)
                                .arg(isSwitch ? QStringLiteral(" (switch)") : QString())
                                .arg(why.isEmpty() ? QString() : QStringLiteral(" ") + why)
                                .arg(sentDates.join(QLatin1Char(',')));
        if (out.error) {
            bool killed = false;
            try {
                std::rethrow_exception(out.error);
            } catch (const Killed &) {
                killed = true;
            } catch (const std::exception &e) {
                fail(QStringLiteral("step #%1: the synchronisation of device %2 threw %3").arg(_step).arg(db.device).arg(QString::fromUtf8(e.what())));
            }
            log(tag + (killed ? QStringLiteral(" → killed") : QStringLiteral(" → threw")));
            outcome.killed = true;
            db.unanswered = true;
            reopen(db);
            if (staged)
                switchFailed(db, account, firstExchange);
            keepDuring(!staged);
            return outcome;
        }
        const SyncResult &result = *out.value;
        log(tag + QStringLiteral(" → %1 sent %2 received %3").arg(result.code).arg(result.sent).arg(result.received));
        if (clockOff(device) && firstExchange < _server.exchanges().size() && _server.exchanges()[firstExchange].status == 200) {
            target(db).looseFirstRun = true;
            _accounts[size_t(account)][size_t(db.course)].looseFirstRun = true;
        }
        const bool wentBack = staged && (!result.ok || (fault == Fault::failed && struck->load()));
        if (wentBack) {
            // A failed synchronisation leaves the device as it was before the attempt.
            await(rollBackAccountSwitch(db.db));
            switchFailed(db, account, firstExchange);
        }
        if (wentBack || !result.ok)
            keepDuring(!wentBack);
        if (fault == Fault::failed && struck->load()) {
            // The application dies after the failed exchange.
            reopen(db);
            outcome.killed = true;
            return outcome;
        }
        if (!result.ok) {
            db.unanswered = db.unanswered || (fault == Fault::lostAnswer && struck->load());
            if (fault == Fault::none || fault == Fault::hostileRows)
                fail(QStringLiteral("step #%1: a clean synchronisation of device %2 failed: %3").arg(_step).arg(db.device).arg(result.message));
            return outcome;
        }
        // What the learner reads says what the run did.
        const QString message = QStringLiteral("Data synchronized successfully. (%1 new/modified element saved, %2 updated)")
                                    .arg(result.sent)
                                    .arg(result.received);
        if (result.message != message)
            fail(QStringLiteral("step #%1: device %2 reads \"%3\" after sending %4 and receiving %5 rows")
                     .arg(_step)
                     .arg(db.device)
                     .arg(result.message)
                     .arg(result.sent)
                     .arg(result.received));
        // A consistency flag is obeyed: the next request of the run starts over.
        if ((fault == Fault::serverFlag || fault == Fault::clientFlag) && struck->load()) {
            const QString wanted = fault == Fault::serverFlag ? QStringLiteral("1") : QStringLiteral("-1");
            const int flagged = int(firstExchange) + atExchange;
            bool obeyed = false;
            for (size_t i = size_t(flagged) + 1; i < _server.exchanges().size(); ++i)
                obeyed = obeyed || QString::fromStdString(_server.exchanges()[i].request["info"].value("lastSyncDate", Json()).dump()) == wanted;
            if (!obeyed)
                fail(QStringLiteral("step #%1: device %2 did not obey the server's %3 (requests' dates %4)")
                         .arg(_step)
                         .arg(db.device)
                         .arg(fault == Fault::serverFlag ? QStringLiteral("serverShouldSendAllData") : QStringLiteral("clientShouldSendAllData"),
                              sentDates.join(QLatin1Char(','))));
        }
        // The controller's work after a success: the account recorded, then the copy let go.
        await(settings->setVariable(QStringLiteral("userEmail"), mail));
        if (staged)
            await(completeAccountSwitch(db.db));
        if (db.account != account)
            switchCompleted(db, account);
        keepDuring(true);
        // The account's date of last review has replaced the database's starting one: that is
        // no floor of its later reviews any more. A review the account has not received yet
        // replaces nothing: the database keeps its own date (and an update then sends it).
        if (const auto held = accountLastReview(*db.account, db.course); held && held == localLastReview(db))
            db.created = 0;
        if (isSwitch || result.receivedUserCards())
            await(reflectUserCardsIntoCards(db.db, QString::fromLatin1(kCourses[db.course]), QStringLiteral("fr")));
        outcome.ok = true;
        outcome.sent = result.sent;
        outcome.received = result.received;
        db.exchanged = true;
        db.unanswered = false;
        db.exchangedWith = account;
        db.carriedUnordered.clear();
        noteHeld(db);
        if (fault == Fault::none)
            db.changed.clear();
        return outcome;
    }

    // The database's rows went to `account` and the device names it now. Its other course's
    // database goes to it with its next run, carrying what it holds now (its account was settled
    // before the switch).
    void switchCompleted(Db &db, int account)
    {
        Device &device = *_devices[size_t(db.device)];
        device.account = account;
        for (auto &each : device.dbs) {
            if (!each || each->account == account)
                continue;
            Bucket carried = target(*each);
            each->account = account;
            target(*each).absorb(carried, {&each->held, &each->changed, &each->unordered});
            each->carriedUnordered.clear();
            for (const auto &[word, card] : carried.cards) {
                if (each->unordered.count(word) && !each->changed.count(word))
                    each->carriedUnordered[word] = card.translation;
            }
        }
        log(QStringLiteral("   device %1 names %2 now").arg(db.device).arg(email(account)));
    }

    // A switch (or a sign-in) that did not complete: the database went back, but an exchange of
    // it that the server stored may have carried the database's rows to the other account, as a
    // switch that completes would (the server keeps what it stored).
    void switchFailed(Db &db, int account, size_t firstExchange)
    {
        if (db.account == account)
            return;
        bool carried = false;
        for (size_t i = firstExchange + 1; i < _server.exchanges().size() && !carried; ++i) {
            const auto &ex = _server.exchanges()[i];
            if (ex.status != 200 || !ex.answer.is_object() || ex.request["info"].value("userEmail", std::string()) != email(account).toStdString())
                continue;
            // The rows a first exchange holds back (an exchange that checks moved ids holds them
            // back too): only the follow-up carries them.
            const Json &data = ex.request["data"];
            for (const char *table : {"stat", "user_category"})
                carried = carried || (data.contains(table) && !data[table].empty());
            for (const Json &row : data.value("user_card", Json::array()))
                carried = carried || row.value("id", Json(0)).get<qint64>() > 90000000;
            for (const Json &row : data.value("variable", Json::array())) {
                const QString name = QString::fromStdString(row.value("name", std::string()));
                carried = carried || name.startsWith(QLatin1String("syncReceipt.share.")) || name == QLatin1String("FirstRunTime") ||
                          name == QLatin1String("lastReviewDate");
            }
        }
        if (!carried)
            return;
        const Bucket copy = target(db);
        _accounts[size_t(account)][size_t(db.course)].absorb(copy, {&db.held, &db.changed, &db.unordered});
        log(QStringLiteral("   the failed switch carried database %1/%2's rows to %3").arg(db.device).arg(QString::fromLatin1(kCourses[db.course]), email(account)));
    }

    // Rows no device may write: each must be left out of the answer.
    Json hostileRows() const
    {
        const qint64 now = _now;
        return {{"card_stat", {{{"card_id", 1}, {"isDue", 5}}, {{"card_id", 2}, {"due", "soon"}, {"reponseNb", 1}}}},
                {"stat",
                 {{{"id", Json(18446744073709551615ull)}, {"name", "nbCardReviewed"}, {"date", now}, {"value", "1"}},
                  {{"id", 700000}, {"name", "dailyAppTime"}, {"date", "yesterday"}, {"value", "3"}},
                  {{"id", 700001}, {"name", "dailyAppTime"}, {"date", now}, {"value", "three"}}}},
                {"user_card", {{{"id", 9223372036854775807ll}, {"en", "far"}, {"es", "far"}, {"fr", "loin"}}, {{"id", 0}, {"en", "zero"}}}},
                {"user_category", {{{"id", 9223372036854775807ll}, {"name", "far"}}}},
                {"variable", {{{"name", "learningObjective"}, {"value", nullptr}}, {{"name", "TotalAppTime"}, {"value", "lots"}}}},
                {"user_variable", {{{"name", std::string("goal\0", 5)}, {"value", "x"}, {"last_modified_date", now}}}}};
    }

    std::optional<QString> accountLastReview(int account, int course)
    {
        for (const auto &[key, row] : _server.rows(email(account), QStringLiteral("variable"), QString::fromLatin1(kCourses[course]))) {
            if (key == QLatin1String("lastReviewDate"))
                return textOf(row.value("value", Json()));
        }
        return std::nullopt;
    }

    std::optional<QString> localLastReview(const Db &db)
    {
        const SqlRows rows = await(db.db->customSelect(QStringLiteral("SELECT value FROM variable WHERE name = 'lastReviewDate'")));
        if (rows.empty())
            return std::nullopt;
        return textOf(rows.front().at(0));
    }

    // The texts of its own cards a database now holds.
    void noteHeld(Db &db)
    {
        const QString column = QString::fromLatin1(kCourses[db.course]);
        for (const SqlRow &row : await(db.db->customSelect(
                 QStringLiteral("SELECT \"%1\", fr FROM user_card WHERE id > 90000000").arg(column))))
            db.held[row.at(0).toOptionalText().value_or(QString())].insert(row.at(1).toOptionalText().value_or(QString()));
    }

    std::vector<Db *> boundTo(int account)
    {
        std::vector<Db *> out;
        for (auto &device : _devices) {
            for (auto &db : device->dbs) {
                if (db && db->account == account)
                    out.push_back(db.get());
            }
        }
        return out;
    }

    // Every database of the account synchronises cleanly, twice.
    void settle(int account)
    {
        for (int round = 0; round < 2; ++round) {
            for (Db *db : boundTo(account))
                syncRun(*db, Fault::none, 0, QStringLiteral("settle"));
        }
    }

    void settleAll()
    {
        log(QStringLiteral("-- settling"));
        for (auto &device : _devices)
            device->shift = 0;
        tick(5);
        for (int round = 0; round < 3; ++round) {
            for (int a = 0; a < _options.accounts; ++a) {
                for (Db *db : boundTo(a))
                    syncRun(*db, Fault::none, 0, QStringLiteral("settle"));
            }
        }
        for (int round = 0; round < 2; ++round) {
            for (int a = 0; a < _options.accounts; ++a) {
                for (Db *db : boundTo(a)) {
                    const RunResult r = syncRun(*db, Fault::none, 0, QStringLiteral("quiet"));
                    if (r.ok && (r.sent != 0 || r.received != 0))
                        fail(QStringLiteral("device %1 (%2) still exchanges rows after settling: %3 sent, %4 received")
                                 .arg(db->device)
                                 .arg(QString::fromLatin1(kCourses[db->course]))
                                 .arg(r.sent)
                                 .arg(r.received));
                }
            }
        }
    }

    // --- checks -----------------------------------------------------------------------------
    TableRows localRows(Db &db, int t)
    {
        TableRows out;
        const QString table = QString::fromLatin1(kTables[t][0]);
        const QString key = QString::fromLatin1(kTables[t][1]);
        for (const SqlRow &r : await(db.db->customSelect(QStringLiteral("SELECT * FROM ") + table))) {
            Row row;
            for (int c = 0; c < r.columns().size(); ++c) {
                const QString v = textOf(r.at(c));
                if (!v.isEmpty())
                    row[r.columns().at(c)] = v;
            }
            if (table == QLatin1String("stat") && zeroStat(row))
                continue;
            out[textOf(r.value(key))] = row;
        }
        return out;
    }

    TableRows serverRows(int account, int course, int t)
    {
        TableRows out;
        const QString table = QString::fromLatin1(kTables[t][0]);
        for (const auto &[key, json] : _server.rows(email(account), table, QString::fromLatin1(kCourses[course]))) {
            Row row;
            for (const auto &[k, v] : json.items()) {
                const QString text = textOf(v);
                if (!text.isEmpty())
                    row[QString::fromStdString(k)] = text;
            }
            if (table == QLatin1String("stat") && zeroStat(row))
                continue;
            // Receipts of the devices' uploads: only the server keeps them.
            if (table == QLatin1String("variable") && canonical(key).startsWith(QLatin1String("syncReceipt.")))
                continue;
            out[canonical(key)] = row;
        }
        return out;
    }

    void compare(const QString &where, const TableRows &expected, const TableRows &actual)
    {
        for (const auto &[key, row] : expected) {
            const auto it = actual.find(key);
            if (it == actual.end())
                fail(where + QStringLiteral(": lacks ") + key + QStringLiteral(" (") + rowText(row) + QLatin1Char(')'));
            else if (it->second != row)
                fail(where + QStringLiteral(": ") + key + QStringLiteral(" is ") + rowText(it->second) + QStringLiteral(", the server has ") +
                     rowText(row));
        }
        for (const auto &[key, row] : actual) {
            if (!expected.count(key))
                fail(where + QStringLiteral(": has ") + key + QStringLiteral(" (") + rowText(row) + QStringLiteral("), the server does not"));
        }
    }

    void check()
    {
        for (int a = 0; a < _options.accounts; ++a) {
            for (int c = 0; c < kCourseCount; ++c) {
                const Bucket &bucket = _accounts[size_t(a)][size_t(c)];
                std::vector<Db *> holders;
                for (Db *db : boundTo(a)) {
                    if (db->course == c)
                        holders.push_back(db);
                }
                if (holders.empty() && bucket.contributions.empty())
                    continue;
                const QString where = QStringLiteral("%1/%2").arg(email(a), QString::fromLatin1(kCourses[c]));
                // The date of the last review moves only with a review: until one was made the
                // account usually has none and each database keeps its own starting value.
                bool reviewed = false;
                for (int id : bucket.contributions)
                    reviewed = reviewed || _contributions[size_t(id)].kind == Contribution::review;
                std::array<TableRows, 6> server;
                for (int t = 0; t < 6; ++t) {
                    server[size_t(t)] = serverRows(a, c, t);
                    for (Db *db : holders) {
                        TableRows local = localRows(*db, t);
                        if (t == 4 && !reviewed && !server[size_t(t)].count(QStringLiteral("lastReviewDate")))
                            local.erase(QStringLiteral("lastReviewDate"));
                        compare(QStringLiteral("%1 device %2 %3").arg(where).arg(db->device).arg(QString::fromLatin1(kTables[t][0])),
                                server[size_t(t)], local);
                    }
                }
                checkFigures(where, bucket, server[1], server[4]);
                checkCards(where, c, bucket, server[0], server[2], server[3]);
                checkStates(where, bucket, server[0]);
            }
        }
    }

    void checkFigures(const QString &where, const Bucket &bucket, const TableRows &stats, const TableRows &variables)
    {
        std::map<std::pair<QString, QDate>, qint64> expected;
        std::map<QString, qint64> totals;
        std::optional<qint64> firstRun;
        std::optional<qint64> lastReview;
        // The same from clocks that were right (dates of a clock months off are bounded by the
        // exchange that carries them, or do not move the account's first run back).
        std::optional<qint64> rightFirstRun;
        std::optional<qint64> rightReview;
        bool offFirstRun = false;
        bool offReview = false;
        for (int id : bucket.contributions) {
            const Contribution &c = _contributions[size_t(id)];
            switch (c.kind) {
            case Contribution::counter:
                expected[{c.name, c.day}] += c.amount;
                break;
            case Contribution::total:
                totals[c.name] += c.amount;
                break;
            case Contribution::firstRun:
                firstRun = firstRun ? std::min(*firstRun, c.amount) : c.amount;
                if (c.offClock)
                    offFirstRun = true;
                else
                    rightFirstRun = rightFirstRun ? std::min(*rightFirstRun, c.amount) : c.amount;
                break;
            case Contribution::review:
                lastReview = lastReview ? std::max(*lastReview, c.amount) : c.amount;
                if (c.offClock)
                    offReview = true;
                else
                    rightReview = rightReview ? std::max(*rightReview, c.amount) : c.amount;
                break;
            }
        }
        std::map<std::pair<QString, QDate>, qint64> actual;
        std::map<std::pair<QString, QDate>, int> rowsPerDay;
        for (const auto &[key, row] : stats) {
            const QString name = row.count(QStringLiteral("name")) ? row.at(QStringLiteral("name")) : QString();
            if (name != QLatin1String("dailyAppTime") && name != QLatin1String("nbCardReviewed"))
                continue;
            const qint64 date = qint64(row.count(QStringLiteral("date")) ? row.at(QStringLiteral("date")).toDouble() : 0);
            const auto k = std::make_pair(name, dayOf(date));
            actual[k] += row.count(QStringLiteral("value")) ? row.at(QStringLiteral("value")).toLongLong() : 0;
            if (++rowsPerDay[k] == 2)
                fail(QStringLiteral("%1: two rows of %2 on %3").arg(where, name, k.second.toString(Qt::ISODate)));
        }
        for (const auto &[k, amount] : expected) {
            const qint64 got = actual.count(k) ? actual.at(k) : 0;
            if (got != amount)
                fail(QStringLiteral("%1: %2 of %3 is %4, the devices added %5").arg(where, k.first, k.second.toString(Qt::ISODate)).arg(got).arg(amount));
        }
        for (const auto &[k, amount] : actual) {
            if (!expected.count(k))
                fail(QStringLiteral("%1: %2 of %3 is %4, no device added any").arg(where, k.first, k.second.toString(Qt::ISODate)).arg(amount));
        }
        const auto variable = [&](const QString &name) -> std::optional<QString> {
            const auto it = variables.find(name);
            if (it == variables.end() || !it->second.count(QStringLiteral("value")))
                return std::nullopt;
            return it->second.at(QStringLiteral("value"));
        };
        for (const QString &name : {QStringLiteral("TotalAppTime"), QStringLiteral("TotalAppUsages")}) {
            const qint64 want = totals.count(name) ? totals.at(name) : 0;
            const qint64 got = variable(name).value_or(QStringLiteral("0")).toDouble();
            if (got != want)
                fail(QStringLiteral("%1: %2 is %3, the devices added %4").arg(where, name).arg(got).arg(want));
        }
        const qint64 latest = _now + kDayMs;
        for (const QString &name : {QStringLiteral("FirstRunTime"), QStringLiteral("lastReviewDate")}) {
            if (const auto got = variable(name); got && qint64(got->toDouble()) > latest)
                fail(QStringLiteral("%1: %2 is %3, beyond the world's time by more than a day").arg(where, name, *got));
        }
        if (firstRun && (offFirstRun || bucket.looseFirstRun)) {
            // Not above one taken by a clock that was right (one taken ahead became the date of an
            // exchange, one taken behind counts as it is while the account has none), unless a
            // database exchanged on a clock months off (its own earlier one yielded there).
            const auto got = variable(QStringLiteral("FirstRunTime"));
            const qint64 value = got ? qint64(got->toDouble()) : 0;
            if (!got || (rightFirstRun && !bucket.looseFirstRun && value > *rightFirstRun))
                fail(QStringLiteral("%1: FirstRunTime is %2, the earliest first run is %3 (%4 by a clock that was right)")
                         .arg(where, got.value_or(QStringLiteral("none")))
                         .arg(*firstRun)
                         .arg(rightFirstRun ? QString::number(*rightFirstRun) : QStringLiteral("none")));
        } else if (firstRun) {
            const auto got = variable(QStringLiteral("FirstRunTime"));
            if (!got || qint64(got->toDouble()) != *firstRun)
                fail(QStringLiteral("%1: FirstRunTime is %2, the earliest first run is %3").arg(where, got.value_or(QStringLiteral("none"))).arg(*firstRun));
        }
        if (lastReview && offReview) {
            const auto date = variable(QStringLiteral("lastReviewDate"));
            if (rightReview && (!date || qint64(date->toDouble()) < *rightReview))
                fail(QStringLiteral("%1: lastReviewDate is %2, a review by a clock that was right is %3")
                         .arg(where, date.value_or(QStringLiteral("none")))
                         .arg(*rightReview));
        } else if (lastReview) {
            // Taken by the reviewing device's clock, which may run a day behind.
            const qint64 review = *lastReview;
            const auto date = variable(QStringLiteral("lastReviewDate"));
            if (!date || qint64(date->toDouble()) != review)
                fail(QStringLiteral("%1: lastReviewDate is %2, the last review (or the first run) is %3")
                         .arg(where, date.value_or(QStringLiteral("none")))
                         .arg(review));
        }
    }

    // Each course card answered holds the state of its last answer, answered no later than a day
    // after the world's time.
    void checkStates(const QString &where, const Bucket &bucket, const TableRows &cardStats)
    {
        for (const auto &[key, row] : cardStats) {
            const auto figure = [&row](const char *name) { return row.count(QString::fromLatin1(name)) ? row.at(QString::fromLatin1(name)).toDouble() : 0.0; };
            if (figure("reponseNb") > 0 && (figure("due") - figure("interval") * 86400.0) * 1000.0 > double(_now + kDayMs))
                fail(QStringLiteral("%1: card %2 was answered at %3 s, beyond the world's time by more than a day").arg(where, key).arg(figure("due") - figure("interval") * 86400.0));
        }
        for (const auto &[card, state] : bucket.states) {
            if (state.offClock)
                continue;
            const auto it = cardStats.find(QString::number(card));
            QStringList differs;
            for (const auto &[column, text] : state.figures) {
                const QString got = it == cardStats.end() || !it->second.count(column) ? QString() : it->second.at(column);
                if (got != text)
                    differs << column + QLatin1Char('=') + got + QStringLiteral(" (") + text + QLatin1Char(')');
            }
            if (!differs.isEmpty())
                fail(QStringLiteral("%1: card %2 holds a state other than its last answer's (answered at %3 s): %4")
                         .arg(where)
                         .arg(card)
                         .arg(qint64(state.answeredAt))
                         .arg(differs.join(QLatin1Char(' '))));
        }
    }

    void checkCards(const QString &where, int course, const Bucket &bucket, const TableRows &cardStats, const TableRows &userCards,
                    const TableRows &categories)
    {
        std::map<QString, QStringList> categoryIds; // name -> ids
        std::map<QString, QString> categoryName;              // listed id -> name
        for (const auto &[key, row] : categories) {
            const QString name = row.count(QStringLiteral("name")) ? row.at(QStringLiteral("name")) : QString();
            categoryIds[name].push_back(key);
            categoryName[QString::number(key.toLongLong() + 90000000)] = name;
        }
        for (const QString &name : bucket.categories) {
            const size_t n = categoryIds.count(name) ? categoryIds.at(name).size() : 0;
            if (n != 1)
                fail(QStringLiteral("%1: category %2 exists %3 times").arg(where, name).arg(n));
        }
        for (const auto &[name, ids] : categoryIds) {
            if (!bucket.categories.count(name))
                fail(QStringLiteral("%1: category %2 (%3) was never made for this account").arg(where, name, ids.front()));
        }
        const QString learned = QString::fromLatin1(kCourses[course]);
        std::map<QString, QStringList> byWord;
        for (const auto &[key, row] : userCards) {
            if (key.toLongLong() <= 90000000)
                continue;
            byWord[row.count(learned) ? row.at(learned) : QString()].push_back(key);
        }
        for (const auto &[word, model] : bucket.cards) {
            const auto it = byWord.find(word);
            if (it == byWord.end() || it->second.size() != 1) {
                fail(QStringLiteral("%1: card %2 exists %3 times").arg(where, word).arg(it == byWord.end() ? 0 : it->second.size()));
                continue;
            }
            const QString id = it->second.front();
            const Row &row = userCards.at(id);
            const QString translation = row.count(QStringLiteral("fr")) ? row.at(QStringLiteral("fr")) : QString();
            if (translation != model.translation && !model.alsoRight.count(translation))
                fail(QStringLiteral("%1: card %2 (%3) reads %4, its last edit is %5").arg(where, word, id, translation, model.translation));
            const QString category = row.count(QStringLiteral("category")) ? row.at(QStringLiteral("category")) : QString();
            const QString filed = category == QLatin1String("userCat_800") ? QString()
                                  : categoryName.count(category)         ? categoryName.at(category)
                                                                         : QStringLiteral("?") + category;
            if (filed != model.category)
                fail(QStringLiteral("%1: card %2 (%3) is filed under %4, made under %5").arg(where, word, id, filed, model.category));
            if (model.answers > 0) {
                const auto stat = cardStats.find(id);
                const int answers = stat == cardStats.end() || !stat->second.count(QStringLiteral("reponseNb"))
                                        ? 0
                                        : stat->second.at(QStringLiteral("reponseNb")).toInt();
                if (answers != model.answers)
                    fail(QStringLiteral("%1: card %2 (%3) has %4 answers, it was answered %5 times").arg(where, word, id).arg(answers).arg(model.answers));
            }
        }
        for (const auto &[word, ids] : byWord) {
            if (!bucket.cards.count(word))
                fail(QStringLiteral("%1: card %2 (%3) was never made for this account").arg(where, word, ids.join(QLatin1Char(','))));
        }
    }

    Options _options;
    QTemporaryDir _dir;
    std::shared_ptr<FakeClock> _clock;
    std::shared_ptr<FakeTimers> _timers;
    qint64 _now = 0;
    // The scheduler's intervals: drawn from the process's generator they made a schedule's
    // numbers differ from run to run, and a failure that depends on them did not come back.
    std::mt19937_64 _random{0x5eed};
    LocalSyncServer _server;
    std::vector<std::unique_ptr<Device>> _devices;
    std::vector<std::array<Bucket, kCourseCount>> _accounts;
    std::vector<Contribution> _contributions;
    Outcome _outcome;
    int _step = -1;
    // The run whose answer the server holds.
    const Db *_heldBy = nullptr;
};

const char *opName(Op op)
{
    switch (op) {
    case Op::appTime: return "appTime";
    case Op::answer: return "answer";
    case Op::makeCard: return "makeCard";
    case Op::editCard: return "editCard";
    case Op::answerOwn: return "answerOwn";
    case Op::makeCategory: return "makeCategory";
    case Op::favourite: return "favourite";
    case Op::sync: return "sync";
    case Op::signOut: return "signOut";
    case Op::signIn: return "signIn";
    case Op::switchCourse: return "switchCourse";
    case Op::clockBehind: return "clockBehind";
    case Op::upgrade: return "upgrade";
    case Op::usage: return "usage";
    case Op::openForm: return "openForm";
    }
    return "?";
}

const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::none: return "none";
    case Fault::lostAnswer: return "lostAnswer";
    case Fault::killStored: return "killStored";
    case Fault::killApplying: return "killApplying";
    case Fault::failed: return "failed";
    case Fault::serverFlag: return "serverFlag";
    case Fault::clientFlag: return "clientFlag";
    case Fault::overlap: return "overlap";
    case Fault::writeDuring: return "writeDuring";
    case Fault::hostileRows: return "hostileRows";
    }
    return "?";
}

} // namespace

QString describe(const Step &step)
{
    QString text = QStringLiteral("{%1, Op::%2").arg(step.device).arg(QString::fromLatin1(opName(step.op)));
    if (step.value || step.fault != Fault::none || step.at || step.account || step.advanceMinutes != 7)
        text += QStringLiteral(", %1").arg(step.value);
    if (step.fault != Fault::none || step.at || step.account || step.advanceMinutes != 7)
        text += QStringLiteral(", Fault::%1, %2").arg(QString::fromLatin1(faultName(step.fault))).arg(step.at);
    if (step.account || step.advanceMinutes != 7)
        text += QStringLiteral(", %1").arg(step.account);
    if (step.advanceMinutes != 7)
        text += QStringLiteral(", %1").arg(step.advanceMinutes);
    return text + QLatin1Char('}');
}

QString describe(const std::vector<Step> &schedule)
{
    QStringList lines;
    for (const Step &s : schedule)
        lines << describe(s);
    return lines.join(QStringLiteral(",\n"));
}

std::vector<Step> randomSchedule(quint32 seed, int steps, int devices, int accounts)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int n) { return int(rng() % quint32(n)); };
    // Operations by weight: the learner's work is common, faults and account changes rare.
    const std::vector<std::pair<Op, int>> weights = {
        {Op::appTime, 10},  {Op::answer, 8},       {Op::makeCard, 5},    {Op::editCard, 5},      {Op::answerOwn, 4},
        {Op::makeCategory, 2}, {Op::favourite, 3}, {Op::sync, 16},       {Op::signOut, 1},       {Op::signIn, 2},
        {Op::switchCourse, 1}, {Op::clockBehind, 1}, {Op::upgrade, 1},   {Op::usage, 2},        {Op::openForm, 2},
    };
    int total = 0;
    for (const auto &w : weights)
        total += w.second;
    std::vector<Step> out;
    for (int i = 0; i < steps; ++i) {
        Step s;
        s.device = pick(devices);
        int r = pick(total);
        for (const auto &w : weights) {
            if (r < w.second) {
                s.op = w.first;
                break;
            }
            r -= w.second;
        }
        s.value = pick(1000);
        if (s.op == Op::appTime)
            s.value = 5 + pick(120);
        if (s.op == Op::clockBehind)
            s.value = pick(4);
        if (s.op == Op::sync || s.op == Op::signIn) {
            const int f = pick(15);
            s.fault = f < 6 ? Fault::none : Fault(f - 5);
            s.at = pick(3) == 0 ? 1 : 0;
        }
        if (s.op == Op::signIn)
            s.account = pick(accounts);
        if (s.fault == Fault::overlap)
            s.account = pick(devices);
        if (s.fault == Fault::writeDuring)
            s.value = 5 + pick(60);
        s.advanceMinutes = 1 + pick(40);
        out.push_back(s);
    }
    return out;
}

Outcome run(const std::vector<Step> &schedule, Options options)
{
    Simulation simulation(options);
    return simulation.run(schedule);
}

} // namespace tolva::test::sim
