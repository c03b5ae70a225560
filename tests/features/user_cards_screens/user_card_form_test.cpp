/*
 * Tests the translation service and the card form and screens built on it. The service is driven
 * directly: it pulls the first translation's plain text out of an answer, refuses answers no card
 * could show, and decodes on a pool thread. The form is driven through a fixture whose local
 * server echoes each translate request as "T(text)", or fails for "fail", with fake timers
 * installed in place of real ones. Further tests run a sync exchange that moves a card or category
 * to a new id while a form, card page or category screen holds it open, and check that each
 * follows the move.
 */
#include "features/user_cards_screens/translation_service.h"
#include "features/user_cards_screens/user_card_form_model.h"
#include "features/user_cards_screens/user_cards_providers.h"

#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "features/exploration_screens/card_detail_screen_model.h"
#include "features/exploration_screens/explore_screen_models.h"
#include "features/localization/app_locale.h"
#include "features/learning_screens/session_fixture.h"
#include "l10n/app_localizations_provider.h"
#include "support/local_content_store.h"
#include "support/moving_account.h"
#include "support/recording_sync_controller.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QUrlQuery>
#include <QtConcurrent>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

// Each case pairs a raw answer body with the expected text. The rules shown are: entities are
// decoded, tags are stripped and the result is trimmed. A body is refused when the "data" wrapper
// is missing, it is not JSON, the list is empty, the text is blank once stripped, the text is not
// a string, or "data" is not an object.
TEST(TranslationService, ExtractsThePlainTextOfTheFirstTranslation)
{
    struct Case {
        const char *body;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {R"({"data":{"translations":[{"translatedText":" Bonjour &amp; <b>salut</b> "}]}})", QStringLiteral("Bonjour & salut")},
        {R"({"data":{"translations":[{"translatedText":"l&#39;été"},{"translatedText":"x"}]}})", QStringLiteral("l'été")},
        {R"({"translations":[{"translatedText":"x"}]})", std::nullopt},
        {R"(not json but data)", std::nullopt},
        {R"({"data":{"translations":[]}})", std::nullopt},
        {R"({"data":{"translations":[{"translatedText":"  "}]}})", std::nullopt},
        {R"({"data":{"translations":[{"translatedText":"<i></i>"}]}})", std::nullopt},
        {R"({"data":{"translations":[{"translatedText":3}]}})", std::nullopt},
        {R"({"data":[1]})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslationService::extractTranslation(QString::fromUtf8(c.body)), c.text) << c.body;

    // The word is trimmed before it is joined to the key, so "  mot " hashes the same as "mot".
    TranslationService service(QUrl(), QStringLiteral("0123456789"));
    // sha256("mot|0123456789")
    EXPECT_EQ(service.computeVerification(QStringLiteral("  mot ")),
              QString::fromLatin1(QCryptographicHash::hash("mot|0123456789", QCryptographicHash::Sha256).toHex()));
    // Course codes zh and ja become the service's cn and jp; any other code passes through
    // unchanged.
    EXPECT_EQ(TranslationService::sourceLanguageCode(QStringLiteral("zh")), "cn");
    EXPECT_EQ(TranslationService::sourceLanguageCode(QStringLiteral("ja")), "jp");
    EXPECT_EQ(TranslationService::sourceLanguageCode(QStringLiteral("en")), "en");
}

namespace {
// Builds an answer in the shape extractTranslation reads; dump() gives compact JSON whose last
// character is the outer closing brace.
QString translationAnswer(const QString &text)
{
    nlohmann::ordered_json answer;
    answer["data"]["translations"] = nlohmann::ordered_json::array({{{"translatedText", text.toStdString()}}});
    return QString::fromStdString(answer.dump());
}
} // namespace

// What no card could show as its translation is refused, and no answer costs more than its
// length: a text of only invisible characters or turning the line around, a NUL, a text or
// a nesting of tags past any translation of a card, an answer of 100,000 extra members (which
// froze the window for 26 s) or past its size.
TEST(TranslationService, AnswersThatAreNoTextOfACardAreRefused)
{
    // The text begins with a right-to-left mark, which is accepted when visible text follows it,
    // unlike the overrides and isolates below.
    const QString shalom = QStringLiteral("\u200F\u05E9\u05DC\u05D5\u05DD");
    // Removes the outer closing brace so the extra members join the top-level object, then closes
    // it again; for example, wide(2) ends with ,"x0":0,"x1":0}.
    const auto wide = [](int members) {
        QString body = translationAnswer(QStringLiteral("chien"));
        body.chop(1);
        for (int i = 0; i < members; ++i)
            body += QStringLiteral(",\"x%1\":0").arg(i);
        return body + QLatin1Char('}');
    };
    struct Case {
        const char *name;
        QString body;
        std::optional<QString> text;
    };
    // The bound pairs show each limit is inclusive: kTranslatedTextMaxBytes letters pass and one
    // more is refused, and kTranslatedTextMaxTags tags are stripped to "x" while one more is
    // refused. The 10,000-member case shows the member count is limited apart from the byte size.
    // The last case stays valid JSON but adds kTranslationAnswerMaxBytes spaces.
    const Case cases[] = {
        {"only a zero-width space", translationAnswer(QStringLiteral("\u200B")), std::nullopt},
        {"only invisible characters and blanks", translationAnswer(QStringLiteral(" \u200B\u200C\u2060\uFEFF\u00AD ")), std::nullopt},
        {"an invisible character written as an entity", translationAnswer(QStringLiteral("&#x200B;")), std::nullopt},
        {"a direction override", translationAnswer(QStringLiteral("chien\u202E")), std::nullopt},
        {"a direction override written as an entity", translationAnswer(QStringLiteral("&#x202E;neihc")), std::nullopt},
        {"a direction isolate", translationAnswer(QStringLiteral("\u2067chien\u2069")), std::nullopt},
        {"a NUL", translationAnswer(QStringLiteral("chi") + QChar(0) + QStringLiteral("en")), std::nullopt},
        {"a right-to-left mark with its text", translationAnswer(shalom), shalom},
        {"a text at its bound", translationAnswer(QString(kTranslatedTextMaxBytes, QLatin1Char('a'))),
         QString(kTranslatedTextMaxBytes, QLatin1Char('a'))},
        {"a text past its bound", translationAnswer(QString(kTranslatedTextMaxBytes + 1, QLatin1Char('a'))), std::nullopt},
        {"tags at their bound", translationAnswer(QStringLiteral("<b>").repeated(kTranslatedTextMaxTags) + QStringLiteral("x")),
         QStringLiteral("x")},
        {"tags past their bound", translationAnswer(QStringLiteral("<b>").repeated(kTranslatedTextMaxTags + 1) + QStringLiteral("x")),
         std::nullopt},
        {"100,000 extra members", wide(100000), std::nullopt},
        {"10,000 extra members, within the answer's size", wide(10000), std::nullopt},
        {"an answer past its size", translationAnswer(QStringLiteral("chien")) + QString(int(kTranslationAnswerMaxBytes), QLatin1Char(' ')),
         std::nullopt},
    };
    for (const Case &c : cases) {
        // Names the failing case in gtest's output, since the bodies are too long to print
        // usefully.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranslationService::extractTranslation(c.body), c.text);
    }
}

// The answer is read on a pool thread: while every thread of the pool is busy the translation
// waits and the window's thread goes on; once one is free, the translation comes.
TEST(TranslationService, TheAnswerIsReadOffTheWindowsThread)
{
    LocalContentStore server;
    ASSERT_TRUE(server.listen());
    server.setResponse("/plugin/translate", CannedResponse(200, translationAnswer(QStringLiteral("chien")).toUtf8()));
    TranslationService service(QUrl(server.url(QStringLiteral("/plugin/translate"))), QStringLiteral("0123456789"));
    // The test occupies every thread of the global pool, so any work queued there has to wait.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore held, freed;
    std::vector<QFuture<void>> holders;
    // Each holder signals `held` once it is running and then blocks on `freed`, so collecting
    // `threads` permits means every pool thread is taken.
    for (int i = 0; i < threads; ++i)
        holders.push_back(QtConcurrent::run(pool, [&] {
            held.release();
            freed.acquire();
        }));
    // Waits up to 10 s for all holders to start.
    ASSERT_TRUE(held.tryAcquire(threads, 10000));

    test::detail::Outcome<std::optional<QString>> out;
    // settle stores the translate future's result in `out` and sets out.done when it finishes.
    auto translating = test::detail::settle(service.translate(QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("dog")), &out);
    // The server counts one closed connection once the HTTP exchange is over, so the body has been
    // received.
    ASSERT_TRUE(processUntil([&] { return server.closedConnections() == 1; })) << "the answer was read";
    // The event loop keeps running for 500 ms, but the result must not arrive, because decoding is
    // queued on the blocked pool.
    EXPECT_FALSE(processUntil([&] { return out.done; }, 500)) << "decoded on the window's thread";
    // Unblocks every holder, which frees the pool for the queued decode.
    freed.release(threads);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    // Joins the holders before the semaphores on this stack go out of scope.
    for (auto &h : holders)
        h.waitForFinished();
    // The outer optional says a result arrived; the inner optional is translate's own result.
    EXPECT_EQ(out.value, std::optional<std::optional<QString>>(QStringLiteral("chien")));
}

namespace {

// Each test gets a session database, a local server that answers translate requests, and fake
// timers, so debounce delays run only when the test advances them.
class UserCardFormTest : public SessionTest {
protected:
    LocalContentStore server;
    // Installed as the global Timers instance in SetUp and cleared in TearDown, so no other test
    // sees it.
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();

    void SetUp() override
    {
        SessionTest::SetUp();
        Timers::setInstance(timers);
        ASSERT_TRUE(server.listen());
        // The request body is form-encoded; '+' is turned into a space first because QUrlQuery
        // does not decode '+' as a space.
        server.setHandler([](const RecordedRequest &request) -> std::optional<CannedResponse> {
            const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
            const QString q = form.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
            // Lets a test force a failed translation by typing "fail".
            if (q == QLatin1String("fail"))
                return CannedResponse(500);
            // Echoing the text as "T(text)" shows which text an answer belongs to.
            const QByteArray text = ("T(" + q + ")").toUtf8();
            return CannedResponse(200, R"({"data":{"translations":[{"translatedText":")" + text + R"("}]}})");
        });
    }
    void TearDown() override
    {
        Timers::setInstance(nullptr);
        SessionTest::TearDown();
    }
    // Points the utility server at the local server, records sync requests instead of sending
    // them, and sets the course's target language before returning. makeContainer hands back the
    // container by reference.
    ProviderContainer &formContainer(const QString &learned = QStringLiteral("en"))
    {
        AppConfig config;
        config.utilityServerUrl = server.baseUrl();
        auto &c = makeContainer(false, {appConfigProvider.overrideWithValue(config), recordingSyncControllerOverride()});
        c.readNotifier(targetLanguageProvider).set(learned);
        return c;
    }
    qint64 rows(const QString &table)
    {
        // Counts the rows of `table`; callers pass only fixed table names.
        return select(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).front().intValue(QStringLiteral("n"));
    }
    // A card of the learner's own, "cat", that another device's card will collide with.
    qint64 ownCat(ProviderContainer &c)
    {
        UserCardInput input;
        input.word = QStringLiteral("cat");
        input.translation = QStringLiteral("le chat");
        input.categoryId = UserCardFormModel::kRootCategory;
        // Created at the root category through the repository, the way the form itself would
        // create it.
        return await(c.read(userCardsRepositoryProvider)->createCard(input));
    }
    // A learner's card, opened in `form` for editing.
    qint64 openLearnerCard(UserCardFormModel &form, const QString &word, std::optional<QString> example = std::nullopt)
    {
        UserCardInput input;
        input.word = word;
        input.translation = QStringLiteral("word");
        input.example = std::move(example);
        input.categoryId = UserCardFormModel::kRootCategory;
        const qint64 id = await(form.read(userCardsRepositoryProvider)->createCard(input));
        // The card id is set before start(), so start() loads that card; the helper returns only
        // after loading ends.
        form.setCardId(id);
        form.start();
        EXPECT_TRUE(processUntil([&] { return !form.loading(); }));
        return id;
    }
    void saveAndWait(UserCardFormModel &form)
    {
        // Each finished save adds one to the saved-notice count, so waiting for count + 1 waits
        // for this save alone.
        const int notices = form.read(cardSavedNoticesProvider);
        form.save();
        EXPECT_TRUE(processUntil([&] { return form.read(cardSavedNoticesProvider) == notices + 1; }));
    }
    // Parses every recorded request body as a form and expects each request to have gone to the
    // translate path.
    std::vector<QUrlQuery> translateRequests() const
    {
        std::vector<QUrlQuery> forms;
        for (const auto &r : server.requests()) {
            EXPECT_EQ(r.path, "/plugin/translate");
            forms.emplace_back(QString::fromUtf8(r.body));
        }
        return forms;
    }
};

} // namespace

// Each course gets a fresh container and an empty request log, so exactly one request means the
// shared word was translated once. sourceLang must be the mapped code (zh → cn, ja → jp),
// targetLang the app's translation language, and verification a 64-character SHA-256 hex digest.
TEST_F(UserCardFormTest, SharedWordIsTranslatedOnceWithTheCourseCodes)
{
    struct Case {
        const char *learned;
        const char *source;
    };
    for (const Case &lang : {Case{"en", "en"}, Case{"zh", "cn"}, Case{"ja", "jp"}}) {
        auto &c = formContainer(QString::fromLatin1(lang.learned));
        server.clearRequests();
        UserCardFormModel form(nullptr, &c);
        form.setInitialWord(QStringLiteral("bonjour le monde"));
        form.setAutoTranslate(true);
        form.start();
        EXPECT_EQ(form.word(), "bonjour le monde");
        ASSERT_TRUE(processUntil([&] { return !form.translation().isEmpty(); }));
        EXPECT_EQ(form.translation(), "T(bonjour le monde)");
        const auto forms = translateRequests();
        ASSERT_EQ(forms.size(), 1u) << lang.learned;
        EXPECT_EQ(forms[0].queryItemValue("sourceLang"), lang.source);
        EXPECT_EQ(forms[0].queryItemValue("targetLang"), c.read(translationLanguageProvider));
        EXPECT_EQ(forms[0].queryItemValue("verification").size(), 64);
        EXPECT_FALSE(form.translatingWord());
    }
}

// The translation is typed before start(), which is why the initial word is not auto-translated
// over it.
TEST_F(UserCardFormTest, ExampleIsTranslatedAfterAPauseAndNeverOverTypedText)
{
    auto &c = formContainer();
    UserCardFormModel form(nullptr, &c);
    form.setAutoTranslate(true);
    form.setTranslation(QStringLiteral("déjà tapé"));
    form.setInitialWord(QStringLiteral("word"));
    form.start();
    processEvents();
    EXPECT_EQ(form.translation(), "déjà tapé") << "a typed translation is never replaced";

    // Debounce timing: the first change happens at 0 and the second at 500. By 1299 ms, which is
    // 799 ms after the last change, nothing has been sent; one more millisecond reaches 800 after
    // it and sends one request.
    form.setExample(QStringLiteral("a"));
    timers->advance(500);
    form.setExample(QStringLiteral("a cat"));
    timers->advance(799);
    processEvents();
    EXPECT_TRUE(server.requests().empty()) << "800 ms after the last change only";
    timers->advance(1);
    ASSERT_TRUE(processUntil([&] { return form.exampleTranslation() == "T(a cat)"; }));
    EXPECT_EQ(server.requests().size(), 1u);

    // The automatic text follows the example; a typed one stays.
    form.setExample(QStringLiteral("a dog"));
    timers->advance(800);
    ASSERT_TRUE(processUntil([&] { return form.exampleTranslation() == "T(a dog)"; }));
    // A hand-typed example translation stops further automatic ones, so the next example change
    // sends no request and the count stays at 2.
    form.setExampleTranslation(QStringLiteral("mine"));
    form.setExample(QStringLiteral("a bird"));
    timers->advance(800);
    processEvents();
    EXPECT_EQ(form.exampleTranslation(), "mine");
    EXPECT_EQ(server.requests().size(), 2u);

    // A late answer for an example that changed meanwhile is dropped; a failure changes nothing.
    form.setExampleTranslation(QString());
    // Holding the server keeps the "old" request pending while the example changes under it.
    server.setHold(true);
    form.setExample(QStringLiteral("old"));
    timers->advance(800);
    ASSERT_TRUE(processUntil([&] { return form.translatingExample(); }));
    form.setExample(QStringLiteral("fail"));
    server.setHold(false);
    // The late "T(old)" answer is dropped because the example is now "fail", so the translation
    // stays empty; the long timeout allows for the held reply.
    ASSERT_TRUE(processUntil([&] { return !form.translatingExample(); }, 20000));
    EXPECT_EQ(form.exampleTranslation(), "");
    // This sends the "fail" request, which gets a 500; the failure leaves the empty translation as
    // it is.
    timers->advance(800);
    ASSERT_TRUE(processUntil([&] { return server.requests().size() >= 4u && !form.translatingExample(); }));
    EXPECT_EQ(form.exampleTranslation(), "");
}

// A save without a translation raises one snack and writes nothing. With a translation, the texts
// are trimmed (" cat " becomes "cat") and a blank example is stored as NULL. The new card lands in
// the learner range at or above 90000000, and saving asks the recording sync controller for one
// background sync.
TEST_F(UserCardFormTest, SaveCreatesAToLearnCardOrRefusesEmptyTexts)
{
    auto &c = formContainer();
    UserCardFormModel form(nullptr, &c);
    form.start();
    QStringList snacks;
    QObject::connect(&form, &UserCardFormModel::snackRequested, [&](const QString &t) { snacks << t; });
    const qint64 before = rows(QStringLiteral("user_card"));

    form.setWord(QStringLiteral("chat"));
    form.save();
    processEvents();
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(rows(QStringLiteral("user_card")), before) << "nothing is written without a translation";

    int notices = c.read(cardSavedNoticesProvider);
    form.setTranslation(QStringLiteral(" cat "));
    form.setExample(QStringLiteral("  "));
    form.save();
    ASSERT_TRUE(processUntil([&] { return c.read(cardSavedNoticesProvider) == notices + 1; }));
    EXPECT_EQ(rows(QStringLiteral("user_card")), before + 1);
    const auto row = select(QStringLiteral("SELECT c.id, c.original, c.translation, c.txt_original, s.tState FROM card c "
                                           "JOIN card_stat s ON s.card_id = c.id WHERE c.id >= 90000000 ORDER BY c.id DESC LIMIT 1"));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].optText("original"), "chat");
    EXPECT_EQ(row[0].optText("translation"), "cat");
    EXPECT_EQ(row[0].optText("txt_original"), std::nullopt);
    EXPECT_EQ(row[0].intValue("tState"), -11);
    EXPECT_EQ(recordingSyncController(c).backgroundRequests, 1);
}

TEST_F(UserCardFormTest, EditingAContentCardAsksBeforeDroppingItsRecording)
{
    auto &c = formContainer();
    // A content card with a recording, under an id outside the learner range.
    exec(QStringLiteral("INSERT INTO card (id, original, translation, sound, category, level) VALUES (4242, 'dog', 'chien', 'dog.mp3', 'cat1', 2)"));
    const auto card = select(QStringLiteral("SELECT id, original FROM card WHERE id = 4242"));
    ASSERT_EQ(card.size(), 1u);
    const qint64 id = card[0].intValue("id");

    UserCardFormModel form(nullptr, &c);
    form.setCardId(id);
    EXPECT_TRUE(form.loading());
    form.start();
    ASSERT_TRUE(processUntil([&] { return !form.loading(); }));
    EXPECT_FALSE(form.notFound());
    EXPECT_TRUE(form.contentCard());
    EXPECT_EQ(form.word(), card[0].optText("original").value_or(QString()));

    const auto translation = [&] { return select(QStringLiteral("SELECT translation FROM card WHERE id = ?"), {id})[0].optText("translation"); };
    // Dropping the recording of a content card needs the learner's consent, so this save asks
    // first.
    form.setKeepSound(false);
    form.setTranslation(QStringLiteral("edited"));

    // With no view to ask, the question is declined at once and nothing is written.
    form.save();
    ASSERT_TRUE(processUntil([&] { return !form.saving(); }));
    EXPECT_EQ(translation(), "chien");

    QVariant answer = false;
    int asked = 0;
    int lastQuestion = 0;
    // The listener checks that the message is plain text and that each question carries a new
    // number, then answers on the next event-loop turn with that number.
    QObject::connect(&form, &UserCardFormModel::discardSoundConfirmRequested,
                     [&](const QString &, const QString &message, const QString &, const QString &, int question) {
                         ++asked;
                         EXPECT_FALSE(message.contains(QLatin1Char('<')));
                         EXPECT_NE(question, lastQuestion);
                         lastQuestion = question;
                         QTimer::singleShot(0, &form, [&form, &answer, question] { form.answerDiscardSound(answer, question); });
                     });
    form.save();
    ASSERT_TRUE(processUntil([&] { return asked == 1 && !form.saving(); }));
    EXPECT_EQ(translation(), "chien") << "answering no writes nothing";

    // The late yes of the earlier dialog does not answer this one; its own yes does.
    answer = true;
    form.save();
    // An answer whose number is not the current question's is ignored, so the save keeps waiting.
    form.answerDiscardSound(true, lastQuestion - 1);
    EXPECT_TRUE(form.saving());
    ASSERT_TRUE(processUntil([&] { return asked == 2 && !form.saving(); }));
    ASSERT_TRUE(processUntil([&] { return translation() == "edited"; }));
}

// An id with no card ends loading with notFound set, and the title is still the edit title because
// a card id was given.
TEST_F(UserCardFormTest, ACardThatDoesNotExistShowsNotFound)
{
    auto &c = formContainer();
    UserCardFormModel form(nullptr, &c);
    form.setCardId(123456789);
    form.start();
    ASSERT_TRUE(processUntil([&] { return form.notFound(); }));
    EXPECT_FALSE(form.loading());
    EXPECT_EQ(form.title(), c.read(appLocalizationsProvider)->message(QStringLiteral("edit")));
}

// A learner's own card is saved without a question, and its recording becomes "discard".
TEST_F(UserCardFormTest, EditingALearnerCardNeverAsksAndDropsTheRecording)
{
    auto &c = formContainer();
    UserCardFormModel form(nullptr, &c);
    const qint64 id = openLearnerCard(form, QStringLiteral("mot"));
    EXPECT_FALSE(form.contentCard());
    int asked = 0;
    QObject::connect(&form, &UserCardFormModel::discardSoundConfirmRequested, [&] { ++asked; });
    form.setTranslation(QStringLiteral("a word"));
    saveAndWait(form);
    EXPECT_EQ(asked, 0);
    const auto row = select(QStringLiteral("SELECT translation, sound FROM card WHERE id = ?"), {id});
    EXPECT_EQ(row[0].optText("translation"), "a word");
    EXPECT_EQ(row[0].optText("sound"), "discard");
}

// After the exchange the form follows its card to the new id, and the save writes there.
TEST_F(UserCardFormTest, TheFormOpenWhileAnExchangeMovesItsCardSavesToTheMovedCard)
{
    auto &c = formContainer();
    const qint64 id = ownCat(c);

    UserCardFormModel form(nullptr, &c);
    form.setCardId(id);
    form.start();
    ASSERT_TRUE(processUntil([&] { return !form.loading(); }));
    // The account has another device's card under that id: the exchange moves this one.
    MovingAccount account(id);
    ASSERT_TRUE(account.exchange(db).ok);
    ASSERT_TRUE(processUntil([&] { return form.cardId() != id; })) << "the form still names the old id";
    const qint64 moved = form.cardId();
    EXPECT_EQ(select(QStringLiteral("SELECT en FROM user_card WHERE id = ?"), {moved}).at(0).optText("en"), "cat");

    const int notices = c.read(cardSavedNoticesProvider);
    form.setTranslation(QStringLiteral("les chats"));
    form.save();
    ASSERT_TRUE(processUntil([&] { return c.read(cardSavedNoticesProvider) == notices + 1; }));
    EXPECT_EQ(select(QStringLiteral("SELECT translation FROM card WHERE id = ?"), {moved}).at(0).optText("translation"), "les chats");
    // The account's card under the old id is untouched.
    EXPECT_EQ(select(QStringLiteral("SELECT fr FROM user_card WHERE id = ?"), {id}).at(0).optText("fr"), "la pomme");
}

// A category id is 90000000 plus its user_category row id, so the account's "Verbs" row is put at
// Food's row id to force the move.
TEST_F(UserCardFormTest, TheFormOpenWhileAnExchangeMovesItsCategoryFilesTheCardUnderTheMovedCategory)
{
    auto &c = formContainer();
    const QString food = await(c.read(userCardsRepositoryProvider)->createCategory(QStringLiteral("Food")));

    UserCardFormModel form(nullptr, &c);
    form.start();
    form.selectCategory(food);
    form.setWord(QStringLiteral("bread"));
    form.setTranslation(QStringLiteral("le pain"));
    // The account has another device's category under that id: the exchange moves this one.
    MovingAccount account(90000001);
    account.server.putRow(account.email, QStringLiteral("user_category"),
                          {{"id", food.toLongLong() - 90000000}, {"name", "Verbs"}, {"father_cat_id", "userCat_800"}});
    ASSERT_TRUE(account.exchange(db).ok);
    ASSERT_TRUE(processUntil([&] { return form.selectedCategory() != food; })) << "the form still names the old category";
    const QString moved = form.selectedCategory();
    EXPECT_EQ(select(QStringLiteral("SELECT name FROM user_category WHERE id = ?"), {moved.toLongLong() - 90000000}).at(0).optText("name"),
              "Food");

    saveAndWait(form);
    // The card saved after the move is filed under the category's new id.
    EXPECT_EQ(select(QStringLiteral("SELECT category FROM user_card WHERE en = 'bread'")).at(0).optText("category"), moved);
}

// After the move the page rewrites both its card id and the id in its location path, then reloads
// the card under the new id.
TEST_F(UserCardFormTest, TheCardPageOpenWhileAnExchangeMovesItsCardFollowsTheCard)
{
    auto &c = formContainer();
    const qint64 id = ownCat(c);

    CardDetailScreenModel page(nullptr, &c);
    page.setLocation(QStringLiteral("/explore/card/%1").arg(id));
    page.setCardId(id);
    ASSERT_TRUE(processUntil([&] { return page.card().value(QStringLiteral("original")).toString() == QLatin1String("cat"); }));
    // The account has another device's card under that id: the exchange moves this one.
    MovingAccount account(id);
    ASSERT_TRUE(account.exchange(db).ok);
    ASSERT_TRUE(processUntil([&] { return page.cardId() != id; })) << "the page still names the old id";
    const qint64 moved = page.cardId();
    EXPECT_EQ(page.location(), QStringLiteral("/explore/card/%1").arg(moved));
    ASSERT_TRUE(processUntil([&] { return page.card().value(QStringLiteral("id")).toLongLong() == moved; }));
    EXPECT_EQ(page.card().value(QStringLiteral("original")).toString(), QStringLiteral("cat"));
}

// The screen follows the moved category and still lists bread, not the account's "Verbs" category
// left under the old id.
TEST_F(UserCardFormTest, TheCategoryScreenOpenWhileAnExchangeMovesItsCategoryShowsTheMovedCategory)
{
    auto &c = formContainer();
    const auto repo = c.read(userCardsRepositoryProvider);
    const QString food = await(repo->createCategory(QStringLiteral("Food")));
    UserCardInput bread;
    bread.word = QStringLiteral("bread");
    bread.translation = QStringLiteral("le pain");
    bread.categoryId = food;
    const qint64 breadId = await(repo->createCard(bread));

    CategoryScreenModel screen(nullptr, &c);
    screen.setCategoryId(food);
    ASSERT_TRUE(processUntil([&] { return screen.title() == QLatin1String("Food") && screen.cards()->rowCount() == 1; }));
    // The account has another device's category under that id: the exchange moves this one.
    MovingAccount account(breadId + 10);
    account.server.putRow(account.email, QStringLiteral("user_category"),
                          {{"id", food.toLongLong() - 90000000}, {"name", "Verbs"}, {"father_cat_id", "userCat_800"}});
    ASSERT_TRUE(account.exchange(db).ok);
    ASSERT_TRUE(processUntil([&] { return screen.categoryId() != food; })) << "the screen still names the old category";
    EXPECT_EQ(select(QStringLiteral("SELECT name FROM user_category WHERE id = ?"), {screen.categoryId().toLongLong() - 90000000})
                  .at(0)
                  .optText("name"),
              "Food");
    // It shows the moved category with its card, not the account's category under the old id.
    processEvents();
    ASSERT_TRUE(processUntil([&] { return screen.cards()->rowCount() == 1; }));
    EXPECT_EQ(screen.title(), QStringLiteral("Food"));
    EXPECT_EQ(screen.cards()->rows().front().cardId, breadId);
}

TEST_F(UserCardFormTest, EditingALongCardKeepsItsTextsWhole)
{
    // Screens show at most 2,000 characters of a text; the form edits what is stored.
    auto &c = formContainer();
    // 2,500 characters for the word and 3,249 for the example, both past the 2,000 that screens
    // show.
    const QString word(2500, QLatin1Char('w'));
    const QString example = QStringLiteral("An example ") + QString(3238, QLatin1Char('e'));
    UserCardFormModel form(nullptr, &c);
    const qint64 id = openLearnerCard(form, word, example);
    EXPECT_EQ(form.word(), word);
    EXPECT_EQ(form.example(), example);
    form.setTranslation(QStringLiteral("a word"));
    saveAndWait(form);
    const auto row = select(QStringLiteral("SELECT original, txt_original, translation FROM card WHERE id = ?"), {id});
    EXPECT_EQ(row[0].optText("original"), word);
    EXPECT_EQ(row[0].optText("txt_original"), example);
    EXPECT_EQ(row[0].optText("translation"), "a word");
    // user_card keeps the encoded form of the texts, while card keeps them plain.
    const auto stored = select(QStringLiteral("SELECT \"en\" AS word, \"txt_en\" AS example FROM user_card WHERE id = ?"), {id});
    EXPECT_EQ(stored[0].optText("word"), word);
    EXPECT_EQ(stored[0].optText("example"), UserCardsRepository::storedText(example));
}
