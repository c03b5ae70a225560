#include "content_test_support.h"

#include "features/content/content_download.h"
#include "features/content/content_update.h"
#include "core/database/db_holder.h"
#include "core/network/http_errors.h"

using namespace tolva;
using namespace tolva::test;

namespace k = settings_keys;

namespace {
class ContentUpdateTest : public ContentStoreTest {
protected:
    // The state of a database that holds the export of stamp 1000.
    void installExport1000()
    {
        await(db->customStatement(QStringLiteral("INSERT INTO card (id, original, translation) VALUES (1, 'old1', 'old1')")));
        setParam(k::contentExportDate, QStringLiteral("1000"));
        setParam(k::contentTranslation, QStringLiteral("fr"));
    }
    bool update(bool force = false, const QString &translation = QStringLiteral("fr"), const Course &course = Course("en"))
    {
        return await(updateContentIfStale(db, course, force, translation, server.url(QStringLiteral("/ios"))));
    }
};
} // namespace

TEST_F(ContentUpdateTest, ChecksAtMostEvery48HoursUnlessForced)
{
    installExport1000();
    publish("en", 1000, contentDocument(1000, 3, "new"));
    struct Case {
        qint64 sinceLastCheck;
        bool force;
        size_t requests;
        bool installed;
    };
    const std::vector<Case> cases = {
        {47 * kHour, false, 0, false},
        {48 * kHour - 1, false, 0, false},
        {47 * kHour, true, 2, true},
        {48 * kHour, false, 1, false},
        {-kHour, false, 1, false},     // stored in the future: the clock went back
        {-400 * 24 * kHour, false, 1, false},
    };
    for (const auto &c : cases) {
        server.clearRequests();
        setParam(k::contentUpdateLastCheck, QString::number(clock->nowMs() - c.sinceLastCheck));
        EXPECT_EQ(update(c.force), c.installed) << c.sinceLastCheck;
        EXPECT_EQ(server.requests().size(), c.requests) << c.sinceLastCheck;
    }
}

TEST_F(ContentUpdateTest, AnEqualStampChangesNothingButTheCheckTime)
{
    installExport1000();
    publish("en", 1000, contentDocument(1000, 3, "new"));
    EXPECT_FALSE(update());
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/ios/en/sw/timestamp.txt");
    EXPECT_EQ(param(k::contentUpdateLastCheck), QString::number(clock->nowMs()));
    EXPECT_EQ(cardText(1), QStringLiteral("old1"));
}

TEST_F(ContentUpdateTest, ANewerStampInstallsTheContentAndStoresTheStamp)
{
    installExport1000();
    // The document's own stamp differs: the timestamp file's wins.
    publish("en", 2000, contentDocument(1999, 3, "new"));
    EXPECT_TRUE(update());
    EXPECT_EQ(cardCount(), 3);
    EXPECT_EQ(cardText(1), QStringLiteral("new1"));
    EXPECT_EQ(param(k::contentExportDate), QStringLiteral("2000"));
    EXPECT_EQ(param(k::contentTranslation), QStringLiteral("fr"));
    EXPECT_EQ(server.requestCount("/ios/en/sw/tolva_content_fr_en.json"), 1);

    // The next check is 48 hours away.
    server.clearRequests();
    clock->advance(47 * kHour);
    EXPECT_FALSE(update());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ContentUpdateTest, NoComparableStampNeverUpdatesUnlessForced)
{
    // Installed content without a stamp.
    await(db->customStatement(QStringLiteral("INSERT INTO card (id, original, translation) VALUES (1, 'old1', 'old1')")));
    publish("en", 5000, contentDocument(5000, 2, "new"));
    EXPECT_FALSE(update());
    EXPECT_EQ(cardText(1), QStringLiteral("old1"));

    // An unreadable timestamp file, forced: installs and keeps the document's stamp.
    publish("en", std::nullopt, contentDocument(4321, 2, "forced"));
    EXPECT_TRUE(update(true));
    EXPECT_EQ(cardText(1), QStringLiteral("forced1"));
    EXPECT_EQ(param(k::contentExportDate), QStringLiteral("4321"));

    // Unreadable and not forced: nothing.
    clock->advance(49 * kHour);
    publish("en", std::nullopt, contentDocument(9999, 2, "later"));
    EXPECT_FALSE(update());
    EXPECT_EQ(cardText(1), QStringLiteral("forced1"));
}

TEST_F(ContentUpdateTest, AMissingContentFileFailsAfterStoringTheCheckTime)
{
    installExport1000();
    server.writeFile("ios/en/sw/timestamp.txt", "2000");
    try {
        update();
        ADD_FAILURE() << "no error";
    } catch (const HttpError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Téléchargement du contenu échoué (HTTP 404)"));
    }
    EXPECT_EQ(param(k::contentUpdateLastCheck), QString::number(clock->nowMs()));
    EXPECT_EQ(param(k::contentExportDate), QStringLiteral("1000"));
    EXPECT_EQ(cardText(1), QStringLiteral("old1"));
    // The failed check also waits 48 hours.
    server.clearRequests();
    EXPECT_FALSE(update());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ContentUpdateTest, CodesOfTheTranslationAndTheCourseAreMapped)
{
    publish("jp", 10, contentDocument(10, 2, "neko", "cn"), "cn");
    EXPECT_TRUE(update(true, QStringLiteral("zh"), Course("ja")));
    EXPECT_EQ(server.requestCount("/ios/jp/sw/tolva_content_cn_jp.json"), 1);
    EXPECT_EQ(param(k::contentTranslation), QStringLiteral("cn"));
    EXPECT_EQ(await(db->customSelect(QStringLiteral("SELECT translation FROM card WHERE id = 1"))).at(0).textValue("translation"),
              QStringLiteral("neko1"));
}

TEST_F(ContentUpdateTest, TranslationMismatchComparesMappedCodes)
{
    EXPECT_TRUE(await(contentTranslationMismatch(db, "fr"))); // nothing recorded
    struct Case {
        const char *installed;
        const char *wanted;
        bool mismatch;
    };
    for (const Case &c : std::vector<Case>{{"fr", "fr", false}, {"fr", "de", true}, {"cn", "zh", false}, {"jp", "ja", false}, {"zh", "zh", true}}) {
        setParam(k::contentTranslation, QString::fromLatin1(c.installed));
        EXPECT_EQ(await(contentTranslationMismatch(db, QString::fromLatin1(c.wanted))), c.mismatch) << c.installed << " " << c.wanted;
    }
}

TEST_F(ContentUpdateTest, HasContentFollowsTheCardTable)
{
    ProviderContainer container({databaseHolderProvider.overrideWith([d = db] { return std::make_unique<DbHolder>(d); })});
    auto hasContent = [&] {
        processUntil([&] { return !container.read(courseHasContentProvider).isLoading(); });
        return container.read(courseHasContentProvider).value();
    };
    EXPECT_FALSE(await(courseHasContent(db)));
    EXPECT_FALSE(hasContent());
    await(db->customStatement(QStringLiteral("INSERT INTO card (id, original) VALUES (7, 'dog')")));
    EXPECT_TRUE(processUntil([&] { return container.read(courseHasContentProvider).valueOrNull() &&
                                          *container.read(courseHasContentProvider).valueOrNull(); }));
    EXPECT_TRUE(await(courseHasContent(db)));
    await(db->customStatement(QStringLiteral("DELETE FROM card")));
    EXPECT_TRUE(processUntil([&] { return container.read(courseHasContentProvider).valueOrNull() &&
                                          !*container.read(courseHasContentProvider).valueOrNull(); }));
}

TEST_F(ContentUpdateTest, ADownloadThatCannotReplaceTheContentKeepsItAndItsStamp)
{
    struct Case {
        QByteArray document;
        const char *error;
    };
    const std::vector<Case> cases = {
        {R"({"export_date": 2000, "cards": [], "categories": [{"id": "c1"}]})", "ContentWithoutCardsError"},
        {R"({"export_date": 2000, "cards": [{"id": 1, "en": "x", "licence": )" + QByteArray(100000, '{') + "}]}",
         "ContentTooDeepError"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        clock->advance(49 * kHour);
        installExport1000();
        publish("en", 2000, c.document);
        EXPECT_EQ(captureError([&] { update(); }).typeName, QString::fromLatin1(c.error));
        EXPECT_EQ(cardCount(), 1);
        EXPECT_EQ(cardText(1), QStringLiteral("old1"));
        EXPECT_EQ(param(k::contentExportDate), QStringLiteral("1000"));
        await(db->customStatement(QStringLiteral("DELETE FROM card")));
    }
}

TEST_F(ContentUpdateTest, AContentFilePastTheSizeLimitIsRefusedWithoutInstallingAnything)
{
    installExport1000();
    server.writeFile("ios/en/sw/timestamp.txt", "2000");
    server.setResponse("/ios/en/sw/tolva_content_fr_en.json", CannedResponse(200, QByteArray(kContentDownloadMaxBytes + 1, ' ')));
    const auto error = captureError([&] { update(); });
    EXPECT_EQ(error.typeName, QStringLiteral("HttpError"));
    EXPECT_TRUE(error.text.contains(QStringLiteral("larger than 67108864 bytes"))) << error.text.toStdString();
    EXPECT_EQ(cardText(1), QStringLiteral("old1"));
    EXPECT_EQ(param(k::contentExportDate), QStringLiteral("1000"));
    EXPECT_TRUE(processUntil([&] { return server.closedConnections() == 2; }));
}
