/*
 * Drives the onboarding wizard for its view: the course, objective, daily time and level pages,
 * then an account page whose steps run from form or login to notifications and success. The
 * answers sit in member fields, and rebuild() regenerates every list model from them and from the
 * locale and hidden-language providers that the constructor watches. Long actions run as detached
 * coroutines that hold a QPointer to the model and check it after their awaits, so a destroyed
 * model ends them. Questions for the view, the course offer and the newsletter sheet, wait on
 * OneShot answers set by the view or by the destructor. The _busy and _finishing flags keep a
 * second submission from starting while one runs, and runFinish stores the answers, marks
 * onboarding done and routes home.
 */
#include "features/onboarding/onboarding_screen_model.h"

#include "core/analytics/analytics.h"
#include "core/app_config_providers.h"
#include "core/account/email_address.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/storage/global_param_store.h"
#include "core/storage/settings_repository.h"
#include "core/utils/external_links.h"
#include "design_system/tolva_haptics.h"
#include "features/attribution/attribution_service.h"
#include "features/languages/language_providers.h"
#include "features/languages/polish_target_flag.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "features/localization/locale_providers.h"
#include "features/notifications/local_notifier.h"
#include "features/notifications/notifications.h"
#include "features/catalog/course_catalog.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/preferences/text_scale.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_progress.h"
#include "features/sync/sync_result.h"
#include "l10n/app_localizations_provider.h"
#include "core/navigation/router.h"

#include <QSysInfo>

namespace tolva {

// --- rows ----------------------------------------------------------------------------------

QVariant OnboardingRowsModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row past the end gives an empty QVariant, as does an unknown role
    // below.
    if (!index.isValid() || index.row() >= int(_rows.size()))
        return {};
    const Row &r = _rows[size_t(index.row())];
    switch (role) {
    case KeyRole:
        return r.key;
    case LabelRole:
        return r.label;
    case DetailRole:
        return r.detail;
    case IconRole:
        return r.icon;
    case BadgeRole:
        return r.badge;
    case CurrentRole:
        return r.current;
    }
    return {};
}

QHash<int, QByteArray> OnboardingRowsModel::roleNames() const
{
    return {{KeyRole, "key"}, {LabelRole, "label"}, {DetailRole, "detail"}, {IconRole, "icon"}, {BadgeRole, "badge"}, {CurrentRole, "current"}};
}

std::vector<OnboardingRowsModel::Row> objectiveRowsFor(const AppLocalizations &texts, const QString &language,
                                                       const std::optional<QString> &current)
{
    std::vector<OnboardingRowsModel::Row> rows;
    // One row per objective offered for the learning language; a row is current only when it
    // equals the stored objective, so no row is current while there is none.
    for (const QString &key : onboardingObjectives(language))
        rows.push_back({key, objectiveOnboardingLabel(texts, key, language), {}, objectiveIconAsset(key), {}, current == key});
    return rows;
}

// --- wizard --------------------------------------------------------------------------------

namespace {
// Pauses in milliseconds after each beat below; with 11 beats and 10 gaps, the last beat has no
// pause after it.
constexpr qint64 kOnboardingPatternGapsMs[] = {120, 80, 140, 110, 80, 140, 90, 110, 70, 70};
const TolvaHaptics::Preset kOnboardingPatternBeats[] = {
    TolvaHaptics::Preset::Heavy, TolvaHaptics::Preset::Retry, TolvaHaptics::Preset::Flip, TolvaHaptics::Preset::Heavy,
    TolvaHaptics::Preset::Retry, TolvaHaptics::Preset::Flip,  TolvaHaptics::Preset::Retry, TolvaHaptics::Preset::Heavy,
    TolvaHaptics::Preset::Flip,  TolvaHaptics::Preset::Flip,  TolvaHaptics::Preset::Retry,
};

// Maps a preset to the matching call on the shared haptics instance.
void onboardingImpact(TolvaHaptics::Preset preset)
{
    auto &h = TolvaHaptics::instance();
    switch (preset) {
    case TolvaHaptics::Preset::Select:
        h.select();
        break;
    case TolvaHaptics::Preset::Flip:
        h.flip();
        break;
    case TolvaHaptics::Preset::Retry:
        h.retry();
        break;
    case TolvaHaptics::Preset::Heavy:
        h.heavy();
        break;
    }
}
} // namespace

OnboardingScreenModel::OnboardingScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Both start already set, as when no course switch and no haptic pattern is under way.
    _lastSwitch.set();
    _pattern.set();
    if (hasContainer()) {
        watch(appLocaleProvider, [this](const QLocale &) { rebuild(); });
        watch(hiddenTargetLanguagesProvider, [this](const AsyncValue<QSet<QString>> &v) {
            // Polish stays hidden while the flag is not known.
            _hidden = v.valueOrNull() ? *v.valueOrNull() : QSet<QString>{QStringLiteral("pl")};
            rebuild();
        });
        watch(textScaleProvider, [this](double scale) {
            // std::exchange stores the new value and returns the old one, so changed fires only on
            // a real change; the watchers below work the same way.
            if (std::exchange(_textScale, scale) != scale)
                emit changed();
        });
        watch(syncProgressProvider, [this](const std::optional<SyncProgress> &p) {
            // Any progress value means a sync is running; nullopt means none is.
            if (std::exchange(_syncRunning, p.has_value()) != p.has_value())
                emit changed();
        });
        watch(languageSwitcherProvider, [this](const AsyncValue<SwitcherIdle> &v) {
            if (std::exchange(_switchRunning, v.isLoading()) != v.isLoading())
                emit changed();
        });
    }
    // Also built here, so the lists exist when there is no container as well.
    rebuild();
}

OnboardingScreenModel::~OnboardingScreenModel()
{
    // A question still open answers "no answer" so that its coroutine ends.
    if (_offerAnswer)
        _offerAnswer->set(false);
    // NewsletterClosed takes the same path as a sheet closed without a choice: runAccountForm
    // returns without submitting.
    if (_newsletterAnswer)
        _newsletterAnswer->set(NewsletterClosed);
}

std::shared_ptr<const AppLocalizations> OnboardingScreenModel::texts() const
{
    return modelTexts(*this);
}

QString OnboardingScreenModel::uiCode() const
{
    return modelUiLanguageCode(*this);
}

QString OnboardingScreenModel::learningLanguageTitle() const
{
    return languageTitle(*texts(), _course.language);
}

QString OnboardingScreenModel::courseLabelText() const
{
    return courseLabel(*texts(), _course);
}

QString OnboardingScreenModel::leadingAction() const
{
    // Off the account page the leading action is always back; on it, notifications shows none and
    // success shows close.
    if (_page != onboarding_pages::account)
        return QStringLiteral("back");
    switch (_step) {
    case OnboardingAccountStep::notifications:
        return {};
    case OnboardingAccountStep::success:
        return QStringLiteral("close");
    default:
        return QStringLiteral("back");
    }
}

QString OnboardingScreenModel::uiFlag() const
{
    return QStringLiteral("qrc:/") + targetLanguageFlagAsset(uiCode());
}

QString OnboardingScreenModel::objectiveQuestion() const
{
    return withLearningLanguage(*texts(), texts()->objectiveQuestion(), learningLanguageTitle());
}

QString OnboardingScreenModel::dailyTimeTitle() const
{
    return withLearningLanguage(*texts(), texts()->chooseTimeTitle(), learningLanguageTitle());
}

QString OnboardingScreenModel::levelQuestion() const
{
    return withLearningLanguage(*texts(), texts()->levelOnboardingQuestion(), learningLanguageTitle());
}

QStringList OnboardingScreenModel::welcomeTaglineParts() const
{
    // A text with no '*' gives a single part, and one with two '*' gives three.
    return texts()->welcomeTagline().split(QLatin1Char('*'));
}

bool OnboardingScreenModel::permissionPromptShown() const
{
    return platformAsksNotificationPermission(QSysInfo::productType());
}

QString OnboardingScreenModel::languageCoach() const
{
    return QStringLiteral("qrc:/") + coachAvatarAsset(_course.language);
}

QString OnboardingScreenModel::courseCoach() const
{
    return QStringLiteral("qrc:/") + courseCoachAvatarAsset(_course);
}

QString OnboardingScreenModel::recapLevel() const
{
    // A missing level and a level with an empty code both show a dash.
    const QString code = _level ? onboardingLevelCode(*_level) : QString();
    return code.isEmpty() ? QStringLiteral("—") : code;
}

QString OnboardingScreenModel::recapLanguage() const
{
    return courseLabelText();
}

QString OnboardingScreenModel::recapEngagement() const
{
    // For example, 10 gives "10 " followed by the per-day unit; an unanswered or "don't know yet"
    // choice shows a dash.
    return _minutes ? QString::number(*_minutes) + QLatin1Char(' ') + texts()->minPerDayUnit() : QStringLiteral("—");
}

QString OnboardingScreenModel::recapObjective() const
{
    return _objective ? objectiveLabel(*texts(), *_objective) : QStringLiteral("—");
}

void OnboardingScreenModel::rebuild()
{
    const auto t = texts();
    const QString ui = uiCode();
    std::vector<LanguagePillsModel::Pill> tiles;
    // Tiles cover the courses learnable from the interface language minus hidden targets; a tile
    // is current only once the learner has chosen that very course.
    for (const Course &c : learnableCoursesFrom(ui, _hidden))
        tiles.push_back({c.code(), c, std::nullopt, courseLabel(*t, c), QStringLiteral("qrc:/") + targetLanguageFlagAsset(c.language), {}, _courseChosen && c == _course});
    _courseTiles->setPills(std::move(tiles));

    _objectiveRows->setRows(objectiveRowsFor(*t, _course.language, _objective));

    std::vector<OnboardingRowsModel::Row> daily;
    // Each option's detail is minutes × 30 words per month, e.g. 10 minutes gives 300.
    for (const int minutes : kOnboardingDailyMinutes) {
        const QString n = QString::number(minutes);
        daily.push_back({n, n + QLatin1Char(' ') + t->minPerDayUnit(), QString::number(minutes * 30) + QLatin1Char(' ') + t->wordsPerMonthSuffix(),
                         QStringLiteral("assets/icons/onboarding/ic_time_%1.png").arg(minutes), {}, _dailyAnswered && _minutes == minutes});
    }
    // The extra last row means "don't know yet": it is current once the page was answered while no
    // minutes are stored.
    daily.push_back({QStringLiteral("unknown"), t->dontKnowYet(), {}, QStringLiteral("assets/icons/onboarding/ic_time_unknown.png"), {},
                     _dailyAnswered && !_minutes});
    _dailyRows->setRows(std::move(daily));

    const QString language = learningLanguageTitle();
    std::vector<OnboardingRowsModel::Row> levels;
    for (const auto &level : kOnboardingLevels) {
        const QString key = QString::fromLatin1(level.key);
        // _level holds a level's value, so the row with the matching value is current; the level
        // code shows as its badge.
        levels.push_back({key, withLearningLanguage(*t, levelSelfDescLabel(*t, key), language), {}, {}, QString::fromLatin1(level.code), _level == level.value});
    }
    _levelRows->setRows(std::move(levels));

    std::vector<OnboardingRowsModel::Row> cards;
    for (const QString &text : {t->reassuranceBenefit1(), t->reassuranceBenefit2(), t->reassuranceBenefit3()}) {
        // benefitCardText splits each benefit text into the card's title and body.
        const BenefitCardText card = benefitCardText(text);
        cards.push_back({card.title, card.body, {}, {}, {}, false});
    }
    _reassurance->setRows(std::move(cards));
    rebuildUiLanguages();
    emit changed();
}

void OnboardingScreenModel::rebuildUiLanguages()
{
    const auto t = texts();
    const QString ui = uiCode();
    // Without a container the model's own course stands in for the provider's.
    const Course current = hasContainer() ? read(courseProvider) : _course;
    std::vector<LanguagePillsModel::Pill> pills;
    for (const QLocale &locale : uiLocaleChoicesFor(current, QLocale(ui))) {
        const QString code = uiLanguageCode(locale);
        // The pill whose code equals the current interface language is the one marked current.
        pills.push_back(uiLanguagePill(*t, code, current, code == ui));
    }
    _uiLanguages->setPills(std::move(pills));
}

void OnboardingScreenModel::refreshUiLanguages()
{
    rebuildUiLanguages();
}

// --- page moves ----------------------------------------------------------------------------

void OnboardingScreenModel::setPage(int page, bool animated)
{
    // Out-of-range pages are clamped, e.g. -1 becomes 0; moving to the page already shown emits
    // nothing and stores nothing.
    page = std::clamp(page, 0, onboarding_pages::count - 1);
    _pageAnimated = animated;
    if (std::exchange(_page, page) == page)
        return;
    emit pageChanged();
    emit changed();
    if (page == onboarding_pages::account && hasContainer()) {
        // The answers reach storage as soon as the account page shows, and again at the finish.
        const auto settings = read(settingsRepositoryProvider);
        if (!settings)
            return;
        // The repository pointer and copies of the answers go into the coroutine, so it never
        // touches the model after setPage returns.
        startDetached([](SettingsRepositoryPtr s, std::optional<int> minutes, std::optional<int> level,
                         std::optional<QString> objective) -> QCoro::Task<void> {
            co_await persistOnboardingChoices(*s, minutes, level, std::move(objective));
        }(settings, _minutes, _level, _objective));
    }
}

void OnboardingScreenModel::setStep(OnboardingAccountStep step)
{
    // Setting the same step again does nothing, so busy and the error text keep their values.
    if (_step == step)
        return;
    _step = step;
    // Each view starts with its own fresh state.
    _busy = false;
    _errorText.clear();
    // Only the form resets the newsletter choice and lets the newsletter sheet show again.
    if (step == OnboardingAccountStep::form) {
        _newsletter = false;
        _newsletterSheetShown = false;
    }
    emit changed();
}

void OnboardingScreenModel::next()
{
    TolvaHaptics::instance().flip();
    // The page logged is the one being left.
    Analytics::instance().logOnboardingStep(_page);
    setPage(_page + 1, true);
}

void OnboardingScreenModel::back()
{
    // On the login step, back returns to the form and, when login was opened from another page,
    // moves to that page without animation.
    if (_page == onboarding_pages::account) {
        if (_step == OnboardingAccountStep::login) {
            setStep(OnboardingAccountStep::form);
            if (_loginOrigin != onboarding_pages::account)
                setPage(_loginOrigin, false);
            return;
        }
        // Notifications and success have no way back, and page 0 has no page before it.
        if (_step == OnboardingAccountStep::notifications || _step == OnboardingAccountStep::success)
            return;
    }
    if (_page > 0)
        setPage(_page - 1, true);
}

void OnboardingScreenModel::openLogin()
{
    // The page that opens login becomes its origin, with no prefilled fields.
    showLogin(_page, std::nullopt, std::nullopt, false);
}

void OnboardingScreenModel::showLogin(int origin, std::optional<QString> email, std::optional<QString> password, bool existed)
{
    _loginOrigin = origin;
    setStep(OnboardingAccountStep::login);
    _prefilledEmail = std::move(email);
    _prefilledPassword = std::move(password);
    _accountExisted = existed;
    emit changed();
    // The step and the prefilled fields are set before the page moves, so the account page first
    // shows on the login step.
    setPage(onboarding_pages::account, false);
}

// --- question pages ------------------------------------------------------------------------

void OnboardingScreenModel::chooseCourse(const Course &course)
{
    _course = course;
    _courseChosen = true;
    rebuild();
    if (!hasContainer())
        return;
    // The download and installation run while the learner answers the other pages; the
    // switcher serialises the switches and shows their progress and failure.
    OneShot<> done;
    // _lastSwitch becomes an unset OneShot that runSwitch sets when this switch ends, whether it
    // failed or not.
    _lastSwitch = done;
    startDetached(runSwitch(containerHandle(), course, done));
}

QCoro::Task<void> OnboardingScreenModel::runSwitch(ProviderContainer *container, Course course, OneShot<> done)
{
    try {
        auto switching = container->readNotifier(languageSwitcherProvider).switchTo(course);
        co_await std::move(switching);
    } catch (...) {
        // The switcher keeps the error; the account form reports it when it needs the course.
    }
    done.set();
}

void OnboardingScreenModel::selectCourse(int row)
{
    // Rows index the tiles as last rebuilt, so a row past the end is ignored.
    if (row < 0 || row >= int(courseTileList().size()))
        return;
    chooseCourse(courseTileList()[size_t(row)].course);
    next();
}

void OnboardingScreenModel::chooseObjective(int row)
{
    // While a course offer waits for its answer, further objective taps are ignored.
    if (row < 0 || row >= int(objectiveRowList().size()) || _offerAnswer)
        return;
    const QString key = objectiveRowList()[size_t(row)].key;
    _objective = key;
    Analytics::instance().logObjectiveSelected(key);
    rebuild();
    startDetached(runObjectiveFollowUp(QPointer<OnboardingScreenModel>(this), key));
}

QCoro::Task<void> OnboardingScreenModel::runObjectiveFollowUp(QPointer<OnboardingScreenModel> self, QString objective)
{
    // An objective may come with a course to offer; each offered course code is asked at most once
    // per model, remembered in _offersShown.
    const auto offer = objectiveCourseOffer(objective, self->_course, self->uiCode());
    if (offer && !self->_offersShown.contains(offer->code())) {
        self->_offersShown.insert(offer->code());
        const auto t = self->texts();
        const QString label = courseLabel(*t, *offer);
        OneShot<bool> answer;
        self->_offerAnswer = answer;
        emit self->courseOfferRequested(label, t->businessCourseOfferMsg(label), t->yes(), t->no());
        // Suspends until answerCourseOffer or the destructor sets the answer; the destructor's
        // false is why self is checked next.
        const bool yes = co_await answer.wait();
        if (!self)
            co_return;
        self->_offerAnswer.reset();
        if (yes)
            self->chooseCourse(*offer);
    }
    // The wizard moves on whether or not an offer was shown; after a yes, chooseCourse has already
    // started the new switch.
    self->next();
}

void OnboardingScreenModel::answerCourseOffer(const QVariant &answer)
{
    // Only a real boolean true counts as yes; any other value, such as null or a string, answers
    // no.
    if (_offerAnswer)
        _offerAnswer->set(answer.typeId() == QMetaType::Bool && answer.toBool());
}

void OnboardingScreenModel::chooseDailyTime(int row)
{
    // A row equal to the option count is the extra "don't know yet" row, which stores no minutes;
    // larger rows are ignored.
    if (row < 0 || row > int(std::size(kOnboardingDailyMinutes)))
        return;
    _minutes = row < int(std::size(kOnboardingDailyMinutes)) ? std::optional<int>(kOnboardingDailyMinutes[row]) : std::nullopt;
    _dailyAnswered = true;
    rebuild();
    next();
}

void OnboardingScreenModel::chooseLevel(int row)
{
    if (row < 0 || row >= int(std::size(kOnboardingLevels)))
        return;
    // The level's value is stored, not its row index.
    _level = kOnboardingLevels[row].value;
    rebuild();
    next();
}

// --- interface-language sheet --------------------------------------------------------------

void OnboardingScreenModel::chooseUiLanguage(int row)
{
    if (row < 0 || row >= int(uiLanguageList().size()) || !hasContainer())
        return;
    startDetached(runUiLanguage(QPointer<OnboardingScreenModel>(this), uiLanguageList()[size_t(row)].code));
}

QCoro::Task<void> OnboardingScreenModel::runUiLanguage(QPointer<OnboardingScreenModel> self, QString code)
{
    ProviderContainer *c = self->containerHandle();
    if (self->_courseChosen) {
        // The course's content follows the interface language: the switcher changes both.
        try {
            auto switching = c->readNotifier(languageSwitcherProvider).switchInterface(code);
            co_await std::move(switching);
        } catch (...) {
            // The switcher keeps the error; the sheet closes as after a success.
        }
    } else {
        // Before a course is chosen only the locale changes, and the code is stored device-wide.
        c->readNotifier(appLocaleProvider).set(QLocale(code));
        auto storing = c->read(globalParamStoreProvider)->setUiLanguage(code);
        co_await std::move(storing);
    }
    // The sheet closes after a success and after a swallowed failure alike, as long as the model
    // still exists.
    if (self)
        emit self->uiSheetCloseRequested();
}

// --- account form --------------------------------------------------------------------------

void OnboardingScreenModel::setNewsletter(bool on)
{
    if (std::exchange(_newsletter, on) != on)
        emit changed();
}

void OnboardingScreenModel::setError(const QString &text)
{
    _errorText = text;
    emit changed();
}

QString OnboardingScreenModel::courseUnavailable(std::exception_ptr error) const
{
    return courseUnavailableText(error, *texts(), courseLabelText());
}

QString OnboardingScreenModel::syncFailureText() const
{
    const auto state = read(syncControllerProvider);
    // When the sync controller holds no error, syncErrorText gets a null error.
    return syncErrorText(state.hasError() ? state.error : nullptr, *texts());
}

void OnboardingScreenModel::submitAccountForm(const QString &firstName, const QString &email, const QString &password)
{
    if (_busy || !hasContainer())
        return;
    // The email is trimmed before the checks; the password is kept as typed.
    startDetached(runAccountForm(QPointer<OnboardingScreenModel>(this), firstName, email.trimmed(), password));
}

void OnboardingScreenModel::answerNewsletterSheet(int answer)
{
    // The int is one of the Newsletter answer values, which runAccountForm interprets.
    if (_newsletterAnswer)
        _newsletterAnswer->set(answer);
}

QCoro::Task<void> OnboardingScreenModel::runAccountForm(QPointer<OnboardingScreenModel> self, QString firstName, QString email, QString password)
{
    const auto t = self->texts();
    if (email.isEmpty() || password.isEmpty()) {
        self->setError(t->accountFieldsRequired());
        co_return;
    }
    if (!isPlausibleEmail(email)) {
        self->setError(t->invalidEmail());
        co_return;
    }
    // Checks run in order and the first failure sets the only error: empty fields, then the
    // email's shape, then a password under 4 characters, e.g. "abc" fails.
    if (password.size() < 4) {
        self->setError(t->passwordTooShort());
        co_return;
    }
    // The sheet shows once per form visit and only while the box is unticked; activate ticks it,
    // without goes on, and any other answer stops with no error.
    if (!self->_newsletter && !self->_newsletterSheetShown) {
        self->_newsletterSheetShown = true;
        OneShot<int> answer;
        self->_newsletterAnswer = answer;
        emit self->newsletterSheetRequested();
        const int given = co_await answer.wait();
        if (!self)
            co_return;
        self->_newsletterAnswer.reset();
        if (given == NewsletterActivate)
            self->setNewsletter(true);
        else if (given != NewsletterWithout)
            co_return;
    }
    // Busy is set only after validation and the sheet, so an early return leaves the form usable.
    self->_busy = true;
    self->_errorText.clear();
    emit self->changed();

    ProviderContainer *c = self->containerHandle();
    const Course course = self->_course;
    bool ready = false;
    std::exception_ptr error;
    try {
        // The chosen course must be installed before registering; a false result with no exception
        // takes its error from the switcher's state.
        auto ensuring = c->readNotifier(languageSwitcherProvider).ensureTarget(course);
        ready = co_await std::move(ensuring);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!ready) {
        if (!error)
            error = c->readNotifier(languageSwitcherProvider).state().errorPtr();
        self->_busy = false;
        self->setError(self->courseUnavailable(error));
        co_return;
    }

    const auto actions = c->read(onboardingAccountActionsProvider);
    std::optional<OnboardingAccountActions::SetupOutcome> outcome;
    try {
        auto registering = actions.registerAndSync(email, firstName, self->_newsletter, password);
        outcome = co_await std::move(registering);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Here error can only come from the registration, because a course failure has already
    // returned above.
    if (error) {
        self->_busy = false;
        self->setError(accountCreationErrorText(*self->texts(), error));
        co_return;
    }
    emit self->autofillFinished();
    // An existing account opens login on the account page, prefilled with what was typed and with
    // _accountExisted set.
    if (*outcome == OnboardingAccountActions::SetupOutcome::alreadyExists) {
        self->showLogin(onboarding_pages::account, email, password, true);
        co_return;
    }
    // A new account goes on to the notifications step with created true.
    co_await runAccountReady(self, true);
}

void OnboardingScreenModel::signInWithAppleFromForm()
{
    if (!_busy && hasContainer())
        startDetached(runApple(QPointer<OnboardingScreenModel>(this), true));
}

void OnboardingScreenModel::signInWithAppleFromLogin()
{
    if (!_busy && hasContainer())
        startDetached(runApple(QPointer<OnboardingScreenModel>(this), false));
}

QCoro::Task<void> OnboardingScreenModel::runApple(QPointer<OnboardingScreenModel> self, bool fromForm)
{
    using Outcome = OnboardingAccountActions::AppleOutcome;
    // Every outcome clears busy, the created and restored ones through the step change in
    // runAccountReady.
    self->_busy = true;
    self->_errorText.clear();
    emit self->changed();
    ProviderContainer *c = self->containerHandle();
    const auto actions = c->read(onboardingAccountActionsProvider);
    // From the form the course and the newsletter choice go along; from login both are nullopt.
    const std::optional<Course> course = fromForm ? std::optional<Course>(self->_course) : std::nullopt;
    const std::optional<bool> newsletter = fromForm ? std::optional<bool>(self->_newsletter) : std::nullopt;
    OnboardingAccountActions::AppleResult result;
    try {
        auto signingIn = actions.signInWithApple(course, newsletter);
        result = co_await std::move(signingIn);
    } catch (...) {
        result = {Outcome::failed, std::current_exception()};
    }
    if (!self)
        co_return;
    switch (result.outcome) {
    case Outcome::created:
    case Outcome::restored:
        // Only created counts as a new account, which makes runAccountReady log the registration
        // event.
        co_await runAccountReady(self, result.outcome == Outcome::created);
        co_return;
    case Outcome::canceled:
        self->_busy = false;
        emit self->changed();
        co_return;
    case Outcome::courseUnavailable:
        self->_busy = false;
        // Only the form reports the course error; from login the busy state just ends.
        if (fromForm)
            self->setError(self->courseUnavailable(c->readNotifier(languageSwitcherProvider).state().errorPtr()));
        else
            emit self->changed();
        co_return;
    case Outcome::failed: {
        self->_busy = false;
        // The controller's error says most; the flow's own error stands in when it has none.
        const auto state = c->read(syncControllerProvider);
        const std::exception_ptr error = state.hasError() ? state.error : result.error;
        self->setError(actions.appleSignInErrorText(error, *self->texts()));
        co_return;
    }
    }
}

// --- login view ----------------------------------------------------------------------------

void OnboardingScreenModel::submitLogin(const QString &email, const QString &password)
{
    if (_busy || !hasContainer())
        return;
    // The form's fields show these again after every change of the model: what the learner
    // typed stays there when the sign-in fails.
    _prefilledEmail = email;
    _prefilledPassword = password;
    startDetached(runLogin(QPointer<OnboardingScreenModel>(this), email.trimmed(), password));
}

QCoro::Task<void> OnboardingScreenModel::runLogin(QPointer<OnboardingScreenModel> self, QString email, QString password)
{
    // Empty fields fail before busy is set, so the login stays usable.
    if (email.isEmpty() || password.isEmpty()) {
        self->setError(self->texts()->accountFieldsRequired());
        co_return;
    }
    self->_busy = true;
    self->_errorText.clear();
    emit self->changed();
    emit self->autofillFinished();
    const auto actions = self->read(onboardingAccountActionsProvider);
    std::optional<bool> exists;
    try {
        // The existence check uses the lower-cased email, while the sign-in gets it trimmed but
        // otherwise as typed.
        auto checking = actions.accountExists(email.toLower());
        exists = co_await std::move(checking);
    } catch (...) {
        // Unknown: the sign-in itself will tell.
    }
    if (!self)
        co_return;
    // A nullopt compares unequal to false, so only a definite "no account" stops here.
    if (exists == false) {
        self->_busy = false;
        self->setError(self->texts()->noAccountForEmail());
        co_return;
    }
    bool ok = false;
    try {
        auto signingIn = actions.loginWithAccountLanguage(email, password);
        ok = co_await std::move(signingIn);
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return;
    if (!ok) {
        self->_busy = false;
        // The error text comes from the sync controller's state, not from the sign-in call.
        self->setError(self->syncFailureText());
        co_return;
    }
    co_await runAccountReady(self, false);
}

void OnboardingScreenModel::openPasswordReset(const QString &email)
{
    if (!hasContainer())
        return;
    // The dialog action may be empty, so it is tested before the call.
    if (const auto actions = read(onboardingAccountActionsProvider); actions.showPasswordResetDialog)
        actions.showPasswordResetDialog(email);
}

void OnboardingScreenModel::openPrivacyPolicy()
{
    if (hasContainer())
        startDetached(openExternalUrl(read(appConfigProvider).privacyPolicyUrl));
}

// --- after the account ---------------------------------------------------------------------

QCoro::Task<void> OnboardingScreenModel::runAccountReady(QPointer<OnboardingScreenModel> self, bool created)
{
    // setStep also clears busy and any error left from the form or the login.
    self->setStep(OnboardingAccountStep::notifications);
    self->_accountCreated = created;
    emit self->changed();
    const auto attribution = self->read(attributionServiceProvider);
    // Without an attribution service the wizard stays on notifications with nothing logged.
    if (!attribution)
        co_return;
    co_await attribution->start();
    if (created)
        attribution->logEvent(QStringLiteral("af_complete_registration"),
                              nlohmann::ordered_json{{"af_event_value", "account_signup"}});
}

void OnboardingScreenModel::answerNotifications(bool yes)
{
    // Answers count only on the notifications step and only while no earlier answer is still being
    // applied.
    if (_busy || _step != OnboardingAccountStep::notifications || !hasContainer())
        return;
    TolvaHaptics::instance().flip();
    _busy = true;
    emit changed();
    startDetached(runNotifications(QPointer<OnboardingScreenModel>(this), yes));
}

QCoro::Task<void> OnboardingScreenModel::runNotifications(QPointer<OnboardingScreenModel> self, bool yes)
{
    std::exception_ptr failure;
    try {
        auto *notifications = self->readNotifier(notificationsProvider);
        // A missing notifier is thrown as a StateError so that it takes the failure path below.
        if (!notifications)
            throw StateError(QStringLiteral("rappels illisibles"));
        auto setting = notifications->setActivated(yes);
        co_await std::move(setting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The view stays, ready for another answer: busy must not outlive the attempt.
        logError(QStringLiteral("onboarding"), QStringLiteral("Notifications non réglées"), failure);
        self->_busy = false;
        emit self->changed();
        co_return;
    }
    const QPointer<ProviderContainer> c = self->containerHandle();
    // The missing-agent flag is set only when reminders were turned on and the container still
    // exists.
    self->_remindersAgentMissing = yes && c && c->readNotifier(notificationsProvider).agentMissing();
    self->setStep(OnboardingAccountStep::success);
    OneShot<> done;
    // _pattern stays unset until runHapticPattern ends.
    self->_pattern = done;
    startDetached(runHapticPattern(self, done));
}

QCoro::Task<void> OnboardingScreenModel::runHapticPattern(QPointer<OnboardingScreenModel> self, OneShot<> done)
{
    // Platforms offer single impacts only: the pattern is ours, beat by beat, and stops as
    // soon as the success view is no longer shown.
    for (size_t i = 0; i < std::size(kOnboardingPatternBeats); ++i) {
        // Checked before each beat, so leaving the success step or destroying the model stops the
        // pattern between beats.
        if (!self || self->_step != OnboardingAccountStep::success)
            break;
        onboardingImpact(kOnboardingPatternBeats[i]);
        if (i < std::size(kOnboardingPatternGapsMs))
            co_await delay(kOnboardingPatternGapsMs[i]);
    }
    done.set();
}

// Sets a given state with no storage, haptics or analytics. From the motivation page on, answers
// get fixed sample values; the step is clamped to 0..3; _accountExisted is set only for login with
// an error text.
void OnboardingScreenModel::showPreview(int page, int step, const QString &errorText)
{
    if (page >= onboarding_pages::motivation) {
        _objective = QStringLiteral("travel");
        _minutes = 10;
        _dailyAnswered = true;
        _level = 2;
    }
    _step = OnboardingAccountStep(std::clamp(step, 0, 3));
    _accountExisted = _step == OnboardingAccountStep::login && !errorText.isEmpty();
    _errorText = errorText;
    _pageAnimated = false;
    _page = std::clamp(page, 0, onboarding_pages::count - 1);
    rebuild();
    emit pageChanged();
}

void OnboardingScreenModel::done()
{
    TolvaHaptics::instance().retry();
    finish();
}

void OnboardingScreenModel::finish()
{
    // _finishing blocks a second finish until runFinish clears it on failure; after a success it
    // stays set.
    if (_finishing || !hasContainer())
        return;
    _finishing = true;
    startDetached(runFinish(QPointer<OnboardingScreenModel>(this)));
}

QCoro::Task<void> OnboardingScreenModel::runFinish(QPointer<OnboardingScreenModel> self)
{
    QPointer<ProviderContainer> c(self->containerHandle());
    const auto settings = self->read(settingsRepositoryProvider);
    // Without a container or settings nothing is stored, and finish can be pressed again.
    if (!c || !settings) {
        self->_finishing = false;
        co_return;
    }
    try {
        // The answers are stored before onboarding is marked done, so a failed store skips the
        // mark.
        auto completing = completeOnboarding(*settings, self->_minutes, self->_level, self->_objective);
        co_await std::move(completing);
        // c is a QPointer, so a container destroyed during the store ends the run here.
        if (!c)
            co_return;
        auto marking = c->readNotifier(onboardingDoneProvider).complete();
        co_await std::move(marking);
    } catch (...) {
        // The learner can press again.
        if (self)
            self->_finishing = false;
        // The error still leaves the coroutine after the flag is cleared.
        throw;
    }
    // The router comes from the model while it exists, otherwise from the container, and the app
    // then goes to the root route.
    if (const RouterPtr router = self ? self->read(routerProvider) : c ? c->read(routerProvider) : nullptr)
        router->go(QStringLiteral("/"));
}

} // namespace tolva
