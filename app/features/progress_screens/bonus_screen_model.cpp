/*
 * Backs the two bonus screens from provider state. The pack list watches the bonus packs and
 * rebuilds its rows on each update or language change. The detail model starts watching one pack's
 * cards only once its pack id is set. Both keep the last loaded data while a reload is pending or
 * fails, report asyncViewShown through `shown`, and answer taps either by pushing a route or by
 * emitting the locked notice.
 */
#include "features/progress_screens/bonus_screen_model.h"

#include "core/widgets/tolva_async_view.h"
#include "features/progress/bonus_repository.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"
#include "core/routing/push_dialog_start.h"

namespace tolva {

namespace {
QString bonusText(const ProviderModel &model, const QString &key)
{
    return modelTexts(model)->message(key);
}
} // namespace

BonusScreenModel::BonusScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    watch(bonusPacksProvider, [this](const AsyncValue<std::vector<BonusPack>> &v) {
        _shown = int(asyncViewShown(v));
        if (const auto *packs = v.valueOrNull()) {
            _loaded = true;
            _packs = *packs;
        }
        rebuildRows();
    });
    // The fallback title of unnamed packs is localized, so a language change rebuilds the rows.
    watch(appLocalizationsProvider, [this](const auto &) { rebuildRows(); });
}

void BonusScreenModel::rebuildRows()
{
    const QString fallback = bonusText(*this, QStringLiteral("bonusCat"));
    std::vector<ProgressRow> rows;
    rows.reserve(_packs.size());
    for (const BonusPack &pack : _packs) {
        const QString name = pack.name.value_or(QString());
        // A pack with no name, or an empty one, takes the "bonusCat" message, and a pack is locked
        // while nothing in it is learned. Rows keep _packs' order, which openPack relies on to map
        // a row index back to its pack.
        rows.push_back(ProgressRow{pack.id, name.isEmpty() ? fallback : name, pack.description.value_or(QString()), pack.learned, pack.total,
                                   pack.learned == 0});
    }
    _rows->setRows(std::move(rows));
    emit changed();
}

void BonusScreenModel::openPack(int row)
{
    if (row < 0 || row >= int(_packs.size()))
        return;
    const BonusPack &pack = _packs[std::size_t(row)];
    const RouterPtr router = read(routerProvider);
    if (!router)
        return;
    // Dialog packs open only if the bonus lock is lifted or something is learned. Other packs open
    // their page whatever their learned count, with the name as route argument or an empty
    // QVariant.
    if (pack.isDialog()) {
        if (bonusLockLifted() || pack.learned > 0)
            pushDialogStart(*router, pack.id);
        else
            emit lockedNoticeRequested(bonusText(*this, QStringLiteral("lockedBonusMSG")));
        return;
    }
    router->pushPage(QStringLiteral("/progress/bonus/") + pack.id, pack.name ? QVariant(*pack.name) : QVariant());
}

void BonusScreenModel::openSearch()
{
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/explore/search"));
}

void BonusScreenModel::retry()
{
    invalidate(bonusPacksProvider);
}

// ---------------------------------------------------------------------------------------------

BonusDetailScreenModel::BonusDetailScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (hasContainer())
        watch(appLocalizationsProvider, [this](const auto &) { emit changed(); });
}

void BonusDetailScreenModel::setPackId(const QString &id)
{
    // The pack id is set only once; later ids are ignored, so the card watch is registered a
    // single time.
    if (id == _packId || !_packId.isEmpty() || !hasContainer())
        return;
    _packId = id;
    watch(bonusCardsProvider(_packId), [this](const AsyncValue<std::vector<BonusCard>> &v) {
        _shown = int(asyncViewShown(v));
        if (const auto *cards = v.valueOrNull()) {
            _loaded = true;
            std::vector<ProgressRow> rows;
            rows.reserve(cards->size());
            for (const BonusCard &card : *cards)
                rows.push_back(ProgressRow{QString::number(card.id), card.text, QString(), 0, 0, !card.unlocked});
            _rows->setRows(std::move(rows));
        }
        emit changed();
    });
}

void BonusDetailScreenModel::setPackName(const QString &name)
{
    // std::exchange stores the new name and returns the old one, so changed fires only on a real
    // change.
    if (std::exchange(_packName, name) != name)
        emit changed();
}

QString BonusDetailScreenModel::title() const
{
    // Without a container the route's name is returned even when empty, since no localized
    // fallback can be read.
    if (!_packName.isEmpty() || !hasContainer())
        return _packName;
    return bonusText(*this, QStringLiteral("bonusCat"));
}

void BonusDetailScreenModel::openCard(int row)
{
    if (row < 0 || row >= int(_rows->rows().size()))
        return;
    const ProgressRow &card = _rows->rows()[std::size_t(row)];
    if (card.locked) {
        emit lockedNoticeRequested(bonusText(*this, QStringLiteral("lockedBonusMSG")));
        return;
    }
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/card/") + card.id);
}

void BonusDetailScreenModel::retry()
{
    if (!_packId.isEmpty())
        invalidate(bonusCardsProvider(_packId));
}

} // namespace tolva
