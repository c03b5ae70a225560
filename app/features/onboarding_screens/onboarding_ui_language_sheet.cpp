/*
 * Builds the wizard's interface-language pills from the current course and interface language, and
 * rebuilds them whenever the app locale or the target page's course changes. Choosing a pill
 * starts a detached coroutine. Once a course is chosen, that coroutine runs the course switcher;
 * before that, it sets the app locale and stores the code. Either way it then asks the sheet to
 * close. The switcher's loading state is mirrored in switchRunning so the screen can react while a
 * switch runs.
 */
#include "features/onboarding_screens/onboarding_ui_language_sheet.h"

#include "features/product/current_course.h"
#include "core/async.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/device_settings/global_param_store.h"
#include "features/onboarding/course_catalog.h"
#include "features/languages/language_providers.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/onboarding_screens/onboarding_question_pages.h"
#include "l10n/app_localizations_provider.h"

namespace tolva {

UiLanguageSheetModel::UiLanguageSheetModel(TargetLanguagePageModel *target, QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
    , _target(target)
{
    if (hasContainer()) {
        // Any locale change alters the interface code, so the pills and their selected mark are
        // rebuilt.
        watch(appLocaleProvider, [this](const QLocale &) { refresh(); });
        watch(languageSwitcherProvider, [this](const AsyncValue<SwitcherIdle> &v) {
            // std::exchange stores the new loading flag and returns the old one, so changed is
            // emitted only on a flip, e.g. false to true when a switch starts, not on repeated
            // loading states.
            if (std::exchange(_switchRunning, v.isLoading()) != v.isLoading())
                emit changed();
        });
    }
    // The target page's course changes rebuild the pills whether or not there is a container.
    if (target)
        connect(target, &TargetLanguagePageModel::courseChanged, this, &UiLanguageSheetModel::refresh);
    // Fills the pills at construction rather than waiting for a first notification.
    refresh();
}

QString UiLanguageSheetModel::flag() const
{
    return QStringLiteral("qrc:/") + targetLanguageFlagAsset(modelUiLanguageCode(*this));
}

void UiLanguageSheetModel::refresh()
{
    const auto t = modelTexts(*this);
    const QString ui = modelUiLanguageCode(*this);
    // With a container the course provider decides; without one, the target page's course, else
    // English.
    const Course current = hasContainer() ? read(courseProvider) : _target ? _target->course() : Course(QStringLiteral("en"));
    std::vector<LanguagePillsModel::Pill> pills;
    for (const QLocale &locale : uiLocaleChoicesFor(current, QLocale(ui))) {
        const QString code = uiLanguageCode(locale);
        // Only the pill whose code equals the current interface code is marked selected.
        pills.push_back(uiLanguagePill(*t, code, current, code == ui));
    }
    _pills->setPills(std::move(pills));
    emit changed();
}

void UiLanguageSheetModel::choose(int row)
{
    // Out-of-range rows and a model without container are ignored, since runChoice needs the
    // container.
    if (row < 0 || row >= int(pillList().size()) || !hasContainer())
        return;
    // The code is passed by value, so a refresh during the coroutine cannot change which language
    // is applied; the QPointer lets runChoice see whether the sheet still exists.
    startDetached(runChoice(QPointer<UiLanguageSheetModel>(this), pillList()[size_t(row)].code));
}

QCoro::Task<void> UiLanguageSheetModel::runChoice(QPointer<UiLanguageSheetModel> self, QString code)
{
    // The container is taken up front; later steps use c, and only the final emit rechecks self.
    ProviderContainer *c = self->containerHandle();
    if (self->_target && self->_target->courseChosen()) {
        // The course's content follows the interface language: the switcher changes both.
        try {
            co_await c->readNotifier(languageSwitcherProvider).switchInterface(code);
        } catch (...) {
            // The switcher keeps the error; the sheet closes as after a success.
        }
    } else {
        // Without a chosen course the locale is applied at once and the code is persisted in the
        // device-wide settings.
        c->readNotifier(appLocaleProvider).set(QLocale(code));
        const LanguageChoiceKeys languages(*c->read(globalParamStoreProvider));
        co_await languages.setUiLanguage(code);
    }
    // The sheet may have been destroyed during the await; the close request is sent only if it
    // still exists.
    if (self)
        emit self->closeRequested();
}

} // namespace tolva
