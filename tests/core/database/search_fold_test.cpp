#include "core/database/search_fold.h"
#include "core/database/database_errors.h"
#include "core/database/db_test_support.h"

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
};

} // namespace

TEST(SearchFold, RemovesDiacriticsUnifiesApostrophesAndUpperCases)
{
    for (const auto &[text, folded] : kFoldCases)
        EXPECT_EQ(searchFold(text), folded) << text.toStdString();
}

class TolvaFoldTest : public DbTest {};

TEST_F(TolvaFoldTest, TheSqlFunctionFoldsLikeSearchFoldAndPassesOtherValuesThrough)
{
    auto db = openDb();
    for (const auto &[text, folded] : kFoldCases)
        EXPECT_EQ(select(*db, "SELECT tolva_fold(?) AS f", {text}).at(0).value("f"), SqlValue(searchFold(text))) << text.toStdString();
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
