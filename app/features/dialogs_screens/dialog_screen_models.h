#pragma once

// The models of the three dialogue screens: the list of dialogues and folders ("/dialogs",
// "/dialogs/container/:id"), the steps page ("/dialogs/:id/steps/:mode") and the play page
// ("/dialogs/:id/play/:mode"), which plays a listening step or shows the lines as a chat in
// which the learner picks cards to learn.

#include "core/state/list_rows.h"
#include "core/state/provider_scope.h"
#include "features/dialogs_screens/dialog_line.h"
#include "features/dialogs_screens/dialog_player.h"
#include "features/learning_screens/learning_steps_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tolva {

// Dialogues and folders, one row per category.
class DialogCategoriesModel : public RowListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, IsDialogRole };
    using RowListModel::RowListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const std::vector<CategoryRow> &rows() const { return _rows; }
    void setRows(std::vector<CategoryRow> rows);

private:
    std::vector<CategoryRow> _rows;
};

class DialogListModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *rows READ rowModel CONSTANT)
public:
    explicit DialogListModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    // The route's arguments: containerId and title, both optional.
    Q_INVOKABLE void open(const QVariantMap &args);
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void retry();

    QString title() const;
    int shown() const { return _shown; }
    bool empty() const { return _rowModel->rows().empty(); }
    DialogCategoriesModel *rowModel() const { return _rowModel; }

signals:
    void changed();

private:
    DialogCategoriesModel *_rowModel = new DialogCategoriesModel(this);
    std::optional<QString> _containerId;
    std::optional<QString> _title;
    int _shown = 0;
    bool _opened = false;
};

class DialogStepsModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *rows READ rowModel CONSTANT)
    Q_PROPERTY(QString current READ currentName NOTIFY changed)
    Q_PROPERTY(QString coachMessage READ coachMessage NOTIFY changed)
    Q_PROPERTY(QString coachAvatar READ coachAvatar NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
public:
    explicit DialogStepsModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    // The route's arguments: dialogId, step.
    Q_INVOKABLE void open(const QVariantMap &args);
    Q_INVOKABLE void activateRow(int row);
    Q_INVOKABLE void next();

    DialogMode current() const { return _current; }
    QString currentName() const { return routeSegment(_current); }
    QString coachMessage() const;
    QString coachAvatar() const;
    QString buttonLabel() const;
    StepRowsModel *rowModel() const { return _rowModel; }

signals:
    void changed();

private:
    void rebuild();

    StepRowsModel *_rowModel = new StepRowsModel(this);
    QString _dialogId;
    DialogMode _routeStep = DialogMode::audio;
    DialogMode _current = DialogMode::audio;
};

// The lines as the chat and the player show them.
class DialogLinesModel : public RowListModel {
    Q_OBJECT
public:
    enum Role {
        TextRole = Qt::UserRole + 1,
        TranslationRole,
        IsRightRole,
        IsCommentRole,
        PersonaRole,
        AvatarRole,
        ImageRole,
        CardIdRole,
        LearnStateRole
    };
    using RowListModel::RowListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const std::vector<DialogLine> &lines() const { return _lines; }
    // The same cards in the same order: changed rows are updated in place; else a reset.
    void setLines(std::vector<DialogLine> lines);
    // The interface texts that name the passers-by.
    void setTexts(std::shared_ptr<const AppLocalizations> texts);
    QVariantMap row(int index) const;

private:
    std::vector<DialogLine> _lines;
    std::shared_ptr<const AppLocalizations> _texts;
};

// "notChosen", "toLearn", "excluded" or "learnt": the icon of a line's state button.
QString dialogLineLearnState(const std::optional<qint64> &tState);

class DialogScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(int shown READ shown NOTIFY linesChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY linesChanged)
    Q_PROPERTY(QAbstractItemModel *lines READ lineModel CONSTANT)
    Q_PROPERTY(tolva::DialogPlayer *player READ player CONSTANT)
    Q_PROPERTY(QString step READ stepName NOTIFY stepChanged)
    Q_PROPERTY(bool chooseCard READ chooseCard NOTIFY stepChanged)
    Q_PROPERTY(int stepPosition READ stepPosition NOTIFY stepChanged)
    Q_PROPERTY(QString stepProgressText READ stepProgressText NOTIFY stepChanged)
    Q_PROPERTY(QString stepLabel READ stepLabel NOTIFY stepChanged)
    // The line being played: text, translation, bubble (what its bubble holds), isRight,
    // isComment, persona, avatar, image.
    Q_PROPERTY(QVariantMap currentLine READ currentLine NOTIFY currentLineChanged)
    Q_PROPERTY(QString handoffDone READ handoffDone NOTIFY stepChanged)
    Q_PROPERTY(QString handoffUpNext READ handoffUpNext NOTIFY stepChanged)
    Q_PROPERTY(bool hasNextStep READ hasNextStep NOTIFY stepChanged)
public:
    explicit DialogScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~DialogScreenModel() override;

    // The route's arguments: dialogId, step, first.
    Q_INVOKABLE void open(const QVariantMap &args);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openHelp();
    // Ends the step and goes back to the steps page at the same step.
    Q_INVOKABLE void stop();
    // The card step: a bubble or comment tapped plays its sound; the state button cycles the
    // card's learning state; done ends the step.
    Q_INVOKABLE void playLine(int row);
    Q_INVOKABLE void cycleState(int row);
    Q_INVOKABLE void done();

    QString title() const;
    int shown() const { return _shown; }
    bool empty() const { return _lineModel->lines().empty(); }
    DialogLinesModel *lineModel() const { return _lineModel; }
    DialogPlayer *player() const { return _player; }
    DialogMode step() const { return _step; }
    QString stepName() const { return routeSegment(_step); }
    bool chooseCard() const { return _step == DialogMode::chooseCard; }
    int stepPosition() const { return int(_step); }
    QString stepProgressText() const;
    QString stepLabel() const;
    QVariantMap currentLine() const;
    QString handoffDone() const;
    QString handoffUpNext() const;
    bool hasNextStep() const;

signals:
    void titleChanged();
    void linesChanged();
    void stepChanged();
    void currentLineChanged();

private:
    void onLines(const AsyncValue<std::vector<DialogLine>> &value);
    void advanceTo(DialogMode next);
    static QCoro::Task<void> cycle(QPointer<DialogScreenModel> self, qint64 cardId, QString dialogId);

    DialogLinesModel *_lineModel = new DialogLinesModel(this);
    DialogPlayer *_player = nullptr;
    QString _dialogId;
    DialogMode _step = DialogMode::audio;
    std::optional<QString> _categoryName;
    int _shown = 0;
    bool _opened = false;
    bool _started = false;
};

} // namespace tolva
