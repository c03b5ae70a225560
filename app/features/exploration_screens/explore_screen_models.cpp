/*
 * Models for the exploration tab's root category list, its category pages and its search screen.
 * Each one subscribes to providers: root categories, subcategories, child progress, category cards
 * or search results. When values arrive it rebuilds its tile rows or card list and exposes the
 * async view state as an int. Navigation goes through the router read from the container. A
 * coach-mark tutorial is scheduled at most once per model, and only after QML has handed over its
 * host and target objects and the data is shown. Long category card lists are split into windows
 * of kCategoryWindow cards, selected by a `from` offset.
 */
#include "features/exploration_screens/explore_screen_models.h"

#include "core/analytics/analytics.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "features/course_database/db_holder.h"
#include "features/course_database/schema.h"
#include "features/product/external_links.h"
#include "core/utils/query_value.h"
#include "core/widgets/tolva_async_view.h"
#include "design_system/tolva_haptics.h"
#include "features/exploration/exploration_providers.h"
#include "features/learning/learning_repository.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/onboarding/course_catalog.h"
#include "features/tutorial/tutorial_runner.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <QTimer>

namespace tolva {

namespace {

// One coach mark of an exploration tutorial: what it points at and its message key.
struct ExploreCoachStep {
    // A QPointer, so a target destroyed before the tutorial starts reads as null instead of
    // dangling.
    QPointer<QObject> target;
    QString messageKey;
};

// Runs an exploration tutorial over `host`; its coach marks hide while another page than the
// one at `path` is in front.
QCoro::Task<void> runExploreTutorial(QPointer<ProviderContainer> c, QPointer<QObject> host, QString id, QString path,
                                     std::vector<ExploreCoachStep> steps)
{
    // The coroutine starts from a timer, so the container or host may already be gone by then.
    if (!c || !host)
        co_return;
    const auto texts = c->read(appLocalizationsProvider);
    const RouterPtr router = c->read(routerProvider);
    // The route check holds only a weak reference, so it never keeps the router alive; once the
    // router is gone the host route counts as not current.
    std::weak_ptr<Router> weakRouter = router;
    std::vector<CoachMarkStep> marks;
    for (const ExploreCoachStep &s : steps) {
        CoachMarkStep mark;
        mark.targetKey = s.target;
        mark.message = texts->message(s.messageKey);
        marks.push_back(mark);
    }
    TutorialRun run;
    run.host = host;
    run.avatarAsset = QStringLiteral("qrc:/") + courseCoachAvatarAsset(c->read(courseProvider));
    run.id = id;
    // Messages are resolved once, in the locale read when the run starts; each call to buildSteps
    // returns a copy of the same list.
    run.buildSteps = [marks] { return marks; };
    run.routeListenable = router.get();
    run.isHostRouteCurrent = [weakRouter, path] {
        auto r = weakRouter.lock();
        return r && r->path() == path;
    };
    co_await maybeRunTutorial(c.data(), std::move(run));
}

// After the frame that shows the screen's data.
void scheduleExploreTutorial(QObject *owner, QPointer<ProviderContainer> c, QPointer<QObject> host, QString id, QString path,
                             std::vector<ExploreCoachStep> steps)
{
    // All arguments are captured by value so they outlive this call. Because the timer has `owner`
    // as its context, Qt drops the call if the owner is destroyed before it fires.
    QTimer::singleShot(0, owner, [pc = c, host, id, path, steps] {
        startDetached(runExploreTutorial(pc, host, id, path, steps));
    });
}

} // namespace

ExploreScreenModel::ExploreScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container nothing is watched, and the model stays empty.
    if (!hasContainer())
        return;
    watch(rootCategoriesProvider, [this](const AsyncValue<std::vector<CategoryRow>> &v) {
        // Tiles are replaced only when a value is present, so while the providers reload or fail
        // the previous tiles stay under the loading or error view.
        _shown = int(asyncViewShown(v));
        if (const auto *rows = v.valueOrNull()) {
            std::vector<CategoryTileRow> tiles;
            for (const CategoryRow &row : *rows)
                tiles.push_back(CategoryTileRow{row.id, row.name.value_or(QString()), QString(),
                                                shownCategoryIcon(row.image).value_or(QString()), 0, 0});
            _rows->setRows(std::move(tiles));
        }
        emit changed();
        // Every update is checked, because the first one with categories may come after QML has
        // set the tutorial objects.
        maybeScheduleTutorial();
    });
}

void ExploreScreenModel::setTutorialHost(QObject *host)
{
    _tutorialHost = host;
    emit tutorialChanged();
    maybeScheduleTutorial();
}

void ExploreScreenModel::setTutorialList(QObject *list)
{
    _tutorialList = list;
    emit tutorialChanged();
    maybeScheduleTutorial();
}

// Scheduling waits only for the host and the list, so setting this does not retry the schedule.
void ExploreScreenModel::setTutorialSearch(QObject *search)
{
    _tutorialSearch = search;
    emit tutorialChanged();
}

void ExploreScreenModel::maybeScheduleTutorial()
{
    // Once per screen, when the list has categories and its page items exist.
    if (_tutorialScheduled || !hasContainer() || _rows->rowCount() == 0 || !_tutorialHost || !_tutorialList)
        return;
    // Set before scheduling, so calls made before the tutorial actually runs still return early.
    _tutorialScheduled = true;
    scheduleExploreTutorial(this, containerHandle(), _tutorialHost, QStringLiteral("explore"), QStringLiteral("/explore"),
                            {{_tutorialList, QStringLiteral("tooltipExploreCategoryList")},
                             {_tutorialSearch, QStringLiteral("tooltipExploreCategorySearch")}});
}

void ExploreScreenModel::openCategory(int row)
{
    // Out-of-range rows are ignored, which covers a QML index that refers to rows already
    // replaced.
    if (row < 0 || row >= _rows->rowCount())
        return;
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(categoryLocation(_rows->rows()[std::size_t(row)].id));
}

void ExploreScreenModel::openSearch()
{
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/explore/search"));
}

void ExploreScreenModel::addCard()
{
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/explore/card/new"));
}

void ExploreScreenModel::openChat()
{
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/tolvachat"));
}

void ExploreScreenModel::retry()
{
    // Makes the provider load again; the watch callback then updates _shown and the tiles.
    invalidate(rootCategoriesProvider);
}

// ---------------------------------------------------------------------------------------------

CategoryWindowing categoryWindowing(std::size_t count, std::optional<int> offset)
{
    // Without an offset, a list longer than one window is split into ceil(count / kCategoryWindow)
    // windows. For example, 2 × kCategoryWindow + 1 cards give 3 windows, and the range is left
    // unset. A shorter list just gets end = count.
    CategoryWindowing w;
    if (!offset) {
        if (count > std::size_t(kCategoryWindow))
            w.windowCount = int((count + kCategoryWindow - 1) / kCategoryWindow);
        else
            w.end = count;
        return w;
    }
    // With an offset the range is [offset, offset + kCategoryWindow] clamped to [0, count]. For
    // example, 10 cards with offset 8 and a window of at least 2 give 8..10. An offset past the
    // end gives an empty range.
    const auto clamp = [count](qint64 v) { return std::size_t(std::clamp<qint64>(v, 0, qint64(count))); };
    w.start = clamp(*offset);
    w.end = clamp(qint64(*offset) + kCategoryWindow);
    return w;
}

QString categoryWindowTitle(const QString &title, int number)
{
    // For example, "Verbs" and 3 give "Verbs (3)".
    return title + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
}

CategoryScreenModel::CategoryScreenModel(QObject *parent, ProviderContainer *container)
    : ExploreCardListModel(parent, container)
{
}

void CategoryScreenModel::setFrom(int from)
{
    // The offset is taken once and only before the category id is set, so it cannot change after
    // watching has started; a negative value means no offset.
    if (_fromSet || !_id.isEmpty())
        return;
    _fromSet = true;
    _from = from < 0 ? std::nullopt : std::optional<int>(from);
    emit changed();
}

void CategoryScreenModel::setCategoryId(const QString &segment)
{
    // The id is set once; later calls, empty segments and container-less models are ignored.
    if (!_id.isEmpty() || segment.isEmpty() || !hasContainer())
        return;
    _id = categoryIdFromSegment(segment);
    watchCategory();
    // An own category (listed under the marker plus its id) may be moved by an exchange.
    if (_id.toLongLong() > kUserIdBase) {
        if (const AppDatabasePtr db = read(appDatabaseProvider)) {
            // The getter returns the current _id, so after one move the follower tracks the new
            // id. Each move re-subscribes every provider.
            startDetached(_moves.start(db, MoveFollower::Kind::category, [this] { return std::optional<QString>(_id); },
                                       [this](const QString &to) {
                                           _id = to;
                                           watchCategory();
                                       }));
        }
    }
}

void CategoryScreenModel::watchCategory()
{
    // What the previous id showed stays until the moved category's rows come.
    _watching.clear();
    // Reset so that progress is subscribed again for the new id.
    _watchingProgress = false;
    _watching.push_back(listen(
        categoryByIdProvider(_id),
        [this](const AsyncValue<std::optional<CategoryRow>> &v) {
            if (const auto *row = v.valueOrNull())
                _category = *row;
            rebuild();
        },
        true));
    _watching.push_back(listen(
        subCategoriesProvider(_id),
        [this](const AsyncValue<std::vector<CategoryRow>> &v) {
            // _shown follows the subcategory load only; the card load has its own _cardsShown.
            _shown = int(asyncViewShown(v));
            if (const auto *rows = v.valueOrNull()) {
                _subLoaded = true;
                _subCategories = *rows;
                // std::exchange subscribes to progress at most once per watchCategory, and only
                // once subcategories exist.
                if (!_subCategories.empty() && !std::exchange(_watchingProgress, true)) {
                    _watching.push_back(listen(
                        childCategoriesProgressProvider(_id),
                        [this](const AsyncValue<CategoryProgressMap> &p) {
                            if (const auto *map = p.valueOrNull())
                                _progress = *map;
                            rebuild();
                        },
                        true));
                }
            }
            rebuild();
        },
        true));
    _watching.push_back(listen(
        categoryCardsProvider(_id),
        [this](const AsyncValue<std::vector<ExploreCard>> &v) {
            _cardsShown = int(asyncViewShown(v));
            if (const auto *cards = v.valueOrNull()) {
                _cardsLoaded = true;
                _allCards = *cards;
            }
            rebuild();
        },
        true));
}

QString CategoryScreenModel::title() const
{
    if (!hasContainer())
        return {};
    const QString name = _category && _category->name ? *_category->name : QString();
    // Falls back to the generic title while the category row is missing or unnamed.
    const QString base = name.isEmpty() ? text(QStringLiteral("categoryTitle")) : name;
    if (_from && view() == QLatin1String("cards"))
        return categoryWindowTitle(base, *_from / kCategoryWindow + 1);
    return base;
}

QString CategoryScreenModel::view() const
{
    // Subcategories take precedence over cards. The windows view occurs only without an offset,
    // because windowCount is computed only in that case.
    if (!_subCategories.empty())
        return QStringLiteral("subcategories");
    if (categoryWindowing(_allCards.size(), _from).windowCount > 0)
        return QStringLiteral("windows");
    return QStringLiteral("cards");
}

bool CategoryScreenModel::selectHeader() const
{
    // True when the shown cards include at least one card that is not a lesson page.
    return std::any_of(shownCards().begin(), shownCards().end(), [](const ExploreCard &c) { return !isPageCard(c.card); });
}

void CategoryScreenModel::rebuild()
{
    const QString shownView = view();
    std::vector<CategoryTileRow> rows;
    if (shownView == QLatin1String("subcategories")) {
        // In the subcategory view the category's own cards are still shown in full, next to the
        // tiles.
        showCards(_allCards);
        for (const CategoryRow &row : _subCategories) {
            const auto progress = _progress.find(row.id);
            // The ring is drawn only when the progress map has this child with a positive total;
            // otherwise the tile gets 0/0. An unnamed child shows its id.
            const bool ring = progress != _progress.end() && progress->second.total > 0;
            rows.push_back(CategoryTileRow{row.id, row.name.value_or(row.id), row.description.value_or(QString()),
                                           shownCategoryIcon(row.image).value_or(QString()), ring ? progress->second.learned : 0,
                                           ring ? progress->second.total : 0});
        }
    } else if (shownView == QLatin1String("windows")) {
        // The windows view shows only window tiles. Each tile's id is its offset: the second tile
        // has id kCategoryWindow, which openCategory passes as ?from=.
        showCards({});
        const CategoryWindowing w = categoryWindowing(_allCards.size(), _from);
        const QString base = title();
        for (int i = 1; i <= w.windowCount; ++i)
            rows.push_back(CategoryTileRow{QString::number((i - 1) * kCategoryWindow), categoryWindowTitle(base, i), QString(),
                                           QString(), 0, 0});
    } else {
        const CategoryWindowing w = categoryWindowing(_allCards.size(), _from);
        // The card view shows the slice [start, end) chosen by the offset, or every card when
        // there is no offset.
        showCards(std::vector<ExploreCard>(_allCards.begin() + qsizetype(w.start), _allCards.begin() + qsizetype(w.end)));
    }
    _rows->setRows(std::move(rows));
    emit changed();
    maybeScheduleTutorial();
}

void CategoryScreenModel::setTutorialHost(QObject *host)
{
    _tutorialHost = host;
    emit tutorialChanged();
    maybeScheduleTutorial();
}

void CategoryScreenModel::setTutorialTarget(QObject *target)
{
    _tutorialTarget = target;
    emit tutorialChanged();
    maybeScheduleTutorial();
}

void CategoryScreenModel::maybeScheduleTutorial()
{
    // Once, the first time the card view shows a card that is not a lesson page and its tile exists.
    if (_tutorialScheduled || !hasContainer() || view() != QLatin1String("cards") || !selectHeader() || !_tutorialHost
        || !_tutorialTarget)
        return;
    _tutorialScheduled = true;
    // The category's own path is used, so coach marks hide while another page is in front.
    scheduleExploreTutorial(this, containerHandle(), _tutorialHost, QStringLiteral("explore_card_details"), categoryLocation(_id),
                            {{_tutorialTarget, QStringLiteral("tooltipExploreCategoryDetails")}});
}

void CategoryScreenModel::openCategory(int row)
{
    if (row < 0 || row >= _rows->rowCount())
        return;
    const CategoryTileRow &tile = _rows->rows()[std::size_t(row)];
    const RouterPtr router = read(routerProvider);
    if (!router)
        return;
    // In the windows view a tile opens the same category at its offset; otherwise the tile id is a
    // subcategory id.
    if (view() == QLatin1String("windows"))
        router->pushPage(categoryLocation(_id) + QStringLiteral("?from=") + tile.id);
    else
        router->pushPage(categoryLocation(tile.id));
}

void CategoryScreenModel::toggleAll()
{
    // Selects everything unless everything is already selected, in which case it deselects.
    startDetached(selectAll(!allSelected()));
}

QCoro::Task<void> CategoryScreenModel::selectAll(bool select)
{
    if (!hasContainer())
        co_return;
    const std::vector<qint64> ids = selectAllCandidates(shownCards());
    const QPointer<ProviderContainer> c(containerHandle());
    const LearningRepositoryPtr repo = read(learningRepositoryProvider);
    if (!repo)
        co_return;
    // _alive dies with the model, so an expired weak pointer after the await means the model was
    // destroyed meanwhile and must not be touched.
    const std::weak_ptr<int> alive = _alive;
    co_await repo->setCardsLearnState(ids, select);
    if (alive.expired() || !c)
        co_return;
    markChanged();
    // After the learn state has been written, the card state lists are reloaded so that other
    // screens see the change.
    invalidateCardStateLists(*c, false);
}

void CategoryScreenModel::retry()
{
    // Reloads only the subcategory list; card errors have their own retry below.
    invalidate(subCategoriesProvider(_id));
}

void CategoryScreenModel::retryCards()
{
    invalidate(categoryCardsProvider(_id));
}

void CategoryScreenModel::close()
{
    if (const RouterPtr router = read(routerProvider))
        router->pop();
}

// ---------------------------------------------------------------------------------------------

SearchScreenModel::SearchScreenModel(QObject *parent, ProviderContainer *container)
    : ExploreCardListModel(parent, container)
{
    if (hasContainer())
        setQuery(QString());
}

SearchScreenModel::~SearchScreenModel()
{
    // The pending debounce is cancelled; the alive check in its callback also covers a timer that
    // was not cancelled.
    if (_debounce)
        _debounce->cancel();
}

void SearchScreenModel::type(const QString &text)
{
    // Each keystroke restarts the timer, so only the text typed last, kDebounceMs before the timer
    // fires, reaches setQuery.
    if (_debounce)
        _debounce->cancel();
    const std::weak_ptr<int> alive = _alive;
    _debounce = Timers::instance().start(kDebounceMs, [this, alive, text] {
        if (!alive.expired())
            setQuery(text);
    });
}

void SearchScreenModel::submit(const QString &text)
{
    // Applies at once and cancels any pending keystroke, so an older typed text cannot replace the
    // submitted one.
    if (_debounce)
        _debounce->cancel();
    setQuery(text);
    startDetached(reportSearch(text));
}

void SearchScreenModel::setQuery(const QString &text)
{
    // The same query is not listened to twice. The first call always subscribes, because
    // _listening starts false; this makes the constructor's empty query load.
    if (text == _query && _listening)
        return;
    _listening = true;
    _query = text;
    _results = listen(
        searchResultsProvider(_query),
        [this](const AsyncValue<std::vector<ExploreCard>> &v) {
            _shown = int(asyncViewShown(v));
            if (const auto *cards = v.valueOrNull())
                showCards(*cards);
            emit changed();
        },
        true);
    emit queryChanged();
}

QCoro::Task<void> SearchScreenModel::reportSearch(QString text)
{
    // Blank queries are not logged.
    if (text.trimmed().isEmpty() || !hasContainer())
        co_return;
    // Awaits the provider's future for this text rather than using the listened value, which may
    // belong to a later query.
    const std::vector<ExploreCard> results = co_await readFuture(searchResultsProvider(text));
    if (const AnalyticsPtr analytics = read(analyticsProvider))
        analytics->logSearchPerformed(!results.empty(), int(results.size()));
}

std::vector<CardExternalLink> SearchScreenModel::currentLinks() const
{
    if (!hasContainer())
        return {};
    // Lookup links use the trimmed query together with the target and interface languages.
    return buildSearchProviderLinks(_query.trimmed(), read(targetLanguageProvider), uiLanguageCode(read(appLocaleProvider)),
                                    *modelTexts(*this));
}

QVariantList SearchScreenModel::links() const
{
    QVariantList out;
    for (const CardExternalLink &link : currentLinks())
        out << QVariantMap{{QStringLiteral("label"), link.label},   {QStringLiteral("description"), link.description},
                           {QStringLiteral("url"), link.url},       {QStringLiteral("icon"), link.icon},
                           {QStringLiteral("colour"), link.colour}, {QStringLiteral("providerKey"), link.providerKey}};
    return out;
}

QString SearchScreenModel::createLabel() const
{
    // No create label while the query is blank.
    if (blank() || !hasContainer())
        return {};
    const auto texts = modelTexts(*this);
    return texts->message(QStringLiteral("createNewCardFor")) + texts->quoted(_query);
}

void SearchScreenModel::createCard()
{
    if (_query.isEmpty())
        return;
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/explore/card/new?word=") + encodeQueryValue(_query));
}

void SearchScreenModel::openLink(int index)
{
    // The links are rebuilt here in the same order as links(), so an index from QML matches as
    // long as the query has not changed in between.
    const auto links = currentLinks();
    if (index < 0 || index >= int(links.size()))
        return;
    const CardExternalLink &link = links[std::size_t(index)];
    if (const AnalyticsPtr analytics = read(analyticsProvider))
        analytics->logExternalLookupClicked(link.providerKey, read(targetLanguageProvider), uiLanguageCode(read(appLocaleProvider)),
                                            hasResults());
    startDetached(openInAppBrowser(link.url));
}

void SearchScreenModel::retry()
{
    // Reloads the results of the current query.
    invalidate(searchResultsProvider(_query));
}

} // namespace tolva
