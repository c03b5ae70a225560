#pragma once

// The objective choice page ("/objective"); others open it through
// core/routing/objective_choice_opener.h.

#include "core/state/provider_scope.h"
#include "features/onboarding_screens/onboarding_rows.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tolva {

class ObjectiveChoiceModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(QString coach READ coach NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
public:
    explicit ObjectiveChoiceModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString question() const;
    QString coach() const;
    QAbstractItemModel *rows() const { return _rows; }
    bool ready() const { return _stored.has_value(); }
    const std::vector<OnboardingRowsModel::Row> &rowList() const { return _rows->rows(); }

    // The same objective closes with false; another is written and closes with true.
    Q_INVOKABLE void choose(int row);

signals:
    void changed();
    void closeRequested(bool changed);

private:
    void rebuild();
    static QCoro::Task<void> load(QPointer<ObjectiveChoiceModel> self);
    static QCoro::Task<void> store(QPointer<ObjectiveChoiceModel> self, QString key);

    std::optional<QString> _stored; // set once read ("" when none is stored)
    bool _writing = false;
    OnboardingRowsModel *_rows = new OnboardingRowsModel(this);
};

} // namespace tolva
