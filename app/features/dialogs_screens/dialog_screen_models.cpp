#include "features/dialogs_screens/dialog_screen_models.h"

#include "features/product/current_course.h"
#include "core/async.h"
#include "core/utils/html_text.h"
#include "core/widgets/tolva_async_view.h"
#include "features/audio/audio_providers.h"
#include "features/dialogs_screens/dialog_navigation.h"
#include "features/dialogs_screens/dialog_providers.h"
#include "features/exploration/exploration_providers.h"
#include "features/learning/learning_counters.h"
#include "features/learning/learning_repository.h"
#include "features/onboarding/course_catalog.h"
#include "core/routing/help_page_opener.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <QTimer>

namespace tolva {

// ---------------------------------------------------------------------------------------------
// The list

int DialogCategoriesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant DialogCategoriesModel::data(const QModelIndex &index, int role) const
{
    // checkIndex with these options accepts only valid, top-level indexes inside the row count.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CategoryRow &r = _rows[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return r.id;
    case TitleRole:
        // A category without a name shows its id.
        return r.name.value_or(r.id);
    case SubtitleRole:
        return r.description.value_or(QString());
    case IsDialogRole:
        // "D" marks a dialogue. Any other type is a container that opens as a sub-list.
        return r.type == QLatin1String("D");
    default:
        return {};
    }
}

QHash<int, QByteArray> DialogCategoriesModel::roleNames() const
{
    return {{IdRole, "categoryId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {IsDialogRole, "isDialog"}};
}

void DialogCategoriesModel::setRows(std::vector<CategoryRow> rows)
{
    // The new rows are matched to the old ones by category id.
    replaceRowsById(_rows, std::move(rows), [](const CategoryRow &row) { return row.id; });
}

DialogListModel::DialogListModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
}

void DialogListModel::open(const QVariantMap &args)
{
    // The exchange sets _opened even when there is no container, so a later open does nothing.
    if (std::exchange(_opened, true) || !hasContainer())
        return;
    // An absent or empty containerId means the top-level list.
    if (const QVariant id = args.value(QStringLiteral("containerId")); id.isValid() && !id.toString().isEmpty())
        _containerId = id.toString();
    // Only a string title overrides the default; any other value keeps the localized "menuDialog"
    // title.
    if (const QVariant title = args.value(QStringLiteral("title")); title.typeId() == QMetaType::QString)
        _title = title.toString();
    auto onRows = [this](const AsyncValue<std::vector<CategoryRow>> &value) {
        _shown = asyncViewShown(value);
        // Rows are replaced only when there is a value, so while loading or on error the previous
        // rows stay shown.
        if (const auto *rows = value.valueOrNull())
            _rowModel->setRows(*rows);
        emit changed();
    };
    if (_containerId)
        watch(dialogChildrenProvider(*_containerId), onRows);
    else
        watch(dialogsListProvider, onRows);
    // Only a signal is needed, because title reads the localized default each time it is asked.
    watch(appLocalizationsProvider, [this](const auto &) { emit changed(); });
}

QString DialogListModel::title() const
{
    if (_title)
        return *_title;
    return hasContainer() ? modelTexts(*this)->message(QStringLiteral("menuDialog")) : QString();
}

void DialogListModel::activate(int row)
{
    const auto &rows = _rowModel->rows();
    if (row < 0 || row >= int(rows.size()))
        return;
    const CategoryRow &category = rows[std::size_t(row)];
    // A dialogue opens at step 1. A container pushes its own list page, with the category's name
    // as the extra value when it has one.
    if (category.type == QLatin1String("D")) {
        openDialog(*this, category.id);
        return;
    }
    const QVariant extra = category.name ? QVariant(*category.name) : QVariant();
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/dialogs/container/") + category.id, extra);
}

void DialogListModel::retry()
{
    // Invalidates the same provider that open chose to watch.
    if (_containerId)
        invalidate(dialogChildrenProvider(*_containerId));
    else
        invalidate(dialogsListProvider);
}

// ---------------------------------------------------------------------------------------------
// The steps page

DialogStepsModel::DialogStepsModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
}

void DialogStepsModel::open(const QVariantMap &args)
{
    // Here the dialogue id is what marks the model as opened, so args with an empty dialogId leave
    // it open to a later call.
    if (!hasContainer() || !_dialogId.isEmpty())
        return;
    _dialogId = args.value(QStringLiteral("dialogId")).toString();
    // The route's step only serves until the progress records a step for this dialogue.
    _routeStep = dialogModeFromName(args.value(QStringLiteral("step")).toString());
    auto again = [this](const auto &) { rebuild(); };
    watch(dialogProgressProvider, again);
    watch(appLocalizationsProvider, again);
    watch(courseProvider, again);
}

void DialogStepsModel::rebuild()
{
    const auto progress = read(dialogProgressProvider);
    const auto reached = progress.find(_dialogId);
    // For example, with no progress entry and route step audioTrad, audioTrad is current and audio
    // and audioOst are done.
    _current = reached != progress.end() ? reached->second : _routeStep;
    std::vector<StepRow> rows;
    // finished has no row of its own: when it is current, all four rows are done.
    for (DialogMode mode : {DialogMode::audio, DialogMode::audioOst, DialogMode::audioTrad, DialogMode::chooseCard}) {
        // States are decided by enum order, the same order dialogStepPosition uses.
        const QString state = mode == _current              ? QStringLiteral("current")
                              : int(mode) < int(_current) ? QStringLiteral("done")
                                                            : QStringLiteral("todo");
        // The segment is stored so that activateRow can turn the row back into a mode.
        rows.push_back(StepRow{state, dialogStepLabel(*this, mode), QString(), routeSegment(mode)});
    }
    _rowModel->setRows(std::move(rows));
    emit changed();
}

QString DialogStepsModel::coachMessage() const
{
    if (!hasContainer())
        return {};
    // The key is built from the current step's position, from "dialogMsgStep50" for audio to
    // "dialogMsgStep54" for finished.
    return stripHtml(modelTexts(*this)->message(QStringLiteral("dialogMsgStep5%1").arg(int(_current))));
}

QString DialogStepsModel::coachAvatar() const
{
    return hasContainer() ? QStringLiteral("qrc:/") + courseCoachAvatarAsset(read(courseProvider)) : QString();
}

QString DialogStepsModel::buttonLabel() const
{
    if (!hasContainer())
        return {};
    const auto texts = modelTexts(*this);
    if (_current == DialogMode::finished)
        return texts->message(QStringLiteral("done"));
    // The argument is the step's position plus one: audio gives 1 and chooseCard gives 4.
    return texts->message(QStringLiteral("dialogContinueStep"), {int(_current) + 1});
}

void DialogStepsModel::activateRow(int row)
{
    const auto &rows = _rowModel->rows();
    if (row < 0 || row >= int(rows.size()))
        return;
    playDialogStep(*this, _dialogId, dialogModeFromSegment(rows[std::size_t(row)].step));
}

void DialogStepsModel::next()
{
    if (_current == DialogMode::finished) {
        leaveDialog(*this, _dialogId);
        return;
    }
    // Plays the recorded current step, which openDialog resets to audio.
    playDialogStep(*this, _dialogId, _current);
}

// ---------------------------------------------------------------------------------------------
// The play page

QString dialogLineLearnState(const std::optional<qint64> &tState)
{
    // A missing state and notChosen both give "notChosen".
    if (!tState || *tState == tstate::notChosen)
        return QStringLiteral("notChosen");
    if (*tState == tstate::toLearn)
        return QStringLiteral("toLearn");
    if (*tState == tstate::noLearn)
        return QStringLiteral("excluded");
    // Any other state value counts as learnt.
    return QStringLiteral("learnt");
}

int DialogLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_lines.size());
}

QVariant DialogLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DialogLine &line = _lines[std::size_t(index.row())];
    const CardRow &card = line.card.card;
    switch (role) {
    case TextRole:
        return stripHtml(card.original.value_or(QString()));
    case TranslationRole:
        return stripHtml(card.translation.value_or(QString()));
    case IsRightRole:
        return line.isRight();
    case IsCommentRole:
        return line.isComment();
    case PersonaRole: {
        const QString persona = line.persona().value_or(QString());
        // Before the localizations arrive, the raw persona is shown.
        return _texts ? dialogPersonaName(*_texts, persona) : persona;
    }
    case AvatarRole: {
        const auto asset = personaAvatarAsset(line.persona(), line.isRight());
        // The qrc prefix makes the asset a resource URL. A speaker without a picture gets an empty
        // string.
        return asset ? QStringLiteral("qrc:/") + *asset : QString();
    }
    case ImageRole:
        return card.image.value_or(QString());
    case CardIdRole:
        return card.id;
    case LearnStateRole:
        return dialogLineLearnState(line.card.tState);
    default:
        return {};
    }
}

QHash<int, QByteArray> DialogLinesModel::roleNames() const
{
    return {{TextRole, "text"},         {TranslationRole, "translation"}, {IsRightRole, "isRight"},
            {IsCommentRole, "isComment"}, {PersonaRole, "persona"},        {AvatarRole, "avatar"},
            {ImageRole, "image"},       {CardIdRole, "cardId"},           {LearnStateRole, "learnState"}};
}

void DialogLinesModel::setLines(std::vector<DialogLine> lines)
{
    replaceRowsById(_lines, std::move(lines), [](const DialogLine &line) { return line.card.card.id; });
}

void DialogLinesModel::setTexts(std::shared_ptr<const AppLocalizations> texts)
{
    // The same pointer means the same texts, so nothing is signalled.
    if (texts == _texts)
        return;
    _texts = std::move(texts);
    if (_lines.empty())
        return;
    // Only the speaker names depend on the texts, so only that role is signalled.
    emit dataChanged(index(0), index(int(_lines.size()) - 1), {PersonaRole});
}

QVariantMap DialogLinesModel::row(int i) const
{
    QVariantMap map;
    if (i < 0 || i >= int(_lines.size()))
        return map;
    // The map's keys are the role names, the same names QML delegates use.
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        map.insert(QString::fromLatin1(it.value()), data(index(i), it.key()));
    return map;
}

DialogScreenModel::DialogScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    AudioControllerPtr audio;
    // Without a container, or when the read throws, audio stays null and the player runs silently.
    if (hasContainer()) {
        try {
            audio = this->read(audioControllerProvider);
            if (audio)
                audio->prepare();
        } catch (const std::exception &) {
            // No course open: the page shows its error view and plays nothing.
        }
    }
    // Parented to this model, but deleted explicitly in the destructor.
    _player = new DialogPlayer(std::move(audio), this);
    _player->setAdvance([this](DialogMode next) { advanceTo(next); });
    // Every change of the player may move the current line or change its state.
    connect(_player, &DialogPlayer::changed, this, &DialogScreenModel::currentLineChanged);
}

DialogScreenModel::~DialogScreenModel()
{
    // The player goes first: its disposal stops the sound while the controller still exists.
    delete std::exchange(_player, nullptr);
}

void DialogScreenModel::open(const QVariantMap &args)
{
    if (std::exchange(_opened, true) || !hasContainer())
        return;
    _dialogId = args.value(QStringLiteral("dialogId")).toString();
    _step = dialogModeFromName(args.value(QStringLiteral("step")).toString());
    // "first" resets the progress to audio. The zero timer defers the write until after the
    // current event.
    if (args.value(QStringLiteral("first")).toBool()) {
        QTimer::singleShot(0, this, [this] {
            if (auto *progress = readNotifier(dialogProgressProvider))
                progress->set(_dialogId, DialogMode::audio);
        });
    }
    watch(categoryByIdProvider(_dialogId), [this](const AsyncValue<std::optional<CategoryRow>> &value) {
        const auto *row = value.valueOrNull();
        // The title falls back to the id, and is none while loading or when there is no such
        // category.
        _categoryName = row && *row ? (*row)->name.value_or((*row)->id) : std::optional<QString>();
        emit titleChanged();
    });
    watch(appLocalizationsProvider, [this](const std::shared_ptr<const AppLocalizations> &texts) {
        // The line model needs the texts for speaker names; the title, the step label and the
        // current line's values are localized too.
        _lineModel->setTexts(texts);
        emit titleChanged();
        emit stepChanged();
        emit currentLineChanged();
    });
    watch(dialogLinesProvider(_dialogId), [this](const AsyncValue<std::vector<DialogLine>> &value) { onLines(value); });
}

void DialogScreenModel::onLines(const AsyncValue<std::vector<DialogLine>> &value)
{
    _shown = asyncViewShown(value);
    if (const auto *lines = value.valueOrNull()) {
        _lineModel->setLines(*lines);
        _player->setLines(*lines);
        // The player starts only once per page, on the first non-empty lines. Later reloads, such
        // as after cycleState, update the lines without restarting, and chooseCard plays nothing.
        if (!lines->empty() && !std::exchange(_started, true) && _step != DialogMode::chooseCard)
            _player->begin(_step);
    }
    emit linesChanged();
    emit currentLineChanged();
}

void DialogScreenModel::advanceTo(DialogMode next)
{
    // The step is recorded before setStep, which returns early when the step has not changed.
    if (auto *progress = readNotifier(dialogProgressProvider))
        progress->set(_dialogId, next);
    _step = next;
    _player->setStep(next);
    emit stepChanged();
    emit currentLineChanged();
}

QString DialogScreenModel::title() const
{
    if (_categoryName)
        return *_categoryName;
    return hasContainer() ? modelTexts(*this)->message(QStringLiteral("menuDialog")) : QString();
}

QString DialogScreenModel::stepProgressText() const
{
    return hasContainer() ? modelTexts(*this)->message(QStringLiteral("dialogStepProgress"), {dialogStepNumber(_step)})
                          : QString();
}

QString DialogScreenModel::stepLabel() const
{
    return hasContainer() ? dialogStepLabel(*this, _step) : QString();
}

QVariantMap DialogScreenModel::currentLine() const
{
    const int count = _lineModel->rowCount();
    if (count == 0)
        return {};
    // Clamped because a reloaded list may be shorter than the player's index.
    QVariantMap line = _lineModel->row(std::clamp(_player->lineIndex(), 0, count - 1));
    QString bubble;
    // The bubble depends on the step: audioOst shows the original, audioTrad the translation, and
    // every other step shows nothing.
    if (_step == DialogMode::audioOst)
        bubble = line.value(QStringLiteral("text")).toString();
    else if (_step == DialogMode::audioTrad)
        bubble = line.value(QStringLiteral("translation")).toString();
    line.insert(QStringLiteral("bubble"), bubble);
    return line;
}

QString DialogScreenModel::handoffDone() const
{
    return hasContainer() ? modelTexts(*this)->message(QStringLiteral("dialogHandoffDone"), {dialogStepNumber(_step)})
                          : QString();
}

bool DialogScreenModel::hasNextStep() const
{
    return _step != DialogMode::finished;
}

QString DialogScreenModel::handoffUpNext() const
{
    const auto next = dialogStepAfter(_step);
    // hasNextStep is false only on finished, where next is none as well.
    if (!hasContainer() || !next || !hasNextStep())
        return {};
    return modelTexts(*this)->message(QStringLiteral("dialogHandoffUpNext"), {dialogStepLabel(*this, *next)});
}

void DialogScreenModel::retry()
{
    invalidate(dialogLinesProvider(_dialogId));
}

void DialogScreenModel::openHelp()
{
    if (const HelpPageOpener open = read(helpPageOpenerProvider))
        startDetached(open(QStringLiteral("140600")));
}

void DialogScreenModel::stop()
{
    // The player stops before the page leaves, so no sound outlives it.
    _player->stop();
    // No advanceTo: the recorded step stays as it is.
    leaveDialogStep(*this, _dialogId, _step);
}

void DialogScreenModel::playLine(int row)
{
    const auto &lines = _lineModel->lines();
    if (row < 0 || row >= int(lines.size()) || !_player)
        return;
    try {
        const AudioControllerPtr audio = read(audioControllerProvider);
        // Plays the single card straight through the controller, leaving the player's generation
        // and state untouched. A failed read leaves the tap silent.
        startDetached(audio->playCard(lines[std::size_t(row)].card.card));
    } catch (const std::exception &) {
    }
}

void DialogScreenModel::cycleState(int row)
{
    const auto &lines = _lineModel->lines();
    if (row < 0 || row >= int(lines.size()))
        return;
    // The card id and dialogue id are passed by value, because the coroutine outlives this call
    // and the lines may be replaced.
    startDetached(cycle(QPointer<DialogScreenModel>(this), lines[std::size_t(row)].card.card.id, _dialogId));
}

QCoro::Task<void> DialogScreenModel::cycle(QPointer<DialogScreenModel> self, qint64 cardId, QString dialogId)
{
    if (!self)
        co_return;
    // The container is captured while the model is known to be alive; after each await only the
    // container is checked.
    QPointer<ProviderContainer> container(self->containerHandle());
    const LearningRepositoryPtr repo = container->read(learningRepositoryProvider);
    const std::optional<LearningCard> card = co_await repo->findCard(cardId);
    // The container may have been destroyed during findCard.
    if (!card || !container)
        co_return;
    co_await repo->cycleCardState(*card);
    // The lists follow even when the page went away meanwhile.
    if (!container)
        co_return;
    // Reloading the lines refreshes their learn states, and the learning counts are reloaded as
    // well.
    container->invalidate(dialogLinesProvider(dialogId));
    container->invalidate(learningCountsProvider);
}

void DialogScreenModel::done()
{
    // Records finished and goes back to the steps page, where the button then reads "done" and
    // leaves the dialogue.
    leaveDialogStep(*this, _dialogId, DialogMode::chooseCard, DialogMode::finished);
}

} // namespace tolva
