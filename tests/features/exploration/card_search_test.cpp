// The search through the folded copy and its trigram index answers exactly what the full scan
// that folds every card as it reads it answers: the same cards in the same order, on the
// shipped course and on generated texts in every script that the folding handles, after
// imports, learner edits, deletions and on a file made before the copy existed.

#include "features/course_database/card_search.h"
#include "features/content/content_importer.h"
#include "core/database/search_fold.h"
#include "features/exploration/exploration_repository.h"

#include "features/exploration/exploration_fixture.h"

#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <random>

using namespace tolva;
using namespace tolva::test;

namespace {

class CardSearchTest : public ExplorationTest {
protected:
    void SetUp() override
    {
        ExplorationTest::SetUp();
        repo = std::make_shared<ExplorationRepository>(db);
    }

    // The search as one statement over every card, as it was before the copy.
    QList<qint64> fullScan(const QString &query)
    {
        const SearchPatterns p = SearchPatterns::of(capSearchQuery(query));
        const SqlRows rows = wait(db->customSelect(
            QStringLiteral("SELECT * FROM card LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE "
                           "(tolva_fold(card.original) like ? OR UPPER(card.original) like ? OR tolva_fold(card.translation) like ? "
                           "OR UPPER(card.translation) like ?) ORDER BY CASE WHEN tolva_fold(card.original) = ? OR "
                           "tolva_fold(card.translation) = ? THEN 0 ELSE 1 END, card.level ASC LIMIT 100"),
            {p.inFolded, p.encoded, p.inFolded, p.encoded, p.folded, p.folded}));
        std::vector<ExploreCard> cards;
        for (const CardWithStat &row : CardQuery::decodeAll(rows))
            cards.push_back(ExploreCard::fromQuery(row));
        std::erase_if(cards, [](const ExploreCard &c) { return isBonusLockedCard(c) || isPageCard(c.card); });
        return idsOf(cards);
    }

    // Compares both for each query; answers how many found something.
    int expectSameAsFullScan(const QStringList &queries)
    {
        int found = 0;
        for (const QString &query : queries) {
            const QList<qint64> expected = fullScan(query);
            EXPECT_EQ(idsOf(wait(repo->searchCards(query))), expected) << "query: " << query.toStdString();
            found += expected.isEmpty() ? 0 : 1;
        }
        return found;
    }

    ExplorationRepositoryPtr repo;
};

// Characters from every block that the folding touches, and some that it leaves alone.
QString characterPool()
{
    QString pool = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789    %_'`-.,");
    const std::pair<char32_t, char32_t> ranges[] = {
        {0x00C0, 0x024F}, // Latin-1 supplement and Latin extended A and B
        {0x0250, 0x02FF}, // IPA, spacing modifiers (ʼ ʹ)
        {0x0300, 0x036F}, // combining marks
        {0x0370, 0x03FF}, // Greek
        {0x0400, 0x04FF}, // Cyrillic
        {0x0530, 0x058F}, // Armenian
        {0x05D0, 0x05EA}, // Hebrew
        {0x0620, 0x064A}, // Arabic
        {0x1E00, 0x1EFF}, // Latin extended additional
        {0x1F00, 0x1FFF}, // Greek extended
        {0x2010, 0x2036}, // dashes, quotes and primes
        {0x2100, 0x214F}, // letterlike symbols (Kelvin, Ångström)
        {0x2C60, 0x2C7F}, // Latin extended C
        {0xA720, 0xA7FF}, // Latin extended D
        {0xFB00, 0xFB06}, // ligatures
        {0xFF01, 0xFF5E}, // full-width forms
        {0x3041, 0x3096}, // Hiragana
        {0x4E00, 0x4E40}, // CJK
        {0xAC00, 0xAC40}, // Hangul
    };
    for (const auto &[from, to] : ranges)
        for (char32_t c = from; c <= to; ++c)
            if (QChar::category(c) != QChar::Other_NotAssigned)
                pool += QString::fromUcs4(&c, 1);
    // Outside the basic plane: mathematical letters, Deseret (which has case), an emoji.
    for (const char32_t c : {U'\U0001D400', U'\U0001D41A', U'\U00010400', U'\U00010428', U'\U0001F600'})
        pool += QString::fromUcs4(&c, 1);
    return pool;
}

TEST_F(CardSearchTest, ShippedCourseAnswersAsTheFullScan)
{
    QFile shipped(QStringLiteral(":/assets/content/tolva_content_fr_en.json"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    ContentImporter importer(db, QStringLiteral("en"), QStringLiteral("fr"));
    wait(importer.importContentText(shipped.readAll(), false));
    ASSERT_EQ(wait(db->customSelect(QStringLiteral("SELECT count(*) AS n FROM card_search_pending"))).at(0).intValue(QStringLiteral("n")), 0)
        << "the import folds its cards";

    // Pieces of the course's own texts, whole texts, short ones, and odd ones.
    QStringList queries{QStringLiteral("e"),     QStringLiteral("é"),  QStringLiteral("le"),   QStringLiteral("the"),
                        QStringLiteral("ETRE"),  QStringLiteral("être"), QStringLiteral("l'"), QStringLiteral("l’a"),
                        QStringLiteral("a b"),   QStringLiteral("%"),  QStringLiteral("_a_"), QStringLiteral("ça va"),
                        QStringLiteral("œuvre"), QStringLiteral("zzzq")};
    const SqlRows texts = wait(db->customSelect(QStringLiteral("SELECT original, translation FROM card ORDER BY id")));
    std::mt19937 random(7);
    for (int i = 0; i < 120 && !texts.empty(); ++i) {
        const SqlRow &row = texts[random() % texts.size()];
        const QString text = row.optText(i % 2 ? QStringLiteral("original") : QStringLiteral("translation")).value_or(QString());
        if (text.isEmpty())
            continue;
        const qsizetype from = qsizetype(random() % text.size());
        const QString piece = text.mid(from, 1 + qsizetype(random() % 8));
        queries << piece << text << piece.toUpper();
    }
    EXPECT_GT(expectSameAsFullScan(queries), 100);
}

TEST_F(CardSearchTest, GeneratedTextsInEveryScriptAnswerAsTheFullScan)
{
    const QString pool = characterPool();
    std::mt19937 random(11);
    auto randomText = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i) {
            QChar c = pool.at(qsizetype(random() % pool.size()));
            // A surrogate comes with its other half.
            const qsizetype at = pool.indexOf(c);
            if (c.isHighSurrogate())
                text += pool.mid(at, 2);
            else if (!c.isLowSurrogate())
                text += c;
        }
        return text;
    };
    // Few distinct texts, so that exact matches and ties of level exist beyond the limit.
    QStringList texts;
    for (int i = 0; i < 60; ++i)
        texts << randomText(2 + int(random() % 14));
    Batch batch;
    for (int id = 1; id <= 900; ++id)
        batch.customStatement(QStringLiteral("INSERT INTO card (id, category, level, original, translation) VALUES (?, 'g', ?, ?, ?)"),
                              {qint64(id), qint64(random() % 4), texts[qsizetype(random() % texts.size())],
                               texts[qsizetype(random() % texts.size())]});
    wait(db->batch(std::move(batch)));

    auto queriesFor = [&] {
        QStringList queries;
        for (int i = 0; i < 70; ++i) {
            const QString text = texts[qsizetype(random() % texts.size())];
            const qsizetype from = qsizetype(random() % text.size());
            QString piece = text.mid(from, 1 + qsizetype(random() % 6));
            if (i % 3 == 0)
                piece = searchFold(piece);
            else if (i % 3 == 1)
                piece = piece.toLower();
            queries << piece << text << randomText(1 + int(random() % 4));
        }
        return queries;
    };
    EXPECT_GT(expectSameAsFullScan(queriesFor()), 100);

    // Learner edits, deletions and new cards: the copy follows.
    for (int i = 0; i < 40; ++i)
        exec(QStringLiteral("UPDATE card SET original = ?, level = ? WHERE id = ?"),
             {texts[qsizetype(random() % texts.size())], qint64(random() % 4), qint64(1 + random() % 900)});
    exec(QStringLiteral("DELETE FROM card WHERE id % 7 = 0"));
    exec(QStringLiteral("UPDATE card SET id = id + 5000 WHERE id % 11 = 0"));
    exec(QStringLiteral("INSERT INTO card (id, category, level, original, translation) VALUES (9001, 'g', 0, ?, 'x')"), {texts[0]});
    EXPECT_GT(expectSameAsFullScan(queriesFor()), 100);
}

TEST_F(CardSearchTest, ReplacedContentAndAFileMadeBeforeTheCopyAreSearched)
{
    buildCourse();
    EXPECT_EQ(idsOf(wait(repo->searchCards(QStringLiteral("pâte")))), (QList<qint64>{2, 13}));

    // A file of an earlier release: no copy, no index, no triggers. The opening lists its cards
    // and the first search folds them.
    wait(db->close());
    db.reset();
    repo.reset();
    const QString path = _dir.filePath(QStringLiteral("course.db"));
    sqlite3 *older = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &older), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(older,
                           "DROP TABLE card_search_index; DROP TABLE card_search; DROP TABLE card_search_pending; "
                           "DROP TRIGGER card_search_inserted; DROP TRIGGER card_search_updated; DROP TRIGGER card_search_deleted;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(older);
    db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(path));
    repo = std::make_shared<ExplorationRepository>(db);
    EXPECT_EQ(idsOf(wait(repo->searchCards(QStringLiteral("pâte")))), (QList<qint64>{2, 13}));
    EXPECT_EQ(idsOf(wait(repo->searchCards(QStringLiteral("ete")))), (QList<qint64>{6}));

    // A content replaced whole.
    ContentImporter importer(db, QStringLiteral("en"), QStringLiteral("fr"));
    wait(importer.replaceContentText(QByteArray(R"({"cards": [{"id": 40, "en": "pâte feuilletée", "fr": "puff pastry", "level": 1}],
                                                    "categories": [{"id": 1, "name_en": "Food"}]})")));
    EXPECT_EQ(idsOf(wait(repo->searchCards(QStringLiteral("pate")))), (QList<qint64>{40}));
    EXPECT_TRUE(wait(repo->searchCards(QStringLiteral("pomme"))).empty());
}

TEST_F(CardSearchTest, AQueryLongerThanTheFieldTakesIsCutAndStillSearched)
{
    buildCourse();
    addCard({30, QStringLiteral("11"), 1, QString(1200, QChar(0x00E9)), QStringLiteral("many")});
    // 8,400 accented letters: their encoded pattern alone is over SQLite's limit.
    const QString longQuery(8400, QChar(0x00C9));
    EXPECT_EQ(idsOf(wait(repo->searchCards(longQuery))), (QList<qint64>{30}));
    EXPECT_EQ(capSearchQuery(longQuery).size(), kSearchQueryMaxLength);
    // Never half a character.
    const QString astral = QString(kSearchQueryMaxLength - 1, QLatin1Char('a')) + QString::fromUcs4(U"\U0001D400", 1);
    EXPECT_EQ(capSearchQuery(astral).size(), kSearchQueryMaxLength - 1);
    EXPECT_EQ(fullScan(longQuery), (QList<qint64>{30}));
}

} // namespace
