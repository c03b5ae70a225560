/*
 * Drives the learning path page. StepRowsModel serves one row per entry with its state, label,
 * icon and step name, and LearningStepsModel refills those rows whenever the target language,
 * course or texts change or the current step moves. open() chooses the starting step from the
 * page's stored step, the resume point or the first step, then on a later event loop turn saves
 * progress and starts the coach-mark tutorial. A tapped row or next() runs a step detached, and
 * afterStep moves on and saves only when the run reports complete. The step of each page is kept
 * in learningPathPagesProvider under the page key.
 */
#include "features/learning_screens/learning_steps_model.h"

#include "features/product/current_course.h"
#include "core/async.h"
#include "core/utils/html_text.h"
#include "features/onboarding/course_catalog.h"
#include "features/learning_screens/learning_path.h"
#include "features/learning/learning_stack.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "features/tutorial/tutorial_runner.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <QRegularExpression>
#include <QTimer>

namespace tolva {

int StepRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent is a child index, which has no rows.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant StepRowsModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and rows out of range return an empty value, so the vector access below
    // stays within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StepRow &r = _rows[std::size_t(index.row())];
    switch (role) {
    case StateRole:
        return r.state;
    case LabelRole:
        return r.label;
    case IconRole:
        return r.icon;
    case StepRole:
        return r.step;
    case FirstRole:
        // First and last are computed from the row rather than stored, so they are not part of
        // StepRow and do not affect its equality.
        return index.row() == 0;
    case LastRole:
        return index.row() + 1 == int(_rows.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> StepRowsModel::roleNames() const
{
    return {{StateRole, "stepState"}, {LabelRole, "label"}, {IconRole, "icon"},
            {StepRole, "step"},   {FirstRole, "first"}, {LastRole, "last"}};
}

// ---------------------------------------------------------------------------------------------

LearningStepsModel::LearningStepsModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container nothing is watched and rebuild() never runs, so the rows stay empty.
    if (!hasContainer())
        return;
    // The watched value itself is ignored: any change of language, course or texts rebuilds every
    // row.
    auto again = [this](const auto &) { rebuild(); };
    watch(targetLanguageProvider, again);
    watch(courseProvider, again);
    watch(appLocalizationsProvider, again);
}

LearningStepsModel::~LearningStepsModel()
{
    // Without a container or a page key nothing was stored for this page.
    if (!hasContainer() || _pageKey.isEmpty())
        return;
    // A page that only went out of view (another tab) keeps its step for when it comes back.
    bool isKey = false;
    // The page key is read as the router's numeric key; a key that does not parse counts as not
    // held, so its stored step is erased.
    const quint64 key = _pageKey.toULongLong(&isKey);
    const RouterPtr router = read(routerProvider);
    const auto pages = read(learningPathPagesProvider);
    if (pages && (!isKey || !router || !router->holdsPage(key)))
        pages->current.erase(_pageKey);
}

void LearningStepsModel::setTutorialHost(QObject *host)
{
    _tutorialHost = host;
    emit tutorialChanged();
}

void LearningStepsModel::setTutorialTarget(QObject *target)
{
    _tutorialTarget = target;
    emit tutorialChanged();
}

void LearningStepsModel::open(bool resume, const QString &pageKey)
{
    // open() acts only once per model; the flag is set even when there is no container, so later
    // calls do nothing.
    if (std::exchange(_opened, true) || !hasContainer())
        return;
    _pageKey = pageKey;
    const auto shownPages = read(learningPathPagesProvider);
    if (!shownPages)
        return;
    auto &pages = shownPages->current;
    // A page that comes back with a stored step keeps it and returns early, so it neither saves
    // progress nor starts the tutorial again.
    if (const auto shown = pages.find(pageKey); !pageKey.isEmpty() && shown != pages.end()) {
        setCurrent(shown->second);
        return;
    }
    LearningStep start = LearningStep::listenRepeat;
    if (resume) {
        // The resume point as it is now; none while it is still loading. Nothing is stored.
        const auto point = read(learningResumeProvider);
        if (const auto *record = point.valueOrNull(); record && *record)
            start = resumedStep(learningStepsFor(read(targetLanguageProvider)), (*record)->step);
    }
    setCurrent(start);
    // Runs on a later event loop turn, after open() returns. A resumed path is not saved again; a
    // fresh one stores its first step at once.
    QTimer::singleShot(0, this, [this, resume] {
        if (!resume)
            saveProgress(_current);
        startDetached(runTutorial(QPointer<LearningStepsModel>(this)));
    });
}

void LearningStepsModel::setCurrent(LearningStep step)
{
    _current = step;
    // With a page key the step is also recorded for the page, so open() with the same key finds
    // it.
    if (const auto pages = _pageKey.isEmpty() ? nullptr : read(learningPathPagesProvider))
        pages->current[_pageKey] = step;
    rebuild();
}

void LearningStepsModel::saveProgress(LearningStep step)
{
    auto *resume = readNotifier(learningResumeProvider);
    auto *sessionCards = readNotifier(sessionCardsProvider);
    // Saving needs both notifiers; when either is missing, no progress is stored.
    if (resume && sessionCards)
        startDetached(resume->save(step, sessionCards->cards()));
}

void LearningStepsModel::rebuild()
{
    const auto texts = modelTexts(*this);
    const auto steps = learningStepsFor(read(targetLanguageProvider));
    struct Entry {
        LearningStep step;
        const char *label;
        const char *icon;
    };
    const Entry entries[] = {{LearningStep::listenRepeat, "learningStepRecord", nullptr},
                             {LearningStep::memorize, "learningStep2", nullptr},
                             {LearningStep::write, "learningStepWriting", nullptr},
                             {LearningStep::evaluate, "learningStep3", "qrc:/assets/icons/goal.svg"}};
    std::vector<StepRow> rows;
    // The card choice row always comes first, is always done and has an empty step name.
    rows.push_back(StepRow{QStringLiteral("done"), texts->message(QStringLiteral("learningStep0")), QString(), QString()});
    for (const Entry &e : entries) {
        // The write row is left out when the target language's step list lacks it.
        if (e.step == LearningStep::write && std::find(steps.begin(), steps.end(), LearningStep::write) == steps.end())
            continue;
        const QString state = e.step == _current                ? QStringLiteral("current")
                              : int(e.step) < int(_current) ? QStringLiteral("done")
                                                              : QStringLiteral("todo");
        rows.push_back(StepRow{state, texts->message(QString::fromLatin1(e.label)), e.icon ? QString::fromLatin1(e.icon) : QString(),
                               learningStepName(e.step)});
    }
    _rowModel->setRows(std::move(rows));
    emit changed();
}

QString LearningStepsModel::coachMessage() const
{
    if (!hasContainer())
        return {};
    const auto texts = modelTexts(*this);
    switch (_current) {
    case LearningStep::listenRepeat:
        return stripHtml(texts->message(QStringLiteral("learningMsgStepRecord")));
    case LearningStep::memorize: {
        // Built once; the span naming the original language is replaced by the target language's
        // label before the markup is stripped.
        static const QRegularExpression languageSpan(QStringLiteral("<span class=\"originalLngName\">[^<]*</span>"));
        QString text = texts->message(QStringLiteral("learningMsgStep2"));
        text.replace(languageSpan, languageLabel(*texts, read(targetLanguageProvider)));
        return stripHtml(text);
    }
    case LearningStep::write:
        return stripHtml(texts->message(QStringLiteral("learningMsgStepWriting")));
    case LearningStep::evaluate:
        return stripHtml(texts->message(QStringLiteral("learningMsgStep3")));
    }
    return {};
}

QString LearningStepsModel::coachAvatar() const
{
    // The asset path gets a "qrc:/" prefix so the view can load it as a resource url.
    return hasContainer() ? QStringLiteral("qrc:/") + courseCoachAvatarAsset(read(courseProvider)) : QString();
}

void LearningStepsModel::activateRow(int row)
{
    const auto &rows = _rowModel->rows();
    if (row < 0 || row >= int(rows.size()))
        return;
    // Row 0 is the card choice: it navigates to the stack instead of running a step.
    if (row == 0) {
        if (const RouterPtr router = read(routerProvider))
            router->go(QStringLiteral("/stack"));
        return;
    }
    // The row's step name is parsed back to a step; a name that does not parse starts nothing.
    if (const auto step = learningStepFromName(rows[std::size_t(row)].step))
        startStep(*step);
}

void LearningStepsModel::next()
{
    // Runs the current step; after a complete step afterStep has already moved _current on.
    startStep(_current);
}

void LearningStepsModel::startStep(LearningStep step)
{
    // The run holds nothing of this page: the evaluation goes home, which removes the page,
    // and still completes the path.
    auto run = runLearningStep(QPointer<ProviderContainer>(containerHandle()), step);
    // afterStep gets only a guarded pointer, so the page may be destroyed while the step runs.
    startDetached(afterStep(QPointer<LearningStepsModel>(this), step, std::move(run)));
}

QCoro::Task<void> LearningStepsModel::afterStep(QPointer<LearningStepsModel> self, LearningStep step, QCoro::Task<bool> run)
{
    const bool complete = co_await std::move(run);
    // An incomplete run leaves the path where it is, the evaluation ends the path with no next
    // step, and a destroyed page has nothing to update.
    if (!complete || step == LearningStep::evaluate || !self)
        co_return;
    const LearningStep next = stepAfter(learningStepsFor(self->read(targetLanguageProvider)), step);
    self->setCurrent(next);
    self->saveProgress(next);
}

QCoro::Task<void> LearningStepsModel::runTutorial(QPointer<LearningStepsModel> self)
{
    // The page, container or router may be gone by the time the deferred call runs.
    if (!self)
        co_return;
    ProviderContainer *c = self->containerHandle();
    const RouterPtr router = self->read(routerProvider);
    if (!c || !router)
        co_return;
    const auto texts = modelTexts(*self);
    // The route predicate holds the router weakly, so it does not keep the router alive; once the
    // router is gone the route counts as not current.
    std::weak_ptr<Router> weakRouter = router;
    // The target as it is now is captured; later changes to tutorialTarget do not reach the steps
    // built below.
    QPointer<QObject> target = self->_tutorialTarget;
    const QString message = texts->message(QStringLiteral("tooltipLearningStep"));
    TutorialRun run;
    run.host = self->_tutorialHost;
    run.avatarAsset = self->coachAvatar();
    run.id = QStringLiteral("learning_steps");
    run.buildSteps = [target, message] {
        CoachMarkStep step;
        step.targetKey = target;
        step.message = message;
        step.shape = CoachMarkShape::RoundedRect;
        step.placement = CoachMarkPlacement::Auto;
        step.padding = 8;
        step.radius = 12;
        return std::vector<CoachMarkStep>{step};
    };
    run.routeListenable = router.get();
    // The tutorial's route counts as current only while the shell is on top and the path is
    // "/stack/steps".
    run.isHostRouteCurrent = [weakRouter] {
        auto r = weakRouter.lock();
        return r && r->shellOnTop() && r->path() == QLatin1String("/stack/steps");
    };
    co_await maybeRunTutorial(c, std::move(run));
}

} // namespace tolva
