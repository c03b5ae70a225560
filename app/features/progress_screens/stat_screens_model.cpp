/*
 * Backs the per-level or per-category statistic list and the progress graph. The list model does
 * nothing until its mode is set once. It then watches the matching stats provider and the
 * language, and rebuilds rows from the last loaded items. The graph model keeps the last loaded
 * series and recomputes its locale-dependent axes on each series or language update, converting
 * points and labels to QVariant lists for QML.
 */
#include "features/progress_screens/stat_screens_model.h"

#include "core/utils/html_text.h"
#include "core/widgets/tolva_async_view.h"
#include "features/progress/progress_providers.h"
#include "l10n/app_localizations_provider.h"

namespace tolva {

QString statItemTitle(const StatItem &item, const AppLocalizations &texts)
{
    if (!item.name.isEmpty())
        return item.name;
    const qsizetype underscore = item.id.indexOf(QLatin1Char('_'));
    // A nameless item is titled by the "level" message, a space and the id's text after its first
    // underscore: id "lvl_3" gives that message followed by " 3". An id without an underscore
    // leaves only the message and a space.
    return texts.message(QStringLiteral("level")) + QLatin1Char(' ') + (underscore >= 0 ? item.id.mid(underscore + 1) : QString());
}

StatDetailScreenModel::StatDetailScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
}

void StatDetailScreenModel::setMode(const QString &mode)
{
    // The mode is set only once: an empty mode, a second call or a missing container are ignored,
    // so the watches register a single time.
    if (mode.isEmpty() || !_mode.isEmpty() || !hasContainer())
        return;
    _mode = mode;
    // "byLevel" picks the level stats; any other mode means categories, here as in title and
    // retry.
    watch(_mode == QLatin1String("byLevel") ? statsByLevelProvider : statsByCategoryProvider,
          [this](const AsyncValue<std::vector<StatItem>> &v) { onItems(v); });
    watch(appLocalizationsProvider, [this](const auto &) {
        rebuildRows();
        emit changed();
    });
    // Emitted even before data arrives, so the title follows the mode.
    emit changed();
}

void StatDetailScreenModel::onItems(const AsyncValue<std::vector<StatItem>> &value)
{
    _shown = int(asyncViewShown(value));
    if (const auto *stats = value.valueOrNull()) {
        _loaded = true;
        _stats = *stats;
        rebuildRows();
    }
    emit changed();
}

void StatDetailScreenModel::rebuildRows()
{
    // A language change may come before the first load, and there is nothing to rebuild then.
    if (!_loaded)
        return;
    const auto texts = modelTexts(*this);
    std::vector<ProgressRow> rows;
    rows.reserve(_stats.size());
    for (const StatItem &item : _stats)
        rows.push_back(ProgressRow{item.id, statItemTitle(item, *texts), QString(), item.learned, item.total, false});
    _items->setRows(std::move(rows));
}

QString StatDetailScreenModel::title() const
{
    if (_mode.isEmpty() || !hasContainer())
        return {};
    return modelTexts(*this)->message(_mode == QLatin1String("byLevel") ? QStringLiteral("byLevel") : QStringLiteral("byCategory"));
}

void StatDetailScreenModel::retry()
{
    if (!_mode.isEmpty())
        invalidate(_mode == QLatin1String("byLevel") ? statsByLevelProvider : statsByCategoryProvider);
}

// ---------------------------------------------------------------------------------------------

StatGraphScreenModel::StatGraphScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    watch(progressChartSeriesProvider, [this](const AsyncValue<ProgressSeries> &v) {
        _shown = int(asyncViewShown(v));
        // Only a loaded series replaces _series; the axes rebuild either way, since rebuildAxes
        // also emits changed for shown.
        if (const auto *series = v.valueOrNull())
            _series = *series;
        rebuildAxes();
    });
    watch(appLocalizationsProvider, [this](const auto &) { rebuildAxes(); });
}

void StatGraphScreenModel::rebuildAxes()
{
    _axes = progressChartAxes(_series, modelTexts(*this)->localeName());
    emit changed();
}

QString StatGraphScreenModel::notEnoughText() const
{
    return hasContainer() ? stripHtml(modelTexts(*this)->message(QStringLiteral("statMessNotEnoughData"))).trimmed()
                          : QString();
}

QString StatGraphScreenModel::tooltipAt(double x) const
{
    const auto texts = modelTexts(*this);
    return progressChartTooltip(_series, x, *texts, texts->localeName());
}

void StatGraphScreenModel::retry()
{
    invalidate(progressChartSeriesProvider);
}

QVariantList StatGraphScreenModel::points(const std::vector<ChartPoint> &list)
{
    QVariantList out;
    out.reserve(qsizetype(list.size()));
    for (const ChartPoint &p : list)
        out.push_back(QPointF(p.x, p.y));
    return out;
}

QVariantList StatGraphScreenModel::labels(const std::vector<ProgressChartAxes::Label> &list)
{
    QVariantList out;
    for (const auto &label : list)
        out.push_back(QVariantMap{{QStringLiteral("value"), label.value}, {QStringLiteral("text"), label.text}});
    return out;
}

} // namespace tolva
