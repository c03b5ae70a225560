#pragma once

// The detailed progress views: the learned cards per level or per category
// ("/progress/levels", "/progress/categories") and the chart of known and mature cards over
// time ("/progress/graph").

#include "core/state/provider_scope.h"
#include "features/progress/progress_chart.h"
#include "features/progress/progress_rows_model.h"
#include "features/progress/stats_repository.h"

#include <QPointF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class AppLocalizations;

// A list entry's title: its name, or the word for level and the part of its id after the first "_".
QString statItemTitle(const StatItem &item, const AppLocalizations &texts);

class StatDetailScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // "byLevel" or "byCategory"; the list follows once it is set.
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *items READ items CONSTANT)
public:
    explicit StatDetailScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString mode() const { return _mode; }
    void setMode(const QString &mode);
    int shown() const { return _shown; }
    QString title() const;
    bool empty() const { return _loaded && _items->rows().empty(); }
    ProgressRowsModel *items() const { return _items; }

    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void onItems(const AsyncValue<std::vector<StatItem>> &value);
    void rebuildRows();

    QString _mode;
    int _shown = 0;
    bool _loaded = false;
    std::vector<StatItem> _stats;
    ProgressRowsModel *_items = new ProgressRowsModel(this);
};

class StatGraphScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    // Enough known points for a chart; otherwise the view shows `notEnoughText`.
    Q_PROPERTY(bool enoughData READ enoughData NOTIFY changed)
    Q_PROPERTY(QString notEnoughText READ notEnoughText NOTIFY changed)
    // Points in data units (x: ms since the epoch, y: cards).
    Q_PROPERTY(QVariantList knownPoints READ knownPoints NOTIFY changed)
    Q_PROPERTY(QVariantList maturePoints READ maturePoints NOTIFY changed)
    Q_PROPERTY(double minX READ minX NOTIFY changed)
    Q_PROPERTY(double maxX READ maxX NOTIFY changed)
    Q_PROPERTY(double maxY READ maxY NOTIFY changed)
    Q_PROPERTY(double xStep READ xStep NOTIFY changed)
    Q_PROPERTY(double yStep READ yStep NOTIFY changed)
    // [{value, text}] of each axis.
    Q_PROPERTY(QVariantList xLabels READ xLabels NOTIFY changed)
    Q_PROPERTY(QVariantList yLabels READ yLabels NOTIFY changed)
public:
    explicit StatGraphScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    int shown() const { return _shown; }
    bool enoughData() const { return int(_series.known.size()) >= kProgressGraphMinKnownPoints; }
    QString notEnoughText() const;
    QVariantList knownPoints() const { return points(_series.known); }
    QVariantList maturePoints() const { return points(_series.mature); }
    double minX() const { return _axes.minX; }
    double maxX() const { return _axes.maxX; }
    double maxY() const { return _axes.maxY; }
    double xStep() const { return _axes.xStep; }
    double yStep() const { return _axes.yStep; }
    QVariantList xLabels() const { return labels(_axes.xLabels); }
    QVariantList yLabels() const { return labels(_axes.yLabels); }

    // The tooltip of a touch at `x` (data units).
    Q_INVOKABLE QString tooltipAt(double x) const;
    Q_INVOKABLE void retry();

    const ProgressSeries &series() const { return _series; }
    const ProgressChartAxes &axes() const { return _axes; }

signals:
    void changed();

private:
    static QVariantList points(const std::vector<ChartPoint> &list);
    static QVariantList labels(const std::vector<ProgressChartAxes::Label> &list);
    void rebuildAxes();

    int _shown = 0;
    ProgressSeries _series;
    ProgressChartAxes _axes;
};

} // namespace tolva
