#pragma once

// The bonus screens: the packs under the bonus root ("/progress/bonus") and the cards of one
// pack ("/progress/bonus/<id>"). Locked content answers a tap with the locked notice, which the
// view shows as a snack bar (`lockedNoticeRequested`).

#include "core/state/provider_scope.h"
#include "features/progress/bonus_repository.h"
#include "features/progress/progress_rows_model.h"
#include <QtQml/qqmlregistration.h>

namespace tolva {

class BonusScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // Rows: title (the name, or the bonus title), subtitle (the description), learned, total,
    // locked (nothing learned yet).
    Q_PROPERTY(QAbstractItemModel *packs READ packs CONSTANT)
public:
    explicit BonusScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    int shown() const { return _shown; }
    bool empty() const { return _loaded && _packs.empty(); }
    ProgressRowsModel *packs() const { return _rows; }

    Q_INVOKABLE void openPack(int row);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void retry();

signals:
    void changed();
    void lockedNoticeRequested(const QString &text);

private:
    void rebuildRows();

    int _shown = 0;
    bool _loaded = false;
    std::vector<BonusPack> _packs;
    ProgressRowsModel *_rows = new ProgressRowsModel(this);
};

class BonusDetailScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // The pack's category id; its cards follow once it is set.
    Q_PROPERTY(QString packId READ packId WRITE setPackId NOTIFY changed)
    // The pack name given with the route, if any.
    Q_PROPERTY(QString packName READ packName WRITE setPackName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // Rows: rowId (the card id), title (its text), locked.
    Q_PROPERTY(QAbstractItemModel *cards READ cards CONSTANT)
public:
    explicit BonusDetailScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString packId() const { return _packId; }
    void setPackId(const QString &id);
    QString packName() const { return _packName; }
    void setPackName(const QString &name);
    QString title() const;
    int shown() const { return _shown; }
    bool empty() const { return _loaded && _rows->rows().empty(); }
    ProgressRowsModel *cards() const { return _rows; }

    Q_INVOKABLE void openCard(int row);
    Q_INVOKABLE void retry();

signals:
    void changed();
    void lockedNoticeRequested(const QString &text);

private:
    QString _packId;
    QString _packName;
    int _shown = 0;
    bool _loaded = false;
    ProgressRowsModel *_rows = new ProgressRowsModel(this);
};

} // namespace tolva
