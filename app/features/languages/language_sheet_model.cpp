/*
 * Backs the QML language sheets and the switch overlay with provider state. LanguageSheetModel
 * watches the current course, the app locale, the hidden-language set and the switcher, and
 * rebuilds its pill list whenever one of them changes. choose() runs the chosen pill's switch in a
 * detached coroutine, through the switcher or applyAccountLanguage, and then emits either chosen()
 * or an error text. _busy mirrors the switcher's loading state, so a second choice is refused
 * while a switch runs. LanguageSwitchOverlayModel mirrors only the switcher's loading flag and the
 * download fraction, for display.
 */
#include "features/languages/language_sheet_model.h"

#include "features/product/current_course.h"
#include "core/async.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/device_settings/global_param_store.h"
#include "features/languages/language_providers.h"
#include "features/languages/polish_target_flag.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "features/localization/locale_providers.h"
#include "features/onboarding/course_catalog.h"
#include "l10n/app_localizations_provider.h"

#include <cmath>

namespace tolva {

// --- pills ---------------------------------------------------------------------------------

QVariant LanguagePillsModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row past the end yields an empty QVariant, as does an unknown role
    // below.
    if (!index.isValid() || index.row() >= int(_pills.size()))
        return {};
    const Pill &p = _pills[size_t(index.row())];
    switch (role) {
    case CodeRole:
        return p.code;
    case LabelRole:
        return p.label;
    case FlagRole:
        return p.flag;
    case DetailRole:
        return p.detail;
    case CurrentRole:
        return p.current;
    }
    return {};
}

QHash<int, QByteArray> LanguagePillsModel::roleNames() const
{
    // These names are the property names that QML delegates use to read each role.
    return {{CodeRole, "code"}, {LabelRole, "label"}, {FlagRole, "flag"}, {DetailRole, "detail"}, {CurrentRole, "current"}};
}

// --- sheet ---------------------------------------------------------------------------------

Course courseFromCode(const QString &code)
{
    // For "en-varco" the language is "en" and the spec is "varco". For plain "en" the second
    // section is empty. Taking section 1 onward keeps later dashes, so "en-a-b" gives the spec
    // "a-b".
    const QString language = code.section(QLatin1Char('-'), 0, 0);
    const QString spec = code.section(QLatin1Char('-'), 1);
    // Only cn and jp are remapped, to zh and ja; every other language passes unchanged, so "cn-x"
    // becomes Course("zh", "x").
    const QString mapped = language == u"cn" ? QStringLiteral("zh") : language == u"jp" ? QStringLiteral("ja") : language;
    return Course(mapped, spec);
}

LanguageSheetModel::LanguageSheetModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container there is nothing to watch; the sheet is still built once below, from
    // defaults.
    if (hasContainer()) {
        watch(courseProvider, [this](const Course &) { rebuild(); });
        watch(appLocaleProvider, [this](const QLocale &) { rebuild(); });
        watch(hiddenTargetLanguagesProvider, [this](const AsyncValue<QSet<QString>> &v) {
            // Polish stays hidden while the flag is not known.
            _hidden = v.valueOrNull() ? *v.valueOrNull() : QSet<QString>{QStringLiteral("pl")};
            rebuild();
        });
        watch(languageSwitcherProvider, [this](const AsyncValue<SwitcherIdle> &v) {
            // std::exchange returns the old flag, so changed() fires only when loading starts or
            // stops, not on every switcher update.
            if (std::exchange(_busy, v.isLoading()) != v.isLoading())
                emit changed();
        });
    }
    // Builds the initial list, so the sheet has rows even when no container exists.
    rebuild();
}

std::shared_ptr<const AppLocalizations> LanguageSheetModel::texts() const
{
    return modelTexts(*this);
}

void LanguageSheetModel::setKind(Kind kind)
{
    // Setting the kind it already has does nothing: no rebuild and no signal.
    if (std::exchange(_kind, kind) == kind)
        return;
    rebuild();
    // The title, subtitle and closable properties all depend on the kind, and changed() refreshes
    // them.
    emit changed();
}

QString LanguageSheetModel::title() const
{
    const auto t = texts();
    switch (_kind) {
    case LearningCourse:
        return t->text<"recapTargetLanguage">();
    case InterfaceLanguage:
        return t->text<"chooseInterfaceTitle">();
    case AccountCourse:
    // Both account variants share one title; only AccountCourse gets a subtitle below.
    case AnyCourse:
        return t->text<"chooseAccountLanguageTitle">();
    }
    return {};
}

QString LanguageSheetModel::subtitle() const
{
    const auto t = texts();
    if (_kind == InterfaceLanguage)
        return t->text<"chooseInterfaceSubtitle">();
    if (_kind == AccountCourse)
        return t->text<"chooseAccountLanguageSubtitle">();
    return {};
}

void LanguageSheetModel::setOwnedCourses(const QList<OwnedCourse> &courses)
{
    // Only the AccountCourse kind reads _owned, but the list is rebuilt for whichever kind is set.
    _owned = courses;
    rebuild();
}

void LanguageSheetModel::useOwnedCourses(const QStringList &codes, const QStringList &sources)
{
    QList<OwnedCourse> owned;
    for (int i = 0; i < codes.size(); ++i) {
        // sources.value(i) gives an empty string when sources is shorter than codes, so a missing
        // entry counts as no source, just like an empty one.
        const QString source = sources.value(i);
        owned << OwnedCourse{courseFromCode(codes[i]), source.isEmpty() ? std::nullopt : std::optional<QString>(source)};
    }
    setOwnedCourses(owned);
}

LanguagePillsModel::Pill uiLanguagePill(const AppLocalizations &texts, const QString &code, const Course &course,
                                        bool current)
{
    // The pill carries the course passed in, not a course built from the code; its source and
    // detail stay empty.
    return {code, course, std::nullopt, languageTitle(texts, code), QStringLiteral("qrc:/") + targetLanguageFlagAsset(code), {},
            current};
}

void LanguageSheetModel::rebuild()
{
    const auto t = texts();
    // Without a container, "en" is taken as the current course.
    const Course current = hasContainer() ? read(courseProvider) : Course(QStringLiteral("en"));
    const QString ui = modelUiLanguageCode(*this);
    const auto flagOf = [](const QString &language) { return QStringLiteral("qrc:/") + targetLanguageFlagAsset(language); };
    std::vector<LanguagePillsModel::Pill> pills;
    const auto addCourse = [&](const Course &course, const std::optional<QString> &source) {
        LanguagePillsModel::Pill p;
        p.code = course.code();
        p.course = course;
        p.source = source;
        p.label = courseLabel(*t, course);
        // The flag depends only on the language, so courses with different specializations share a
        // flag.
        p.flag = flagOf(course.language);
        if (source)
            p.detail = t->text<"accountLanguageFrom">(languageTitle(*t, courseFromCode(*source).language));
        // The comparison covers the whole course, so "en" and "en-varco" are different courses.
        p.current = course == current;
        pills.push_back(p);
    };
    switch (_kind) {
    case LearningCourse:
        for (const Course &course : learnableCoursesFrom(ui, _hidden))
            addCourse(course, std::nullopt);
        break;
    case AnyCourse:
        // AnyCourse pills are never highlighted and carry no detail.
        for (const Course &course : learnableCoursesFrom(ui, _hidden))
            pills.push_back({course.code(), course, std::nullopt, courseLabel(*t, course), flagOf(course.language), {}, false});
        break;
    case AccountCourse:
        for (const OwnedCourse &owned : _owned) {
            addCourse(owned.course, owned.source);
            // Account pills are never highlighted, even when the owned course is the current one.
            pills.back().current = false;
        }
        break;
    case InterfaceLanguage:
        // Opened because the interface is not valid for the course: the current one is not offered.
        for (const QLocale &locale : selectableUiLocalesFor(current)) {
            const QString code = uiLanguageCode(locale);
            // Highlights the interface language that is in use now.
            pills.push_back(uiLanguagePill(*t, code, current, code == ui));
        }
        break;
    }
    _pills->setPills(std::move(pills));
}

void LanguageSheetModel::choose(int row)
{
    // A tap on an out-of-range row, without a container, or while a switch runs is ignored.
    if (row < 0 || row >= int(pillList().size()) || !hasContainer() || _busy)
        return;
    // The pill is passed by value, so a rebuild during the switch cannot change what runs. The
    // QPointer lets the coroutine notice that the sheet has been destroyed.
    startDetached(runChoice(QPointer<LanguageSheetModel>(this), pillList()[size_t(row)]));
}

QCoro::Task<void> LanguageSheetModel::runChoice(QPointer<LanguageSheetModel> self, LanguagePillsModel::Pill pill)
{
    ProviderContainer *c = self->containerHandle();
    if (!c)
        co_return;
    const Kind kind = self->_kind;
    // Clears an earlier error before the new attempt, so no stale message shows during the switch.
    self->_errorText.clear();
    emit self->changed();
    // The exception is stored so that the outcome is handled once, after checking that the sheet
    // still exists.
    std::exception_ptr error;
    try {
        if (kind == InterfaceLanguage) {
            co_await c->readNotifier(languageSwitcherProvider).switchInterface(pill.code);
        } else if (kind == AccountCourse) {
            co_await applyAccountLanguage(c, pill.course, pill.source);
        } else {
            co_await c->readNotifier(languageSwitcherProvider).switchTo(pill.course);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The sheet may have been destroyed during the switch; then nothing is reported.
    if (!self)
        co_return;
    if (error) {
        // The sheet stays open; the switcher keeps the error.
        self->_errorText = courseUnavailableText(error, *self->texts(), pill.label);
        emit self->changed();
        co_return;
    }
    emit self->chosen(pill.code);
}

QCoro::Task<void> applyAccountLanguage(ProviderContainer *container, Course course, std::optional<QString> source)
{
    QPointer<ProviderContainer> guard(container);
    if (source) {
        const QString ui = courseFromCode(*source).language;
        // The source, read through courseFromCode so that "cn" becomes "zh", is remembered as the
        // interface for the course's language only when the course allows it. Otherwise the switch
        // runs with the interface unchanged.
        if (isValidUiForCourse(ui, course)) {
            const LanguageChoiceKeys languages(*container->read(globalParamStoreProvider));
            co_await languages.setUiForTarget(course.language, ui);
        }
    }
    // The container can go away during the store write; then no switch is started.
    if (!guard)
        co_return;
    co_await guard->readNotifier(languageSwitcherProvider).switchTo(course);
}

// --- overlay -------------------------------------------------------------------------------

QString switchPercentText(std::optional<double> fraction)
{
    if (!fraction)
        return {};
    // std::lround rounds half away from zero: 0.374 gives "37%" and 0.996 gives "100%".
    return QString::number(std::lround(*fraction * 100)) + QLatin1Char('%');
}

LanguageSwitchOverlayModel::LanguageSwitchOverlayModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    watch(languageSwitcherProvider, [this](const AsyncValue<SwitcherIdle> &v) {
        if (std::exchange(_loading, v.isLoading()) != v.isLoading())
            emit changed();
    });
    watch(languageSwitchProgressProvider, [this](const LanguageSwitchProgress &p) {
        // Only the downloading phase exposes a fraction. While applying or idle it becomes none,
        // which the fraction property reports as -1.
        const auto fraction = p.phase == LanguageSwitchPhase::downloading ? p.fraction : std::nullopt;
        if (std::exchange(_fraction, fraction) != fraction)
            emit changed();
    });
}

void LanguageSwitchOverlayModel::showPreview(bool loading, double fraction)
{
    _loading = loading;
    // A negative argument means unknown, the same -1 that the fraction property reports.
    _fraction = fraction < 0 ? std::nullopt : std::optional<double>(fraction);
    emit changed();
}

} // namespace tolva
