/*
 * Backs the form that adds or edits one card. Provider watches keep the languages, the hidden
 * languages, the switcher state and the categories current. start() either prefills an existing
 * card or takes the initial word and schedules auto-translation. Translations of the word and the
 * example are filled only while the learner has not typed their own. _lastAutoWord and
 * _lastAutoExample record what was filled, so a language switch can redo it. runSave checks the
 * texts, may ask whether the sound is discarded, and follows card and category moves. It then
 * writes, syncs, and closes the form on success. Each coroutine holds a QPointer and checks it
 * after every await.
 */
#include "features/user_cards_screens/user_card_form_model.h"

#include "core/analytics/analytics.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "features/product/course.h"
#include "features/course_database/db_holder.h"
#include "features/languages/language_providers.h"
#include "features/languages/polish_target_flag.h"
#include "features/learning/learning_repository.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "features/onboarding/course_catalog.h"
#include "features/sync/own_card_move.h"
#include "features/sync/sync_controller.h"
#include "features/user_cards_screens/translation_service.h"
#include "features/user_cards_screens/user_cards_providers.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QTimer>

namespace tolva {

UserCardFormModel::UserCardFormModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container nothing is watched, and the labels and lists stay empty.
    if (!hasContainer())
        return;
    watch(targetLanguageProvider, [this](const QString &code) {
        // std::exchange returns the old code, so changed() is emitted only when the code really
        // differs.
        if (std::exchange(_learned, code) != code)
            emit changed();
    });
    watch(translationLanguageProvider, [this](const QString &code) {
        if (std::exchange(_translationLanguage, code) != code)
            emit changed();
    });
    watch(hiddenTargetLanguagesProvider, [this](const AsyncValue<QSet<QString>> &hidden) {
        // An empty set while it loads.
        _hidden = hidden.valueOrNull() ? *hidden.valueOrNull() : QSet<QString>();
        emit changed();
    });
    watch(languageSwitcherProvider, [this](const AsyncValue<SwitcherIdle> &state) {
        if (std::exchange(_switching, state.isLoading()) != state.isLoading())
            emit changed();
    });
    // On a reload or an error the last rows are kept, so the list does not empty itself; only
    // _categoriesState tells the three states apart.
    watch(userCategoriesProvider, [this](const AsyncValue<std::vector<CategoryRow>> &rows) {
        if (const auto *value = rows.valueOrNull())
            _categoryRows = *value;
        _categoriesState = rows.hasValue() ? QStringLiteral("data")
            : rows.hasError()              ? QStringLiteral("error")
                                           : QStringLiteral("loading");
        emit changed();
    });
}

UserCardFormModel::~UserCardFormModel()
{
    // Cancels a pending example debounce so that it does not fire for a destroyed form.
    if (_exampleTimer)
        _exampleTimer->cancel();
}

QString UserCardFormModel::text(const QString &key) const
{
    return modelTexts(*this)->message(key);
}

void UserCardFormModel::setCardId(qint64 id)
{
    // Any negative id means a new card, so setCardId(-1) switches the form to adding.
    _cardId = id < 0 ? std::nullopt : std::optional(id);
    emit changed();
}

void UserCardFormModel::setInitialWord(const QString &word)
{
    _initialWord = word;
    emit changed();
}

void UserCardFormModel::setAutoTranslate(bool on)
{
    _autoTranslate = on;
    emit changed();
}

void UserCardFormModel::setKeepSound(bool keep)
{
    if (std::exchange(_keepSound, keep) != keep)
        emit changed();
}

QString UserCardFormModel::title() const
{
    // Without a container the title is empty rather than looked up.
    return hasContainer() ? text(_cardId ? QStringLiteral("edit") : QStringLiteral("addNewCard")) : QString();
}

QString UserCardFormModel::wordLabel() const
{
    return text(QStringLiteral("wordIn")) + QLatin1Char(' ') + languageLabel(*modelTexts(*this), _learned);
}

QString UserCardFormModel::translationLabel() const
{
    return text(QStringLiteral("wordIn")) + QLatin1Char(' ')
        + languageLabel(*modelTexts(*this), _translationLanguage);
}

QString UserCardFormModel::exampleLabel() const
{
    return text(QStringLiteral("exampleIn")) + QLatin1Char(' ') + languageLabel(*modelTexts(*this), _learned);
}

QString UserCardFormModel::exampleTranslationLabel() const
{
    return text(QStringLiteral("exampleIn")) + QLatin1Char(' ')
        + languageLabel(*modelTexts(*this), _translationLanguage);
}

QVariantList UserCardFormModel::categories() const
{
    QVariantList list;
    for (const auto &row : _categoryRows)
        list.append(QVariantMap{{QStringLiteral("value"), row.id}, {QStringLiteral("label"), row.name.value_or(row.id)}});
    return list;
}

QVariantList UserCardFormModel::languages() const
{
    // The learned language is taken out of the hidden set, so it is never hidden. If it is still
    // not offered, it is put first; for example, with learned "de" missing from ["es","it"], the
    // list becomes ["de","es","it"].
    QStringList codes = learnableTargetsFrom(_translationLanguage, _hidden - QSet<QString>{_learned});
    if (!codes.contains(_learned) && !_learned.isEmpty())
        codes.prepend(_learned);
    QVariantList list;
    const auto table = modelTexts(*this);
    for (const auto &code : codes) {
        list.append(QVariantMap{{QStringLiteral("code"), code},
                                {QStringLiteral("title"), languageTitle(*table, code)},
                                {QStringLiteral("flag"), targetLanguageFlagAsset(code)}});
    }
    return list;
}

bool UserCardFormModel::languagePickerShown() const
{
    // Shown only when adding a card with auto-translation on and at least two languages to choose
    // from.
    return _autoTranslate && !_cardId && languages().size() > 1;
}

void UserCardFormModel::start()
{
    // std::exchange makes a second call a no-op, even when the first call returned early for lack
    // of a container.
    if (std::exchange(_started, true) || !hasContainer())
        return;
    // Before the edited card is read: a move of its category after that is followed.
    if (const AppDatabasePtr db = read(appDatabaseProvider)) {
        startDetached(_categoryMoves.start(db, MoveFollower::Kind::category, [this] { return _category; },
                                           [this](const QString &to) {
                                               _category = to;
                                               emit changed();
                                           }));
    }
    // Editing returns here, so the initial word and auto-translation are used only when adding a
    // card.
    if (_cardId) {
        startDetached(prefill(QPointer(this), *_cardId));
        return;
    }
    _word = _initialWord;
    emit textsChanged();
    // The scheduled flag keeps the word from being translated twice for the same form.
    if (_autoTranslate && !_autoTranslateScheduled) {
        _autoTranslateScheduled = true;
        // After the first frame, as the form shows.
        QTimer::singleShot(0, this, [this] { startDetached(autoTranslateWord(QPointer(this))); });
    }
}

QCoro::Task<void> UserCardFormModel::prefill(QPointer<UserCardFormModel> self, qint64 id)
{
    const auto repo = self->read(userCardsRepositoryProvider);
    if (!repo)
        co_return;
    // The stored texts, not the capped ones that screens show: saving writes them back.
    std::optional<CardRow> card;
    try {
        // Taken before the card is read: a move after this point is followed. A database that
        // failed to come reads as none, as on the card page.
        if (const AppDatabasePtr db = id > kFirstLearnerCardId ? self->read(appDatabaseProvider) : nullptr) {
            // The lambdas are kept by _moves, a member of the form, so they capture the raw
            // pointer and live no longer than the form.
            UserCardFormModel *form = self;
            co_await form->_moves.start(
                db, MoveFollower::Kind::card,
                [form] { return form->_cardId ? std::optional<QString>(QString::number(*form->_cardId)) : std::nullopt; },
                [form](const QString &to) {
                    form->_cardId = to.toLongLong();
                    emit form->changed();
                });
            if (!self)
                co_return;
        }
        card = co_await repo->cardToEdit(id);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!card) {
        // A card that does not exist says so instead of loading for ever.
        self->_notFound = true;
        emit self->changed();
        co_return;
    }
    const CardRow &row = *card;
    self->_word = row.original.value_or(QString());
    self->_translation = row.translation.value_or(QString());
    self->_example = row.txtOriginal.value_or(QString());
    self->_exampleTranslation = row.txtTranslation.value_or(QString());
    self->_category = row.category;
    // A card with no level starts at level 0.
    self->_level = static_cast<int>(row.level.value_or(0));
    // Only a stored sound of exactly "discard" turns keepSound off; a card with no sound value
    // keeps its sound.
    self->_keepSound = row.sound.value_or(QString()) != QLatin1String("discard");
    self->_prefilled = true;
    emit self->textsChanged();
    emit self->changed();
}

void UserCardFormModel::setWord(const QString &text)
{
    _word = text;
    emit textsChanged();
}

void UserCardFormModel::setTranslation(const QString &text)
{
    _translation = text;
    emit textsChanged();
}

void UserCardFormModel::setExample(const QString &text)
{
    _example = text;
    emit textsChanged();
    // Only a new card with auto-translation on translates its example as it is typed.
    if (_autoTranslate && !_cardId)
        onExampleChanged();
}

void UserCardFormModel::setExampleTranslation(const QString &text)
{
    _exampleTranslation = text;
    emit textsChanged();
}

void UserCardFormModel::onExampleChanged()
{
    // Each keystroke cancels the previous timer, so only the last change made before
    // kExampleDebounceMs of quiet starts a translation.
    if (_exampleTimer)
        _exampleTimer->cancel();
    QPointer self(this);
    _exampleTimer = Timers::instance().start(kExampleDebounceMs, [self] {
        if (self)
            startDetached(translateExample(self));
    });
}

QCoro::Task<void> UserCardFormModel::autoTranslateWord(QPointer<UserCardFormModel> self)
{
    // Does nothing for a blank word or a translation the learner already has.
    if (!self || self->_word.trimmed().isEmpty() || !self->_translation.isEmpty())
        co_return;
    self->_translatingWord = true;
    emit self->changed();
    const auto service = self->read(translationServiceProvider);
    if (!service)
        co_return;
    const QString source = TranslationService::sourceLanguageCode(self->_learned);
    const QString target = self->_translationLanguage;
    const auto result = co_await service->translate(source, target, self->_word);
    if (!self)
        co_return;
    self->_translatingWord = false;
    // A translation typed while the request ran wins over the answer.
    if (result && !result->isEmpty() && self->_translation.isEmpty()) {
        self->_translation = *result;
        // Remembered so that a later language switch can tell this filled text from one the
        // learner typed.
        self->_lastAutoWord = *result;
        emit self->textsChanged();
    }
    emit self->changed();
}

QCoro::Task<void> UserCardFormModel::translateExample(QPointer<UserCardFormModel> self)
{
    if (!self)
        co_return;
    // The learner typed the example's translation: it stays.
    if (!self->_exampleTranslation.isEmpty() && self->_exampleTranslation != self->_lastAutoExample)
        co_return;
    const QString sent = self->_example.trimmed();
    // The example was cleared: an auto-filled translation is cleared with it and forgotten.
    if (sent.isEmpty()) {
        self->_exampleTranslation.clear();
        self->_lastAutoExample.reset();
        emit self->textsChanged();
        co_return;
    }
    self->_translatingExample = true;
    emit self->changed();
    const auto service = self->read(translationServiceProvider);
    if (!service)
        co_return;
    const auto result = co_await service->translate(TranslationService::sourceLanguageCode(self->_learned),
                                                    self->_translationLanguage, sent);
    if (!self)
        co_return;
    self->_translatingExample = false;
    emit self->changed();
    // A late answer for an example that changed meanwhile is dropped.
    if (self->_example.trimmed() != sent)
        co_return;
    // Checked again after the await, since the learner may have typed a translation while the
    // request ran.
    if (result && !result->isEmpty()
        && (self->_exampleTranslation.isEmpty() || self->_exampleTranslation == self->_lastAutoExample)) {
        self->_exampleTranslation = *result;
        self->_lastAutoExample = *result;
        emit self->textsChanged();
    }
}

void UserCardFormModel::selectLearningLanguage(const QString &code)
{
    // Ignored for the current language and while a save or a switch runs.
    if (code == _learned || _saving || _switching)
        return;
    startDetached(switchLanguage(QPointer(this), code));
}

QCoro::Task<void> UserCardFormModel::switchLanguage(QPointer<UserCardFormModel> self, QString code)
{
    auto *switcher = self->readNotifier(languageSwitcherProvider);
    if (!switcher)
        co_return;
    bool failed = false;
    try {
        co_await switcher->switchTo(Course(code));
    } catch (...) {
        failed = true;
    }
    // A failed switch leaves every text as it was.
    if (!self || failed)
        co_return;
    // An empty or auto-filled word translation is cleared and asked again in the new language.
    if (self->_translation.isEmpty() || self->_translation == self->_lastAutoWord) {
        self->_translation.clear();
        self->_lastAutoWord.reset();
        emit self->textsChanged();
        startDetached(autoTranslateWord(self));
    }
    if (!self->_example.isEmpty()) {
        // Only an auto-filled example translation is cleared; one typed by the learner stays, and
        // translateExample then leaves it alone.
        if (self->_exampleTranslation == self->_lastAutoExample) {
            self->_exampleTranslation.clear();
            emit self->textsChanged();
        }
        startDetached(translateExample(self));
    }
}

void UserCardFormModel::selectCategory(const QString &id)
{
    _category = id;
    emit changed();
}

void UserCardFormModel::retryCategories()
{
    invalidate(userCategoriesProvider);
}

void UserCardFormModel::createCategory(const QString &name)
{
    // Blank names are ignored, and names are sent trimmed.
    if (name.trimmed().isEmpty())
        return;
    startDetached(makeCategory(QPointer(this), name.trimmed()));
}

QCoro::Task<void> UserCardFormModel::makeCategory(QPointer<UserCardFormModel> self, QString name)
{
    const QPointer<ProviderContainer> container = self->containerHandle();
    const auto repo = self->read(userCardsRepositoryProvider);
    if (!container || !repo)
        co_return;
    const QString id = co_await repo->createCategory(name);
    // Uses the container held before the await, so the sync starts even if the form closed
    // meanwhile.
    startDetached(container->readNotifier(syncControllerProvider).syncInBackground());
    if (!self)
        co_return;
    // The list is reloaded so that the new category appears, and it is selected at once.
    self->invalidate(userCategoriesProvider);
    self->selectCategory(id);
}

void UserCardFormModel::save()
{
    // Prevents a second save while one runs.
    if (_saving)
        return;
    startDetached(runSave(QPointer(this)));
}

void UserCardFormModel::answerDiscardSound(const QVariant &answer, int question)
{
    _discardQuestion.answer(answer, question);
}

QCoro::Task<void> UserCardFormModel::runSave(QPointer<UserCardFormModel> self)
{
    const QString word = self->_word.trimmed();
    const QString translation = self->_translation.trimmed();
    // Both the word and the translation are required after trimming; otherwise only the error
    // snack shows.
    if (word.isEmpty() || translation.isEmpty()) {
        emit self->snackRequested(self->text(QStringLiteral("addCardErrorMsg")));
        co_return;
    }
    self->_saving = true;
    emit self->changed();

    UserCardInput input;
    input.word = word;
    input.translation = translation;
    // A blank optional text is stored as none, not as an empty string.
    const auto optionalText = [](const QString &text) {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    };
    input.example = optionalText(self->_example);
    input.exampleTranslation = optionalText(self->_exampleTranslation);
    input.categoryId = self->selectedCategory();
    input.level = self->_level;
    // Copied before any await, so later changes to the form do not alter what is saved.
    const std::optional<qint64> cardId = self->_cardId;
    const std::shared_ptr<SqlDatabase> movesDb = self->_moves.database();
    const qint64 movesSeen = self->_moves.seen();
    const std::shared_ptr<SqlDatabase> categoryMovesDb = self->_categoryMoves.database();
    const qint64 categoryMovesSeen = self->_categoryMoves.seen();
    // Learner cards, those at or above kFirstLearnerCardId, never keep a sound. Other cards follow
    // the switch. A new card leaves keepSound unset.
    if (cardId)
        input.keepSound = *cardId >= kFirstLearnerCardId ? false : self->_keepSound;

    // Only an edited card below kFirstLearnerCardId that drops its sound asks for confirmation
    // first.
    if (cardId && *cardId < kFirstLearnerCardId && input.keepSound == false) {
        OneShot<bool> answer = self->_discardQuestion.ask();
        // Without a view to show it, the question is declined at once.
        if (!self->isSignalConnected(QMetaMethod::fromSignal(&UserCardFormModel::discardSoundConfirmRequested)))
            self->_discardQuestion.answer(false);
        // Tags are stripped from the warning, since the dialog shows plain text.
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        emit self->discardSoundConfirmRequested(self->text(QStringLiteral("cardIsModified")),
                                                self->text(QStringLiteral("modifiedCardAudioWarning")).remove(tags).trimmed(),
                                                self->text(QStringLiteral("yes")), self->text(QStringLiteral("no")),
                                                self->_discardQuestion.number());
        const bool yes = co_await answer.wait();
        if (!self)
            co_return;
        // A "no" ends the save and leaves the form open and editable.
        if (!yes) {
            self->_saving = false;
            emit self->changed();
            co_return;
        }
    }

    const QPointer<ProviderContainer> container = self->containerHandle();
    bool failed = false;
    try {
        if (!container)
            throw StateError(QStringLiteral("fiche sans conteneur d'état"));
        const auto repo = container->read(userCardsRepositoryProvider);
        // A category move not yet told to this form still counts.
        if (categoryMovesDb)
            input.categoryId = (co_await followCategoryMoves(*categoryMovesDb, input.categoryId, categoryMovesSeen)).first;
        if (cardId) {
            // A move not yet told to this form still counts: the edit goes to the moved card.
            const qint64 id = movesDb ? (co_await followCardMoves(*movesDb, *cardId, movesSeen)).first : *cardId;
            co_await repo->updateCard(id, input);
        } else {
            // A new card also gets its learning stat, and its creation is logged; an edit gets
            // neither.
            const qint64 id = co_await repo->createCard(input);
            co_await container->read(learningRepositoryProvider)->createToLearnStat(id);
            container->read(analyticsProvider)->logCardCreated();
        }
        startDetached(container->readNotifier(syncControllerProvider).syncInBackground());
        invalidateAfterCardSave(*container);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    self->_saving = false;
    emit self->changed();
    // On failure the form stays open with its texts, so the learner can try again.
    if (failed) {
        emit self->snackRequested(self->text(QStringLiteral("addCardErrorMsg")));
        co_return;
    }
    // On success the saved notice is raised, the route is popped and the form asks to close, in
    // that order.
    if (auto *notices = self->readNotifier(cardSavedNoticesProvider))
        notices->raise();
    if (const RouterPtr router = self->read(routerProvider))
        router->pop();
    emit self->closeRequested();
}

} // namespace tolva
