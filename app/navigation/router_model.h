#pragma once

// The router's state for QML: the root navigator's pages (the shell is one entry) and the
// current branch's pages. QML StackViews only render these lists.

#include "core/state/provider_scope.h"
#include "navigation/app_router.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tolva {

QVariantMap pageToVariant(const RoutePage &page);

class RouterModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rootPages READ rootPages NOTIFY changed)
    Q_PROPERTY(QVariantList branchPages READ branchPages NOTIFY changed)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY changed)
    Q_PROPERTY(QString location READ location NOTIFY changed)
public:
    explicit RouterModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QVariantList rootPages() const;
    QVariantList branchPages() const;
    int currentBranch() const { return _router ? _router->currentBranch() : 0; }
    QString location() const { return _router ? _router->location() : QString(); }

    Q_INVOKABLE void go(const QString &location);
    Q_INVOKABLE void push(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE bool pop(const QVariant &result = {});
    // The entry into a dialogue: its steps, with its first playback above.
    Q_INVOKABLE void pushDialogStart(const QString &id);

signals:
    void changed();

private:
    AppRouterPtr _router;
};

} // namespace tolva
