/*
 * Tests the repository for learner cards and categories. Each card is written twice: as an encoded
 * user_card row in columns named by the course's languages, and as a plain card row that screens
 * read. The tests cover text encoding, id allocation starting at 90000001, rollback of a failed
 * create, checking of language codes, edits of content cards, and category listing.
 */
#include "features/user_cards_screens/user_cards_providers.h"

#include "features/product/current_course.h"
#include "core/errors.h"
#include "features/learning_screens/session_fixture.h"
#include "features/localization/app_locale.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class UserCardsTest : public SessionTest {
protected:
    // Every input goes to category "90000001" at level 3 unless a test changes it.
    UserCardInput input(QString word, QString translation)
    {
        UserCardInput in;
        in.word = std::move(word);
        in.translation = std::move(translation);
        in.categoryId = QStringLiteral("90000001");
        in.level = 3;
        return in;
    }
    // Expects exactly one row; on any other count it returns an empty SqlRow so the test can go on
    // to report more.
    SqlRow row(const QString &sql, SqlArgs args = {})
    {
        const SqlRows rows = select(sql, std::move(args));
        EXPECT_EQ(rows.size(), 1u) << sql.toStdString();
        return rows.empty() ? SqlRow() : rows.front();
    }
};

// storedText first turns each line break (\n, \r\n or \r) into "<br />" and then percent-encodes
// it. For example, "a\r\nb\rc" becomes "a<br />b<br />c", then "a%3Cbr%20/%3Eb%3Cbr%20/%3Ec".
// Spaces, '%', '<' and non-ASCII UTF-8 bytes are encoded; the listed punctuation stays.
// displayText only replaces the line breaks. Both pass nullopt through.
TEST_F(UserCardsTest, TextEncodings)
{
    struct Case {
        QString text;
        QString stored;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"hello\nworld", "hello%3Cbr%20/%3Eworld", "hello<br />world"},
        {"a\r\nb\rc", "a%3Cbr%20/%3Eb%3Cbr%20/%3Ec", "a<br />b<br />c"},
        {"It's 100% <b>", "It's%20100%25%20%3Cb%3E", "It's 100% <b>"},
        {"été", "%C3%A9t%C3%A9", "été"},
        {"a@b!#$&'()*+,-./:;=?_~", "a@b!#$&'()*+,-./:;=?_~", "a@b!#$&'()*+,-./:;=?_~"},
        {"日本", "%E6%97%A5%E6%9C%AC", "日本"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UserCardsRepository::storedText(c.text), c.stored) << c.text.toStdString();
        EXPECT_EQ(UserCardsRepository::displayText(c.text), c.shown) << c.text.toStdString();
    }
    EXPECT_EQ(UserCardsRepository::storedText(std::nullopt), std::nullopt);
    EXPECT_EQ(UserCardsRepository::displayText(std::nullopt), std::nullopt);
}

TEST_F(UserCardsTest, CreateWritesTheLearnerRowAndItsDisplayRow)
{
    // The learned language "en" and translation language "fr" name the columns en, txt_en, fr and
    // txt_fr.
    UserCardsRepository repo(db, QStringLiteral("en"), QStringLiteral("fr"));
    NoticeLog notices(*db);
    UserCardInput in = input(QStringLiteral("hello\nworld"), QStringLiteral("bonjour le monde"));
    in.example = QStringLiteral("It's 100%");
    const qint64 id = wait(repo.createCard(in));
    EXPECT_EQ(id, 90000001) << "after the marker row 90000000";

    const SqlRow user = row(QStringLiteral("SELECT * FROM user_card WHERE id = ?"), {id});
    EXPECT_EQ(user.optText("en"), QStringLiteral("hello%3Cbr%20/%3Eworld"));
    EXPECT_EQ(user.optText("txt_en"), QStringLiteral("It's%20100%25"));
    EXPECT_EQ(user.optText("fr"), QStringLiteral("bonjour%20le%20monde"));
    EXPECT_EQ(user.optText("txt_fr"), std::nullopt);
    EXPECT_EQ(user.optText("category"), QStringLiteral("90000001"));
    EXPECT_EQ(user.optInt("level"), 3);
    // A new card starts with sound "discard" in both rows.
    EXPECT_EQ(user.optText("sound"), QStringLiteral("discard"));

    const SqlRow card = row(QStringLiteral("SELECT * FROM card WHERE id = ?"), {id});
    EXPECT_EQ(card.optText("original"), QStringLiteral("hello<br />world"));
    EXPECT_EQ(card.optText("txt_original"), QStringLiteral("It's 100%"));
    EXPECT_EQ(card.optText("translation"), QStringLiteral("bonjour le monde"));
    EXPECT_EQ(card.optText("txt_translation"), std::nullopt);
    EXPECT_EQ(card.optText("sound"), QStringLiteral("discard"));
    EXPECT_EQ(card.optInt("level"), 3);
    // Lets the change notices arrive before they are counted: one for each table written.
    processEvents();
    EXPECT_EQ(notices.countOf("user_card"), 1);
    EXPECT_EQ(notices.countOf("card"), 1);

    EXPECT_EQ(wait(repo.createCard(input(QStringLiteral("b"), QStringLiteral("b")))), 90000002);
}

TEST_F(UserCardsTest, AFailedCreateLeavesNoLearnerRowBehind)
{
    UserCardsRepository repo(db, QStringLiteral("en"), QStringLiteral("fr"));
    // The display row cannot be written.
    exec(QStringLiteral("CREATE TRIGGER refuse_display BEFORE INSERT ON card WHEN NEW.id > 90000000 BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_ANY_THROW(wait(repo.createCard(input(QStringLiteral("a"), QStringLiteral("b")))));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM user_card WHERE id <> 90000000")), 0);
}

// Course content with cards in the learner's range, or a table that an earlier release let a
// row at the end of the 64-bit range into: a new card or category still takes a free id, and
// nothing of the course's moves.
TEST_F(UserCardsTest, ANewCardOrCategoryTakesAFreeIdWhateverHoldsTheRange)
{
    // Ids skip occupied rows: course cards at 90000001 and 90000002 push the first card to
    // 90000003. A row at the largest 64-bit id does not push allocation past it, so the next card
    // is still 90000001 and the next category row is 1, returned as 90000000 + 1.
    struct Case {
        const char *name;
        QString setUp;
        qint64 card;
        qint64 category;
    };
    const std::vector<Case> cases = {
        {"course cards in the range", "INSERT INTO card (id, original) VALUES (90000001, 'course'), (90000002, 'course')", 90000003, 1},
        {"a course card at the end of the range", "INSERT INTO card (id, original) VALUES (9223372036854775807, 'course')", 90000001, 1},
        {"own rows at the end of the range",
         "INSERT INTO user_card (id, en) VALUES (9223372036854775807, 'x'); INSERT INTO user_category (id, name) VALUES "
         "(9223372036854775807, 'x')",
         90000001, 1},
    };
    for (const Case &c : cases) {
        // Clears learner rows and resets the AUTOINCREMENT counters in sqlite_sequence, so each
        // case starts from the same counters.
        for (const char *clean : {"DELETE FROM user_card WHERE id <> 90000000", "DELETE FROM card WHERE id > 90000000",
                                  "DELETE FROM user_category", "DELETE FROM sqlite_sequence WHERE name IN ('user_card', 'user_category')"})
            exec(QString::fromLatin1(clean));
        // The set-up is split into single statements and run one at a time.
        for (const QString &statement : c.setUp.split(QStringLiteral("; ")))
            exec(statement);
        const qint64 courseRows = scalar(QStringLiteral("SELECT COUNT(*) FROM card WHERE original = 'course'"));
        UserCardsRepository repo(db, QStringLiteral("en"), QStringLiteral("fr"));
        EXPECT_EQ(wait(repo.createCard(input(QStringLiteral("a"), QStringLiteral("b")))), c.card) << c.name;
        EXPECT_EQ(wait(repo.createCategory(QStringLiteral("mine"))), QString::number(90000000 + c.category)) << c.name;
        // Again: the one made just now is taken.
        EXPECT_EQ(wait(repo.createCard(input(QStringLiteral("c"), QStringLiteral("d")))), c.card + 1) << c.name;
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM card WHERE original = 'course'")), courseRows) << c.name;
    }
}

TEST_F(UserCardsTest, LanguageCodesAreCheckedBeforeTheyNameColumns)
{
    // Codes with upper case, quotes, the wrong length, an empty value or SQL are all refused at
    // construction, for both the learned and the translation code.
    for (const char *code : {"EN", "e\"n", "esperanto", "", "en; DROP TABLE card", "e"})
        EXPECT_THROW(UserCardsRepository(db, QStringLiteral("en"), QString::fromUtf8(code)), ArgumentError) << code;
    EXPECT_THROW(UserCardsRepository(db, QStringLiteral("En"), QStringLiteral("fr")), ArgumentError);

    // Well formed, but user_card has no such column.
    UserCardsRepository repo(db, QStringLiteral("en"), QStringLiteral("xx"));
    EXPECT_THROW(wait(repo.createCard(input(QStringLiteral("a"), QStringLiteral("b")))), ArgumentError);
    EXPECT_THROW(wait(repo.updateCard(5, input(QStringLiteral("a"), QStringLiteral("b")))), ArgumentError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM user_card WHERE id <> 90000000")), 0);
}

TEST_F(UserCardsTest, ColumnsFollowTheCourse)
{
    struct Case {
        QString target;
        QString learned;
    };
    // Target languages ja and zh name the columns jp and cn; the others name a column of their own
    // code.
    const std::vector<Case> cases = {{"ja", "jp"}, {"zh", "cn"}, {"en", "en"}, {"es", "es"}};
    for (const Case &c : cases) {
        makeContainer();
        container->readNotifier(targetLanguageProvider).set(c.target);
        const auto repo = container->read(userCardsRepositoryProvider);
        const QString translation = container->read(translationLanguageProvider);
        EXPECT_EQ(repo->learnedColumn(), c.learned);
        EXPECT_EQ(repo->translationColumn(), translation);
        const qint64 id = wait(repo->createCard(input(QStringLiteral("word ") + c.target, QStringLiteral("w"))));
        const SqlRow user = row(QStringLiteral("SELECT * FROM user_card WHERE id = ?"), {id});
        EXPECT_EQ(user.optText(c.learned), QStringLiteral("word%20") + c.target) << c.target.toStdString();
        // When the code is mapped, the raw target code must not appear as a column.
        if (c.learned != c.target)
            EXPECT_FALSE(user.contains(c.target)) << "no column named " << c.target.toStdString();
    }
}

// A first edit of a content card creates user_card row 5, copying usage, genre, image, licence and
// tags from the card, and links the card row to it. A later edit with no sound decision keeps the
// stored "keep"; keepSound false turns both rows to "discard".
TEST_F(UserCardsTest, EditingAContentCardTwice)
{
    exec(QStringLiteral("INSERT INTO card (id, original, translation, usage, genre, image, licence, tags, sound, category, level) "
                        "VALUES (5, 'chat', 'cat', 'noun', 'm', 'cat.jpg', 'cc-by', 'animals', 'cat.mp3', '12', 1)"));
    UserCardsRepository repo(db, QStringLiteral("fr"), QStringLiteral("en"));

    UserCardInput first = input(QStringLiteral("chat\nnoir"), QStringLiteral("black cat"));
    first.keepSound = true;
    wait(repo.updateCard(5, first));
    SqlRow user = row(QStringLiteral("SELECT * FROM user_card WHERE id = 5"));
    EXPECT_EQ(user.optText("fr"), QStringLiteral("chat%3Cbr%20/%3Enoir"));
    EXPECT_EQ(user.optText("en"), QStringLiteral("black%20cat"));
    EXPECT_EQ(user.optText("sound"), QStringLiteral("keep"));
    for (const auto &[column, value] : std::vector<std::pair<const char *, const char *>>{
             {"usage", "noun"}, {"genre", "m"}, {"image", "cat.jpg"}, {"licence", "cc-by"}, {"tags", "animals"}})
        EXPECT_EQ(user.optText(QString::fromLatin1(column)), QString::fromLatin1(value)) << column;
    SqlRow card = row(QStringLiteral("SELECT * FROM card WHERE id = 5"));
    EXPECT_EQ(card.optText("original"), QStringLiteral("chat<br />noir"));
    EXPECT_EQ(card.optText("linked_card"), QStringLiteral("5"));
    EXPECT_EQ(card.optText("sound"), QStringLiteral("keep"));

    UserCardInput second = input(QStringLiteral("chaton"), QStringLiteral("kitten"));
    second.categoryId = QStringLiteral("13");
    second.level = 2;
    wait(repo.updateCard(5, second)); // no sound decision
    user = row(QStringLiteral("SELECT * FROM user_card WHERE id = 5"));
    EXPECT_EQ(user.optText("fr"), QStringLiteral("chaton"));
    EXPECT_EQ(user.optText("sound"), QStringLiteral("keep")) << "kept";
    EXPECT_EQ(user.optText("category"), QStringLiteral("13"));
    card = row(QStringLiteral("SELECT * FROM card WHERE id = 5"));
    EXPECT_EQ(card.optText("original"), QStringLiteral("chaton"));
    EXPECT_EQ(card.optText("translation"), QStringLiteral("kitten"));
    EXPECT_EQ(card.optInt("level"), 2);
    EXPECT_EQ(card.optText("linked_card"), QStringLiteral("5"));
    EXPECT_EQ(card.optText("sound"), QStringLiteral("keep")) << "kept";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM user_card WHERE id = 5")), 1);

    UserCardInput third = second;
    third.keepSound = false;
    wait(repo.updateCard(5, third));
    EXPECT_EQ(row(QStringLiteral("SELECT sound FROM user_card WHERE id = 5")).optText("sound"), QStringLiteral("discard"));
    EXPECT_EQ(row(QStringLiteral("SELECT sound FROM card WHERE id = 5")).optText("sound"), QStringLiteral("discard"));

    // A first edit without a card row copies nothing and stores no sound.
    wait(repo.updateCard(77, input(QStringLiteral("x"), QStringLiteral("y"))));
    user = row(QStringLiteral("SELECT * FROM user_card WHERE id = 77"));
    EXPECT_EQ(user.optText("sound"), std::nullopt);
    EXPECT_EQ(user.optText("tags"), std::nullopt);
}

// New categories return 90000000 plus their row id and hang under 'userCat_800'. The listing holds
// the learner's categories and 'userCat_800', but not course category '12'; the ids are sorted so
// the check does not depend on the listing's order.
TEST_F(UserCardsTest, CategoriesOfTheLearner)
{
    exec(QStringLiteral("INSERT INTO category (id, name, father_cat_id, priority) VALUES ('userCat_800', 'My cards', NULL, 9)"));
    exec(QStringLiteral("INSERT INTO category (id, name, father_cat_id, priority) VALUES ('12', 'Food', NULL, 1)"));
    makeContainer();
    const auto repo = container->read(userCardsRepositoryProvider);
    NoticeLog notices(*db);
    EXPECT_EQ(wait(repo->createCategory(QStringLiteral("Verbs"))), QStringLiteral("90000001"));
    EXPECT_EQ(wait(repo->createCategory(QStringLiteral("Food"))), QStringLiteral("90000002"));
    processEvents();
    EXPECT_EQ(notices.countOf("user_category"), 2);
    EXPECT_EQ(row(QStringLiteral("SELECT * FROM user_category WHERE id = 1")).optText("father_cat_id"), QStringLiteral("userCat_800"));

    QStringList ids;
    for (const CategoryRow &c : await(container->readFuture(userCategoriesProvider)))
        ids.append(c.id);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"90000001", "90000002", "userCat_800"}));
}

} // namespace
