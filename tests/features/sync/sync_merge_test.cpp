// The merge of several devices' rows under the faults an exchange meets: an answer lost after
// the server stored the request, a request that never left, a sign-out, ids given at once on
// two devices, rows written while an exchange runs. Each case ends with every device having
// synchronised until nothing is left to send, and checks what each device and the account hold.

#include "features/account/credential_store.h"
#include "core/clock.h"
#include "core/database/sql_database.h"
#include "core/log.h"
#include "features/sync/sync_engine.h"
#include "support/course_db.h"
#include "support/local_sync_server.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace tolva;
using namespace tolva::test;
using MergeJson = nlohmann::ordered_json;

namespace {

const QString mergeEmail = QStringLiteral("lea@example.com");
const QString mergePassword = QStringLiteral("s3cret");

// A device: a course database and the engine's handle on it.
struct Device {
    CourseDb course;
    std::shared_ptr<SqlDatabase> handle = std::make_shared<SqlDatabase>(course.db->connection());
};

// What goes wrong during one synchronisation run, by request of the run (0 = the first).
struct Faults {
    int loseAnswerOf = -1;   // the server stores the request, its answer never arrives
    int dropRequestOf = -1;  // the request never reaches the server
    // Runs before that request leaves (another device's exchange, say).
    int pauseBefore = -1;
    std::function<void()> meanwhile;
};

struct FaultState {
    SyncTransport inner;
    Faults faults;
    int next = 0;
};

QCoro::Task<SyncTransportAnswer> faultyExchange(std::shared_ptr<FaultState> state, QByteArray body)
{
    const int n = state->next++;
    if (n == state->faults.pauseBefore && state->faults.meanwhile)
        state->faults.meanwhile();
    if (n == state->faults.dropRequestOf)
        throw SocketError(QStringLiteral("connexion refusée"));
    SyncTransportAnswer answer = co_await state->inner(std::move(body));
    if (n == state->faults.loseAnswerOf)
        throw SocketError(QStringLiteral("connexion perdue"));
    co_return answer;
}

class SyncMergeTest : public ::testing::Test {
protected:
    void SetUp() override { freshServer(); }

    // A server whose account holds nothing yet.
    void freshServer()
    {
        _server = std::make_unique<LocalSyncServer>();
        ASSERT_TRUE(_server->listen());
        _server->setWallClock([] { return Clock::instance().nowMs(); });
        _server->addAccount(mergeEmail, mergePassword, QStringLiteral("u-9"));
    }
    LocalSyncServer &server() { return *_server; }

    SyncInfo info() const
    {
        SyncInfo i;
        i.userEmail = mergeEmail;
        i.userLanguage = QStringLiteral("fr");
        i.appName = QStringLiteral("tolva_fr_en");
        i.userAgent = QStringLiteral("Quendrel-Qt/12.1.1+36 (iOS 17.2)");
        i.tolvaVersion = QStringLiteral("11.17 (fr-en-lite)");
        i.lng = QStringLiteral("en");
        i.deviceUuid = QStringLiteral("quendrel-1-2");
        return i;
    }

    // One synchronisation run as the worker makes it, through a transport that meets `faults`.
    SyncResult sync(Device &device, Faults faults = {})
    {
        SyncTransportOptions options;
        options.email = mergeEmail;
        options.password = mergePassword;
        options.timeoutMs = 30000;
        options.url = server().url();
        auto state = std::make_shared<FaultState>();
        state->inner = httpSyncTransport(options);
        state->faults = std::move(faults);
        SyncEngine engine(device.handle, [state](QByteArray body) { return faultyExchange(state, std::move(body)); });
        engine.setAccount(mergeEmail);
        await(engine.initSync());
        return await(engine.syncWithConsistency(info()));
    }

    // Every device synchronises twice, in turn: whatever one sent reaches the others.
    void settle(std::initializer_list<Device *> devices)
    {
        for (int round = 0; round < 2; ++round) {
            for (Device *d : devices)
                ASSERT_TRUE(sync(*d).ok);
        }
        EXPECT_TRUE(server().problems().isEmpty()) << server().problems().join('\n').toStdString();
    }

    static std::pair<qint64, qint64> today()
    {
        const QDate day = QDate::currentDate();
        return {QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch(), QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch()};
    }

    // Seconds of use added to the day's row, as the statistics store does.
    static void addTime(Device &d, int seconds)
    {
        const auto [from, to] = today();
        const QString row = QStringLiteral("(select id from stat where date > ? and date <= ? and name = 'dailyAppTime' order by id limit 1)");
        d.course.exec(QStringLiteral("insert or replace into stat(id, date, name, value) values (") + row +
                          QStringLiteral(", ?, 'dailyAppTime', ifnull((select cast(value as integer) from stat where id = ") + row +
                          QStringLiteral("), 0) + ?)"),
                      {from, to, QDateTime::currentMSecsSinceEpoch(), from, to, seconds});
    }

    // Today's seconds of use on a device; a day has one row.
    static qint64 timeToday(Device &d)
    {
        const auto [from, to] = today();
        const SqlRows rows = d.course.select(
            QStringLiteral("SELECT CAST(value AS INTEGER) AS v FROM stat WHERE name = 'dailyAppTime' AND date > ? AND date <= ? AND CAST(value AS INTEGER) > 0"),
            {from, to});
        EXPECT_LE(rows.size(), 1u) << "two rows for one day";
        return rows.empty() ? 0 : rows.front().intValue(QStringLiteral("v"));
    }

    qint64 accountTimeToday()
    {
        const auto [from, to] = today();
        qint64 total = 0;
        int rows = 0;
        for (const auto &[id, row] : server().rows(mergeEmail, "stat")) {
            const qint64 date = row.value("date", MergeJson(0)).get<qint64>();
            const qint64 value = QString::fromStdString(row.value("value", std::string("0"))).toLongLong();
            if (row.value("name", std::string()) == "dailyAppTime" && date > from && date <= to && value > 0) {
                total += value;
                ++rows;
            }
        }
        EXPECT_LE(rows, 1) << "two rows for one day on the account";
        return total;
    }

    static qint64 makeOwnCard(Device &d, const QString &word, const QString &category = QStringLiteral("userCat_800"))
    {
        d.course.exec(QStringLiteral("INSERT INTO user_card (en, fr, category, level, sound) VALUES (?, 'x', ?, 1, 'discard')"), {word, category});
        const qint64 id = d.course.select(QStringLiteral("SELECT max(id) AS id FROM user_card")).at(0).intValue("id");
        d.course.exec(QStringLiteral("INSERT INTO card (id, original, translation, category, level, sound) VALUES (?, ?, 'x', ?, 1, 'discard')"),
                      {id, word, category});
        d.course.addCardStat(id, 1);
        d.course.exec(QStringLiteral("UPDATE card SET card_stat_id = id WHERE id = ?"), {id});
        return id;
    }

    // Own cards by word: id.
    static std::map<QString, qint64> ownCards(Device &d)
    {
        std::map<QString, qint64> out;
        for (const SqlRow &r : d.course.select(QStringLiteral("SELECT id, en FROM user_card WHERE id > 90000000"))) {
            EXPECT_FALSE(out.count(r.textValue("en"))) << "twice: " << r.textValue("en").toStdString();
            out[r.textValue("en")] = r.intValue("id");
        }
        return out;
    }

    std::map<QString, qint64> accountCards()
    {
        std::map<QString, qint64> out;
        for (const auto &[id, row] : server().rows(mergeEmail, "user_card")) {
            if (id.toLongLong() > 90000000) {
                EXPECT_FALSE(out.count(QString::fromStdString(row.value("en", std::string())))) << "twice on the account";
                out[QString::fromStdString(row.value("en", std::string()))] = id.toLongLong();
            }
        }
        return out;
    }

    static QString variable(Device &d, const QString &name)
    {
        const SqlRows rows = d.course.select(QStringLiteral("SELECT value FROM variable WHERE name = ?"), {name});
        return rows.empty() ? QString() : rows.front().textValue("value");
    }

    QString accountVariable(const QString &name)
    {
        const auto rows = server().rows(mergeEmail, "variable");
        const auto it = rows.find(name);
        return it == rows.end() ? QString() : QString::fromStdString(it->second.value("value", std::string()));
    }

    std::unique_ptr<LocalSyncServer> _server;
};

} // namespace

// A: 100 s today; B synchronised and adds 50 s; the answer of B's exchange that carries them is
// lost after the server stored it (or the request never left); B and A synchronise again.
TEST_F(SyncMergeTest, LostAnswerRetried)
{
    struct Case {
        const char *name;
        Faults faults;
        bool newDevice; // B's 40 s were on its own row before its first exchange
        qint64 expected;
    };
    const std::vector<Case> cases = {
        {"answer of the follow-up lost", {.loseAnswerOf = 1}, false, 150},
        {"follow-up never left", {.dropRequestOf = 1}, false, 150},
        {"new device, answer of the follow-up lost", {.loseAnswerOf = 1}, true, 140},
        {"new device, follow-up never left", {.dropRequestOf = 1}, true, 140},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshServer();
        Device a, b;
        addTime(a, 100);
        ASSERT_TRUE(sync(a).ok);
        if (c.newDevice) {
            addTime(b, 40);
        } else {
            ASSERT_TRUE(sync(b).ok);
            addTime(b, 50);
        }
        EXPECT_FALSE(sync(b, c.faults).ok);
        settle({&b, &a});
        EXPECT_EQ(timeToday(a), c.expected);
        EXPECT_EQ(timeToday(b), c.expected);
        EXPECT_EQ(accountTimeToday(), c.expected);
    }
}

// Sign-out, then sign-in to the same account: the device's rows are the account's own, not new
// rows that collide with their earlier uploads.
TEST_F(SyncMergeTest, SignOutSameAccount)
{
    Device a;
    ASSERT_EQ(makeOwnCard(a, QStringLiteral("the cat")), 90000001);
    addTime(a, 100);
    ASSERT_TRUE(sync(a).ok);
    await(forgetDatabaseIdentity(a.course.db));
    a.course.exec(QStringLiteral("UPDATE user_card SET en = 'the cats' WHERE id = 90000001"));
    addTime(a, 30);
    settle({&a});
    const std::map<QString, qint64> cards = {{QStringLiteral("the cats"), 90000001}};
    EXPECT_EQ(ownCards(a), cards);
    EXPECT_EQ(accountCards(), cards);
    EXPECT_EQ(timeToday(a), 130);
    EXPECT_EQ(accountTimeToday(), 130);
}

// An own card moved to a free id, whose upload lost its answer, then edited or answered before
// the next exchange: it is not moved again, and nothing of it is lost.
TEST_F(SyncMergeTest, MovedCardLostAnswer)
{
    struct Case {
        const char *name;
        QString meanwhile;
        QString word;
        qint64 answers;
    };
    const std::vector<Case> cases = {
        {"edited", QStringLiteral("UPDATE user_card SET en = 'cats' WHERE id = 90000002"), QStringLiteral("cats"), 0},
        {"answered", QStringLiteral("UPDATE card_stat SET reponseNb = reponseNb + 1 WHERE card_id = 90000002"), QStringLiteral("cat"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshServer();
        Device a, b;
        makeOwnCard(a, QStringLiteral("apple"));
        ASSERT_TRUE(sync(a).ok);
        makeOwnCard(b, QStringLiteral("cat"));
        b.course.exec(QStringLiteral("UPDATE card_stat SET reponseNb = 1 WHERE card_id = 90000001"));
        EXPECT_FALSE(sync(b, {.loseAnswerOf = 1}).ok);
        ASSERT_EQ(ownCards(b).at(QStringLiteral("cat")), 90000002);
        b.course.exec(c.meanwhile);
        settle({&b, &a});
        const std::map<QString, qint64> cards = {{QStringLiteral("apple"), 90000001}, {c.word, 90000002}};
        EXPECT_EQ(ownCards(a), cards);
        EXPECT_EQ(ownCards(b), cards);
        EXPECT_EQ(accountCards(), cards);
        if (c.answers > 0) {
            EXPECT_EQ(server().rows(mergeEmail, "card_stat").at("90000002")["reponseNb"], c.answers);
            EXPECT_EQ(b.course.select(QStringLiteral("SELECT reponseNb FROM card_stat WHERE card_id = 90000002")).at(0).intValue("reponseNb"),
                      c.answers);
        }
    }
}

// Two devices move their own card to a free id at the same time: the id is checked again
// before the card is sent, so neither card is lost.
TEST_F(SyncMergeTest, TwoDevicesMoveAtOnce)
{
    Device a, b, c;
    makeOwnCard(c, QStringLiteral("house"));
    ASSERT_TRUE(sync(c).ok);
    makeOwnCard(a, QStringLiteral("apple"));
    makeOwnCard(b, QStringLiteral("cat"));
    // A's first exchange moves its card to 90000002; B's whole run happens before A sends it.
    ASSERT_TRUE(sync(a, {.pauseBefore = 1, .meanwhile = [&] { ASSERT_TRUE(sync(b).ok); }}).ok);
    settle({&a, &b, &c});
    const auto cards = ownCards(c);
    EXPECT_EQ(cards.size(), 3u);
    EXPECT_TRUE(cards.count(QStringLiteral("apple")) && cards.count(QStringLiteral("cat")) && cards.count(QStringLiteral("house")));
    EXPECT_EQ(ownCards(a), cards);
    EXPECT_EQ(ownCards(b), cards);
    EXPECT_EQ(accountCards(), cards);
}

// A counter written while an exchange runs keeps both devices' additions.
TEST_F(SyncMergeTest, CounterWrittenDuringExchange)
{
    Device a, b;
    addTime(a, 100);
    ASSERT_TRUE(sync(a).ok);
    ASSERT_TRUE(sync(b).ok);
    addTime(a, 10);
    ASSERT_TRUE(sync(a).ok);
    // B adds 25 s after its request left, before the answer (which brings A's 110) is applied.
    ASSERT_TRUE(sync(b, {.pauseBefore = 0, .meanwhile = [&] { addTime(b, 25); }}).ok);
    settle({&b, &a});
    EXPECT_EQ(timeToday(a), 135);
    EXPECT_EQ(timeToday(b), 135);
    EXPECT_EQ(accountTimeToday(), 135);
}

// Own categories of two devices get one id each; each device's cards stay in their category.
TEST_F(SyncMergeTest, OwnCategoriesOfTwoDevices)
{
    Device a, b;
    const auto makeCategory = [](Device &d, const QString &name) {
        d.course.exec(QStringLiteral("insert into user_category(name, father_cat_id) values(?, 'userCat_800')"), {name});
        return QString::number(90000000 + d.course.select(QStringLiteral("SELECT max(id) AS id FROM user_category")).at(0).intValue("id"));
    };
    makeOwnCard(a, QStringLiteral("bread"), makeCategory(a, QStringLiteral("Food")));
    makeOwnCard(b, QStringLiteral("to run"), makeCategory(b, QStringLiteral("Verbs")));
    ASSERT_TRUE(sync(a).ok);
    settle({&b, &a});
    for (Device *d : {&a, &b}) {
        const auto filed = d->course.select(QStringLiteral("SELECT c.name FROM user_card u JOIN user_category c ON u.category = "
                                                           "CAST(90000000 + c.id AS TEXT) WHERE u.en = ?"),
                                            {QStringLiteral("bread")});
        ASSERT_EQ(filed.size(), 1u);
        EXPECT_EQ(filed[0].textValue("name"), "Food");
        const auto verbs = d->course.select(QStringLiteral("SELECT c.name FROM user_card u JOIN user_category c ON u.category = "
                                                           "CAST(90000000 + c.id AS TEXT) WHERE u.en = ?"),
                                            {QStringLiteral("to run")});
        ASSERT_EQ(verbs.size(), 1u);
        EXPECT_EQ(verbs[0].textValue("name"), "Verbs");
        EXPECT_EQ(d->course.count("user_category"), 2);
    }
    std::set<std::string> names;
    for (const auto &[id, row] : server().rows(mergeEmail, "user_category"))
        names.insert(row.value("name", std::string()));
    EXPECT_EQ(names, (std::set<std::string>{"Food", "Verbs"}));
}

// The first answer asks for a full exchange while rows were held back: the exchange that sends
// them is the one the server asked for.
TEST_F(SyncMergeTest, FollowUpKeepsFlags)
{
    struct Case {
        const char *name;
        MergeJson flag;
        MergeJson lastSyncDate;
    };
    const std::vector<Case> cases = {
        {"client sends everything", {{"clientShouldSendAllData", true}}, -1},
        {"server sends everything", {{"serverShouldSendAllData", true}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshServer();
        Device a;
        ASSERT_TRUE(sync(a).ok);
        makeOwnCard(a, QStringLiteral("apple"));
        const size_t before = server().exchanges().size();
        server().queue({.extraMembers = c.flag});
        const SyncResult result = sync(a);
        ASSERT_TRUE(result.ok);
        ASSERT_EQ(server().exchanges().size(), before + 2);
        EXPECT_EQ(server().exchanges().back().request["info"]["lastSyncDate"], c.lastSyncDate);
        EXPECT_EQ(accountCards(), (std::map<QString, qint64>{{QStringLiteral("apple"), 90000001}}));
        // The counts and the message tell of both exchanges.
        EXPECT_EQ(result.message, QStringLiteral("Data synchronized successfully. (%1 new/modified element saved, %2 updated)")
                                      .arg(result.sent)
                                      .arg(result.received));
        qint64 sent = 0;
        for (size_t i = before; i < server().exchanges().size(); ++i) {
            for (const auto &[table, rows] : server().exchanges()[i].request["data"].items()) {
                for (const auto &row : rows)
                    sent += QString::fromStdString(row.value("name", std::string())).startsWith(QStringLiteral("syncReceipt.")) ? 0 : 1;
            }
        }
        EXPECT_EQ(result.sent, sent);
    }
}

// A database that synchronised before the device kept the account's keys: its rows are the
// account's, also those edited since the last exchange.
TEST_F(SyncMergeTest, MigratedDatabaseKnowsItsRows)
{
    Device a, b;
    makeOwnCard(a, QStringLiteral("apple"));
    ASSERT_TRUE(sync(a).ok);
    ASSERT_TRUE(sync(b).ok);
    b.course.exec(QStringLiteral("UPDATE user_card SET fr = 'pomme' WHERE id = 90000001"));
    ASSERT_TRUE(sync(b).ok);
    // A as an earlier version left it: no table of the engine's own; then edited offline.
    a.course.exec(QStringLiteral("DROP TABLE sync_known_key"));
    a.course.exec(QStringLiteral("DROP TABLE IF EXISTS sync_state"));
    a.course.exec(QStringLiteral("DROP TABLE IF EXISTS sync_upload"));
    a.course.exec(QStringLiteral("UPDATE user_card SET txt_en = 'an apple a day' WHERE id = 90000001"));
    settle({&a, &b});
    const std::map<QString, qint64> cards = {{QStringLiteral("apple"), 90000001}};
    EXPECT_EQ(ownCards(a), cards);
    EXPECT_EQ(ownCards(b), cards);
    EXPECT_EQ(accountCards(), cards);
}

// An own card waits for a database's first exchange with the account, which holds under its id
// a card with a text in common. A database that never exchanged made it: another card, moved
// away. One that an older release signed out had it from the account: the same card, edited.
TEST_F(SyncMergeTest, FirstExchangeOfAnOwnCardChangedOffline)
{
    struct Case {
        const char *name;
        bool signedOutByOlderRelease;
        std::set<QString> words;
    };
    const std::vector<Case> cases = {
        {"a database that never exchanged", false, {QStringLiteral("cat"), QStringLiteral("kitty")}},
        {"a database signed out by an older release", true, {QStringLiteral("kitty")}},
    };
    const auto words = [](const std::map<QString, qint64> &cards) {
        std::set<QString> out;
        for (const auto &[word, id] : cards)
            out.insert(word);
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshServer();
        Device a, b;
        makeOwnCard(a, QStringLiteral("cat"));
        ASSERT_TRUE(sync(a).ok);
        if (c.signedOutByOlderRelease) {
            ASSERT_TRUE(sync(b).ok);
            b.course.exec(QStringLiteral("DELETE FROM sync_info"));
            for (const char *table : {"sync_known_key", "sync_state", "sync_upload", "sync_unsure_key", "sync_left_row", "sync_claim"})
                b.course.exec(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(table));
            b.course.exec(QStringLiteral("UPDATE user_card SET en = 'kitty' WHERE id = 90000001"));
        } else {
            ASSERT_EQ(makeOwnCard(b, QStringLiteral("kitty")), 90000001);
        }
        settle({&b, &a});
        EXPECT_EQ(words(ownCards(a)), c.words);
        EXPECT_EQ(words(ownCards(b)), c.words);
        EXPECT_EQ(words(accountCards()), c.words);
    }
}

// A new device's database starts with its own first run and a last review date of its
// creation: the account keeps the earliest first run and the last real review.
TEST_F(SyncMergeTest, FirstRunAndLastReviewOfANewDevice)
{
    Device a, b;
    const QString firstRun = QString::number(QDateTime::currentMSecsSinceEpoch() - 2 * 86400000LL);
    const QString reviewed = QString::number(QDateTime::currentMSecsSinceEpoch() - 86400000LL);
    a.course.exec(QStringLiteral("UPDATE variable SET value = ? WHERE name = 'FirstRunTime'"), {firstRun});
    a.course.exec(QStringLiteral("UPDATE variable SET value = ? WHERE name = 'lastReviewDate'"), {reviewed});
    ASSERT_TRUE(sync(a).ok);
    settle({&b, &a});
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(variable(*d, QStringLiteral("FirstRunTime")), firstRun);
        EXPECT_EQ(variable(*d, QStringLiteral("lastReviewDate")), reviewed);
    }
    EXPECT_EQ(accountVariable(QStringLiteral("FirstRunTime")), firstRun);
    EXPECT_EQ(accountVariable(QStringLiteral("lastReviewDate")), reviewed);
    // A review on B moves it.
    const QString later = QString::number(QDateTime::currentMSecsSinceEpoch());
    b.course.exec(QStringLiteral("UPDATE variable SET value = ? WHERE name = 'lastReviewDate'"), {later});
    settle({&b, &a});
    EXPECT_EQ(variable(a, QStringLiteral("lastReviewDate")), later);
    EXPECT_EQ(accountVariable(QStringLiteral("lastReviewDate")), later);
}

// Totals of the application add up what each device added, under lost answers too.
TEST_F(SyncMergeTest, TotalsSumEachDevice)
{
    Device a, b;
    const auto add = [](Device &d, const QString &name, int amount) {
        d.course.exec(QStringLiteral("INSERT OR IGNORE INTO variable (name, value) VALUES (?, '0')"), {name});
        d.course.exec(QStringLiteral("UPDATE variable SET value = CAST(CAST(value AS INTEGER) + ? AS TEXT) WHERE name = ?"), {amount, name});
    };
    add(a, QStringLiteral("TotalAppTime"), 1000);
    add(a, QStringLiteral("TotalAppUsages"), 7);
    ASSERT_TRUE(sync(a).ok);
    add(b, QStringLiteral("TotalAppTime"), 300);
    add(b, QStringLiteral("TotalAppUsages"), 2);
    settle({&b, &a});
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(variable(*d, QStringLiteral("TotalAppTime")), "1300");
        EXPECT_EQ(variable(*d, QStringLiteral("TotalAppUsages")), "9");
    }
    add(a, QStringLiteral("TotalAppTime"), 45);
    add(b, QStringLiteral("TotalAppTime"), 5);
    ASSERT_TRUE(sync(a).ok);
    EXPECT_FALSE(sync(b, {.loseAnswerOf = 1}).ok);
    settle({&b, &a});
    for (Device *d : {&a, &b})
        EXPECT_EQ(variable(*d, QStringLiteral("TotalAppTime")), "1350");
    EXPECT_EQ(accountVariable(QStringLiteral("TotalAppTime")), "1350");
    EXPECT_EQ(accountVariable(QStringLiteral("TotalAppUsages")), "9");
}

// An account whose figures were written before devices kept their shares: its total and its
// day's row are the account's base, to which each device's share adds. A database that
// synchronised before shares counts as its own only what it holds above the account's value.
TEST_F(SyncMergeTest, SumsFromBeforeShares)
{
    for (const bool synchronisedBefore : {false, true}) {
        SCOPED_TRACE(synchronisedBefore ? "a database synchronised before shares" : "new databases");
        freshServer();
        const auto [from, to] = today();
        const qint64 noon = from + (to - from) / 2;
        server().putRow(mergeEmail, QStringLiteral("variable"), {{"name", "TotalAppTime"}, {"value", "1000"}});
        server().putRow(mergeEmail, QStringLiteral("stat"), {{"id", 50}, {"date", noon}, {"name", "dailyAppTime"}, {"value", "100"}});
        Device a, b;
        a.course.exec(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES ('TotalAppTime', ?)"),
                      {synchronisedBefore ? QStringLiteral("1040") : QStringLiteral("40")});
        if (synchronisedBefore) {
            // As an earlier release left it: the account's figures and 40 s added since.
            a.course.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_info (last_sync TIMESTAMP)"));
            a.course.exec(QStringLiteral("INSERT INTO sync_info (last_sync) VALUES (1000)"));
            a.course.exec(QStringLiteral("INSERT INTO stat (id, date, name, value) VALUES (50, ?, 'dailyAppTime', '100')"), {noon});
        }
        addTime(a, 40);
        b.course.exec(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES ('TotalAppTime', '5')"));
        addTime(b, 5);
        settle({&a, &b});
        for (Device *d : {&a, &b}) {
            EXPECT_EQ(variable(*d, QStringLiteral("TotalAppTime")), "1045");
            EXPECT_EQ(timeToday(*d), 145);
        }
        EXPECT_EQ(accountVariable(QStringLiteral("TotalAppTime")), "1045");
        EXPECT_EQ(accountTimeToday(), 145);
    }
}
