/*
 * Tests ContentImporter, which writes a course content JSON document of cards and categories into
 * a test CourseDb, and extractContentExportDate, which reads the export date from raw text.
 * Documents arrive either decoded, through importContent, or as raw bytes, through
 * importContentText. The tests check how each key becomes a column, that duplicates and a second
 * import leave rows already written, and that a bad document is refused with a typed error before
 * any card or category is written. The causes covered are a wrong type, a missing id, a number out
 * of range, too much depth or width, a NUL in a text, and an id outside the course's range.
 * captureError gives the thrown error's type name, empty when nothing was thrown.
 */
#include "features/content/content_importer.h"
#include "core/log.h"
#include "core/utils/bounded_json.h"
#include "support/course_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolva;
using test::await;
using json = nlohmann::ordered_json;

namespace {
// Returns an empty SqlRow when the id is absent, so checks on a missing card read null values
// instead of calling front() on an empty list.
SqlRow cardRow(test::CourseDb &c, qint64 id)
{
    const auto rows = c.select(QStringLiteral("SELECT * FROM card WHERE id = ?"), {id});
    return rows.empty() ? SqlRow() : rows.front();
}
} // namespace

TEST(ContentImporter, MapsEveryKeyWithItsConversion)
{
    test::CourseDb c;
    // The first language fills "original" and the second fills "translation", as the checks on
    // card 12 show.
    ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
    // Card 12 has string values, 13 has a real id and mixed types, 14 has renamed keys, one entry
    // is not an object, and the last reuses id 12.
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
    // Keys missing from the card leave their columns null; no link to a state is set by the
    // import.
    for (const char *column : {"txt_original", "image", "licence", "tags", "category", "row", "card_stat_id"})
        EXPECT_TRUE(dog.value(QString::fromLatin1(column)).isNull()) << column;

    const SqlRow cat = cardRow(c, 13);
    // An empty image string is stored as empty text, but an empty level and a non-numeric row
    // become null.
    EXPECT_EQ(cat.optText(QStringLiteral("image")), QString());
    EXPECT_TRUE(cat.value(QStringLiteral("level")).isNull());
    EXPECT_TRUE(cat.value(QStringLiteral("row")).isNull());
    // Values of other types are stored as text: an object as compact JSON, 3 as "3", true as
    // "true", and [1, "a"] as "[1, a]", while the string "null" becomes NULL.
    EXPECT_EQ(cat.optText(QStringLiteral("licence")), QStringLiteral(R"({"user":"ann"})"));
    EXPECT_EQ(cat.optText(QStringLiteral("tags")), QStringLiteral("3"));
    EXPECT_TRUE(cat.value(QStringLiteral("category")).isNull());
    EXPECT_EQ(cat.optText(QStringLiteral("flags")), QStringLiteral("true"));
    EXPECT_EQ(cat.optText(QStringLiteral("usage")), QStringLiteral("[1, a]"));

    const SqlRow bird = cardRow(c, 14);
    EXPECT_EQ(bird.optText(QStringLiteral("licence")), QStringLiteral("CC BY"));
    // 2.7 is cut toward zero to 2, like -2.9 to -2 in the range test.
    EXPECT_EQ(bird.optInt(QStringLiteral("lvlSpeak")), 2);
    // txt_en becomes txt_original, with its HTML kept as written.
    EXPECT_EQ(bird.optText(QStringLiteral("txt_original")), QStringLiteral("A <b>bird</b>"));

    // Cards 12, 13 and 14 are written; the non-object entry is skipped and the second id 12 is
    // dropped.
    EXPECT_EQ(c.count(QStringLiteral("card")), 3) << "the first of two cards with one id is kept";
    // The numeric category id 5 is stored as the text '5'; name comes from name_fr and the
    // priority "3" becomes 3.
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
    // The edit made after the first import survives the second one, so rows with an existing id
    // are left as they are.
    c.exec(QStringLiteral("UPDATE card SET original = 'changed' WHERE id = 1"));
    await(importer.importContent(doc));
    EXPECT_EQ(cardRow(c, 1).optText(QStringLiteral("original")), QStringLiteral("changed"));

    // Card 2 gets a state before clearing, to show that clearing keeps states.
    c.addCardStat(2);
    await(importer.clearContent());
    EXPECT_EQ(c.count(QStringLiteral("card")), 0);
    EXPECT_EQ(c.count(QStringLiteral("card_stat")), 1) << "the learner's progress stays";
    await(importer.importContent(doc));
    // Relinking gives card 2 its state back; card 1 has none and stays unlinked.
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
    // Each bad document follows a valid category, so the zero counts show that even the entries
    // before the bad one are not written.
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
    // A document with no categories key is accepted, and its extra export_date key does no harm.
    await(importer.importContent(json::parse(R"({"cards": [{"id": 7, "en": "seven"}], "export_date": 5})")));
    EXPECT_EQ(c.count(QStringLiteral("card")), 1) << "a document without categories imports its cards";
}

TEST(ContentImporter, ExportDateIsReadFromTheRawText)
{
    // Works on the raw text: a number or quoted digits are read, a null value is passed over in
    // favour of a later nested key, and an absent key gives nullopt.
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
    // Signed 64-bit bounds: both ends are stored exactly and -2.9 is cut to -2; 2^63 and above,
    // huge reals, and an id of 2^64-1 are refused instead of wrapped; row and lvlSpeak are checked
    // the same way.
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
        // A valid category and card 2 come first, so a refusal must also leave those unwritten.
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
        // Raw JSON text cannot express NaN or infinity, so these values are placed into the
        // decoded document directly.
        doc["cards"][0]["level"] = v;
        const ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        EXPECT_EQ(captureError([&] { await(importer.importContent(doc)); }).typeName,
                  QStringLiteral("ContentRangeError"));
        EXPECT_EQ(c.count(QStringLiteral("card")), 0);
    }
}

TEST(ContentImporter, DocumentsNestedPastTheLimitAreRefusedBeforeDecoding)
{
    // The three outer levels plus depth nested usage arrays; with depth = kMaxContentDepth - 3 the
    // total is exactly the limit, which is accepted, and one more level is refused.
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
        // Only the first 80 bytes are traced, since one document holds two million brackets.
        SCOPED_TRACE(k.doc.left(80).toStdString());
        test::CourseDb c;
        ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        const auto error = captureError([&] { await(importer.importContentText(k.doc)); });
        EXPECT_EQ(error.typeName, k.refused ? QStringLiteral("ContentTooDeepError") : QString()) << error.text.toStdString();
        EXPECT_EQ(c.count(QStringLiteral("card")), k.refused ? 0 : 1);
    }
}

// Ids that the course cannot hold: the learner's own range (above kUserIdBase, whose row is a
// marker), 0, negative ids and the ends of 64 bits. Content at such ids once made every new own
// card fail with a constraint error. The document is refused whole, with the reason in the log.
TEST(ContentImporter, IdsOutsideTheCoursesRangeAreRefused)
{
    struct Case {
        const char *doc;
        bool refused;
    };
    // Builds a document of category c1, card 5 and a card with the given id, so an accepted
    // document writes three rows.
    const auto card = [](const char *id) {
        return std::string(R"({"categories": [{"id": "c1"}], "cards": [{"id": 5, "en": "five"}, {"id": )") + id + R"(, "en": "x"}]})";
    };
    // Same shape with the given id on a second category.
    const auto category = [](const char *id) {
        return std::string(R"({"categories": [{"id": "c1"}, {"id": )") + id + R"(}], "cards": [{"id": 5, "en": "five"}]})";
    };
    // Card ids 1 and 89999999 pass; from 90000000 upward they are refused, quoted or not, as are
    // 0, negatives and both 64-bit ends. Category ids pass as any text, including non-numeric text
    // and the number 12; numeric text in the refused ranges is refused.
    const std::vector<std::pair<std::string, bool>> cases = {
        {card("1"), false},
        {card("89999999"), false},
        {card("90000000"), true},
        {card("90000001"), true},
        {card("\"90000001\""), true},
        {card("0"), true},
        {card("-1"), true},
        {card("-9223372036854775808"), true},
        {card("9223372036854775807"), true},
        {category("\"89999999\""), false},
        {category("\"dialog_bonus_party\""), false},
        {category("12"), false},
        {category("\"90000000\""), true},
        {category("\"90000001\""), true},
        {category("90000001"), true},
        {category("\"0\""), true},
        {category("\"-4\""), true},
        {category("\"9223372036854775807\""), true},
    };
    for (const auto &[doc, refused] : cases) {
        SCOPED_TRACE(doc);
        test::CourseDb c;
        LogCapture log;
        const ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        const auto error = captureError([&] { await(importer.importContentText(QByteArray::fromStdString(doc))); });
        EXPECT_EQ(error.typeName, refused ? QStringLiteral("ContentRefusedError") : QString()) << error.text.toStdString();
        EXPECT_EQ(c.count(QStringLiteral("card")) + c.count(QStringLiteral("category")), refused ? 0 : 3);
        bool logged = false;
        // The refusal must also be logged under the "content" tag with this French prefix and the
        // word "identifiant", and only when refused.
        for (const auto &r : log.withTag(QStringLiteral("content")))
            logged = logged || (r.message.startsWith(QStringLiteral("Contenu refusé : ")) && r.message.contains(QStringLiteral("identifiant")));
        EXPECT_EQ(logged, refused);
    }
}

// A NUL in a text of the content is refused (a text would end there on some paths and not on
// others); the texts of a card are cut at their bound, a lesson page's HTML at its own, never
// inside a character nor inside a tag, with one line in the log.
TEST(ContentImporter, TextsAreBoundedAndNoneHoldsANul)
{
    // Built through json so the NUL is written escaped and reaches the importer only after
    // decoding; the given keys are merged into category c1 and card 5.
    const auto documentWith = [](const json &cardTexts, const json &categoryTexts = json::object()) {
        json doc;
        doc["categories"] = json::array({json{{"id", "c1"}}});
        doc["categories"][0].update(categoryTexts);
        doc["cards"] = json::array({json{{"id", 5}}});
        doc["cards"][0].update(cardTexts);
        return QByteArray::fromStdString(doc.dump());
    };
    // Length 3 keeps the NUL inside; a char-pointer constructor would stop at it.
    const std::string nul("a\0b", 3);
    // A NUL is refused in a card text, a txt_ text, a tags array item, a category name and a
    // category id.
    for (const QByteArray &doc : {documentWith({{"en", nul}}), documentWith({{"txt_fr", nul}}), documentWith({{"tags", json::array({nul})}}),
                                  documentWith(json::object(), {{"name_fr", nul}}), documentWith(json::object(), {{"id", nul}})}) {
        SCOPED_TRACE(doc.toStdString());
        test::CourseDb c;
        const ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        EXPECT_EQ(captureError([&] { await(importer.importContentText(doc)); }).typeName, QStringLiteral("ContentRefusedError"));
        EXPECT_EQ(c.count(QStringLiteral("card")) + c.count(QStringLiteral("category")), 0);
    }

    struct Case {
        const char *name;
        json card;
        const char *column;
        size_t storedBytes;
        bool cut;
    };
    // 100 bytes under the page bound, yet longer than the text bound, as the case for a page's
    // translation shows.
    const std::string page(kContentPageMaxBytes - 100, 'p');
    // Worked cases: text exactly at the bound is kept whole; a megabyte is cut to the bound;
    // bound-1 'a's plus the two-byte é is cut to bound-1; bound-2 'a's plus "<b>" is cut before
    // '<'; a PAGE or PAGE_FULL original uses the page bound, and a page's translation uses the
    // text bound.
    const Case cases[] = {
        {"a text at its bound", {{"en", std::string(kContentTextMaxBytes, 'a')}}, "original", kContentTextMaxBytes, false},
        {"a megabyte of text", {{"fr", std::string(1 << 20, 'a')}}, "translation", kContentTextMaxBytes, true},
        {"cut before a character of two bytes", {{"en", std::string(kContentTextMaxBytes - 1, 'a') + "é"}}, "original",
         kContentTextMaxBytes - 1, true},
        {"cut before an unfinished tag", {{"en", std::string(kContentTextMaxBytes - 2, 'a') + "<b>bold</b>"}}, "original",
         kContentTextMaxBytes - 2, true},
        {"a lesson page's HTML whole", {{"typeCard", "PAGE"}, {"en", page}}, "original", page.size(), false},
        {"a lesson page's HTML past its bound", {{"typeCard", "PAGE_FULL"}, {"en", page + std::string(200, 'q')}}, "original",
         kContentPageMaxBytes, true},
        {"the translation of a lesson page", {{"typeCard", "PAGE"}, {"fr", page}}, "translation", kContentTextMaxBytes, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        test::CourseDb c;
        LogCapture log;
        const ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        await(importer.importContentText(documentWith(k.card)));
        const auto stored = cardRow(c, 5).optText(QString::fromLatin1(k.column));
        ASSERT_TRUE(stored);
        // Sizes are compared in UTF-8 bytes, the unit of the bounds.
        EXPECT_EQ(size_t(stored->toUtf8().size()), k.storedBytes);
        // A replacement character would show that a cut split a character.
        EXPECT_FALSE(stored->contains(QChar::ReplacementCharacter));
        bool told = false;
        // A "coupé" line in the content log must appear only when a text was cut.
        for (const auto &r : log.withTag(QStringLiteral("content")))
            told = told || r.message.contains(QStringLiteral("coupé"));
        EXPECT_EQ(told, k.cut);
    }
}

// One object of more members than any card or category has is refused while it is read: read
// into an ordered object, 40,000 members took over a second, and a 64 MiB document hours.
TEST(ContentImporter, AnObjectOfMoreMembersThanAnyCardIsRefused)
{
    // Id and en plus kMaxOutsideJsonMembers - 2 filler members, exactly the limit; the second
    // round adds one member past it.
    json card{{"id", 5}, {"en", "five"}};
    for (size_t i = 0; i < kMaxOutsideJsonMembers - 2; ++i)
        card["x" + std::to_string(i)] = 0;
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past);
        json doc{{"cards", json::array({card})}};
        if (past)
            doc["cards"][0]["one more"] = 0;
        test::CourseDb c;
        const ContentImporter importer(c.db, QStringLiteral("en"), QStringLiteral("fr"));
        EXPECT_EQ(captureError([&] { await(importer.importContentText(QByteArray::fromStdString(doc.dump()))); }).typeName,
                  past ? QStringLiteral("ContentTooWideError") : QString());
        EXPECT_EQ(c.count(QStringLiteral("card")), past ? 0 : 1);
    }
}
