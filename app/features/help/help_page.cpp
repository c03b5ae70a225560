/*
 * Turns a help page id into a sheet. The page is looked up in the interface language and given the
 * current lesson context and two actions: open the support chat, or reset the tutorials. It is
 * then handed to the sheet presenter, whose show() completes when the sheet closes. The opener and
 * every action hold the container through a QPointer, so work that runs after the container is
 * gone stops instead of reading it.
 */
#include "features/help/help_page.h"

#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "features/crisp_support/crisp_support.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "features/localization/locale_providers.h"
#include "features/exploration/course_lesson_context.h"
#include "features/help/help_repository.h"
#include "features/help/help_sheet.h"
#include "features/tutorial/tutorial_repository.h"
#include "l10n/app_localizations_provider.h"

#include <QPointer>

namespace tolva {

namespace {

// How long the notice after a tutorial reset stays on screen, in milliseconds.
constexpr int kResetTutorialNoticeMs = 4000;

QCoro::Task<void> helpPageOpen(QPointer<ProviderContainer> container, QString pageId)
{
    if (container)
        co_await showHelpPage(container.data(), std::move(pageId));
}

// The reset always runs once started. The sheet is closed and the done notice shown only if the
// container survived and sheet sheetId is still open. If the learner already closed it, no notice
// appears.
QCoro::Task<void> helpPageResetTutorials(QPointer<ProviderContainer> container, int sheetId)
{
    if (!container)
        co_return;
    const auto repository = container->read(tutorialRepositoryProvider);
    co_await repository->resetAll();
    // resetAll() suspends, and the container may be destroyed meanwhile; the QPointer then reads
    // null.
    if (!container)
        co_return;
    const auto presenter = container->read(helpSheetPresenterProvider);
    if (!presenter->isOpen(sheetId))
        co_return;
    presenter->close(sheetId);
    presenter->notify(container->read(appLocalizationsProvider)->message(QStringLiteral("resetTutorialDoneMsg")),
                      kResetTutorialNoticeMs);
}

} // namespace

QCoro::Task<void> showHelpPage(ProviderContainer *container, QString pageId)
{
    QPointer<ProviderContainer> c(container);
    const QString language = uiLanguageCode(c->read(appLocaleProvider));
    const auto page = c->read(helpRepositoryProvider)->page(pageId, language);
    const auto presenter = c->read(helpSheetPresenterProvider);
    // Nothing is shown, and the task completes at once, when the page is unknown, its HTML is
    // empty or no host is mounted.
    if (!page || page->html.isEmpty() || !presenter->hasHost())
        co_return;
    const auto texts = c->read(appLocalizationsProvider);
    HelpSheetRequest request;
    request.title = page->title;
    request.html = page->html;
    request.context = currentLessonContext(*c);
    // The actions must close their own sheet, so they capture the id that show() will give this
    // request: the presenter's next id.
    const int sheetId = presenter->nextId();
    request.actions = {
        {QStringLiteral("contactFormButton"), LessonAction{texts->message(QStringLiteral("contactButton")), [c, sheetId] {
             if (!c)
                 return;
             // The chat, or the notice that it cannot open, shows under a modal sheet: the sheet
             // gives way first.
             const auto sheets = c->read(helpSheetPresenterProvider);
             if (sheets->isOpen(sheetId))
                 sheets->close(sheetId);
             startDetached(openCrispSupport(c.data(), c));
         }}},
        {QStringLiteral("resetTutorial"), LessonAction{texts->message(QStringLiteral("resetTutorialBtn")),
                                                       [c, sheetId] { startDetached(helpPageResetTutorials(c, sheetId)); }}},
    };
    co_await presenter->show(std::move(request));
}

HelpPageOpener helpPagesOpener(ProviderContainer &container)
{
    QPointer<ProviderContainer> c(&container);
    return HelpPageOpener([c](QString pageId) { return helpPageOpen(c, std::move(pageId)); });
}

} // namespace tolva
