/*
 * Provides the More tab's tiles as a list model built from one static table. `PlusHubModel` owns a
 * `PlusHubEntries` and rebuilds its rows through `refresh` whenever the dialogs or academy flags
 * or the localizations change. Each row carries a localized title and an `offered` flag. `open`
 * resolves an entry through the same table: tiles with a location push a page, and the rest fall
 * through to the hub's own actions.
 */
#include "features/settings_screens/plus_hub_model.h"

#include "core/async.h"
#include "core/routing/help_page_opener.h"
#include "core/routing/router.h"
#include "features/crisp_support/crisp_support.h"
#include "features/dialogs_screens/dialog_providers.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/product/current_course.h"
#include "features/web_platforms/web_platforms.h"
#include "l10n/app_localizations_provider.h"

namespace tolva {

namespace {

// What a tile opens: a location, or one of the hub's own actions (a location of null).
struct PlusHubTile {
    // The name QML passes back to `open`.
    const char *entryId;
    const char *tileName;
    const char *icon;
    // A localization message key, resolved to the row's title in `refresh`.
    const char *titleKey;
    const char *location;
};

// The order of this table is the order of the rows; "chat" and "help" are not in it.
const PlusHubTile kPlusHubTiles[] = {
    {"search", "plusSearch", "qrc:/assets/icons/search.svg", "search", "/explore/search"},
    {"dialogs", "plusDialogs", "qrc:/assets/icons/dialogue.svg", "menuDialog", "/dialogs"},
    {"academy", "plusAcademy", "qrc:/assets/icons/lecon.svg", "premiumCourses", nullptr},
    {"handsFree", "plusHandsFree", "qrc:/assets/icons/mainlibres.svg", "menuHandsFree", "/hands-free"},
    {"settings", "plusSettings", "qrc:/assets/icons/settings.svg", "settings", "/settings/preferences"},
    {"contact", "plusContact", "qrc:/assets/icons/contact.svg", "contactButton", nullptr},
    {"about", "plusAbout", "qrc:/assets/icons/info.svg", "about", "/settings/about"},
};

} // namespace

QVariant PlusHubEntries::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes and any index with a parent, since the list is flat; the row lookup
    // after it then stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = _rows[std::size_t(index.row())];
    switch (role) {
    case EntryIdRole:
        return row.entryId;
    case TileNameRole:
        return row.tileName;
    case IconRole:
        return row.icon;
    case TitleRole:
        return row.title;
    case OfferedRole:
        return row.offered;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlusHubEntries::roleNames() const
{
    return {{EntryIdRole, "entryId"}, {TileNameRole, "tileName"}, {IconRole, "icon"}, {TitleRole, "title"}, {OfferedRole, "offered"}};
}

PlusHubModel::PlusHubModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
    , _entries(new PlusHubEntries(this))
{
    // Without a container the rows are built once, with dialogs offered and academy not, so the
    // screen still lists every tile.
    if (!hasContainer()) {
        refresh();
        return;
    }
    watch(hasDialogsProvider, [this](const AsyncValue<bool> &v) {
        _dialogs = !(v.valueOrNull() && !*v.valueOrNull());
        refresh();
    });
    watch(academyTabVisibleProvider, [this](const AsyncValue<bool> &v) {
        _academy = v.valueOrNull() && *v.valueOrNull();
        refresh();
    });
    // Only the titles depend on the localizations, but a full rebuild is the simplest way to renew
    // them.
    watch(appLocalizationsProvider, [this](const auto &) { refresh(); });
}

void PlusHubModel::refresh()
{
    const auto texts = modelTexts(*this);
    std::vector<PlusHubEntries::Row> rows;
    for (const PlusHubTile &tile : kPlusHubTiles) {
        const QString id = QString::fromLatin1(tile.entryId);
        // Only the dialogs and academy tiles depend on a flag; every other tile is always offered.
        const bool offered = (id != u"dialogs" || _dialogs) && (id != u"academy" || _academy);
        rows.push_back({id, QString::fromLatin1(tile.tileName), QString::fromLatin1(tile.icon),
                        texts->message(QString::fromLatin1(tile.titleKey)), offered});
    }
    // Every refresh passes a complete new row list.
    _entries->setRows(std::move(rows));
}

void PlusHubModel::open(const QString &entry)
{
    // The banner's entry is handled before the table because it has no tile.
    if (entry == u"chat") {
        if (const RouterPtr router = read(routerProvider))
            router->pushPage(QStringLiteral("/tolvachat"));
        return;
    }
    for (const PlusHubTile &tile : kPlusHubTiles) {
        // Action tiles have no location, so they are skipped here and reach the branches below.
        if (entry != QLatin1String(tile.entryId) || !tile.location)
            continue;
        if (const RouterPtr router = read(routerProvider))
            router->pushPage(QString::fromLatin1(tile.location));
        return;
    }
    const QPointer<ProviderContainer> c = containerHandle();
    if (!c)
        return;
    if (entry == u"academy") {
        const QString query = academyLangQuery(uiLanguageCode(read(appLocaleProvider)), read(targetLanguageProvider));
        // Same query as the hub's other open path; the title comes from the typed "premiumCourses"
        // text.
        startDetached(openAcademyPage(c, query, modelTexts(*this)->text<"premiumCourses">()));
    } else if (entry == u"contact") {
        startDetached(openCrispSupport(QPointer<QObject>(this), c));
    } else if (entry == u"help") {
        startDetached(showTolvaHelpPage(c, QStringLiteral("140200")));
    }
}

} // namespace tolva
