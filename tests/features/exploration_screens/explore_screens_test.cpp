/*
 * Tests the explore features in two parts: pure helpers for outside lookup links, image credits,
 * category icons and category windows, then the screen models over a real course built by
 * ExplorationTest. The screen tests set ids, locations and tutorial targets on
 * CategoryScreenModel, SearchScreenModel, ExploreScreenModel or CardDetailScreenModel, then pump
 * events with processUntil or await the returned tasks. Results are read back from the card_stat
 * table through stateOf, from a recording Analytics, from the recording sync controller and from
 * coach marks created as children of a host object. FakeTimers replace the global timer instance,
 * so search delays pass only when a test calls advance.
 */
#include "features/exploration_screens/card_detail_screen_model.h"
#include "features/exploration/card_external_links.h"
#include "features/exploration/category_rows.h"
#include "features/exploration_screens/explore_screen_models.h"

#include "core/analytics/analytics.h"
#include "features/product/current_course.h"
#include "features/device_settings/global_param_store.h"
#include "features/tutorial/tutorial_repository.h"
#include "core/storage/keychain.h"
#include "design_system/coach_mark.h"
#include "core/widgets/tolva_async_view.h"
#include "features/exploration/exploration_fixture.h"
#include "features/progress/bonus_repository.h"
#include "features/exploration/exploration_providers.h"
#include "features/exploration/lesson_content_model.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "l10n/app_localizations_provider.h"
#include "support/database_traffic.h"
#include "support/fake_platform_links.h"
#include "support/recording_sync_controller.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// ---------------------------------------------------------------------------------------------
// Outside lookup links

TEST(ExploreLinks, CleanWordForLinks)
{
    // Notes in parentheses or brackets, markup and punctuation go, only the part before a comma or
    // slash is kept, and a four-word text or one with nothing left gives none.
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("le chat (m.)"), QStringLiteral("le chat")},
        {QStringLiteral("Hello!"), QStringLiteral("Hello")},
        {QStringLiteral("<b>la</b> maison, les maisons"), QStringLiteral("la maison")},
        {QStringLiteral("un deux trois quatre"), std::nullopt},
        {QStringLiteral("  ?! @ "), std::nullopt},
        {QStringLiteral("oui/non"), QStringLiteral("oui")},
        {QStringLiteral("word [note]"), QStringLiteral("word")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(cleanWordForLinks(in), out) << in.value_or(QStringLiteral("<none>")).toStdString();
}

// Reads the real localized texts from the container, since the links' descriptions come from them.
class ExploreLinksTexts : public ::testing::Test {
protected:
    ProviderContainer container;
    const AppLocalizations &texts() { return *container.read(appLocalizationsProvider); }

    std::vector<CardExternalLink> card(const QString &target, const QString &ui, const QString &word)
    {
        return buildExternalLinks(texts(), target, ui, word);
    }
    // Keeps only the addresses, so whole link lists compare in order.
    static QStringList urls(const std::vector<CardExternalLink> &links)
    {
        QStringList out;
        for (const auto &l : links)
            out << l.url;
        return out;
    }
};

// For a known pair the links come in a fixed order: image search, dictionary, sentences, social
// search, then pronunciation for an English target. Rows with an empty list skip the full
// comparison and are checked in part below.
TEST_F(ExploreLinksTexts, CardLinksPerLanguagePair)
{
    struct Case {
        QString target, ui, word;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"fr", "en", "Chat",
         {"https://www.google.com/search?tbm=isch&q=Chat&safe=active", "https://www.wordreference.com/fren/chat",
          "https://tatoeba.org/eng/sentences/search?query=Chat&from=fra&to=eng", "https://twitter.com/search?q='Chat'&src=typd"}},
        // Chinese: no dictionary, no sentences.
        {"zh", "fr", "ni",
         {"https://www.google.com/search?tbm=isch&q=ni&safe=active", "https://twitter.com/search?q='ni'&src=typd"}},
        // A French interface: the segment "fre" but the "to" code "fra"; English adds the
        // pronunciation site, under the interface's sub-domain.
        {"en", "fr", "cat",
         {"https://www.google.com/search?tbm=isch&q=cat&safe=active", "https://www.wordreference.com/enfr/cat",
          "https://tatoeba.org/fre/sentences/search?query=cat&from=eng&to=fra", "https://twitter.com/search?q='cat'&src=typd",
          "https://fr.youglish.com/search/cat"}},
        {"en", "de", "dog", {}},
        {"jp", "en", "neko", {}},
    };
    for (const Case &c : cases) {
        const QStringList got = urls(card(c.target, c.ui, c.word));
        if (!c.expected.isEmpty())
            EXPECT_EQ(got, c.expected) << c.target.toStdString() << "/" << c.ui.toStdString();
    }
    // The pronunciation site sits under the interface language's sub-domain, with www for English;
    // a Japanese target gets the dictionary segment "jaen", and a German target gets no dictionary
    // at all.
    EXPECT_TRUE(urls(card("en", "de", "dog")).contains("https://de.youglish.com/search/dog"));
    EXPECT_TRUE(urls(card("en", "en", "dog")).contains("https://www.youglish.com/search/dog"));
    EXPECT_TRUE(urls(card("jp", "en", "neko")).contains("https://www.wordreference.com/jaen/neko"));
    EXPECT_FALSE(urls(card("de", "fr", "Hund")).join(' ').contains("wordreference"));
}

// Each word holds a character that could end a path segment, start a query or fragment, or split a
// parameter. Every link must stay valid in strict mode, keep no fragment, stay on a known host and
// decode back to the word: lower-cased in the dictionary path, unchanged in the image query.
TEST_F(ExploreLinksTexts, WordsCannotChangeTheAddress)
{
    // "#", "%", "?" and blanks stay inside their path segment or query value.
    for (const QString &word : {QStringLiteral("a#b"), QStringLiteral("50%"), QStringLiteral("why?x=1"), QStringLiteral("a b&c=d")}) {
        for (const auto &link : card("en", "fr", word)) {
            const QUrl url(link.url, QUrl::StrictMode);
            ASSERT_TRUE(url.isValid()) << link.url.toStdString();
            EXPECT_TRUE(url.fragment().isEmpty()) << link.url.toStdString();
            const QString host = url.host();
            EXPECT_TRUE(host.endsWith("google.com") || host.endsWith("wordreference.com") || host.endsWith("tatoeba.org")
                        || host.endsWith("twitter.com") || host.endsWith("youglish.com"))
                << link.url.toStdString();
            if (host.endsWith("wordreference.com"))
                EXPECT_EQ(url.path(QUrl::FullyDecoded), "/enfr/" + word.toLower()) << link.url.toStdString();
            if (host.endsWith("google.com"))
                EXPECT_EQ(QUrlQuery(url).queryItemValue("q", QUrl::FullyDecoded), word);
        }
        // The same checks on the search-screen links; the translation text is the trimmed word.
        for (const auto &link : buildSearchProviderLinks(word, "fr", "en", texts())) {
            const QUrl url(link.url, QUrl::StrictMode);
            EXPECT_TRUE(url.fragment().isEmpty()) << link.url.toStdString();
            if (link.providerKey == "wordreference")
                EXPECT_EQ(url.path(QUrl::FullyDecoded), "/fren/" + word.toLower()) << link.url.toStdString();
            if (link.providerKey == "google_translate") {
                EXPECT_EQ(QUrlQuery(url).queryItemValue("text", QUrl::FullyDecoded), word.trimmed());
                EXPECT_EQ(QUrlQuery(url).queryItemValue("op"), "translate");
            }
        }
    }
}

TEST_F(ExploreLinksTexts, SearchProviderLinks)
{
    // A blank query gives no links.
    EXPECT_TRUE(buildSearchProviderLinks("   ", "fr", "en", texts()).empty());

    // For a Russian target and German interface the providers are dict.com, Wiktionary and Google
    // Translate in that order; the dict.com path holds the lower-cased, percent-encoded word.
    const auto russian = buildSearchProviderLinks(" Кошка ", "ru", "de", texts());
    QStringList keys;
    for (const auto &l : russian)
        keys << l.providerKey;
    EXPECT_EQ(keys, (QStringList{"dictcom", "wiktionary", "google_translate"}));
    EXPECT_TRUE(russian[0].url.startsWith("https://www.dict.com/russian-german/%D0%BA%D0%BE%D1%88%D0%BA%D0%B0"));
    // The description joins the localized "search" text with the trimmed word.
    EXPECT_EQ(russian[0].description, texts().message("search") + " Кошка");
    // Wiktionary sits under the interface language's sub-domain.
    EXPECT_TRUE(russian[1].url.startsWith("https://de.wiktionary.org/wiki/%D0%9A"));

    // The target code "cn" becomes chinese-english on dict.com and zh-CN for translation, while
    // the unknown interface code "xx" goes through unchanged as tl.
    const auto chinese = buildSearchProviderLinks("ni", "cn", "xx", texts());
    EXPECT_EQ(chinese[0].url, "https://www.dict.com/chinese-english/ni");
    EXPECT_EQ(chinese.back().url, "https://translate.google.com/?sl=zh-CN&tl=xx&text=ni&op=translate");

    // A French target puts the dictionary first, with the path lower-cased.
    const auto french = buildSearchProviderLinks("Chat", "fr", "en", texts());
    EXPECT_EQ(french[0].providerKey, "wordreference");
    EXPECT_EQ(french[0].url, "https://www.wordreference.com/fren/chat");
    // The query goes in encoded, as into the other sites' addresses.
    EXPECT_EQ(buildSearchProviderLinks("A&b", "fr", "en", texts())[0].url, "https://www.wordreference.com/fren/a%26b");
}

// A missing or empty licence gives no credit. A JSON licence gives a trimmed user and address, and
// an address that is not a web link is dropped while the name stays. An empty user falls back to
// the raw text with markup stripped, JSON with neither gives none, and any other text becomes the
// name without its markup.
TEST(ExploreLinks, ImageCreditsOpenOnlyWebLinks)
{
    struct Case {
        std::optional<QString> licence;
        std::optional<ImageCredit> credit;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {R"j({"user":" Ann ","url":" https://photos.example/ann "})j", ImageCredit{"Ann", "https://photos.example/ann"}},
        {R"j({"user":"Ann","url":"javascript:alert(1)"})j", ImageCredit{"Ann", std::nullopt}},
        {R"j({"user":"Ann","url":"file:///etc/passwd"})j", ImageCredit{"Ann", std::nullopt}},
        {R"j({"user":"","raw":"<b>CC</b> BY"})j", ImageCredit{"CC BY", std::nullopt}},
        {R"j({"other":1})j", std::nullopt},
        {"{not json", ImageCredit{"{not json", std::nullopt}},
        {"<i>Public</i> domain", ImageCredit{"Public domain", std::nullopt}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseImageCredit(c.licence), c.credit) << c.licence.value_or("<none>").toStdString();
}

// Only the file's base name before its first dot counts, whatever folders precede it; a name with
// no mapped icon or an empty name gives none.
TEST(ExploreCategoryIcons, PictureNamesGiveIcons)
{
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"folder/sub/Dormir.png", "qrc:/assets/icons/sleep.svg"},
        {"Dormir.png", "qrc:/assets/icons/sleep.svg"},
        {"achat.v2.png", "qrc:/assets/icons/achat.svg"},
        {"icon_dialog.svg", "qrc:/assets/icons/dialogue.svg"},
        {"unknown.png", std::nullopt},
        {"folder/.png", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[image, asset] : cases)
        EXPECT_EQ(categoryIconAsset(image), asset) << image.toStdString();
    EXPECT_EQ(categoryIconAsset(std::nullopt), std::nullopt);
    // A category id is one path segment of its location, whatever it holds.
    EXPECT_EQ(categoryLocation("12"), "/explore/cat/12");
    // The id becomes one encoded path segment; mid(13) skips "/explore/cat/", which is 13
    // characters, and decoding must give back the id with its "/", "?" and "#".
    EXPECT_EQ(categoryIdFromSegment(categoryLocation("a/b?c#d").mid(13)), "a/b?c#d");
}

// With no offset, more than 50 cards give ceil(count / 50) windows and an empty range (120 gives
// 3, 51 gives 2), while 50 or fewer give no windows and the whole range. With an offset the range
// is the 50 cards from it, cut at the count: 100 gives 100 to 120, 500 gives 120 to 120, and -5
// starts at 0 but ends at 45.
TEST(ExploreCategoryWindows, WindowsOfFifty)
{
    struct Case {
        std::size_t count;
        std::optional<int> offset;
        int windows;
        std::size_t start, end;
    };
    const std::vector<Case> cases = {
        {120, std::nullopt, 3, 0, 0}, {50, std::nullopt, 0, 0, 50}, {51, std::nullopt, 2, 0, 0},
        {120, 100, 0, 100, 120},      {120, 0, 0, 0, 50},           {120, 500, 0, 120, 120},
        {120, -5, 0, 0, 45},
    };
    for (const Case &c : cases) {
        const auto w = categoryWindowing(c.count, c.offset);
        EXPECT_EQ(w.windowCount, c.windows) << c.count << " " << c.offset.value_or(-1);
        EXPECT_EQ(w.start, c.start) << c.count << " " << c.offset.value_or(-1);
        EXPECT_EQ(w.end, c.end) << c.count << " " << c.offset.value_or(-1);
    }
}

// ---------------------------------------------------------------------------------------------
// Screens over a real course

struct SearchEvents final : Analytics {
    // One (hasResults, count) pair for each search reported.
    std::vector<std::pair<bool, int>> searches;
    // Each lookup click as the provider's key followed by "+" when the search had results, else
    // "-".
    QStringList lookups;
    void logSearchPerformed(bool hasResults, int count) override { searches.emplace_back(hasResults, count); }
    void logExternalLookupClicked(const QString &provider, const QString &, const QString &, bool hasResults) override
    {
        lookups << provider + (hasResults ? "+" : "-");
    }
};

// Builds the course, then a container whose sync controller records requests, whose settings store
// uses an in-memory keychain and whose analytics records events.
class ExploreScreensTest : public ExplorationTest {
protected:
    void SetUp() override
    {
        ExplorationTest::SetUp();
        buildCourse();
        // The fake timers follow the fixture's clock and become the global instance, so delays run
        // only through advance.
        timers = std::make_shared<FakeTimers>(clock);
        Timers::setInstance(timers);
        makeContainer(false, {recordingSyncControllerOverride(),
                              globalParamStoreProvider.overrideWithValue(std::make_shared<GlobalParamStore>(keychain)),
                              analyticsProvider.overrideWithValue(AnalyticsPtr(analytics))});
    }
    void TearDown() override
    {
        // Cleared so later tests don't use this test's timers.
        Timers::setInstance(nullptr);
        ExplorationTest::TearDown();
    }

    // Cards 1000 to 1000 + count - 1 in the new category "big".
    void addBigCategory(int count)
    {
        addCategory(QStringLiteral("big"), std::nullopt, std::nullopt, 9);
        for (int i = 0; i < count; ++i)
            addCard({1000 + i, QStringLiteral("big"), 1, QStringLiteral("mot %1").arg(i), QStringLiteral("word %1").arg(i)});
    }
    // None when the card has no card_stat row yet.
    std::optional<qint64> stateOf(qint64 cardId)
    {
        const auto rows = select(QStringLiteral("SELECT tState FROM card_stat WHERE card_id = ?"), {cardId});
        return rows.empty() ? std::nullopt : std::optional<qint64>(rows.front().intValue(QStringLiteral("tState")));
    }
    QString message(const char *key) { return container->read(appLocalizationsProvider)->message(QString::fromLatin1(key)); }
    template <class M>
    bool settled(M &model)
    {
        // Waits until the model's main view has reached the Data state.
        return processUntil([&] { return model.shown() == int(TolvaAsyncViewState::Data); });
    }

    // The coach marks shown over `host` so far.
    static QList<CoachMarkController *> coachMarks(const QObject &host) { return host.findChildren<CoachMarkController *>(); }
    bool tutorialSeen(const char *id)
    {
        // Awaits the tutorial repository's record for the given id.
        return await(container->read(tutorialRepositoryProvider)->hasSeen(QString::fromLatin1(id)));
    }

    std::shared_ptr<FakeTimers> timers;
    std::shared_ptr<SearchEvents> analytics = std::make_shared<SearchEvents>();
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
};

// Without a starting point, 120 cards show as three window rows and no cards, the third titled
// with its number. From 100 the list holds the last 20 cards, starting at id 1100, under the
// window's title; from 500 the list is empty.
TEST_F(ExploreScreensTest, LongCategoryOpensInWindows)
{
    addBigCategory(120);
    container->invalidate(rootCategoriesProvider);
    {
        CategoryScreenModel model(nullptr, container.get());
        model.setCategoryId(QStringLiteral("big"));
        ASSERT_TRUE(processUntil([&] { return model.view() == "windows" && model.categories()->rowCount() == 3; }));
        EXPECT_EQ(model.title(), "name big");
        EXPECT_EQ(model.categories()->rows()[2].title, "name big (3)");
        EXPECT_EQ(model.cards()->rowCount(), 0);
    }
    {
        CategoryScreenModel model(nullptr, container.get());
        model.setFrom(100);
        model.setCategoryId(QStringLiteral("big"));
        ASSERT_TRUE(processUntil([&] { return model.cards()->rowCount() == 20; }));
        EXPECT_EQ(model.view(), "cards");
        EXPECT_EQ(model.title(), "name big (3)");
        EXPECT_EQ(model.cards()->rows().front().cardId, 1100);
    }
    {
        CategoryScreenModel model(nullptr, container.get());
        model.setFrom(500);
        model.setCategoryId(QStringLiteral("big"));
        ASSERT_TRUE(processUntil([&] { return model.listEmpty(); }));
    }
}

TEST_F(ExploreScreensTest, SelectAllBothWays)
{
    // Category 13: aller (7, no state), venir (8, learnt), voir (9, to learn); add an excluded one.
    addCard({30, QStringLiteral("13"), 1, QStringLiteral("partir"), QStringLiteral("leave")});
    addStats({stat(30, tstate::noLearn)});
    CategoryScreenModel model(nullptr, container.get());
    model.setCategoryId(QStringLiteral("13"));
    ASSERT_TRUE(processUntil([&] { return model.cards()->rowCount() == 4; }));
    EXPECT_TRUE(model.selectHeader());
    EXPECT_FALSE(model.allSelected());

    // Not chosen and excluded cards become to learn; learnt ones keep their state.
    await(model.selectAll(true));
    EXPECT_EQ(stateOf(7), tstate::toLearn);
    EXPECT_EQ(stateOf(30), tstate::toLearn) << "excluded cards are included";
    EXPECT_EQ(stateOf(8), tstate::passed) << "learnt cards are never touched";
    ASSERT_TRUE(processUntil([&] { return model.allSelected(); }));

    // With every candidate selected, the toggle clears them all back to not chosen.
    model.toggleAll(); // all selected: back to not chosen
    ASSERT_TRUE(processUntil([&] { return !model.allSelected() && stateOf(9) == tstate::notChosen; }));
    EXPECT_EQ(stateOf(7), tstate::notChosen);
    EXPECT_EQ(stateOf(30), tstate::notChosen);
    EXPECT_EQ(stateOf(8), tstate::passed);
    EXPECT_TRUE(model.changedStates());
}

// Raw tState numbers are used as they stand. Cards whose type is PAGE or PAGE_GEN are never
// candidates. From the last list only ids 1 and 3 are chosen for selection.
TEST_F(ExploreScreensTest, SelectAllRulesOnCardLists)
{
    auto card = [](qint64 id, std::optional<qint64> state, const char *type = nullptr) {
        ExploreCard c;
        c.card.id = id;
        if (type)
            c.card.typeCard = QString::fromLatin1(type);
        c.tState = state;
        return c;
    };
    EXPECT_FALSE(allCandidatesSelected({card(1, std::nullopt, "PAGE"), card(2, 2)})) << "no candidate";
    EXPECT_TRUE(allCandidatesSelected({card(1, -11), card(2, 1), card(3, std::nullopt, "PAGE")}));
    EXPECT_FALSE(allCandidatesSelected({card(1, -11), card(2, -50)}));
    EXPECT_EQ(selectAllCandidates({card(1, -50), card(2, 0), card(3, std::nullopt), card(4, std::nullopt, "PAGE_GEN")}),
              (std::vector<qint64>{1, 3}));
}

// A list closed without changes asks for no synchronisation; one whose cards changed asks once
// when it goes, counted after events are pumped.
TEST_F(ExploreScreensTest, ChangedListSynchronisesOnceWhenItGoes)
{
    {
        CategoryScreenModel model(nullptr, container.get());
        model.setCategoryId(QStringLiteral("13"));
        ASSERT_TRUE(processUntil([&] { return model.cards()->rowCount() == 3; }));
    }
    EXPECT_EQ(recordingSyncController(*container).backgroundRequests, 0);
    {
        CategoryScreenModel model(nullptr, container.get());
        model.setCategoryId(QStringLiteral("13"));
        ASSERT_TRUE(processUntil([&] { return model.cards()->rowCount() == 3; }));
        // Each cycle moves the card one step: not chosen, then to learn, then excluded.
        ASSERT_TRUE(await(model.cycle(0))); // aller: not chosen -> to learn
        EXPECT_EQ(stateOf(7), tstate::toLearn);
        ASSERT_TRUE(await(model.cycle(0))); // -> excluded
        EXPECT_EQ(stateOf(7), tstate::noLearn);
        ASSERT_TRUE(processUntil([&] { return model.cards()->rows()[0].excluded; }));
    }
    processEvents();
    EXPECT_EQ(recordingSyncController(*container).backgroundRequests, 1);
}

// The card was found while the lock was lifted. Redrawing the same cards after the lock returns
// marks the tile locked, and opening or playing it only emits the locked notice, once for each
// attempt.
TEST_F(ExploreScreensTest, LockedBonusTileOpensNothing)
{
    SearchScreenModel model(nullptr, container.get());
    QStringList notices;
    QObject::connect(&model, &ExploreCardListModel::lockedNoticeRequested, [&](const QString &t) { notices << t; });
    setBonusLockLifted(true);
    model.submit(QStringLiteral("bonus"));
    ASSERT_TRUE(processUntil([&] { return model.cards()->rowCount() == 1; }));
    setBonusLockLifted(false);
    // The list was read while the lock was lifted; the tile follows the lock as it is now.
    model.showCards(std::vector<ExploreCard>(model.shownCards()));
    EXPECT_TRUE(model.cards()->rows()[0].locked);
    model.openCard(0);
    model.playCard(0);
    EXPECT_EQ(notices, (QStringList{message("lockedBonusMSG"), message("lockedBonusMSG")}));
}

// The explore tutorial waits for the list target. It then points at the list and then at the
// search. Dismissing it records nothing and this model does not run it again, even after its data
// reloads. A new screen runs it again, and going through both steps records "explore", so the next
// screen shows nothing.
TEST_F(ExploreScreensTest, ExploreTutorialRunsOnceTheListIsThereUntilSeen)
{
    QObject list, search;
    {
        QObject host;
        ExploreScreenModel model(nullptr, container.get());
        model.setTutorialHost(&host);
        model.setTutorialSearch(&search);
        ASSERT_TRUE(settled(model));
        processEvents();
        EXPECT_TRUE(coachMarks(host).isEmpty()) << "nothing to point at before the list exists";

        model.setTutorialList(&list);
        ASSERT_TRUE(processUntil([&] { return !coachMarks(host).isEmpty(); }));
        CoachMarkController *mark = coachMarks(host).front();
        ASSERT_EQ(mark->count(), 2);
        EXPECT_EQ(mark->target(), &list);
        EXPECT_EQ(mark->message(), message("tooltipExploreCategoryList"));
        mark->next();
        EXPECT_EQ(mark->target(), &search);
        EXPECT_EQ(mark->message(), message("tooltipExploreCategorySearch"));

        // Dismissed (the page went away): not recorded, and not run again by this screen.
        mark->dismiss();
        container->invalidate(rootCategoriesProvider);
        ASSERT_TRUE(settled(model));
        processEvents();
        EXPECT_EQ(coachMarks(host).size(), 1);
        EXPECT_FALSE(tutorialSeen("explore"));
    }
    // The first pass finishes the tutorial; the second checks it stays finished.
    for (const bool expectShown : {true, false}) {
        QObject host;
        ExploreScreenModel model(nullptr, container.get());
        model.setTutorialHost(&host);
        model.setTutorialList(&list);
        ASSERT_TRUE(settled(model));
        if (expectShown) {
            ASSERT_TRUE(processUntil([&] { return !coachMarks(host).isEmpty(); }));
            coachMarks(host).front()->next();
            coachMarks(host).front()->next();
            ASSERT_TRUE(processUntil([&] { return tutorialSeen("explore"); }));
        } else {
            processEvents();
            EXPECT_TRUE(coachMarks(host).isEmpty()) << "a completed tutorial stays seen";
        }
    }
}

// The cases run in order and share the tutorial record. Sub-categories, a category of lesson pages
// only, and a window past the end show no mark. The fourth case shows one mark over the tile and
// completes it, so the fifth shows nothing.
TEST_F(ExploreScreensTest, CardDetailsTutorialNeedsACardThatIsNotALessonPage)
{
    addCategory(QStringLiteral("pages"), std::nullopt, std::nullopt, 9);
    addCard({40, QStringLiteral("pages"), std::nullopt, QStringLiteral("Lesson"), QStringLiteral("Lesson"), std::nullopt,
             QStringLiteral("PAGE")});
    struct Case {
        const char *category;
        int from;
        bool shown;
    };
    // Sub-categories, only lesson pages, a window past the end: nothing; then cards: once.
    const std::vector<Case> cases = {{"10", -1, false}, {"pages", -1, false}, {"12", 500, false}, {"12", -1, true}, {"13", -1, false}};
    for (const Case &c : cases) {
        QObject host, tile;
        CategoryScreenModel model(nullptr, container.get());
        model.setFrom(c.from);
        model.setCategoryId(QString::fromLatin1(c.category));
        model.setTutorialHost(&host);
        model.setTutorialTarget(&tile);
        ASSERT_TRUE(settled(model));
        // The card list must also reach Data before the absence of a mark means anything.
        ASSERT_TRUE(processUntil([&] { return model.cardsShown() == int(TolvaAsyncViewState::Data); }));
        if (!c.shown) {
            processEvents();
            EXPECT_TRUE(coachMarks(host).isEmpty()) << c.category;
            continue;
        }
        ASSERT_TRUE(processUntil([&] { return !coachMarks(host).isEmpty(); })) << c.category;
        CoachMarkController *mark = coachMarks(host).front();
        ASSERT_EQ(mark->count(), 1);
        EXPECT_EQ(mark->target(), &tile);
        EXPECT_EQ(mark->message(), message("tooltipExploreCategoryDetails"));
        mark->next();
        ASSERT_TRUE(processUntil([&] { return tutorialSeen("explore_card_details"); }));
    }
}

// Five keystrokes 100 ms apart restart the delay each time. The query changes only 300 ms after
// the last one: 100 ms pass in the loop, then 199 more, then 1. Typing reports no search. A submit
// applies its query at once, cancels the pending keystroke and reports one search with its result
// count; a blank submit reports nothing.
TEST_F(ExploreScreensTest, SearchWaitsForThePauseAndReportsSubmitsOnce)
{
    SearchScreenModel model(nullptr, container.get());
    for (const char *typed : {"p", "po", "pom", "pomm", "pomme"}) {
        model.type(QString::fromLatin1(typed));
        timers->advance(100);
    }
    EXPECT_EQ(model.query(), "") << "still typing";
    timers->advance(199);
    EXPECT_EQ(model.query(), "");
    timers->advance(1);
    EXPECT_EQ(model.query(), "pomme");
    EXPECT_EQ(timers->pending(), 0u);
    ASSERT_TRUE(processUntil([&] { return model.cards()->rowCount() == 1; }));
    EXPECT_TRUE(analytics->searches.empty()) << "typing reports nothing";

    model.type(QStringLiteral("pâte"));
    model.submit(QStringLiteral("pâte"));
    EXPECT_EQ(model.query(), "pâte") << "at once";
    EXPECT_EQ(timers->pending(), 0u) << "the pending keystroke is cancelled";
    ASSERT_TRUE(processUntil([&] { return analytics->searches.size() == 1; }));
    processEvents();
    ASSERT_EQ(analytics->searches.size(), 1u);
    EXPECT_EQ(analytics->searches[0], std::make_pair(true, int(model.shownCards().size())));

    model.submit(QStringLiteral("   "));
    processEvents();
    EXPECT_EQ(analytics->searches.size(), 1u) << "a blank submit reports nothing";
}

// A search keystroke and a card page opened once the screens' shared data is there each wake
// the database worker once and the UI thread once.
TEST_F(ExploreScreensTest, ASearchKeystrokeAndACardPageTakeOneJobAndOneEventEach)
{
    // A first search and card page load the screens' shared data, so the measured actions below
    // pay only their own costs.
    SearchScreenModel search(nullptr, container.get());
    search.type(QStringLiteral("pomme"));
    timers->advance(300);
    ASSERT_TRUE(processUntil([&] { return search.cards()->rowCount() == 1; }));
    auto first = std::make_unique<CardDetailScreenModel>(nullptr, container.get());
    first->setCardId(1);
    ASSERT_TRUE(settled(*first));
    // Lets the database work from the warm-up finish before measuring.
    ASSERT_TRUE(settleDatabase(databaseTraffic()));

    const std::function<bool()> actions[] = {
        [&] {
            search.type(QStringLiteral("pâte"));
            timers->advance(300);
            return processUntil([&] { return search.query() == "pâte" && search.shown() == int(TolvaAsyncViewState::Data); });
        },
        [&] {
            CardDetailScreenModel page(nullptr, container.get());
            page.setCardId(13);
            return settled(page) && page.cardId() == 13;
        },
    };
    // For each action, the traffic it adds, once settled, must be exactly one database job and one
    // UI event.
    for (size_t i = 0; i < std::size(actions); ++i) {
        const DatabaseTraffic before = databaseTraffic();
        ASSERT_TRUE(actions[i]()) << "action " << i;
        ASSERT_TRUE(settleDatabase(before)) << "action " << i;
        const DatabaseTraffic used = databaseTraffic() - before;
        EXPECT_EQ(used.jobs, 1u) << "action " << i;
        EXPECT_EQ(used.events, 1u) << "action " << i;
    }
}

// With no results the screen offers a card for the quoted query and outside links. Opening a link
// reports it with "-" and opens a browser address with no fragment, even though the query holds
// "#".
TEST_F(ExploreScreensTest, SearchWithoutResultOffersCardAndLinks)
{
    PlatformLinkRecorders links;
    SearchScreenModel model(nullptr, container.get());
    model.submit(QStringLiteral("zzz#?"));
    ASSERT_TRUE(processUntil([&] { return model.shown() == int(TolvaAsyncViewState::Data) && model.query() == "zzz#?"; }));
    EXPECT_FALSE(model.hasResults());
    EXPECT_EQ(model.createLabel(), message("createNewCardFor") + QString::fromUtf8("\u201Czzz#?\u201D"));
    ASSERT_FALSE(model.links().isEmpty());
    model.openLink(0);
    processEvents();
    EXPECT_EQ(analytics->lookups.size(), 1);
    EXPECT_TRUE(analytics->lookups[0].endsWith("-"));
    ASSERT_EQ(links.browser->opened.size(), 1);
    EXPECT_EQ(QUrl(links.browser->opened[0]).fragment(), QString());
}

TEST_F(ExploreScreensTest, CardPageOfUnknownIdIsNotFound)
{
    CardDetailScreenModel model(nullptr, container.get());
    model.setCardId(987654);
    ASSERT_TRUE(settled(model));
    // An unknown id ends in the Data state marked not found, not in an error.
    EXPECT_TRUE(model.notFound());
    EXPECT_FALSE(model.isLesson());
}

// The learning row shows because the location is an explore location. Marking a card with no stat
// row as favourite creates one as not chosen. Changing the state without confirmation moves it to
// to learn and keeps the favourite.
TEST_F(ExploreScreensTest, CardPageFavouriteAndLearningRow)
{
    CardDetailScreenModel model(nullptr, container.get());
    model.setLocation(QStringLiteral("/explore/card/7"));
    model.setCardId(7);
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.learningRow());
    EXPECT_FALSE(model.favourite());
    EXPECT_EQ(model.stateValue(), tstate::notChosen);
    EXPECT_EQ(model.stateLabel(), message("cardStatusNeutral"));

    await(model.setFavourite(true));
    ASSERT_TRUE(processUntil([&] { return model.favourite(); }));
    EXPECT_EQ(stateOf(7), tstate::notChosen) << "the state row is made not chosen";

    await(model.changeState(false));
    ASSERT_TRUE(processUntil([&] { return model.stateValue() == tstate::toLearn; }));
    EXPECT_TRUE(model.favourite());
}

// A learnt card opened from explore asks for confirmation with the noLearnCard title before being
// excluded. Refusing, followed by the unconfirmed change, leaves it learnt; only the confirmed
// change excludes it.
TEST_F(ExploreScreensTest, LearntCardIsExcludedOnlyAfterConfirmation)
{
    CardDetailScreenModel model(nullptr, container.get());
    model.setLocation(QStringLiteral("/card/8?from=explore"));
    model.setCardId(8);
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.learningRow());
    QStringList asked;
    QObject::connect(&model, &CardDetailScreenModel::confirmExcludeRequested,
                     [&](const QString &title, const QString &, const QString &) { asked << title; });
    model.pressState();
    EXPECT_EQ(asked, QStringList{message("noLearnCard")});
    model.answerExclude(false);
    await(model.changeState(false)); // what a cancel amounts to
    processEvents();
    EXPECT_EQ(stateOf(8), tstate::passed);

    await(model.changeState(true));
    EXPECT_EQ(stateOf(8), tstate::noLearn);
    ASSERT_TRUE(processUntil([&] { return model.stateValue() == tstate::noLearn; }));
}

// Locations without an explore origin give no learning row, decided before any card id is set.
TEST_F(ExploreScreensTest, CardPageFromElsewhereHasNoLearningRow)
{
    for (const char *location : {"/card/7", "/card/7?from=home", "/progress/bonus/7"}) {
        CardDetailScreenModel model(nullptr, container.get());
        model.setLocation(QString::fromLatin1(location));
        EXPECT_FALSE(model.learningRow()) << location;
    }
}

// Card 3, with an empty original, is still a lesson, has no embedded cards and is titled "Lesson".
// Card 40 holds one tagged span, so its embedded list for "b" is built.
TEST_F(ExploreScreensTest, LessonPagesAndTheirLearnAction)
{
    exec(QStringLiteral("UPDATE card SET original = '' WHERE id = 3"));
    addCard({40, QStringLiteral("12"), 1, QStringLiteral("<p>Les mots <span class=\"cardsWithTag\" id=\"b\"></span></p>"),
             QStringLiteral("Lesson two"), std::nullopt, QStringLiteral("PAGE")});
    {
        CardDetailScreenModel model(nullptr, container.get());
        model.setCardId(3);
        ASSERT_TRUE(settled(model));
        EXPECT_TRUE(model.isLesson());
        EXPECT_FALSE(model.hasEmbeddedCards());
        ASSERT_TRUE(processUntil([&] { return !model.lessonLoading(); }));
        EXPECT_EQ(model.lessonTitle(), "Lesson");
    }
    CardDetailScreenModel model(nullptr, container.get());
    model.setCardId(40);
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.hasEmbeddedCards());
    ASSERT_TRUE(processUntil([&] { return !model.lessonLoading(); }));
    auto *list = qobject_cast<ExploreCardListModel *>(model.embeddedList(QStringLiteral("b")));
    ASSERT_NE(list, nullptr);
    // Cards 15 ("a,b") and 16 ("b") carry the tag.
    EXPECT_EQ(list->cards()->rowCount(), 2);
}

// The same card is opened under three interface locales. Each time the language-name span must be
// filled with the label for "en" in the translation language read from
// translationLanguageProvider.
TEST_F(ExploreScreensTest, ALessonNamesTheLanguageInTheLanguageItIsWrittenIn)
{
    // The English course's lessons are written in French: with an English interface they are
    // still French ("En anglais"), not "En English".
    addCard({41, QStringLiteral("12"), 1,
             QStringLiteral("<p class=\"teacherShow\">En <span class=\"originalLngName\">anglais</span>, on dit hello.</p>"),
             QStringLiteral("Lesson three"), std::nullopt, QStringLiteral("PAGE")});
    container->readNotifier(targetLanguageProvider).set(QStringLiteral("en"));
    for (const char *ui : {"en", "fr", "de"}) {
        container->readNotifier(appLocaleProvider).set(QLocale(QString::fromLatin1(ui)));
        const QString pageLanguage = container->read(translationLanguageProvider);
        CardDetailScreenModel model(nullptr, container.get());
        model.setCardId(41);
        ASSERT_TRUE(settled(model));
        ASSERT_TRUE(processUntil([&] { return !model.lessonLoading() && model.lesson()->rowCount() > 0; }));
        const QVariantMap block = model.lesson()->data(model.lesson()->index(0), LessonContentModel::BlockRole).toMap();
        // The expected name comes from the same label lookup the page uses, and the last check
        // pins the French label.
        const QString name = languageLabel(*lookupAppLocalizations(pageLanguage), QStringLiteral("en"));
        EXPECT_EQ(block.value(QStringLiteral("text")).toString(), QStringLiteral("En ") + name + QStringLiteral(", on dit hello.")) << ui;
    }
    EXPECT_EQ(languageLabel(*lookupAppLocalizations(QStringLiteral("fr")), QStringLiteral("en")), QStringLiteral("anglais"));
}

// A lesson is parsed once when it opens, whatever arrives after (statistics, embedded cards,
// the actions bound again); its statistics or cards failing show the error view, and retry
// loads them again.
TEST_F(ExploreScreensTest, LessonParsesOnceAndShowsFailedLoadsWithRetry)
{
    // The page holds a known-card count, an embedded tag list and a learn action, so statistics,
    // cards and actions all arrive after the first parse.
    addCard({40, QStringLiteral("12"), 1,
             QStringLiteral("<p>Tu connais <span class=\"nbCardKnown\">0</span> mots <span class=\"cardsWithTag\" id=\"b\"></span></p>"
                            "<p class=\"learnCardsOfPage\">Apprendre</p>"),
             QStringLiteral("Lesson two"), std::nullopt, QStringLiteral("PAGE")});
    // The counter makes only the first statistics call throw; later ones give {7, 2}.
    auto failures = std::make_shared<int>(1);
    makeContainer(false, {recordingSyncControllerOverride(),
                          globalParamStoreProvider.overrideWithValue(std::make_shared<GlobalParamStore>(keychain)),
                          lessonStatsProvider.overrideWith([failures](Ref) -> QCoro::Task<std::pair<int, int>> {
                              if ((*failures)-- > 0)
                                  throw std::runtime_error("statistics unreadable");
                              co_return std::pair<int, int>{7, 2};
                          })});
    // The parse count is global, so only the difference since here is checked.
    const quint64 parsesBefore = HtmlDocument::parseCount();
    CardDetailScreenModel model(nullptr, container.get());
    model.setCardId(40);
    ASSERT_TRUE(settled(model));
    // The failed statistics show the error view while the lesson still counts as loading; retry
    // then loads them without parsing the page again.
    ASSERT_TRUE(processUntil([&] { return model.lessonShown() == int(TolvaAsyncViewState::Error); }));
    EXPECT_TRUE(model.lessonLoading());
    model.retryLesson();
    ASSERT_TRUE(processUntil([&] { return model.lessonShown() == int(TolvaAsyncViewState::Data); }));
    EXPECT_FALSE(model.lessonLoading());
    EXPECT_EQ(HtmlDocument::parseCount() - parsesBefore, 1u);
    const QString page = dumpLessonPage(model.lesson()->page(), LessonTheme::of(false));
    // The page shows the 7 from the statistics and keeps the learn action.
    EXPECT_TRUE(page.contains(QStringLiteral("\"7\""))) << page.toStdString();
    EXPECT_TRUE(model.hasEmbeddedCards());
    EXPECT_TRUE(page.contains(QStringLiteral("action learnCardsOfPage"))) << page.toStdString();
}

// Cards that appear under several tags are kept once, in the order they first appear. A card
// without a state gets a fresh stat with an eFactor of 2.5 and no stat row, and a card with a
// state keeps it.
TEST(ExploreLessonCards, EachCardOnceInListOrder)
{
    auto card = [](qint64 id, std::optional<qint64> state) {
        ExploreCard c;
        c.card.id = id;
        c.tState = state;
        return c;
    };
    const TaggedCards lists = {{"a", {card(5, std::nullopt), card(6, -11)}}, {"b", {card(6, -11), card(7, 1)}}};
    const auto cards = lessonSessionCards(lists);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].card.id, 5);
    EXPECT_FALSE(cards[0].hasStatRow());
    EXPECT_DOUBLE_EQ(cards[0].stat->eFactor, 2.5);
    EXPECT_EQ(cards[1].stat->tState, -11);
    EXPECT_EQ(cards[2].card.id, 7);
}

} // namespace
