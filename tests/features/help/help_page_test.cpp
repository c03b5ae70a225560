/*
 * Tests help pages read from a JSON file that maps page ids to a title and html per language, and
 * the opener that shows such a page in a sheet through the application's provider container. The
 * repository tests write a small file into a temporary directory. They check language fallback,
 * trimming and the errors raised for malformed or missing files. The opener tests build a
 * container whose overrides point the repository at that file, back the parameter store with an
 * in-memory keychain and fix the progress counters. They then drive a host model and a page model
 * through their signals until the sheet closes.
 */
#include "core/async.h"
#include "core/routing/help_page_opener.h"

#include "features/product/current_course.h"
#include "core/async.h"
#include "features/crisp_support/review_signals.h"
#include "features/device_settings/global_param_store.h"
#include "features/crisp_support/crisp_support.h"
#include "features/localization/app_locale.h"
#include "features/progress/progress_providers.h"
#include "features/help/help_repository.h"
#include "features/help/help_sheet.h"
#include "shell/composition.h"
#include "support/qt_test_helpers.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// Writes the JSON to help.json in a fresh temporary directory that is removed with the object. dir
// is declared before path because path's initializer calls dir.filePath.
struct HelpFile {
    QTemporaryDir dir;
    QString path;
    explicit HelpFile(const QByteArray &json)
        : path(dir.filePath(QStringLiteral("help.json")))
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(json);
    }
};

// Each page tests one case: 1 has only French with padded text, 2 only Italian, 3 English with
// blank html and German without html, 4 both German and English, 5 an entry that is not an object,
// and 6 a title that is not a string.
const QByteArray kHelpTestFile = R"({
  "1": {"fr": {"title": " Titre ", "html": " <p>Bonjour</p> "}},
  "2": {"it": {"title": "Titolo", "html": "<p>Ciao</p>"}},
  "3": {"en": {"title": "Blank", "html": "   "}, "de": {"title": "Leer"}},
  "4": {"de": {"title": "Deutsch", "html": "<p>Hallo</p>"}, "en": {"title": "English", "html": "<p>Hello</p>"}},
  "5": {"en": "not an entry"},
  "6": {"en": {"title": 6, "html": "<p>x</p>"}}
})";

} // namespace

TEST(HelpPages, LanguageFallsBackToEnglishThenFrench)
{
    HelpFile file(kHelpTestFile);
    HelpRepository repo(file.path);
    // Page 1 has no German or English, so French is used and both fields come back trimmed.
    // Italian is never a fallback, so page 2 in English finds nothing.
    EXPECT_EQ(repo.page(QStringLiteral("1"), QStringLiteral("de")), (HelpPage{QStringLiteral("Titre"), QStringLiteral("<p>Bonjour</p>")}));
    EXPECT_EQ(repo.page(QStringLiteral("2"), QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(repo.page(QStringLiteral("2"), QStringLiteral("it"))->title, QStringLiteral("Titolo"));
    // A missing html field gives an empty string, not an error.
    EXPECT_EQ(repo.page(QStringLiteral("3"), QStringLiteral("de")), (HelpPage{QStringLiteral("Leer"), QString()}));
    EXPECT_EQ(repo.page(QStringLiteral("4"), QStringLiteral("de"))->title, QStringLiteral("Deutsch"));
    EXPECT_EQ(repo.page(QStringLiteral("4"), QStringLiteral("pl"))->title, QStringLiteral("English"));
    EXPECT_EQ(repo.page(QStringLiteral("5"), QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(repo.page(QStringLiteral("99"), QStringLiteral("en")), std::nullopt);
    // A field of the wrong type throws, while an entry that is not an object reads as no page.
    EXPECT_THROW(repo.page(QStringLiteral("6"), QStringLiteral("en")), FormatError);
}

TEST(HelpPages, MalformedFilesFail)
{
    // Constructing the repository does not throw even for these files; the error only comes out of
    // page.
    for (const char *json : {"[]", "{\"1\": []}", "not json"}) {
        HelpFile file(json);
        HelpRepository repo(file.path);
        EXPECT_THROW(repo.page(QStringLiteral("1"), QStringLiteral("en")), FormatError) << json;
    }
    HelpRepository missing(QStringLiteral("/nonexistent/help.json"));
    // A file that cannot be read gives StateError rather than FormatError.
    EXPECT_THROW(missing.page(QStringLiteral("1"), QStringLiteral("en")), StateError);
}

TEST(HelpPages, ShippedFileHasEveryPageTheApplicationOpens)
{
    // The default repository reads the help file the application ships. Each listed page must have
    // a non-empty title and html in French, English and German.
    HelpRepository repo;
    for (const char *id : {"140200", "140400", "140500", "140600", "1642955", "812662", "815254", "815256", "815249"}) {
        for (const char *lang : {"fr", "en", "de"}) {
            const auto page = repo.page(QString::fromLatin1(id), QString::fromLatin1(lang));
            ASSERT_TRUE(page) << id << lang;
            EXPECT_FALSE(page->title.isEmpty()) << id << lang;
            EXPECT_FALSE(page->html.isEmpty()) << id << lang;
        }
    }
}

class HelpPageOpenerTest : public ::testing::Test {
protected:
    HelpFile file{kHelpTestFile};
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        // All overrides must be in the vector before the container is built. Setting the locale to
        // French and then processing events comes before any test body runs.
        std::vector<Override> o = applicationOverrides();
        o.push_back(helpRepositoryProvider.overrideWith([path = file.path](Ref &) { return std::make_shared<HelpRepository>(path); }));
        o.push_back(globalParamStoreProvider.overrideWithValue(
            std::make_shared<GlobalParamStore>(keychain)));
        o.push_back(progressCountersProvider.overrideWithValue(ProgressCounters{12, 3, 0}));
        container = std::make_unique<ProviderContainer>(std::move(o));
        container->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));
        processEvents();
    }
    std::shared_ptr<HelpSheetPresenter> presenter() { return container->read(helpSheetPresenterProvider); }
};

TEST_F(HelpPageOpenerTest, ShowsThePageWithItsContextAndActionsUntilTheSheetCloses)
{
    // The host must exist before the page is opened; the last test shows the opener finishing at
    // once when no host is mounted.
    HelpPageHostModel host(nullptr, container.get());
    QSignalSpy requested(&host, &HelpPageHostModel::sheetRequested);
    // Awaiting the counters makes sure the replacements are built from 12 and 3.
    await(container->readFuture(progressCountersProvider));
    bool done = false;
    // The opener and the flag are passed as coroutine parameters, which are copied into the
    // coroutine frame. Captures of the temporary lambda would dangle once it is destroyed. done
    // turns true only when the awaited open returns.
    startDetached([](HelpPageOpener open, bool *d) -> QCoro::Task<void> {
        co_await open(QStringLiteral("1"));
        *d = true;
    }(container->read(helpPageOpenerProvider), &done));
    ASSERT_TRUE(processUntil([&] { return requested.count() == 1; }));
    // The sheet request carries the sheet id first and the page title second.
    const int id = requested.at(0).at(0).toInt();
    EXPECT_EQ(requested.at(0).at(1).toString(), QStringLiteral("Titre"));

    LessonContentModel page(nullptr, container.get());
    // Attaching the page model to that id fills it with the page's trimmed html.
    host.attach(id, &page);
    EXPECT_EQ(page.html(), QStringLiteral("<p>Bonjour</p>"));
    const HelpSheetRequest *request = presenter()->request(id);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->context.original, container->read(targetLanguageProvider));
    ASSERT_EQ(request->actions.size(), 2u);
    EXPECT_EQ(request->actions[0].first, QStringLiteral("contactFormButton"));
    EXPECT_EQ(request->actions[0].second.label, QStringLiteral("Nous contacter"));
    EXPECT_EQ(request->actions[1].second.label, QStringLiteral("Revoir les tutoriels"));
    // The third and fourth replacements carry the fixed counters, and the second is the uppercase
    // form of the first.
    const auto &r = request->context.replacements;
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[2], std::make_pair(QStringLiteral("nbCardKnown"), QStringLiteral("12")));
    EXPECT_EQ(r[3], std::make_pair(QStringLiteral("nbCardMature"), QStringLiteral("3")));
    EXPECT_EQ(r[1].second, r[0].second.toUpper());

    // Contact opens the support chat, which records the support signal first; the sheet gives
    // way, or it would cover the chat (and the notice that the chat cannot open).
    const auto store = container->read(globalParamStoreProvider);
    EXPECT_FALSE(await(ReviewSignals::lastSupportOpenedAt(*store)).has_value());
    QSignalSpy closing(&host, &HelpPageHostModel::closeRequested);
    page.triggerAction(QStringLiteral("contactFormButton"));
    EXPECT_TRUE(processUntil([&] { return await(ReviewSignals::lastSupportOpenedAt(*store)).has_value(); }));
    ASSERT_EQ(closing.count(), 1);
    EXPECT_EQ(closing.at(0).at(0).toInt(), id);

    // Closing was only requested. The open call still waits until the host reports that the sheet
    // is closed.
    processEvents();
    EXPECT_FALSE(done);
    host.sheetClosed(id);
    EXPECT_TRUE(processUntil([&] { return done; }));
}

TEST_F(HelpPageOpenerTest, ResetShowsTutorialsAgainClosesTheSheetAndSaysSo)
{
    // Seeds the seen tutorials so the test can check that the reset empties the stored value.
    keychain->items[QStringLiteral("tutorial_seen_ids")] = QStringLiteral("home,explore");
    HelpPageHostModel host(nullptr, container.get());
    QSignalSpy requested(&host, &HelpPageHostModel::sheetRequested);
    QSignalSpy closing(&host, &HelpPageHostModel::closeRequested);
    QSignalSpy notices(&host, &HelpPageHostModel::snackRequested);
    startDetached(container->read(helpPageOpenerProvider)(QStringLiteral("4")));
    ASSERT_TRUE(processUntil([&] { return requested.count() == 1; }));
    const int id = requested.at(0).at(0).toInt();
    EXPECT_EQ(requested.at(0).at(1).toString(), QStringLiteral("English")); // no French entry: English
    LessonContentModel page(nullptr, container.get());
    host.attach(id, &page);
    // The reset clears the stored ids, asks to close this sheet and posts one notice with its
    // message and the value 4000.
    page.triggerAction(QStringLiteral("resetTutorial"));
    ASSERT_TRUE(processUntil([&] { return notices.count() == 1; }));
    EXPECT_EQ(keychain->items[QStringLiteral("tutorial_seen_ids")], QString());
    ASSERT_EQ(closing.count(), 1);
    EXPECT_EQ(closing.at(0).at(0).toInt(), id);
    EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("Les tutoriels s'afficheront à nouveau."));
    EXPECT_EQ(notices.at(0).at(1).toInt(), 4000);
    // Reporting the close lets the detached opener complete.
    host.sheetClosed(id);
}

TEST_F(HelpPageOpenerTest, NothingIsShownWithoutPageTextOrHost)
{
    const auto opener = container->read(helpPageOpenerProvider);
    // No host mounted: completes at once.
    await(opener(QStringLiteral("1")));
    HelpPageHostModel host(nullptr, container.get());
    QSignalSpy requested(&host, &HelpPageHostModel::sheetRequested);
    // With a host mounted, none of these requests a sheet: page 3 has only blank text, 99 does not
    // exist and 2 has neither French nor English.
    for (const char *id : {"3", "99", "2"})
        await(opener(QString::fromLatin1(id)));
    EXPECT_EQ(requested.count(), 0);
    // A malformed entry is not swallowed: the FormatError comes out of the awaited open.
    EXPECT_THROW(await(opener(QStringLiteral("6"))), FormatError);
}
