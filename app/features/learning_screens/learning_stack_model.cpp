/*
 * Backs the learning stack screen with two models: a flat list model of the stack's cards, and a
 * screen model that watches the stack, course content, localisation and course providers and turns
 * them into properties, labels and actions. The screen model starts detached coroutines for the
 * first-visit options panel, the offer to review, content recovery, the level sheet and the
 * objective change. These coroutines hold a QPointer to the model and check it after waiting
 * before touching the model again. Dialogs go out through dialogRequested and come back through
 * answerDialog with the question number. opening() and lastWarning() let callers wait for the
 * latest review offer and the latest level warning.
 */
#include "features/learning_screens/learning_stack_model.h"

#include "features/product/current_course.h"
#include "core/async.h"
#include "features/content/content_update.h"
#include "features/content/missing_content_recovery.h"
#include "features/course_database/settings_repository.h"
#include "core/utils/html_text.h"
#include "core/widgets/tolva_async_view.h"
#include "features/onboarding/course_catalog.h"
#include "features/learning/learning_counters.h"
#include "features/learning/learning_stack.h"
#include "features/learning_screens/review_quota.h"
#include "core/routing/objective_choice_opener.h"
#include "core/routing/help_page_opener.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <QMetaMethod>
#include <QTimer>

namespace tolva {

namespace {
// Looks the key up in the model's localised texts, filling placeholders from args.
QString stackModelText(const ProviderModel &model, const QString &key, const QVariantList &args = {})
{
    return modelTexts(model)->message(key, args);
}
} // namespace

QString firstQuestion(const QString &text)
{
    // Keeps the text up to and including the first '?', trimmed: "Too easy? Pick a level." gives
    // "Too easy?". Text with no '?' is returned whole, trimmed.
    const qsizetype mark = text.indexOf(QLatin1Char('?'));
    return (mark < 0 ? text : text.left(mark + 1)).trimmed();
}

// ---------------------------------------------------------------------------------------------

int StackCardsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(_cards.size());
}

QVariant StackCardsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range or child indexes before _cards is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LearningCard &c = _cards[std::size_t(index.row())];
    switch (role) {
    case CardIdRole:
        return c.card.id;
    case OriginalRole:
        // A card with no original yields an empty string rather than a null variant.
        return stripHtml(c.card.original.value_or(QString()));
    case TranslationRole:
        return stripHtml(c.card.translation.value_or(QString()));
    case SelectedRole:
        return c.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> StackCardsModel::roleNames() const
{
    return {{CardIdRole, "cardId"}, {OriginalRole, "original"}, {TranslationRole, "translation"}, {SelectedRole, "selected"}};
}

void StackCardsModel::setCards(std::vector<LearningCard> cards)
{
    // Rows that keep their card are updated in place; from the first row that differs, the old
    // rows go and the new ones come.
    std::size_t same = 0;
    // Counts the common prefix by card id. With old ids [1,2,3] and new ids [1,2,4,5], same is 2:
    // rows 0–1 are updated in place, row 2 is removed and rows 2–3 are inserted.
    while (same < _cards.size() && same < cards.size() && _cards[same].card.id == cards[same].card.id)
        ++same;
    for (std::size_t row = 0; row < same; ++row) {
        // Compares only the fields that data() exposes, so a row whose visible roles are unchanged
        // emits no dataChanged even though its other fields are copied over.
        const bool changed = _cards[row].selected != cards[row].selected || _cards[row].card.original != cards[row].card.original
            || _cards[row].card.translation != cards[row].card.translation;
        _cards[row] = cards[row];
        if (changed)
            emit dataChanged(index(int(row)), index(int(row)));
    }
    if (same < _cards.size()) {
        // The removal runs before the insertion, so the row numbers passed to both signals refer
        // to the list as it stands at that moment.
        beginRemoveRows({}, int(same), int(_cards.size()) - 1);
        _cards.erase(_cards.begin() + std::ptrdiff_t(same), _cards.end());
        endRemoveRows();
    }
    if (same < cards.size()) {
        beginInsertRows({}, int(same), int(cards.size()) - 1);
        for (std::size_t row = same; row < cards.size(); ++row)
            _cards.push_back(std::move(cards[row]));
        endInsertRows();
    }
}

// ---------------------------------------------------------------------------------------------

LearningStackModel::LearningStackModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Both shots start set, so opening() and lastWarning() complete at once when no container
    // exists or nothing has been started yet.
    _opening.set();
    _lastWarning.set();
    // Without a container there are no watches and no startup tasks; the text getters below return
    // empty strings.
    if (!hasContainer())
        return;
    watch(learningStackProvider, [this](const AsyncValue<std::vector<LearningCard>> &v) { onStack(v); });
    watch(courseHasContentProvider, [this](const AsyncValue<bool> &v) { onContent(v); });
    // A language change re-emits both signals because every label and text is built from the
    // localised messages.
    watch(appLocalizationsProvider, [this](const auto &) {
        emit stackChanged();
        emit contentChanged();
    });
    watch(courseProvider, [this](const auto &) { emit contentChanged(); });

    // The options panel opens by itself on the first visit of a course database; the offer to
    // review waits for the first frame. Neither waits for the other.
    startDetached(initOptions(QPointer<LearningStackModel>(this)));
    // Replaced by an unset shot that settingWhenDone sets once the review offer has finished,
    // whichever way it ends.
    _opening = OneShot<>();
    // The zero-delay timer defers the offer to the next event loop turn. With this as context, the
    // timer does not fire after the model is destroyed.
    QTimer::singleShot(0, this, [this] {
        startDetached(settingWhenDone(maybeAskToReview(QPointer<LearningStackModel>(this)), _opening));
    });
}

// A dialog still asked is answered "no" by the question itself.
LearningStackModel::~LearningStackModel() = default;

QCoro::Task<void> LearningStackModel::opening() const
{
    return awaitShot(_opening);
}

QCoro::Task<void> LearningStackModel::lastWarning() const
{
    return awaitShot(_lastWarning);
}

void LearningStackModel::onStack(const AsyncValue<std::vector<LearningCard>> &value)
{
    _shown = int(asyncViewShown(value));
    _hasList = value.hasValue();
    // Rows are replaced only when a value exists, so while loading or after an error the previous
    // rows stay on screen.
    if (const auto *cards = value.valueOrNull())
        _cardModel->setCards(*cards);
    emit stackChanged();
}

void LearningStackModel::onContent(const AsyncValue<bool> &value)
{
    // Unknown (loading or failed) content becomes nullopt.
    const std::optional<bool> now = value.hasValue() ? std::optional<bool>(value.value()) : std::nullopt;
    // Content arrived while the empty stack was shown: load the stack from it.
    if (_lastContent == false && now == true && empty())
        invalidate(learningStackProvider);
    if (now)
        _lastContent = now;
    _contentKnown = now.has_value();
    // Unknown content counts as present, so the missing-content message appears only once absence
    // is known.
    _hasContent = now.value_or(true);
    emit contentChanged();
}

int LearningStackModel::selectedCount() const
{
    return int(std::count_if(cards().begin(), cards().end(), [](const LearningCard &c) { return c.selected; }));
}

QString LearningStackModel::learnLabel() const
{
    if (!hasContainer())
        return {};
    // For example, a localised "Learn cards" with three selected cards gives "Learn cards (3)".
    return stackModelText(*this, QStringLiteral("learnCardsLong")) + QStringLiteral(" (") + QString::number(selectedCount())
        + QLatin1Char(')');
}

QString LearningStackModel::optionsQuestion() const
{
    return hasContainer() ? firstQuestion(stackModelText(*this, QStringLiteral("tooEasyLevel"))) : QString();
}

QString LearningStackModel::emptyText() const
{
    return hasContainer() ? stripHtml(stackModelText(*this, QStringLiteral("noMoreCardsToLearnInQuendrel"))) : QString();
}

QString LearningStackModel::missingContentText() const
{
    if (!hasContainer())
        return {};
    return stackModelText(*this, QStringLiteral("needConnectionForCourse"), {courseLabel(*modelTexts(*this), read(courseProvider))});
}

void LearningStackModel::toggle(int row)
{
    // Out-of-range rows are ignored. The toggle itself runs in the stack, and the new selection
    // comes back through onStack.
    if (row < 0 || row >= int(cards().size()))
        return;
    if (auto *stack = readNotifier(learningStackProvider))
        startDetached(stack->toggleCard(cards()[std::size_t(row)]));
}

void LearningStackModel::moreCards()
{
    if (auto *stack = readNotifier(learningStackProvider))
        startDetached(stack->moreCards());
}

void LearningStackModel::toggleOptions()
{
    _optionsExpanded = !_optionsExpanded;
    emit optionsExpandedChanged();
}

void LearningStackModel::retry()
{
    invalidate(learningStackProvider);
}

void LearningStackModel::retryContent()
{
    // A tap while a recovery runs is ignored.
    if (_recovering)
        return;
    startDetached(recover(QPointer<LearningStackModel>(this)));
}

QCoro::Task<void> LearningStackModel::recover(QPointer<LearningStackModel> self)
{
    const auto recovery = self->read(missingContentRecoveryProvider);
    if (!recovery)
        co_return;
    // Raised and signalled before the wait so the view can show that recovery is in progress.
    self->_recovering = true;
    emit self->contentChanged();
    // Success and failure look the same here: content that arrives replaces the empty state.
    co_await recovery->recoverIfMissing();
    if (!self)
        co_return;
    self->_recovering = false;
    emit self->contentChanged();
}

void LearningStackModel::learn()
{
    // Only the selected cards go to the session. With none selected, no notifier is read and
    // nothing is opened.
    std::vector<LearningCard> chosen;
    for (const auto &c : cards()) {
        if (c.selected)
            chosen.push_back(c);
    }
    auto *sessionCards = chosen.empty() ? nullptr : readNotifier(sessionCardsProvider);
    if (!sessionCards)
        return;
    sessionCards->set(std::move(chosen));
    startDetached(openSteps(QPointer<LearningStackModel>(this)));
}

QCoro::Task<void> LearningStackModel::openSteps(QPointer<LearningStackModel> self)
{
    const RouterPtr router = self->read(routerProvider);
    if (!router)
        co_return;
    // Once the push completes, the stack is invalidated so that it is read again from the
    // database.
    co_await router->push(QStringLiteral("/stack/steps"));
    if (self)
        self->invalidate(learningStackProvider);
}

void LearningStackModel::openHelp()
{
    // The help page is opened detached, only when an opener is provided.
    if (const HelpPageOpener open = read(helpPageOpenerProvider))
        startDetached(open(QStringLiteral("140400")));
}

void LearningStackModel::chooseCardsAndCategories()
{
    if (const RouterPtr router = read(routerProvider))
        router->go(QStringLiteral("/explore"));
}

QCoro::Task<void> LearningStackModel::initOptions(QPointer<LearningStackModel> self)
{
    const SettingsRepositoryPtr settings = self->read(settingsRepositoryProvider);
    if (!settings)
        co_return;
    // Runs only when the marker was never stored. The marker is written before the panel is
    // expanded, so the panel opens by itself once per course database, even if the model is gone
    // by then.
    const std::optional<QString> seen = co_await settings->localParam(settings_keys::learnOptionsSeen);
    if (seen)
        co_return;
    co_await settings->setLocalParam(settings_keys::learnOptionsSeen, QStringLiteral("1"));
    if (!self)
        co_return;
    self->_optionsExpanded = true;
    emit self->optionsExpandedChanged();
}

QCoro::Task<void> LearningStackModel::maybeAskToReview(QPointer<LearningStackModel> self)
{
    // Stops when the model or its container is gone, or when askToReviewAgain declines.
    if (!self || !self->containerHandle() || !askToReviewAgain(*self->containerHandle()))
        co_return;
    const LearningCounts counts = co_await self->readFuture(learningCountsProvider);
    // With no card due, no dialog is shown.
    if (counts.toReview <= 0 || !self)
        co_return;
    const ProviderModel &model = *self;
    const auto answer = self->askDialog(stackModelText(model, QStringLiteral("menuReview")), stackModelText(model, QStringLiteral("askToReviewDialogMsg")),
                                        stackModelText(model, QStringLiteral("yes")), stackModelText(model, QStringLiteral("no")));
    const bool yes = co_await answer.wait();
    if (!self || !yes)
        co_return;
    // The quota goes first, so that the review session is not refused.
    if (auto *quota = self->readNotifier(reviewQuotaUsedProvider))
        startDetached(quota->reset());
    if (const RouterPtr router = self->read(routerProvider))
        router->pushPage(QStringLiteral("/learn?mode=review"));
}

OneShot<bool> LearningStackModel::askDialog(const QString &title, const QString &message, const QString &confirmLabel,
                                            const QString &cancelLabel)
{
    // Each call opens a new question. With no view connected to dialogRequested, the question is
    // answered false at once so the waiting coroutine does not hang; the signal is still emitted.
    OneShot<bool> answer = _dialog.ask();
    if (!isSignalConnected(QMetaMethod::fromSignal(&LearningStackModel::dialogRequested)))
        _dialog.answer(false);
    emit dialogRequested(title, message, confirmLabel, cancelLabel, _dialog.number());
    return answer;
}

void LearningStackModel::answerDialog(const QVariant &answer, int question)
{
    // The question number passed here is the one emitted with dialogRequested.
    _dialog.answer(answer, question);
}

void LearningStackModel::openLevelSheet()
{
    startDetached(showLevelSheet(QPointer<LearningStackModel>(this)));
}

QCoro::Task<void> LearningStackModel::showLevelSheet(QPointer<LearningStackModel> self)
{
    const SettingsRepositoryPtr settings = self->read(settingsRepositoryProvider);
    const LearningRepositoryPtr repo = self->read(learningRepositoryProvider);
    if (!settings || !repo)
        co_return;
    const int level = co_await settings->level();
    const QString objective = co_await settings->learningObjective();
    const std::vector<LevelCard> overview = co_await repo->levelCards(level, objective);
    if (!self)
        co_return;
    const auto texts = modelTexts(*self);
    const QString currentLabel = texts->message(QStringLiteral("current"));
    QVariantList levels;
    for (const LevelCard &l : overview) {
        // The learner's current level is flagged, and its title gets the localised "current"
        // suffix.
        const bool current = l.level == level;
        QStringList samples;
        for (const QString &s : l.samples) {
            const QString plain = stripHtml(s);
            // Samples whose text is empty once HTML is stripped are dropped before joining with ",
            // ".
            if (!plain.isEmpty())
                samples << plain;
        }
        const QString description = l.description.trimmed();
        levels << QVariantMap{{QStringLiteral("level"), l.level},
                              {QStringLiteral("title"), current ? l.name + QLatin1Char(' ') + currentLabel : l.name},
                              {QStringLiteral("description"), description.isEmpty() ? QString() : stripHtml(description)},
                              {QStringLiteral("samples"), samples.join(QStringLiteral(", "))},
                              {QStringLiteral("learnt"), l.learnt},
                              {QStringLiteral("total"), l.total},
                              {QStringLiteral("current"), current}};
    }
    // Each sheet gets a fresh id, unhandled until a level or an objective change is picked, so
    // later taps on the same sheet are ignored.
    const int sheetId = self->_nextSheetId++;
    self->_sheetHandled[sheetId] = false;
    emit self->levelSheetRequested(QVariantMap{{QStringLiteral("sheetId"), sheetId},
                                               {QStringLiteral("message"), stripHtml(texts->message(QStringLiteral("changeLevelMessage")))},
                                               {QStringLiteral("objectiveLabel"), objectiveLabel(*texts, objective)},
                                               {QStringLiteral("levels"), levels}});
}

void LearningStackModel::chooseLevel(int sheetId, int level)
{
    auto handled = _sheetHandled.find(sheetId);
    // Taps on an unknown or already handled sheet do nothing.
    if (handled == _sheetHandled.end() || handled->second)
        return;
    auto *stack = readNotifier(learningStackProvider);
    if (!stack)
        return;
    // The sheet is marked handled only once the stack notifier exists; without it the sheet still
    // answers taps.
    handled->second = true;
    // The change task is created before the close is requested and is then handed to startWarning,
    // which runs it.
    auto changing = stack->changeLevel(level);
    emit levelSheetCloseRequested(sheetId);
    startWarning(std::move(changing));
}

void LearningStackModel::changeObjective(int sheetId)
{
    auto handled = _sheetHandled.find(sheetId);
    if (handled == _sheetHandled.end() || handled->second)
        return;
    // Marked handled while the objective picker is open, so no level can be chosen meanwhile.
    handled->second = true;
    startDetached(pickObjective(QPointer<LearningStackModel>(this), sheetId));
}

QCoro::Task<void> LearningStackModel::pickObjective(QPointer<LearningStackModel> self, int sheetId)
{
    const auto choose = self->read(objectiveChoiceOpenerProvider);
    if (!choose)
        co_return;
    const std::optional<bool> changed = co_await choose();
    if (!self)
        co_return;
    // A nullopt (page left) or false (same objective) result makes the sheet tappable again and
    // leaves it open.
    if (changed != true) {
        // Same objective or page left: the sheet answers taps again.
        self->_sheetHandled[sheetId] = false;
        co_return;
    }
    emit self->levelSheetCloseRequested(sheetId);
    if (auto *stack = self->readNotifier(learningStackProvider))
        self->startWarning(stack->reloadForNewDeck());
}

void LearningStackModel::startWarning(QCoro::Task<bool> change)
{
    // The change runs whether or not the warning is still wanted.
    OneShot<bool> result;
    // A detached wrapper awaits the change and puts its result or exception into the shot. The
    // change therefore runs to its end even if the model is destroyed.
    startDetached([](QCoro::Task<bool> task, OneShot<bool> out) -> QCoro::Task<void> {
        try {
            out.set(co_await std::move(task));
        } catch (...) {
            out.fail(std::current_exception());
        }
    }(std::move(change), result));
    // lastWarning() now waits for this change's warning; a previous warning's shot is no longer
    // returned.
    _lastWarning = OneShot<>();
    startDetached(settingWhenDone(warnIfNoEffect(QPointer<LearningStackModel>(this), result), _lastWarning));
}

QCoro::Task<void> LearningStackModel::warnIfNoEffect(QPointer<LearningStackModel> self, OneShot<bool> result)
{
    // Waits for the shot the wrapper in startWarning fills.
    co_await result.ready();
    // A failure was reported as true by the stack; one that escaped shows no warning either.
    if (result.error() || result.value() || !self)
        co_return;
    const auto stackValue = self->read(learningStackProvider);
    const auto *stack = stackValue.valueOrNull();
    // Counts the stack as it now stands, or 0 when it has no value.
    const int n = stack ? int(stack->size()) : 0;
    // An information dialog: its cancel label is empty and its answer is not awaited.
    self->askDialog(stackModelText(*self, QStringLiteral("changeLevel")),
                    stripHtml(stackModelText(*self, QStringLiteral("warningChangeLevelNoEffect"), {QString::number(n)})),
                    QStringLiteral("OK"), QString());
}

} // namespace tolva
