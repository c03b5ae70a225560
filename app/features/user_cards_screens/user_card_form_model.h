#pragma once

// The card form ("/explore/card/new", ".../card/:id/edit"): creates a learner's card or edits
// the texts of a card, translating the word once and the example after each pause of 800 ms
// when opened with shared or searched text, never over what the learner typed.

#include "core/clock.h"
#include "core/view_question.h"
#include "core/state/provider_scope.h"
#include "features/sync/own_card_move.h"
#include "features/user_cards_screens/user_cards_repository.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tolva {

class UserCardFormModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // Set from the route's arguments before `start`; -1: a new card. A double for QML, whose
    // numbers are doubles and whose tools know no 64-bit integer; ids stay far below 2^53.
    Q_PROPERTY(double cardId READ cardIdNumber WRITE setCardIdNumber NOTIFY changed)
    Q_PROPERTY(QString initialWord READ initialWord WRITE setInitialWord NOTIFY changed)
    Q_PROPERTY(bool autoTranslate READ autoTranslate WRITE setAutoTranslate NOTIFY changed)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Editing and the card not read yet; `notFound` once it is known not to exist.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool notFound READ notFound NOTIFY changed)
    Q_PROPERTY(QString word READ word NOTIFY textsChanged)
    Q_PROPERTY(QString translation READ translation NOTIFY textsChanged)
    Q_PROPERTY(QString example READ example NOTIFY textsChanged)
    Q_PROPERTY(QString exampleTranslation READ exampleTranslation NOTIFY textsChanged)
    Q_PROPERTY(bool translatingWord READ translatingWord NOTIFY changed)
    Q_PROPERTY(bool translatingExample READ translatingExample NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool switching READ switching NOTIFY changed)
    Q_PROPERTY(bool contentCard READ contentCard NOTIFY changed)
    Q_PROPERTY(bool keepSound READ keepSound WRITE setKeepSound NOTIFY changed)
    Q_PROPERTY(QString wordLabel READ wordLabel NOTIFY changed)
    Q_PROPERTY(QString translationLabel READ translationLabel NOTIFY changed)
    Q_PROPERTY(QString exampleLabel READ exampleLabel NOTIFY changed)
    Q_PROPERTY(QString exampleTranslationLabel READ exampleTranslationLabel NOTIFY changed)
    Q_PROPERTY(bool exampleHintShown READ exampleHintShown NOTIFY changed)
    // Categories: [{value, label}], the selected id; state "loading", "error" or "data".
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QString categoryId READ selectedCategory NOTIFY changed)
    Q_PROPERTY(QString categoriesState READ categoriesState NOTIFY changed)
    // The learned-language picker: [{code, title, flag}] and the current code.
    Q_PROPERTY(bool languagePickerShown READ languagePickerShown NOTIFY changed)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed)
    Q_PROPERTY(QString learnedLanguage READ learnedLanguage NOTIFY changed)

public:
    static constexpr qint64 kFirstLearnerCardId = 90000000;
    static constexpr qint64 kExampleDebounceMs = 800;
    inline static const QString kRootCategory = QStringLiteral("userCat_800");

    explicit UserCardFormModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~UserCardFormModel() override;

    // Reads the card to edit, or fills the word and schedules its translation.
    Q_INVOKABLE void start();
    // The learner's edits.
    Q_INVOKABLE void setWord(const QString &text);
    Q_INVOKABLE void setTranslation(const QString &text);
    Q_INVOKABLE void setExample(const QString &text);
    Q_INVOKABLE void setExampleTranslation(const QString &text);
    Q_INVOKABLE void selectCategory(const QString &id);
    Q_INVOKABLE void retryCategories();
    // The name typed in the new-category dialog (blank: nothing).
    Q_INVOKABLE void createCategory(const QString &name);
    Q_INVOKABLE void selectLearningLanguage(const QString &code);
    Q_INVOKABLE void save();
    // The answer of the recording dialog: true (yes), false (no) or undefined (dismissed).
    Q_INVOKABLE void answerDiscardSound(const QVariant &answer, int question);

    qint64 cardId() const { return _cardId.value_or(-1); }
    void setCardId(qint64 id);
    double cardIdNumber() const { return static_cast<double>(cardId()); }
    void setCardIdNumber(double id) { setCardId(static_cast<qint64>(id)); }
    QString initialWord() const { return _initialWord; }
    void setInitialWord(const QString &word);
    bool autoTranslate() const { return _autoTranslate; }
    void setAutoTranslate(bool on);
    QString title() const;
    bool loading() const { return _cardId && !_prefilled && !_notFound; }
    bool notFound() const { return _notFound; }
    QString word() const { return _word; }
    QString translation() const { return _translation; }
    QString example() const { return _example; }
    QString exampleTranslation() const { return _exampleTranslation; }
    bool translatingWord() const { return _translatingWord; }
    bool translatingExample() const { return _translatingExample; }
    bool saving() const { return _saving; }
    bool switching() const { return _switching; }
    bool contentCard() const { return _cardId && *_cardId < kFirstLearnerCardId; }
    bool keepSound() const { return _keepSound; }
    void setKeepSound(bool keep);
    QString wordLabel() const;
    QString translationLabel() const;
    QString exampleLabel() const;
    QString exampleTranslationLabel() const;
    bool exampleHintShown() const { return _autoTranslate && !_cardId; }
    QVariantList categories() const;
    QString selectedCategory() const { return _category.value_or(kRootCategory); }
    QString categoriesState() const { return _categoriesState; }
    bool languagePickerShown() const;
    QVariantList languages() const;
    QString learnedLanguage() const { return _learned; }

signals:
    void changed();
    void textsChanged();
    void snackRequested(const QString &text);
    void discardSoundConfirmRequested(const QString &title, const QString &message, const QString &yes, const QString &no,
                                      int question);
    void closeRequested();

private:
    QString text(const QString &key) const;
    void onExampleChanged();
    static QCoro::Task<void> prefill(QPointer<UserCardFormModel> self, qint64 id);
    static QCoro::Task<void> autoTranslateWord(QPointer<UserCardFormModel> self);
    static QCoro::Task<void> translateExample(QPointer<UserCardFormModel> self);
    static QCoro::Task<void> switchLanguage(QPointer<UserCardFormModel> self, QString code);
    static QCoro::Task<void> makeCategory(QPointer<UserCardFormModel> self, QString name);
    static QCoro::Task<void> runSave(QPointer<UserCardFormModel> self);

    std::optional<qint64> _cardId;
    // An exchange moved cards or own categories: the edited card, the chosen category may be one.
    MoveFollower _moves;
    MoveFollower _categoryMoves;
    QString _initialWord;
    bool _autoTranslate = false;
    bool _started = false;

    QString _word, _translation, _example, _exampleTranslation;
    std::optional<QString> _category;
    int _level = 0;
    bool _keepSound = true;
    bool _prefilled = false;
    bool _notFound = false;
    bool _saving = false;
    bool _switching = false;
    bool _translatingWord = false;
    bool _translatingExample = false;
    bool _autoTranslateScheduled = false;
    std::optional<QString> _lastAutoWord;
    std::optional<QString> _lastAutoExample;
    std::shared_ptr<TimerHandle> _exampleTimer;

    std::vector<CategoryRow> _categoryRows;
    QString _categoriesState = QStringLiteral("loading");
    QString _learned;
    QString _translationLanguage;
    QSet<QString> _hidden;
    ViewQuestion _discardQuestion;
};

} // namespace tolva
