#pragma once

// The exploration tab's browsing screens: the root categories ("/explore"), one category
// ("/explore/cat/<id>", optionally "?from=<offset>": a window of 50 cards) and the card search
// ("/explore/search").

#include "core/clock.h"
#include "features/exploration/category_rows.h"
#include "features/exploration/card_external_links.h"
#include "features/exploration/exploration_repository.h"
#include "features/exploration/explore_card_list.h"
#include "features/sync/own_card_move.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class ExploreScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *categories READ categories CONSTANT)
    // The page that hosts the "explore" tutorial, and what its two coach marks point at.
    Q_PROPERTY(QObject *tutorialHost READ tutorialHost WRITE setTutorialHost NOTIFY tutorialChanged)
    Q_PROPERTY(QObject *tutorialList READ tutorialList WRITE setTutorialList NOTIFY tutorialChanged)
    Q_PROPERTY(QObject *tutorialSearch READ tutorialSearch WRITE setTutorialSearch NOTIFY tutorialChanged)
public:
    explicit ExploreScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    int shown() const { return _shown; }
    CategoryRowsModel *categories() const { return _rows; }
    QObject *tutorialHost() const { return _tutorialHost; }
    void setTutorialHost(QObject *host);
    QObject *tutorialList() const { return _tutorialList; }
    void setTutorialList(QObject *list);
    QObject *tutorialSearch() const { return _tutorialSearch; }
    void setTutorialSearch(QObject *search);

    Q_INVOKABLE void openCategory(int row);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void addCard();
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void retry();

signals:
    void changed();
    void tutorialChanged();

private:
    void maybeScheduleTutorial();

    int _shown = 0;
    CategoryRowsModel *_rows = new CategoryRowsModel(this);
    QPointer<QObject> _tutorialHost, _tutorialList, _tutorialSearch;
    bool _tutorialScheduled = false;
};

// The size of a category window.
inline constexpr int kCategoryWindow = 50;

// What the card view of a category shows.
struct CategoryWindowing {
    int windowCount = 0; // above 0: a list of windows instead of cards
    std::size_t start = 0;
    std::size_t end = 0;
};
CategoryWindowing categoryWindowing(std::size_t count, std::optional<int> offset);
// The title of a window or of the windowed card view: "<title> (<n>)".
QString categoryWindowTitle(const QString &title, int number);

class CategoryScreenModel : public tolva::ExploreCardListModel {
    Q_OBJECT
    QML_ELEMENT
    // Set once from the route.
    Q_PROPERTY(QString categoryId READ categoryId WRITE setCategoryId NOTIFY changed)
    Q_PROPERTY(int from READ from WRITE setFrom NOTIFY changed) // -1: none
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Of the sub-categories, which decide the view.
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    // "subcategories", "windows" or "cards".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(int cardsShown READ cardsShown NOTIFY changed)
    Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY changed)
    Q_PROPERTY(bool selectHeader READ selectHeader NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    // Sub-categories, or the windows.
    Q_PROPERTY(QAbstractItemModel *categories READ categories CONSTANT)
    // The page that hosts the "explore_card_details" tutorial, and the tile of the first card
    // that is not a lesson page (the row with the "anchor" role).
    Q_PROPERTY(QObject *tutorialHost READ tutorialHost WRITE setTutorialHost NOTIFY tutorialChanged)
    Q_PROPERTY(QObject *tutorialTarget READ tutorialTarget WRITE setTutorialTarget NOTIFY tutorialChanged)
public:
    explicit CategoryScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString categoryId() const { return _id; }
    void setCategoryId(const QString &id);
    int from() const { return _from.value_or(-1); }
    void setFrom(int from);
    QString title() const;
    int shown() const { return _shown; }
    QString view() const;
    int cardsShown() const { return _cardsShown; }
    bool listEmpty() const { return _cardsLoaded && shownCards().empty() && view() == QLatin1String("cards"); }
    bool selectHeader() const;
    bool allSelected() const { return allCandidatesSelected(shownCards()); }
    CategoryRowsModel *categories() const { return _rows; }
    QObject *tutorialHost() const { return _tutorialHost; }
    void setTutorialHost(QObject *host);
    QObject *tutorialTarget() const { return _tutorialTarget; }
    void setTutorialTarget(QObject *target);

    Q_INVOKABLE void openCategory(int row);
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void retryCards();
    Q_INVOKABLE void close();

    // select-all with the given direction; awaitable for tests.
    QCoro::Task<void> selectAll(bool select);

signals:
    void changed();
    void tutorialChanged();

private:
    void watchCategory();
    void rebuild();
    void maybeScheduleTutorial();

    QString _id;
    // The providers of the shown category; an own category that an exchange moves is followed.
    std::vector<ProviderSubscription> _watching;
    MoveFollower _moves;
    std::optional<int> _from;
    bool _fromSet = false;
    std::optional<CategoryRow> _category;
    std::vector<CategoryRow> _subCategories;
    bool _subLoaded = false;
    int _shown = 0;
    std::vector<ExploreCard> _allCards;
    bool _cardsLoaded = false;
    int _cardsShown = 0;
    CategoryProgressMap _progress;
    bool _watchingProgress = false;
    CategoryRowsModel *_rows = new CategoryRowsModel(this);
    QPointer<QObject> _tutorialHost, _tutorialTarget;
    bool _tutorialScheduled = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

class SearchScreenModel : public tolva::ExploreCardListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(bool blank READ blank NOTIFY queryChanged)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY changed)
    // The number of cards found (what a screen reader says once they are shown).
    Q_PROPERTY(int resultCount READ resultCount NOTIFY changed)
    // Each: label, description, url, icon, colour, providerKey.
    Q_PROPERTY(QVariantList links READ links NOTIFY queryChanged)
    Q_PROPERTY(QString createLabel READ createLabel NOTIFY queryChanged)
    // The field's maximumLength: the search reads no more of a query.
    Q_PROPERTY(int maxQueryLength READ maxQueryLength CONSTANT)
public:
    static constexpr qint64 kDebounceMs = 300;

    explicit SearchScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~SearchScreenModel() override;

    QString query() const { return _query; }
    int shown() const { return _shown; }
    bool blank() const { return _query.trimmed().isEmpty(); }
    bool hasResults() const { return !shownCards().empty(); }
    int resultCount() const { return int(shownCards().size()); }
    QVariantList links() const;
    QString createLabel() const;
    static int maxQueryLength() { return int(kSearchQueryMaxLength); }

    // A keystroke: the query follows 300 ms after the last one.
    Q_INVOKABLE void type(const QString &text);
    // The keyboard's search action: at once, and the search is reported.
    Q_INVOKABLE void submit(const QString &text);
    Q_INVOKABLE void createCard();
    Q_INVOKABLE void openLink(int index);
    Q_INVOKABLE void retry();

signals:
    void queryChanged();
    void changed();

private:
    void setQuery(const QString &text);
    QCoro::Task<void> reportSearch(QString text);
    std::vector<CardExternalLink> currentLinks() const;

    QString _query;
    int _shown = 0;
    std::shared_ptr<TimerHandle> _debounce;
    ProviderSubscription _results;
    bool _listening = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace tolva
