#pragma once

// The learning path screen ("/stack/steps"): the card choice, then one row per step of the
// learning language (listen and repeat, memorise, write, evaluate), the coach's words for the
// current step, and the next button. A step that ends complete moves the path on and stores
// the point reached; the evaluation ends the path (see runLearningStep).

#include "core/state/list_rows.h"
#include "core/state/provider_scope.h"
#include "features/learning_screens/learning_resume.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tolva {

struct StepRow {
    QString state;  // "done", "current" or "todo"
    QString label;
    QString icon;   // asset url or empty
    QString step;   // the step's name; empty for the card choice
    bool operator==(const StepRow &) const = default;
};

class StepRowsModel : public RowListModel {
    Q_OBJECT
public:
    enum Role { StateRole = Qt::UserRole + 1, LabelRole, IconRole, StepRole, FirstRole, LastRole };
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<StepRow> &rows() const { return _rows; }
    // The same steps: changed rows are updated in place; else the rows are replaced (the first
    // and last rows are marked by position).
    void setRows(std::vector<StepRow> rows)
    {
        replaceRowsById(_rows, std::move(rows), [](const StepRow &row) { return row.step; });
    }

private:
    std::vector<StepRow> _rows;
};

class LearningStepsModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *rows READ rowModel CONSTANT)
    Q_PROPERTY(QString current READ currentName NOTIFY changed)
    Q_PROPERTY(QString coachMessage READ coachMessage NOTIFY changed)
    Q_PROPERTY(QString coachAvatar READ coachAvatar NOTIFY changed)
    // The page's item (the tutorial shows over it) and the column of rows it points at.
    Q_PROPERTY(QObject *tutorialHost READ tutorialHost WRITE setTutorialHost NOTIFY tutorialChanged)
    Q_PROPERTY(QObject *tutorialTarget READ tutorialTarget WRITE setTutorialTarget NOTIFY tutorialChanged)
public:
    explicit LearningStepsModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~LearningStepsModel() override;

    // Called once the view is set up: `resume` when the page was opened to resume a stored path;
    // `pageKey` is the router's key of the page.
    Q_INVOKABLE void open(bool resume, const QString &pageKey);
    // A row tapped: the card choice goes back to the stack, a step runs.
    Q_INVOKABLE void activateRow(int row);
    Q_INVOKABLE void next();

    StepRowsModel *rowModel() const { return _rowModel; }
    LearningStep current() const { return _current; }
    QString currentName() const { return learningStepName(_current); }
    QString coachMessage() const;
    QString coachAvatar() const;
    QObject *tutorialHost() const { return _tutorialHost; }
    void setTutorialHost(QObject *host);
    QObject *tutorialTarget() const { return _tutorialTarget; }
    void setTutorialTarget(QObject *target);

signals:
    void changed();
    void tutorialChanged();

private:
    void rebuild();
    void setCurrent(LearningStep step);
    void saveProgress(LearningStep step);
    void startStep(LearningStep step);
    static QCoro::Task<void> afterStep(QPointer<LearningStepsModel> self, LearningStep step, QCoro::Task<bool> run);
    static QCoro::Task<void> runTutorial(QPointer<LearningStepsModel> self);

    StepRowsModel *_rowModel = new StepRowsModel(this);
    LearningStep _current = LearningStep::listenRepeat;
    QString _pageKey;
    bool _opened = false;
    QPointer<QObject> _tutorialHost;
    QPointer<QObject> _tutorialTarget;
};

} // namespace tolva
