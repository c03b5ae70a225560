/*
 * Models the wizard's question pages: the learning language, the objective with its course offer,
 * the reassurance cards, the daily time, the level and the recap. The learning-language page owns
 * the chosen course. The question pages read that course and rebuild their rows when it or the app
 * locale changes, and the recap forwards every page's changed signal as its own. Choosing a course
 * rebuilds the tiles at once and hands the switch to the language switcher in a detached
 * coroutine, whose OneShot is set when the switch ends. Each page emits completed once its answer
 * is stored.
 */
#include "features/onboarding_screens/onboarding_question_pages.h"

#include "core/analytics/analytics.h"
#include "core/async.h"
#include "features/onboarding/course_catalog.h"
#include "features/languages/language_providers.h"
#include "features/languages/polish_target_flag.h"
#include "features/localization/app_locale.h"
#include "features/onboarding_screens/onboarding_wizard.h"
#include "features/settings/text_scale.h"
#include "l10n/app_localizations_provider.h"
#include "l10n/language_labels.h"

namespace tolva {

namespace {

// A text of the wizard with the learning language of `course` in it.
template <MessageKey Key>
QString onboardingTextInCourseLanguage(const ProviderModel &model, const Course &course)
{
    // The language title comes from the same texts as the message, so both follow the UI language.
    const auto texts = modelTexts(model);
    return withLearningLanguage(*texts, texts->text<Key>(), languageTitle(*texts, course.language));
}

// With no learning-language page, the recap falls back to the course "en", as the question pages
// do.
Course onboardingPageCourse(const QPointer<TargetLanguagePageModel> &target)
{
    return target ? target->course() : Course(QStringLiteral("en"));
}

} // namespace

// --- learning language ---------------------------------------------------------------------

TargetLanguagePageModel::TargetLanguagePageModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // _lastSwitch starts set, because before any choice there is no switch to wait for.
    _lastSwitch.set();
    // Without a container the tiles are built once and follow no locale, hidden-language or
    // text-scale change.
    if (hasContainer()) {
        watch(appLocaleProvider, [this](const QLocale &) { rebuild(); });
        // Each new hidden set rebuilds the tiles, so a language appears or vanishes as soon as its
        // flag is known.
        watch(hiddenTargetLanguagesProvider, [this](const AsyncValue<QSet<QString>> &v) {
            // Polish stays hidden while the flag is not known.
            _hidden = v.valueOrNull() ? *v.valueOrNull() : QSet<QString>{QStringLiteral("pl")};
            rebuild();
        });
        watch(textScaleProvider, [this](double scale) {
            // std::exchange stores the new scale and returns the old one, so changed fires only on
            // a real change, e.g. 1.0 to 1.2, and not on a repeated 1.2.
            if (std::exchange(_textScale, scale) != scale)
                emit changed();
        });
    }
    rebuild();
}

void TargetLanguagePageModel::rebuild()
{
    const auto t = modelTexts(*this);
    std::vector<LanguagePillsModel::Pill> tiles;
    // The tiles are the courses learnable from the UI language, minus the hidden ones. A tile is
    // marked only after a choice, so the default _course never shows as picked.
    for (const Course &c : learnableCoursesFrom(modelUiLanguageCode(*this), _hidden))
        tiles.push_back({c.code(), c, std::nullopt, courseLabel(*t, c), QStringLiteral("qrc:/") + targetLanguageFlagAsset(c.language), {}, _courseChosen && c == _course});
    _tiles->setPills(std::move(tiles));
    emit changed();
}

void TargetLanguagePageModel::select(int row)
{
    // A row outside the tiles, e.g. -1 or the tile count, is ignored and the page does not
    // complete.
    if (row < 0 || row >= int(tileList().size()))
        return;
    chooseCourse(tileList()[size_t(row)].course);
    emit completed();
}

// Called by select and by the objective page's course offer. The state, tiles and courseChanged
// come before the switch starts, so views see the choice at once.
void TargetLanguagePageModel::chooseCourse(const Course &course)
{
    _course = course;
    _courseChosen = true;
    rebuild();
    emit courseChanged();
    // Without a container there is no switcher: the choice stays local and _lastSwitch keeps its
    // earlier value.
    if (!hasContainer())
        return;
    // The switcher serialises the switches and shows their progress and failure.
    OneShot<> done;
    // _lastSwitch is replaced, so it always stands for the newest switch.
    _lastSwitch = done;
    // The coroutine holds the container and its own course value, never this page.
    startDetached(runSwitch(containerHandle(), course, done));
}

QCoro::Task<void> TargetLanguagePageModel::runSwitch(ProviderContainer *container, Course course, OneShot<> done)
{
    try {
        co_await container->readNotifier(languageSwitcherProvider).switchTo(course);
    } catch (...) {
        // The switcher keeps the error; the account form reports it when it needs the course.
    }
    // done is set whether the switch succeeded or threw, so a wait on it does not hang after a
    // failure.
    done.set();
}

// --- question pages ------------------------------------------------------------------------

OnboardingQuestionPage::OnboardingQuestionPage(TargetLanguagePageModel *target, QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
    , _target(target)
{
}

// Subclass constructors call this once they are built, because rebuild reaches their own makeRows.
void OnboardingQuestionPage::followLanguages()
{
    if (hasContainer())
        watch(appLocaleProvider, [this](const QLocale &) { rebuild(); });
    // Rows follow courseChanged rather than changed, so only a new course rebuilds the questions.
    if (_target)
        connect(_target, &TargetLanguagePageModel::courseChanged, this, &OnboardingQuestionPage::rebuild);
    rebuild();
}

void OnboardingQuestionPage::rebuild()
{
    _rows->setRows(makeRows());
    emit changed();
}

Course OnboardingQuestionPage::course() const
{
    return _target ? _target->course() : Course(QStringLiteral("en"));
}

// --- objective -----------------------------------------------------------------------------

MotivationPageModel::MotivationPageModel(TargetLanguagePageModel *target, QObject *parent, ProviderContainer *container)
    : OnboardingQuestionPage(target, parent, container)
{
    followLanguages();
}

MotivationPageModel::~MotivationPageModel()
{
    // A question still open answers "no" so that its coroutine ends.
    if (_offerAnswer)
        _offerAnswer->set(false);
}

std::vector<OnboardingRowsModel::Row> MotivationPageModel::makeRows() const
{
    return objectiveRowsFor(*modelTexts(*this), course().language, _objective);
}

QString MotivationPageModel::question() const
{
    return onboardingTextInCourseLanguage<"objectiveQuestion">(*this, course());
}

void MotivationPageModel::setObjective(std::optional<QString> objective)
{
    _objective = std::move(objective);
    rebuild();
}

void MotivationPageModel::choose(int row)
{
    // A row outside the list, or a tap while a course offer awaits its answer, is ignored, so only
    // one follow-up runs at a time.
    if (row < 0 || row >= int(rowList().size()) || _offerAnswer)
        return;
    const QString key = rowList()[size_t(row)].key;
    _objective = key;
    // The choice is logged only when the provider yields an analytics object.
    if (const AnalyticsPtr analytics = read(analyticsProvider))
        analytics->logObjectiveSelected(key);
    rebuild();
    // The guarded pointer lets the follow-up tell whether the page was destroyed while it waited.
    startDetached(runFollowUp(QPointer<MotivationPageModel>(this), key));
}

QCoro::Task<void> MotivationPageModel::runFollowUp(QPointer<MotivationPageModel> self, QString objective)
{
    // Only some objectives bring an offer, worked out from the objective, the current course and
    // the UI language. Each offered course is asked at most once per page, keyed by its code.
    const auto offer = objectiveCourseOffer(objective, self->course(), modelUiLanguageCode(*self));
    if (offer && !self->_offersShown.contains(offer->code())) {
        self->_offersShown.insert(offer->code());
        const auto t = modelTexts(*self);
        const QString label = courseLabel(*t, *offer);
        OneShot<bool> answer;
        // While _offerAnswer holds a value, choose refuses rows; answerCourseOffer and the
        // destructor set it.
        self->_offerAnswer = answer;
        emit self->courseOfferRequested(label, t->text<"businessCourseOfferMsg">(label), t->text<"yes">(), t->text<"no">());
        const bool yes = co_await answer.wait();
        // The page may be gone once the wait ends, since the destructor answers no to end it; the
        // guard stops before the page is touched.
        if (!self)
            co_return;
        // The question is cleared before the switch, so rows can be chosen again.
        self->_offerAnswer.reset();
        // Yes switches through the learning-language page, whose courseChanged rebuilds every page
        // that follows it.
        if (yes && self->targetPage())
            self->targetPage()->chooseCourse(*offer);
    }
    // completed fires after the offer whatever the answer, and at once when no offer is due.
    emit self->completed();
}

void MotivationPageModel::answerCourseOffer(const QVariant &answer)
{
    // Only a boolean true counts as yes; any other variant, e.g. the string "true" or the int 1,
    // answers no. With no open question the call does nothing.
    if (_offerAnswer)
        _offerAnswer->set(answer.typeId() == QMetaType::Bool && answer.toBool());
}

// --- reassurance ---------------------------------------------------------------------------

ReassurancePageModel::ReassurancePageModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // The cards hold no course, so only the locale rebuilds them.
    if (hasContainer())
        watch(appLocaleProvider, [this](const QLocale &) { rebuild(); });
    rebuild();
}

void ReassurancePageModel::rebuild()
{
    const auto t = modelTexts(*this);
    std::vector<OnboardingRowsModel::Row> cards;
    // Three benefit texts, each split by benefitCardText into a card title and body.
    for (const QString &text : {t->text<"reassuranceBenefit1">(), t->text<"reassuranceBenefit2">(), t->text<"reassuranceBenefit3">()}) {
        const BenefitCardText card = benefitCardText(text);
        cards.push_back({card.title, card.body, {}, {}, {}, false});
    }
    _cards->setRows(std::move(cards));
    emit changed();
}

// --- daily time ----------------------------------------------------------------------------

DailyTimePageModel::DailyTimePageModel(TargetLanguagePageModel *target, QObject *parent, ProviderContainer *container)
    : OnboardingQuestionPage(target, parent, container)
{
    followLanguages();
}

std::vector<OnboardingRowsModel::Row> DailyTimePageModel::makeRows() const
{
    const auto t = modelTexts(*this);
    std::vector<OnboardingRowsModel::Row> rows;
    // One row per entry of kOnboardingDailyMinutes, keyed by the number. The subtitle counts 30
    // words per daily minute, e.g. 10 minutes gives 300.
    for (const int minutes : kOnboardingDailyMinutes) {
        const QString n = QString::number(minutes);
        // _answered keeps every mark off until a choice, so the unknown row is not marked while
        // _minutes starts empty.
        rows.push_back({n, n + QLatin1Char(' ') + t->text<"minPerDayUnit">(), QString::number(minutes * 30) + QLatin1Char(' ') + t->text<"wordsPerMonthSuffix">(),
                        QStringLiteral("assets/icons/onboarding/ic_time_%1.png").arg(minutes), {}, _answered && _minutes == minutes});
    }
    // The extra last row stands for no answer yet and leaves _minutes empty.
    rows.push_back({QStringLiteral("unknown"), t->text<"dontKnowYet">(), {}, QStringLiteral("assets/icons/onboarding/ic_time_unknown.png"), {},
                    _answered && !_minutes});
    return rows;
}

QString DailyTimePageModel::title() const
{
    return onboardingTextInCourseLanguage<"chooseTimeTitle">(*this, course());
}

void DailyTimePageModel::setMinutes(std::optional<int> minutes)
{
    _minutes = minutes;
    _answered = true;
    rebuild();
}

void DailyTimePageModel::choose(int row)
{
    // Valid rows run from 0 up to the count of minutes inclusive, because the extra last index is
    // the unknown row. With four entries, for example, row 4 gives nullopt and row 5 is ignored.
    if (row < 0 || row > int(std::size(kOnboardingDailyMinutes)))
        return;
    setMinutes(row < int(std::size(kOnboardingDailyMinutes)) ? std::optional<int>(kOnboardingDailyMinutes[row]) : std::nullopt);
    emit completed();
}

// --- level ---------------------------------------------------------------------------------

LevelPageModel::LevelPageModel(TargetLanguagePageModel *target, QObject *parent, ProviderContainer *container)
    : OnboardingQuestionPage(target, parent, container)
{
    followLanguages();
}

std::vector<OnboardingRowsModel::Row> LevelPageModel::makeRows() const
{
    const auto t = modelTexts(*this);
    const QString language = languageTitle(*t, course().language);
    std::vector<OnboardingRowsModel::Row> rows;
    // Each level row puts the learning language into its self-description, carries the level code,
    // and is marked when its value equals _level.
    for (const auto &level : kOnboardingLevels) {
        const QString key = QString::fromLatin1(level.key);
        rows.push_back({key, withLearningLanguage(*t, levelSelfDescLabel(*t, key), language), {}, {}, QString::fromLatin1(level.code), _level == level.value});
    }
    return rows;
}

QString LevelPageModel::question() const
{
    return onboardingTextInCourseLanguage<"levelOnboardingQuestion">(*this, course());
}

void LevelPageModel::setLevel(std::optional<int> level)
{
    _level = level;
    rebuild();
}

void LevelPageModel::choose(int row)
{
    // Rows map one to one onto kOnboardingLevels, so any index outside that table is ignored.
    if (row < 0 || row >= int(std::size(kOnboardingLevels)))
        return;
    setLevel(kOnboardingLevels[row].value);
    emit completed();
}

// --- recap ---------------------------------------------------------------------------------

RecapPageModel::RecapPageModel(TargetLanguagePageModel *target, MotivationPageModel *motivation, DailyTimePageModel *dailyTime,
                               LevelPageModel *levelPage, QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
    , _target(target)
    , _motivation(motivation)
    , _dailyTime(dailyTime)
    , _level(levelPage)
{
    // Every answer and text it shows comes from a page that says when it changed.
    if (target)
        connect(target, &TargetLanguagePageModel::changed, this, &RecapPageModel::changed);
    if (motivation)
        connect(motivation, &MotivationPageModel::changed, this, &RecapPageModel::changed);
    if (dailyTime)
        connect(dailyTime, &DailyTimePageModel::changed, this, &RecapPageModel::changed);
    if (levelPage)
        connect(levelPage, &LevelPageModel::changed, this, &RecapPageModel::changed);
}

QString RecapPageModel::level() const
{
    // A missing level page, an unanswered level, or a level with no code all show a dash.
    const QString code = _level && _level->level() ? onboardingLevelCode(*_level->level()) : QString();
    return code.isEmpty() ? QStringLiteral("—") : code;
}

QString RecapPageModel::language() const
{
    // Like the question pages, the language falls back to English when there is no
    // learning-language page.
    return courseLabel(*modelTexts(*this), onboardingPageCourse(_target));
}

QString RecapPageModel::engagement() const
{
    // A missing daily-time page and the unknown answer both leave minutes empty and show a dash.
    const std::optional<int> minutes = _dailyTime ? _dailyTime->minutes() : std::nullopt;
    return minutes ? QString::number(*minutes) + QLatin1Char(' ') + modelTexts(*this)->text<"minPerDayUnit">() : QStringLiteral("—");
}

QString RecapPageModel::objective() const
{
    // A missing objective page or an unchosen objective shows a dash.
    const std::optional<QString> key = _motivation ? _motivation->objective() : std::nullopt;
    return key ? objectiveLabel(*modelTexts(*this), *key) : QStringLiteral("—");
}

QString RecapPageModel::coach() const
{
    // The coach picture follows the chosen course, with the same English fallback.
    return QStringLiteral("qrc:/") + courseCoachAvatarAsset(onboardingPageCourse(_target));
}

} // namespace tolva
