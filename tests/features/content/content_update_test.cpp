/*
 * Tests updateContentIfStale, which reads the store's timestamp file at most once per 48 hours
 * unless forced, downloads the content file only when that stamp is newer than the installed one,
 * and then records the new stamp and translation in the course database. Each test seeds the
 * fixture's database, publishes a timestamp and a document on the fixture's fake server, and runs
 * the update against the server's "/ios" base. It then checks the requests made, the card rows and
 * the stored parameters. Further tests cover refused or failing documents, the mapping of language
 * codes, the has-content provider and a time limit on the whole update.
 */
#include "content_test_support.h"

#include "features/content/content_download.h"
#include "features/content/content_update.h"
#include "core/database/db_holder.h"
#include "core/network/http_errors.h"
#include "core/log.h"

#include <QDateTime>
#include <QLocale>

using namespace tolva;
using namespace tolva::test;

namespace k = settings_keys;

namespace {
// Adds two helpers to ContentStoreTest. After installExport1000 the card table holds just card 1,
// reading "old1", so cardText(1) shows whether a later install replaced the content.
class ContentUpdateTest : public ContentStoreTest {
protected:
    // The state of a database that holds the export of stamp 1000.
    void installExport1000()
    {
        await(db->customStatement(QStringLiteral("INSERT INTO card (id, original, translation) VALUES (1, 'old1', 'old1')")));
        setParam(k::contentExportDate, QStringLiteral("1000"));
        // The same code that update() passes by default, so the default calls below ask for the
        // translation that is already installed.
        setParam(k::contentTranslation, QStringLiteral("fr"));
    }
    bool update(bool force = false, const QString &translation = QStringLiteral("fr"), const Course &course = Course("en"))
    {
        // True only when new content was installed. A skipped check and an equal or unusable stamp
        // both give false, as the tests below show. An error raised by the update comes out of
        // await as an exception.
        return await(updateContentIfStale(db, course, force, translation, server.url(QStringLiteral("/ios"))));
    }
};
} // namespace

TEST_F(ContentUpdateTest, ChecksAtMostEvery48HoursUnlessForced)
{
    installExport1000();
    publish("en", 1000, contentDocument(1000, 3, "new"));
    // One check: how long ago the last check was stored, whether it is forced, how many requests
    // the server should see, and whether content gets installed.
    struct Case {
        qint64 sinceLastCheck;
        bool force;
        size_t requests;
        bool installed;
    };
    // The timestamp file says 1000, which is the installed stamp. A due check fetches only that
    // file (one request) and installs nothing. The forced check also fetches the content file (two
    // requests) and installs it. 47 hours and 48 hours less a millisecond are still inside the
    // window. Exactly 48 hours is due, and so is a check time stored an hour or 400 days in the
    // future.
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
        // Rewritten on each pass, so the check time stored by the previous case's update does not
        // carry into this one. The value is the fake clock's now minus the case's age, e.g. 48
        // hours back for the fourth case.
        setParam(k::contentUpdateLastCheck, QString::number(clock->nowMs() - c.sinceLastCheck));
        EXPECT_EQ(update(c.force), c.installed) << c.sinceLastCheck;
        EXPECT_EQ(server.requests().size(), c.requests) << c.sinceLastCheck;
    }
}

// An equal stamp fetches only the timestamp file, found under the course code and "sw". The check
// time still moves to now, which restarts the 48-hour wait.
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
    // The content file's name puts the translation code "fr" before the course code "en".
    EXPECT_EQ(server.requestCount("/ios/en/sw/tolva_content_fr_en.json"), 1);

    // The next check is 48 hours away.
    server.clearRequests();
    // The install stored the check time, so 47 hours later the update still waits and asks the
    // server for nothing.
    clock->advance(47 * kHour);
    EXPECT_FALSE(update());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ContentUpdateTest, NoComparableStampNeverUpdatesUnlessForced)
{
    // Installed content without a stamp.
    await(db->customStatement(QStringLiteral("INSERT INTO card (id, original, translation) VALUES (1, 'old1', 'old1')")));
    // With no export date stored there is nothing to compare a fetched stamp with, so the unforced
    // update below installs nothing even though the store publishes 5000.
    publish("en", 5000, contentDocument(5000, 2, "new"));
    EXPECT_FALSE(update());
    EXPECT_EQ(cardText(1), QStringLiteral("old1"));

    // An unreadable timestamp file, forced: installs and keeps the document's stamp.
    publish("en", std::nullopt, contentDocument(4321, 2, "forced"));
    // Forced, with no readable timestamp file, the update stores the document's own export_date,
    // 4321.
    EXPECT_TRUE(update(true));
    EXPECT_EQ(cardText(1), QStringLiteral("forced1"));
    EXPECT_EQ(param(k::contentExportDate), QStringLiteral("4321"));

    // Unreadable and not forced: nothing.
    clock->advance(49 * kHour);
    // The clock has moved 49 hours, past the waiting window, so the refusal here comes from the
    // unreadable timestamp file alone.
    publish("en", std::nullopt, contentDocument(9999, 2, "later"));
    EXPECT_FALSE(update());
    EXPECT_EQ(cardText(1), QStringLiteral("forced1"));
}

TEST_F(ContentUpdateTest, AMissingContentFileFailsAfterStoringTheCheckTime)
{
    installExport1000();
    // Only the timestamp file is written, so the content request gets a 404, and the HttpError's
    // French text carries that status.
    server.writeFile("ios/en/sw/timestamp.txt", "2000");
    try {
        update();
        ADD_FAILURE() << "no error";
    } catch (const HttpError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Téléchargement du contenu échoué (HTTP 404)"));
    }
    // The check time was written even though the download failed, while the stamp and card 1 stay
    // as they were.
    EXPECT_EQ(param(k::contentUpdateLastCheck), QString::number(clock->nowMs()));
    EXPECT_EQ(param(k::contentExportDate), QStringLiteral("1000"));
    EXPECT_EQ(cardText(1), QStringLiteral("old1"));
    // The failed check also waits 48 hours.
    server.clearRequests();
    // Inside the window the failed check is not retried: no request at all.
    EXPECT_FALSE(update());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ContentUpdateTest, CodesOfTheTranslationAndTheCourseAreMapped)
{
    // The course "ja" is fetched under "jp" and the translation "zh" under "cn". The document is
    // published with "cn" translations, which is why card 1's translation column reads "neko1".
    publish("jp", 10, contentDocument(10, 2, "neko", "cn"), "cn");
    EXPECT_TRUE(update(true, QStringLiteral("zh"), Course("ja")));
    EXPECT_EQ(server.requestCount("/ios/jp/sw/tolva_content_cn_jp.json"), 1);
    // The stored translation is the mapped code, not the "zh" that was asked for.
    EXPECT_EQ(param(k::contentTranslation), QStringLiteral("cn"));
    EXPECT_EQ(await(db->customSelect(QStringLiteral("SELECT translation FROM card WHERE id = 1"))).at(0).textValue("translation"),
              QStringLiteral("neko1"));
}

TEST_F(ContentUpdateTest, TranslationMismatchComparesMappedCodes)
{
    // With no translation recorded, the answer is a mismatch.
    EXPECT_TRUE(await(contentTranslationMismatch(db, "fr"))); // nothing recorded
    struct Case {
        const char *installed;
        const char *wanted;
        bool mismatch;
    };
    // The wanted code is mapped before the comparison and the installed one is not. Wanted "zh"
    // matches an installed "cn", and "ja" matches "jp", but an installed "zh" does not match a
    // wanted "zh", since that maps to "cn".
    for (const Case &c : std::vector<Case>{{"fr", "fr", false}, {"fr", "de", true}, {"cn", "zh", false}, {"jp", "ja", false}, {"zh", "zh", true}}) {
        setParam(k::contentTranslation, QString::fromLatin1(c.installed));
        EXPECT_EQ(await(contentTranslationMismatch(db, QString::fromLatin1(c.wanted))), c.mismatch) << c.installed << " " << c.wanted;
    }
}

TEST_F(ContentUpdateTest, HasContentFollowsTheCardTable)
{
    // The provider reads the test database through a DbHolder override, so rows written with
    // db->customStatement reach it.
    ProviderContainer container({databaseHolderProvider.overrideWith([d = db] { return std::make_unique<DbHolder>(d); })});
    // Polls until the provider has left its loading state, then reads its value.
    auto hasContent = [&] {
        processUntil([&] { return !container.read(courseHasContentProvider).isLoading(); });
        return container.read(courseHasContentProvider).value();
    };
    EXPECT_FALSE(await(courseHasContent(db)));
    EXPECT_FALSE(hasContent());
    await(db->customStatement(QStringLiteral("INSERT INTO card (id, original) VALUES (7, 'dog')")));
    // The provider follows the table asynchronously, so the check pumps events until it reports
    // true after the insert. The check after the delete waits for false the same way.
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
    // A document with categories but an empty card list, and one whose licence value opens 100000
    // nested braces. Each must fail with its named error and leave card 1 and stamp 1000 in place.
    const std::vector<Case> cases = {
        {R"({"export_date": 2000, "cards": [], "categories": [{"id": "c1"}]})", "ContentWithoutCardsError"},
        {R"({"export_date": 2000, "cards": [{"id": 1, "en": "x", "licence": )" + QByteArray(100000, '{') + "}]}",
         "ContentTooDeepError"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        // 49 hours per case keeps each case outside the window left by the previous case's check.
        clock->advance(49 * kHour);
        installExport1000();
        publish("en", 2000, c.document);
        EXPECT_EQ(captureError([&] { update(); }).typeName, QString::fromLatin1(c.error));
        EXPECT_EQ(cardCount(), 1);
        EXPECT_EQ(cardText(1), QStringLiteral("old1"));
        EXPECT_EQ(param(k::contentExportDate), QStringLiteral("1000"));
        // Clears the cards so the next case's installExport1000 can insert card 1 again without an
        // id clash.
        await(db->customStatement(QStringLiteral("DELETE FROM card")));
    }
}

TEST_F(ContentUpdateTest, AContentFilePastTheSizeLimitIsRefusedWithoutInstallingAnything)
{
    installExport1000();
    server.writeFile("ios/en/sw/timestamp.txt", "2000");
    // One byte over kContentDownloadMaxBytes. The error text names the limit in bytes.
    server.setResponse("/ios/en/sw/tolva_content_fr_en.json", CannedResponse(200, QByteArray(kContentDownloadMaxBytes + 1, ' ')));
    const auto error = captureError([&] { update(); });
    EXPECT_EQ(error.typeName, QStringLiteral("HttpError"));
    EXPECT_TRUE(error.text.contains(QStringLiteral("larger than 67108864 bytes"))) << error.text.toStdString();
    EXPECT_EQ(cardText(1), QStringLiteral("old1"));
    EXPECT_EQ(param(k::contentExportDate), QStringLiteral("1000"));
    // The server sees both connections of this update closed, the oversized download's included.
    EXPECT_TRUE(processUntil([&] { return server.closedConnections() == 2; }));
}

namespace {
// Formats a time as an HTTP Date header in UTC. The C locale keeps the day and month names in
// English whatever the system locale, e.g. 784111777000 gives "Sun, 06 Nov 1994 08:49:37 GMT".
QByteArray httpDate(qint64 ms)
{
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// True when any record tagged "content" contains "refusé", the mark of a refused update in these
// tests.
bool loggedRefusal(const LogCapture &log)
{
    for (const auto &r : log.withTag(QStringLiteral("content")))
        if (r.message.contains(QStringLiteral("refusé")))
            return true;
    return false;
}
} // namespace

// An update that lacks most of the installed course's cards is no update of that course (a
// one-card document once replaced the 847 shipped cards): refused with the reason in the log,
// the content and its stamp kept. Half of them may go.
TEST_F(ContentUpdateTest, AnUpdateThatWouldRemoveMostOfTheCourseIsRefused)
{
    // Builds the same 20 cards with each id moved up by 100, so no installed id survives. The card
    // count stays equal while the document would still remove every installed card.
    QJsonObject renumbered = QJsonDocument::fromJson(contentDocument(2000, 20, "new")).object();
    QJsonArray moved;
    for (const auto card : renumbered[QStringLiteral("cards")].toArray()) {
        QJsonObject o = card.toObject();
        o[QStringLiteral("id")] = o[QStringLiteral("id")].toInt() + 100;
        moved.append(o);
    }
    renumbered[QStringLiteral("cards")] = moved;
    struct Case {
        const char *name;
        QByteArray document;
        bool installed;
    };
    // Against 20 installed cards, 1 and 9 cards are refused while 10 (half) and 30 install. The
    // renumbered 20 are refused, so the rule counts the installed ids that stay, not the size of
    // the document.
    const Case cases[] = {
        {"one card", contentDocument(2000, 1, "new"), false},
        {"one card fewer than half", contentDocument(2000, 9, "new"), false},
        {"the same number of cards at other ids", QJsonDocument(renumbered).toJson(QJsonDocument::Compact), false},
        {"half of the cards", contentDocument(2000, 10, "new"), true},
        {"more cards", contentDocument(2000, 30, "new"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock->advance(49 * kHour);
        // Reinstalls the 20 old cards on each pass, whatever the previous case left. The stamp is
        // then reset to 1000 so that 2000 counts as newer.
        await(switchLanguageContent(db, contentDocument(1000, 20, "old"), QStringLiteral("en"), QStringLiteral("fr")));
        setParam(k::contentExportDate, QStringLiteral("1000"));
        publish("en", 2000, c.document);
        LogCapture log;
        const auto error = captureError([&] { update(); });
        // An empty type name means that no error was thrown.
        EXPECT_EQ(error.typeName, c.installed ? QString() : QStringLiteral("ContentRefusedError")) << error.text.toStdString();
        EXPECT_EQ(loggedRefusal(log), !c.installed);
        EXPECT_EQ(param(k::contentExportDate), c.installed ? QStringLiteral("2000") : QStringLiteral("1000"));
        if (!c.installed) {
            EXPECT_EQ(cardCount(), 20);
            EXPECT_EQ(cardText(1), QStringLiteral("old1"));
        }
    }
    // A course or interface switch still replaces whatever the course held.
    await(switchLanguageContent(db, contentDocument(3000, 1, "switched"), QStringLiteral("en"), QStringLiteral("fr")));
    // The one-card switch replaces all 20 cards: the refusal applies to updates, not to
    // switchLanguageContent.
    EXPECT_EQ(cardCount(), 1);
}

// A stamp that the server cannot have made yet (the year 2100) would hold every later update
// back: it is refused against the server's date (the Date of its answers, else this device's
// clock), and an installed stamp that late holds no update back.
TEST_F(ContentUpdateTest, AStampLaterThanTheServersDateIsRefused)
{
    const qint64 now = clock->nowMs();
    const qint64 y2100 = 4102444800000;
    const qint64 day = 24 * kHour;
    struct Case {
        const char *name;
        std::optional<qint64> serverDate;
        qint64 stamp;
        qint64 documentStamp;
        qint64 installedStamp;
        bool installed;
    };
    // A stamp two days past a server date 100 days back is refused, although it lies well before
    // this device's clock. A stamp 300 days ahead passes against a server date a year ahead. When
    // a Date header is present, it takes the clock's place. An hour past the date passes. The
    // document's own stamp is checked too, and an installed stamp in 2100 blocks nothing: now
    // minus an hour installs over it.
    const Case cases[] = {
        {"a timestamp in 2100, the server giving no date", std::nullopt, y2100, 2000, 1000, false},
        {"a timestamp in 2100", now, y2100, 2000, 1000, false},
        {"the document's own stamp in 2100", now, 3000, y2100, 1000, false},
        {"a timestamp two days past the server's date", now - 100 * day, now - 98 * day, 2000, 1000, false},
        {"a timestamp an hour past the server's date", now, now + kHour, 2000, 1000, true},
        {"the server's date a year past this clock", now + 365 * day, now + 300 * day, 2000, 1000, true},
        {"an installed stamp in 2100", now, now - kHour, 2000, y2100, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock->advance(49 * kHour);
        await(switchLanguageContent(db, contentDocument(1000, 3, "old"), QStringLiteral("en"), QStringLiteral("fr")));
        setParam(k::contentExportDate, QString::number(c.installedStamp));
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        // The Date header goes on both answers. Without it the device's clock is the reference.
        if (c.serverDate)
            headers.emplace_back("Date", httpDate(*c.serverDate));
        server.setResponse("/ios/en/sw/timestamp.txt", CannedResponse(200, QByteArray::number(c.stamp), headers));
        server.setResponse("/ios/en/sw/tolva_content_fr_en.json", CannedResponse(200, contentDocument(c.documentStamp, 3, "new"), headers));
        LogCapture log;
        const auto error = captureError([&] { update(); });
        EXPECT_EQ(error.typeName, c.installed ? QString() : QStringLiteral("ContentRefusedError")) << error.text.toStdString();
        EXPECT_EQ(loggedRefusal(log), !c.installed);
        EXPECT_EQ(cardText(1), c.installed ? QStringLiteral("new1") : QStringLiteral("old1"));
        // When content is installed, the stored stamp is the timestamp file's, not the document's.
        EXPECT_EQ(param(k::contentExportDate), QString::number(c.installed ? c.stamp : c.installedStamp));
    }
    // httpDateMs takes the fixed GMT form. The long weekday form with a two-digit year and a
    // numeric zone offset both give nullopt.
    EXPECT_EQ(httpDateMs("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777000);
    EXPECT_EQ(httpDateMs("Sunday, 06-Nov-94 08:49:37 GMT"), std::nullopt);
    EXPECT_EQ(httpDateMs("Sun, 06 Nov 1994 08:49:37 +0100"), std::nullopt);
}

// With a time limit (the start's), the update ends by then whatever the store does: a store that
// drips its timestamp file is cut off at the limit, and nothing is installed later.
TEST_F(ContentUpdateTest, ATimeLimitEndsTheDownloadsAndTheInstall)
{
    // These timers follow the fake clock, so the 15000 ms limit passes only when the test advances
    // them.
    auto timers = std::make_shared<FakeTimers>(clock);
    Timers::setInstance(timers);
    installExport1000();
    publish("en", 2000, contentDocument(2000, 3, "new"));
    // Answers come in two chunks and the server stalls after the first, so the timestamp download
    // never completes on its own.
    server.setChunks(2, 0);
    server.setStallAfterChunks(1);
    test::detail::Outcome<bool> out;
    // The last argument is the time limit in milliseconds. settle records the result or error in
    // out without waiting for it.
    auto running = test::detail::settle(updateContentIfStale(db, Course("en"), false, QStringLiteral("fr"), server.url(QStringLiteral("/ios")), {}, 15000),
                                        &out);
    ASSERT_TRUE(processUntil([&] { return server.requests().size() == 1; }));
    // One millisecond short of the limit: the update is still running and its connection is still
    // open.
    timers->advance(14999);
    processEvents();
    EXPECT_FALSE(out.done);
    EXPECT_EQ(server.openConnections(), 1);
    timers->advance(1);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    EXPECT_EQ(describeError(out.error).typeName, QStringLiteral("TimeoutError"));
    EXPECT_TRUE(processUntil([&] { return server.openConnections() == 0; })) << "the dripping download was closed";
    // Ten more minutes bring no content request and leave card 1 unchanged, so nothing went on
    // after the timeout.
    timers->advance(10 * 60000);
    processEvents();
    EXPECT_EQ(server.requests().size(), 1u) << "no content file was asked for";
    EXPECT_EQ(cardText(1), QStringLiteral("old1"));
}
