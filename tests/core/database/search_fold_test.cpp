#include "core/database/search_fold.h"
#include "core/database/database_errors.h"
#include "features/course_database/db_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

using namespace tolva;
using namespace tolva::test;

namespace {

// Text and folded form. Apostrophe variants, decorated, circled and full-width Latin
// letters, ligatures and digraphs.
const std::pair<QString, QString> kFoldCases[] = {
    {QStringLiteral("Élève\u2019s"), QStringLiteral("ELEVE'S")},
    {QStringLiteral("straße"), QStringLiteral("STRASE")},
    {QStringLiteral("Œuvre"), QStringLiteral("OEUVRE")},
    {QStringLiteral("e\u0301"), QStringLiteral("E")},
    {QStringLiteral("À Ⓐ Ａ Ą"), QStringLiteral("A A A A")},
    {QStringLiteral("ça, søster"), QStringLiteral("CA, SOSTER")},
    {QStringLiteral("Æsir œuf ﬁn ǈubav Þor"), QStringLiteral("AESIR OEUF FIN LJUBAV THOR")},
    {QStringLiteral("a\u00A0b"), QStringLiteral("A B")},
    {QStringLiteral("l\u2018a\u201Bb\u02BCc\u02B9d\u2032e\u00B4f`g\uFF07h"), QStringLiteral("L'A'B'C'D'E'F'G'H")},
    {QStringLiteral("Łódź Đakovo ıi"), QStringLiteral("LODZ DAKOVO II")},
    {QStringLiteral("Москва 東京"), QStringLiteral("МОСКВА 東京")},
    {QString(), QString()},
    // Letters of either case fold alike, whichever case the tables list.
    {QStringLiteral("\u018E\u01DD"), QStringLiteral("EE")},             // Ǝ ǝ
    {QStringLiteral("\u01F6\u0195"), QStringLiteral("HVHV")},           // Ƕ ƕ
    {QStringLiteral("\u212Ak"), QStringLiteral("KK")},                   // Kelvin sign, k
    {QStringLiteral("\u212B\u00E5\u00C5"), QStringLiteral("AAA")},     // Ångström sign, å, Å
    {QStringLiteral("\u017Fs"), QStringLiteral("SS")},                   // long s
    // The first character is kept whatever it is (SQLite's UTF-16 calls dropped a leading
    // U+FEFF and replaced U+FFFE).
    {QStringLiteral("\uFEFFabc"), QStringLiteral("\uFEFFABC")},
    {QStringLiteral("\uFFFEabc"), QStringLiteral("\uFFFEABC")},
    {QStringLiteral("\uFEFF"), QStringLiteral("\uFEFF")},
    {QString::fromUcs4(U"\U00010428\U00010400"), QString::fromUcs4(U"\U00010400\U00010400")}, // Deseret ew, EW
};

// Every scalar value of Unicode: no surrogate halves, which are not text.
std::vector<char32_t> allScalarValues()
{
    std::vector<char32_t> all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(c);
    }
    return all;
}

} // namespace

TEST(SearchFold, RemovesDiacriticsUnifiesApostrophesAndUpperCases)
{
    for (const auto &[text, folded] : kFoldCases)
        EXPECT_EQ(searchFold(text).toStdString(), folded.toStdString());
}

TEST(SearchFold, DoesNotDependOnLetterCase)
{
    // Each character folds like its upper-case, lower-case and title-case forms. Combining
    // marks are dropped whatever their case (U+0345 has the upper-case form U+0399).
    QStringList differing;
    for (const char32_t c : allScalarValues()) {
        if (c >= 0x0300 && c <= 0x036F)
            continue;
        const QString folded = searchFold(QString::fromUcs4(&c, 1));
        for (const char32_t other : {QChar::toUpper(c), QChar::toLower(c), QChar::toTitleCase(c)}) {
            if (other != c && searchFold(QString::fromUcs4(&other, 1)) != folded)
                differing << QStringLiteral("U+%1/U+%2").arg(uint(c), 4, 16, QLatin1Char('0')).arg(uint(other), 4, 16, QLatin1Char('0'));
        }
    }
    EXPECT_TRUE(differing.isEmpty()) << differing.join(' ').toStdString();
}

class TolvaFoldTest : public DbTest {};

TEST_F(TolvaFoldTest, TheSqlFunctionAndSearchFoldAgreeOnEveryCharacter)
{
    auto db = openDb();
    std::vector<char32_t> all = allScalarValues();
    all.erase(all.begin());
    // Each character alone, as a text of its own, and then inside a word; sent in blocks
    // through a JSON array (json_each gives one text per element).
    for (const bool alone : {true, false}) {
        for (size_t first = 0; first < all.size(); first += 8192) {
            QJsonArray texts;
            QStringList expected;
            for (size_t i = first; i < std::min(all.size(), first + 8192); ++i) {
                // U+0000 ends a text in SQLite's JSON functions; bound directly below.
                const QString c = QString::fromUcs4(&all[i], 1);
                const QString text = alone ? c : QStringLiteral("a") + c + QStringLiteral("é");
                texts.append(text);
                expected << searchFold(text);
            }
            const QString json = QString::fromUtf8(QJsonDocument(texts).toJson(QJsonDocument::Compact));
            const SqlRows rows = select(*db, "SELECT tolva_fold(value) AS f FROM json_each(?) ORDER BY key", {json});
            ASSERT_EQ(rows.size(), size_t(expected.size()));
            for (size_t i = 0; i < rows.size(); ++i) {
                ASSERT_EQ(rows[i].textValue("f").toStdString(), expected[qsizetype(i)].toStdString())
                    << "U+" << std::hex << uint(all[first + i]) << (alone ? " alone" : " in a word");
            }
        }
    }
}


TEST_F(TolvaFoldTest, TheSqlFunctionFoldsLikeSearchFoldAndPassesOtherValuesThrough)
{
    auto db = openDb();
    for (const auto &[text, folded] : kFoldCases)
        EXPECT_EQ(select(*db, "SELECT tolva_fold(?) AS f", {text}).at(0).textValue("f").toStdString(), folded.toStdString());
    const auto row = select(*db, "SELECT tolva_fold(NULL) AS n, tolva_fold(42) AS i, tolva_fold(2.5) AS r, tolva_fold(x'00ff') AS b").at(0);
    EXPECT_TRUE(row.value("n").isNull());
    EXPECT_EQ(row.value("i"), SqlValue(42));
    EXPECT_EQ(row.value("r"), SqlValue(2.5));
    EXPECT_EQ(row.value("b"), SqlValue(QByteArray("\x00\xff", 2)));

    // Search compares folded columns with a folded query.
    exec(*db, "INSERT INTO card (id, original) VALUES (1, 'L’élève'), (2, 'eleve')");
    EXPECT_EQ(count(*db, "SELECT count(*) FROM card WHERE tolva_fold(original) LIKE ?", {"%" + searchFold("ÉLÈVE") + "%"}), 2);

    // Deterministic, direct statements only: refused inside a view or trigger.
    exec(*db, "CREATE VIEW folded AS SELECT tolva_fold(original) AS f FROM card");
    EXPECT_THROW(select(*db, "SELECT * FROM folded"), SqliteError);
    EXPECT_THROW(exec(*db, "SELECT tolva_fold('a', 'b')"), SqliteError);
}
