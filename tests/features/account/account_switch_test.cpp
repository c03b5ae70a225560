// A change of account is all or nothing: until it completes, the course database can go back to
// what it held before the attempt, at once after a failure or at the next opening after a kill.

#include "core/database/database_connection.h"
#include "features/account/account_switch.h"
#include "support/course_db.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

using namespace tolva;
using namespace tolva::test;

namespace {

class AccountSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        course.exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('userEmail', 'l@example.com'), ('TotalAppTime', '30')"));
        course.exec(QStringLiteral("INSERT INTO user_card (id, en, fr) VALUES (90000001, 'the cat', 'le chat')"));
        course.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_known_key (table_name TEXT, id TEXT, value TEXT)"));
        course.exec(QStringLiteral("INSERT INTO sync_known_key VALUES ('user_card', '90000001', NULL)"));
        before = course.everyRow();
    }
    // What the switch's exchanges write: the other account's card, its time, another key.
    void writeTheOtherAccount()
    {
        course.exec(QStringLiteral("UPDATE variable SET value = 'm@example.com' WHERE name = 'userEmail'"));
        course.exec(QStringLiteral("UPDATE variable SET value = '80' WHERE name = 'TotalAppTime'"));
        course.exec(QStringLiteral("INSERT INTO user_card (id, en, fr) VALUES (90000002, 'the dog', 'le chien')"));
        course.exec(QStringLiteral("DELETE FROM sync_known_key"));
    }
    QString copyPath() { return accountSwitchCopyPath(course.dir.filePath(QStringLiteral("quendrel_en.db"))); }
    // The copy, and anything SQLite keeps beside it (a copy in the write-ahead log mode would
    // leave its log behind).
    QStringList copyFiles() { return QDir(course.dir.path()).entryList({QStringLiteral("quendrel_en.db.before-switch*")}, QDir::Files); }

    CourseDb course;
    std::map<QString, QStringList> before;
};

TEST_F(AccountSwitchTest, AFailedSwitchLeavesEveryRowAsBeforeTheAttempt)
{
    await(beginAccountSwitch(course.db, QStringLiteral("l@example.com"), QStringLiteral("m@example.com")));
    EXPECT_TRUE(QFileInfo(copyPath()).isFile());
    EXPECT_EQ(QFileInfo(copyPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    writeTheOtherAccount();
    ASSERT_NE(course.everyRow(), before);
    await(rollBackAccountSwitch(course.db));
    EXPECT_EQ(course.everyRow(), before);
    EXPECT_EQ(copyFiles(), QStringList());
}

// The application dies between the switch's exchanges: the next opening finds the previous
// account and its rows, unless the device had recorded the new account (the switch completed).
TEST_F(AccountSwitchTest, ASwitchTheApplicationDiedInGoesBackAtTheNextOpening)
{
    struct Case {
        const char *name;
        std::optional<QString> deviceAccount;
        AccountSwitchRecovery recovery;
        bool asBefore;
    };
    const std::vector<Case> cases = {
        {"the device still names the previous account", QStringLiteral("l@example.com"), AccountSwitchRecovery::rolledBack, true},
        {"the device named no account", std::nullopt, AccountSwitchRecovery::rolledBack, true},
        {"the device recorded the new account", QStringLiteral("M@example.com"), AccountSwitchRecovery::completed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(beginAccountSwitch(course.db, QStringLiteral("l@example.com"), QStringLiteral("m@example.com")));
        writeTheOtherAccount();
        const auto after = course.everyRow();
        // Killed: the next start opens the file anew.
        await(course.db->close());
        course.db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(course.dir.filePath(QStringLiteral("quendrel_en.db"))));
        EXPECT_EQ(await(recoverAccountSwitch(course.db, c.deviceAccount)), c.recovery);
        auto now = course.everyRow();
        if (c.asBefore) {
            EXPECT_EQ(now, before);
        } else {
            now.erase(QStringLiteral("account_switch"));
            auto expected = after;
            expected.erase(QStringLiteral("account_switch"));
            EXPECT_EQ(now, expected);
            EXPECT_TRUE(course.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'account_switch'")).empty());
        }
        EXPECT_EQ(copyFiles(), QStringList());
        // Opened again: nothing more to do.
        EXPECT_EQ(await(recoverAccountSwitch(course.db, c.deviceAccount)), AccountSwitchRecovery::none);
        // Back to the start for the next case.
        if (!c.asBefore) {
            course.exec(QStringLiteral("UPDATE variable SET value = 'l@example.com' WHERE name = 'userEmail'"));
            course.exec(QStringLiteral("UPDATE variable SET value = '30' WHERE name = 'TotalAppTime'"));
            course.exec(QStringLiteral("DELETE FROM user_card WHERE id = 90000002"));
            course.exec(QStringLiteral("INSERT INTO sync_known_key VALUES ('user_card', '90000001', NULL)"));
        }
    }
}

// A copy that cannot be read is never written over the database.
TEST_F(AccountSwitchTest, ADamagedCopyIsNotWrittenBack)
{
    await(beginAccountSwitch(course.db, QStringLiteral("l@example.com"), QStringLiteral("m@example.com")));
    writeTheOtherAccount();
    const auto after = course.everyRow();
    QFile copy(copyPath());
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write("not a database");
    copy.close();
    EXPECT_ANY_THROW(await(rollBackAccountSwitch(course.db)));
    EXPECT_EQ(course.everyRow(), after);
}

} // namespace
