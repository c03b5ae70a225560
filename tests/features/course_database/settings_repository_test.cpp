/*
 * Tests the settings repository over a course database built for each test. They check that a
 * rewrite with an unchanged value runs no statement, that the typed getters fall back to their
 * defaults on absent or unparsable values, that the sound-effects default is written back, and
 * that the uid prefers a device-local param over the synchronised variable.
 */
#include "features/course_database/settings_repository.h"
#include "support/course_db.h"

#include <gtest/gtest.h>

using namespace tolva;
using test::await;

namespace {
// Counts the notices of one table, which every statement of the runner sends.
struct TableNotices {
    // Subscribes to change notices for the one table and adds one to `count` for each notice
    // delivered. The lambda captures `this`, so the object must stay where it was built while it
    // listens.
    explicit TableNotices(AppDatabase &db, const QString &table)
    {
        _sub = db.tableUpdates().listen({table}, [this](const QSet<QString> &) { ++count; });
    }
    int count = 0;
    TableSubscription _sub;
};
} // namespace

// The first write of "Level" must send at least one notice. Writing the same value again must send
// none, because the repository compares before it writes.
TEST(SettingsRepository, SetVariableWritesOnlyWhatChanged)
{
    test::CourseDb c;
    SettingsRepository settings(c.db);
    TableNotices notices(*c.db, QStringLiteral("variable"));

    await(settings.setVariable(QStringLiteral("Level"), QStringLiteral("3")));
    // Notices are counted only after pending events run, so each count is read after
    // processEvents.
    test::processEvents();
    const int afterFirst = notices.count;
    EXPECT_GT(afterFirst, 0);
    await(settings.setVariable(QStringLiteral("Level"), QStringLiteral("3")));
    test::processEvents();
    EXPECT_EQ(notices.count, afterFirst) << "the same value runs no statement";
    EXPECT_EQ(await(settings.level()), 3);

    // A variable that was never written reads as nullopt, not as an empty string.
    EXPECT_EQ(await(settings.getVariable(QStringLiteral("speechSpeed"))), std::nullopt);
    await(settings.setVariable(QStringLiteral("speechSpeed"), QStringLiteral("1.5")));
    EXPECT_EQ(await(settings.getVariable(QStringLiteral("speechSpeed"))), QStringLiteral("1.5"));
}

TEST(SettingsRepository, TypedGettersFallBackToTheirDefaults)
{
    test::CourseDb c;
    SettingsRepository settings(c.db);
    // learningObjective() gives "travel" when nothing is stored, while chosenLearningObjective()
    // keeps the absence.
    EXPECT_EQ(await(settings.learningObjective()), QStringLiteral("travel"));
    // Only the level correction takes the default: no screen shows a choice never made.
    EXPECT_EQ(await(settings.chosenLearningObjective()), std::nullopt);
    // A stored empty string counts as no choice, the same as a missing row.
    await(settings.setVariable(QStringLiteral("learningObjective"), QString()));
    EXPECT_EQ(await(settings.chosenLearningObjective()), std::nullopt);
    await(settings.setVariable(QStringLiteral("learningObjective"), QStringLiteral("exam")));
    EXPECT_EQ(await(settings.chosenLearningObjective()), QStringLiteral("exam"));
    EXPECT_EQ(await(settings.level()), 0);
    // "3.5", "abc" and "" are not whole numbers, so level() returns its default of 0 for each.
    for (const char *stored : {"3.5", "abc", ""}) {
        await(settings.setVariable(QStringLiteral("Level"), QString::fromLatin1(stored)));
        EXPECT_EQ(await(settings.level()), 0) << stored;
    }
    // Anything but exactly "true" or "false" reads as the default.
    for (const char *stored : {"TRUE", "1", "yes"}) {
        await(settings.setVariable(QStringLiteral("isImagesEnabled"), QString::fromLatin1(stored)));
        await(settings.setVariable(QStringLiteral("isDarkModeEnabled"), QString::fromLatin1(stored)));
        EXPECT_TRUE(await(settings.imagesEnabled())) << stored;
        EXPECT_FALSE(await(settings.darkModeEnabled())) << stored;
    }
    // setVariableBool stores a value that imagesEnabled() reads as false, unlike the loose strings
    // above.
    await(settings.setVariableBool(QStringLiteral("isImagesEnabled"), false));
    EXPECT_FALSE(await(settings.imagesEnabled()));
    EXPECT_FALSE(await(settings.gameServicesEnabled()));
    EXPECT_TRUE(await(settings.localNotificationsActivated()));
    EXPECT_TRUE(await(settings.exampleOnFrontEnabled()));
    EXPECT_TRUE(await(settings.transcriptionEnabled()));
}

// After the row is deleted, reading soundEffectsEnabled() gives true and also stores "true", so
// the raw variable is present afterwards.
TEST(SettingsRepository, SoundEffectsDefaultIsWrittenBack)
{
    test::CourseDb c;
    SettingsRepository settings(c.db);
    // The row is removed with raw SQL so the repository finds no stored value.
    c.exec(QStringLiteral("DELETE FROM variable WHERE name = 'soundEffectsEnabled'"));
    EXPECT_TRUE(await(settings.soundEffectsEnabled()));
    EXPECT_EQ(await(settings.getVariable(QStringLiteral("soundEffectsEnabled"))), QStringLiteral("true"));
}

// uid() uses the local param when one exists and falls back to the "uid" variable once it is
// removed.
TEST(SettingsRepository, LocalParamsAndUid)
{
    test::CourseDb c;
    SettingsRepository settings(c.db);
    await(settings.setVariable(QStringLiteral("uid"), QStringLiteral("from-variable")));
    EXPECT_EQ(await(settings.uid()), QStringLiteral("from-variable"));
    await(settings.setLocalParam(QStringLiteral("uid"), QStringLiteral("local")));
    EXPECT_EQ(await(settings.uid()), QStringLiteral("local"));
    await(settings.removeLocalParam(QStringLiteral("uid")));
    EXPECT_EQ(await(settings.localParam(QStringLiteral("uid"))), std::nullopt);
    EXPECT_EQ(await(settings.uid()), QStringLiteral("from-variable"));
}
