#include "features/content/content_importer.h"
#include "support/course_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolva;
using test::await;
using json = nlohmann::ordered_json;

namespace {
SqlRow cardRow(test::CourseDb &c, qint64 id)
{
    const auto rows = c.select(QStringLiteral("SELECT * FROM card WHERE id = ?"), {id});
    return rows.empty() ? SqlRow() : rows.front();
}
} // namespace

TEST(ContentImporter, MapsEveryKeyWithItsConversion)
{
    test::CourseDb c;
    ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
    await(importer.importContent(json::parse(R"({
        "cards": [
            {"id": "12", "en": "dog", "fr": "chien", "level": "2"},
            {"id": 13.9, "en": "cat", "image": "", "level": "", "row": "two", "licence": {"user": "ann"}, "tags": 3,
             "category": "null", "flags": true, "usage": [1, "a"]},
            {"id": 14, "en": "bird", "licence": "CC BY", "lvlSpeak": 2.7, "txt_en": "A <b>bird</b>", "de": "Vogel"},
            "not an object",
            {"id": 12, "en": "duplicate", "fr": "doublon"}
        ],
        "categories": [{"id": 5, "name_fr": "Animaux", "name_en": "Animals", "priority": "3", "child_count": 0}]
    })")));

    const SqlRow dog = cardRow(c, 12);
    EXPECT_EQ(dog.optText(QStringLiteral("original")), QStringLiteral("dog"));
    EXPECT_EQ(dog.optText(QStringLiteral("translation")), QStringLiteral("chien"));
    EXPECT_EQ(dog.optInt(QStringLiteral("level")), 2);
    for (const char *column : {"txt_original", "image", "licence", "tags", "category", "row", "card_stat_id"})
        EXPECT_TRUE(dog.value(QString::fromLatin1(column)).isNull()) << column;

    const SqlRow cat = cardRow(c, 13);
    EXPECT_EQ(cat.optText(QStringLiteral("image")), QString());
    EXPECT_TRUE(cat.value(QStringLiteral("level")).isNull());
    EXPECT_TRUE(cat.value(QStringLiteral("row")).isNull());
    EXPECT_EQ(cat.optText(QStringLiteral("licence")), QStringLiteral(R"({"user":"ann"})"));
    EXPECT_EQ(cat.optText(QStringLiteral("tags")), QStringLiteral("3"));
    EXPECT_TRUE(cat.value(QStringLiteral("category")).isNull());
    EXPECT_EQ(cat.optText(QStringLiteral("flags")), QStringLiteral("true"));
    EXPECT_EQ(cat.optText(QStringLiteral("usage")), QStringLiteral("[1, a]"));

    const SqlRow bird = cardRow(c, 14);
    EXPECT_EQ(bird.optText(QStringLiteral("licence")), QStringLiteral("CC BY"));
    EXPECT_EQ(bird.optInt(QStringLiteral("lvlSpeak")), 2);
    EXPECT_EQ(bird.optText(QStringLiteral("txt_original")), QStringLiteral("A <b>bird</b>"));

    EXPECT_EQ(c.count(QStringLiteral("card")), 3) << "the first of two cards with one id is kept";
    const auto cat5 = c.select(QStringLiteral("SELECT * FROM category WHERE id = '5'"));
    ASSERT_EQ(cat5.size(), 1u);
    EXPECT_EQ(cat5.front().optText(QStringLiteral("name")), QStringLiteral("Animaux"));
    EXPECT_EQ(cat5.front().optInt(QStringLiteral("priority")), 3);
}

TEST(ContentImporter, ImportingTwiceChangesNothingUntilCleared)
{
    test::CourseDb c;
    ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
    const json doc = json::parse(R"({"cards": [{"id": 1, "en": "one"}, {"id": 2, "en": "two"}]})");
    await(importer.importContent(doc));
    c.exec(QStringLiteral("UPDATE card SET original = 'changed' WHERE id = 1"));
    await(importer.importContent(doc));
    EXPECT_EQ(cardRow(c, 1).optText(QStringLiteral("original")), QStringLiteral("changed"));

    c.addCardStat(2);
    await(importer.clearContent());
    EXPECT_EQ(c.count(QStringLiteral("card")), 0);
    EXPECT_EQ(c.count(QStringLiteral("card_stat")), 1) << "the learner's progress stays";
    await(importer.importContent(doc));
    await(importer.relinkCardStats());
    EXPECT_EQ(cardRow(c, 1).optText(QStringLiteral("original")), QStringLiteral("one"));
    EXPECT_EQ(cardRow(c, 2).optInt(QStringLiteral("card_stat_id")), 2);
    EXPECT_TRUE(cardRow(c, 1).value(QStringLiteral("card_stat_id")).isNull());
}

TEST(ContentImporter, BadDocumentsFailBeforeAnythingIsWritten)
{
    struct Case {
        const char *doc;
        const char *error;
    };
    for (const auto &k : std::vector<Case>{
             {R"({"categories": [{"id": "1"}], "cards": {"id": 1}})", "ContentTypeError"},
             {R"({"categories": [{"id": "1"}], "cards": [{"id": 1}, {"id": "x"}]})", "ContentNullValueError"},
             {R"({"categories": [{"id": "1"}, {"id": "null"}]})", "ContentNullValueError"},
             {R"({"categories": [{"id": "1"}, {"name_fr": "sans id"}]})", "ContentNullValueError"},
         }) {
        SCOPED_TRACE(k.doc);
        test::CourseDb c;
        ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        const auto error = captureError([&] { await(importer.importContent(json::parse(k.doc))); });
        EXPECT_EQ(error.typeName, QString::fromLatin1(k.error));
        EXPECT_EQ(c.count(QStringLiteral("card")), 0);
        EXPECT_EQ(c.count(QStringLiteral("category")), 0);
    }
    test::CourseDb c;
    ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
    await(importer.importContent(json::parse(R"({"cards": [{"id": 7, "en": "seven"}], "export_date": 5})")));
    EXPECT_EQ(c.count(QStringLiteral("card")), 1) << "a document without categories imports its cards";
}

TEST(ContentImporter, ExportDateIsReadFromTheRawText)
{
    EXPECT_EQ(extractContentExportDate(R"({"cards": [], "export_date": 1796860800000})"), 1796860800000);
    EXPECT_EQ(extractContentExportDate(R"({"export_date" : "42", "x": 1})"), 42);
    EXPECT_EQ(extractContentExportDate(R"({"export_date": null, "a": {"export_date": 7}})"), 7);
    EXPECT_EQ(extractContentExportDate(R"({"cards": []})"), std::nullopt);
}

TEST(ContentImporter, NumbersNoIntegerHoldsAreRefusedNotWrapped)
{
    struct Case {
        const char *card;
        std::optional<qint64> level; // the stored level; none: the document is refused
    };
    for (const auto &k : std::vector<Case>{
             {R"({"id": 1, "level": 9223372036854775807})", 9223372036854775807LL},
             {R"({"id": 1, "level": -9223372036854775808})", std::numeric_limits<qint64>::min()},
             {R"({"id": 1, "level": -2.9})", -2},
             {R"({"id": 1, "level": 9223372036854775808})", std::nullopt},
             {R"({"id": 1, "level": 18446744073709551615})", std::nullopt},
             {R"({"id": 1, "level": 123456789012345678901234567890})", std::nullopt},
             {R"({"id": 1, "level": 1e300})", std::nullopt},
             {R"({"id": 1, "level": -1e19})", std::nullopt},
             {R"({"id": 18446744073709551615, "en": "wrapped to -1"})", std::nullopt},
             {R"({"id": 1, "row": 1e19})", std::nullopt},
             {R"({"id": 1, "lvlSpeak": 9.3e18})", std::nullopt},
         }) {
        SCOPED_TRACE(k.card);
        test::CourseDb c;
        ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        const QByteArray doc = QByteArray(R"({"categories": [{"id": "1"}], "cards": [{"id": 2}, )") + k.card + "]}";
        const auto error = captureError([&] { await(importer.importContentText(doc)); });
        if (k.level) {
            EXPECT_TRUE(error.typeName.isEmpty()) << error.text.toStdString();
            EXPECT_EQ(cardRow(c, 1).optInt(QStringLiteral("level")), k.level);
        } else {
            EXPECT_EQ(error.typeName, QStringLiteral("ContentRangeError"));
            EXPECT_EQ(c.count(QStringLiteral("card")) + c.count(QStringLiteral("category")), 0) << "nothing is written";
        }
    }
    // Reals that are no number at all only reach the importer from a decoded document.
    for (const double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        test::CourseDb c;
        json doc = json::parse(R"({"cards": [{"id": 1}]})");
        doc["cards"][0]["level"] = v;
        const ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        EXPECT_EQ(captureError([&] { await(importer.importContent(doc)); }).typeName,
                  QStringLiteral("ContentRangeError"));
        EXPECT_EQ(c.count(QStringLiteral("card")), 0);
    }
}

TEST(ContentImporter, DocumentsNestedPastTheLimitAreRefusedBeforeDecoding)
{
    auto nested = [](int depth) {
        return QByteArray(R"({"cards": [{"id": 1, "en": "one", "usage": )") + QByteArray(depth, '[') + QByteArray(depth, ']') +
               "}]}";
    };
    // The document, the list and the card are three levels already.
    struct Case {
        QByteArray doc;
        bool refused;
    };
    for (const auto &k : std::vector<Case>{
             {nested(kMaxContentDepth - 3), false},
             {nested(kMaxContentDepth - 2), true},
             {nested(1000000), true}, // far past what the stack would survive in a recursive walk
             // Brackets and escaped quotes inside texts are no nesting.
             {QByteArray(R"({"cards": [{"id": 1, "en": "\"[[[)") + QByteArray(200, '[') + R"(\\", "fr": "\\\"{{{"}]})", false},
         }) {
        SCOPED_TRACE(k.doc.left(80).toStdString());
        test::CourseDb c;
        ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        const auto error = captureError([&] { await(importer.importContentText(k.doc)); });
        EXPECT_EQ(error.typeName, k.refused ? QStringLiteral("ContentTooDeepError") : QString()) << error.text.toStdString();
        EXPECT_EQ(c.count(QStringLiteral("card")), k.refused ? 0 : 1);
    }
}
