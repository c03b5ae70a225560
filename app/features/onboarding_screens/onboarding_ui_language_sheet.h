#pragma once

// The wizard's interface-language sheet: a pill per interface language the current course
// offers, the current one first when the course does not offer it. Once the wizard has chosen
// a course, a new interface language goes through the course switcher (the course's content
// follows it); before that it is only stored.

#include "core/state/provider_scope.h"
#include "features/languages/language_sheet_model.h"

#include <QCoroTask>
#include <QPointer>

namespace tolva {

class TargetLanguagePageModel;

class UiLanguageSheetModel : public tolva::ProviderModel {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *pills READ pills CONSTANT)
    // The round flag of the interface language, which opens the sheet.
    Q_PROPERTY(QString flag READ flag NOTIFY changed)
    // A course switch covers the sheet while it runs.
    Q_PROPERTY(bool switchRunning READ switchRunning NOTIFY changed)
public:
    UiLanguageSheetModel(TargetLanguagePageModel *target, QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QAbstractItemModel *pills() const { return _pills; }
    const std::vector<LanguagePillsModel::Pill> &pillList() const { return _pills->pills(); }
    QString flag() const;
    bool switchRunning() const { return _switchRunning; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void choose(int row);

signals:
    void changed();
    void closeRequested();

private:
    static QCoro::Task<void> runChoice(QPointer<UiLanguageSheetModel> self, QString code);

    QPointer<TargetLanguagePageModel> _target;
    bool _switchRunning = false;
    LanguagePillsModel *_pills = new LanguagePillsModel(this);
};

} // namespace tolva
