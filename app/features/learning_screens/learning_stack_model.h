#pragma once

// The learning stack screen ("/stack"): the cards proposed for learning, ticked or not, more
// cards, the options panel with its level sheet, the hand-over of the ticked cards to the
// learning path, the offer to review first, and the empty and missing-content states.
//
// Dialogs and the level sheet are asked of the QML view by signals; it answers the dialogs with
// answerDialog() and sends the sheet's taps back with the sheet's id.

#include "core/one_shot.h"
#include "core/state/provider_scope.h"
#include "core/view_question.h"
#include "features/learning/learning_repository.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

// The part of `text` up to and including its first "?", trimmed; the whole text trimmed when
// it holds none.
QString firstQuestion(const QString &text);

// The cards of the stack, row by row: a tick changes one row, more cards add rows at the end.
class StackCardsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CardIdRole = Qt::UserRole + 1, OriginalRole, TranslationRole, SelectedRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<LearningCard> &cards() const { return _cards; }
    void setCards(std::vector<LearningCard> cards);

private:
    std::vector<LearningCard> _cards;
};

class LearningStackModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // TolvaAsyncViewState: spinner, error or data.
    Q_PROPERTY(int shown READ shown NOTIFY stackChanged)
    Q_PROPERTY(QAbstractItemModel *cards READ cardModel CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY stackChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY stackChanged)
    Q_PROPERTY(QString learnLabel READ learnLabel NOTIFY stackChanged)
    Q_PROPERTY(bool optionsExpanded READ optionsExpanded NOTIFY optionsExpandedChanged)
    // The closed panel's line: the first question of its title.
    Q_PROPERTY(QString optionsQuestion READ optionsQuestion NOTIFY stackChanged)
    // The empty stack's text, without its markup.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stackChanged)
    // An empty stack in a course database without content: the missing-content view.
    Q_PROPERTY(bool missingContent READ missingContent NOTIFY contentChanged)
    Q_PROPERTY(QString missingContentText READ missingContentText NOTIFY contentChanged)
    Q_PROPERTY(bool recovering READ recovering NOTIFY contentChanged)
public:
    explicit LearningStackModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~LearningStackModel() override;

    int shown() const { return _shown; }
    StackCardsModel *cardModel() const { return _cardModel; }
    const std::vector<LearningCard> &cards() const { return _cardModel->cards(); }
    bool empty() const { return _hasList && _cardModel->cards().empty(); }
    int selectedCount() const;
    QString learnLabel() const;
    bool optionsExpanded() const { return _optionsExpanded; }
    QString optionsQuestion() const;
    QString emptyText() const;
    bool missingContent() const { return _contentKnown && !_hasContent; }
    QString missingContentText() const;
    bool recovering() const { return _recovering; }

    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void moreCards();
    Q_INVOKABLE void toggleOptions();
    // The error view's retry: loads the stack again.
    Q_INVOKABLE void retry();
    // The missing-content view's retry: downloads the course's content.
    Q_INVOKABLE void retryContent();
    // Hands the ticked cards to the learning path; the stack is loaded again when it closes.
    Q_INVOKABLE void learn();
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void chooseCardsAndCategories();
    // Reads the level overview, then asks the view for the level sheet.
    Q_INVOKABLE void openLevelSheet();
    // Taps in the sheet with that id; each sheet acts on its first level or accepted objective.
    Q_INVOKABLE void chooseLevel(int sheetId, int level);
    Q_INVOKABLE void changeObjective(int sheetId);
    // The answer of dialog `question` (0: the one asked last): true, false or null; only true is yes.
    Q_INVOKABLE void answerDialog(const QVariant &answer, int question = 0);

    // The running steps, for tests: the opening's review offer and the last warning check.
    QCoro::Task<void> opening() const;
    QCoro::Task<void> lastWarning() const;

signals:
    void stackChanged();
    void optionsExpandedChanged();
    void contentChanged();
    void dialogRequested(const QString &title, const QString &message, const QString &confirmLabel,
                         const QString &cancelLabel, int question);
    // sheetId, message, objectiveLabel, levels: [{level, title, description, samples, learnt, total, current}]
    void levelSheetRequested(const QVariantMap &sheet);
    void levelSheetCloseRequested(int sheetId);

private:
    void onStack(const AsyncValue<std::vector<LearningCard>> &value);
    void onContent(const AsyncValue<bool> &value);
    // Whether the view's dialog was answered yes ("no" when another dialog replaced it, when no
    // view listens, or when the model goes away first).
    OneShot<bool> askDialog(const QString &title, const QString &message, const QString &confirmLabel,
                                                 const QString &cancelLabel);
    void startWarning(QCoro::Task<bool> change);

    static QCoro::Task<void> initOptions(QPointer<LearningStackModel> self);
    static QCoro::Task<void> maybeAskToReview(QPointer<LearningStackModel> self);
    static QCoro::Task<void> openSteps(QPointer<LearningStackModel> self);
    static QCoro::Task<void> showLevelSheet(QPointer<LearningStackModel> self);
    static QCoro::Task<void> pickObjective(QPointer<LearningStackModel> self, int sheetId);
    static QCoro::Task<void> warnIfNoEffect(QPointer<LearningStackModel> self, OneShot<bool> result);
    static QCoro::Task<void> recover(QPointer<LearningStackModel> self);

    StackCardsModel *_cardModel = new StackCardsModel(this);
    int _shown = 0;
    bool _hasList = false;
    bool _optionsExpanded = false;
    std::optional<bool> _lastContent;
    bool _contentKnown = false;
    bool _hasContent = true;
    bool _recovering = false;
    ViewQuestion _dialog;
    int _nextSheetId = 1;
    std::map<int, bool> _sheetHandled;
    OneShot<> _opening;
    OneShot<> _lastWarning;
};

} // namespace tolva
