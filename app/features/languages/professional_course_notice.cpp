/*
 * Shows one-time notices about courses this app does not teach. Each path checks its key through
 * NoticeSeen and records it through NoticeMark before the dialog opens. Because the container is
 * held only through a QPointer, each path checks after its awaits that the host screen and the
 * container still exist. The specialized-app notice is keyed on the joined course codes. The
 * in-place notice uses one fixed key and takes its course from the previous app's recorded version
 * or from the name of its first legacy database file. The device variants keep all keys in one
 * semicolon-joined global parameter.
 */
#include "features/languages/professional_course_notice.h"

#include "features/legacy_import/legacy_import_keys.h"
#include "features/legacy_import/legacy_tolvadb_locator.h"
#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "features/crisp_support/crisp_support.h"
#include "l10n/app_localizations_provider.h"

#include <QPointer>

namespace tolva {

namespace {
// The cancel button is "contact us": it opens the support chat while the container lives.
QCoro::Task<void> showNoticeDialog(NoticeHost host, QPointer<ProviderContainer> container, QString title, QString body,
                                   QString confirm, QString cancel)
{
    const std::optional<bool> answer = co_await host.dialog(std::move(title), std::move(body), std::move(confirm), std::move(cancel));
    // Only the cancel button gives false; confirming or dismissing does nothing further.
    if (answer == false && container) {
        co_await openCrispSupport(container.data(), container);
    }
}

bool hostMounted(const NoticeHost &host, const QPointer<ProviderContainer> &container)
{
    // A host without a mounted check counts as mounted for as long as the container lives.
    return container && (!host.mounted || host.mounted());
}
} // namespace

QCoro::Task<bool> showSpecializedAppNotice(NoticeHost host, ProviderContainer *container, SpecializedAppsInfo info,
                                           NoticeSeen seen, NoticeMark mark)
{
    // Without codes there is no notice and nothing is marked.
    if (info.codes.isEmpty())
        co_return false;
    QPointer<ProviderContainer> guard(container);
    // The key keeps the codes' order, so the same codes in another order count as a different
    // notice.
    const QString key = info.codes.join(QLatin1Char(','));
    if (co_await seen(key))
        co_return false;
    if (!hostMounted(host, guard))
        co_return false;
    const auto texts = guard->read(appLocalizationsProvider);
    // The label uses the first code and the first language, or an empty language when there is
    // none.
    const QString label = specializedAppLabel(*texts, info.codes.front(), info.languages.isEmpty() ? QString() : info.languages.front());
    const QString body = info.mixed ? texts->text<"specializedAppNoticeBodyMixed">(label) : texts->text<"specializedAppNoticeBody">(label);
    // Counted as shown before it shows: a second sign-in never repeats it.
    co_await mark(key);
    // Marking suspends, so the screen and the container are checked again before the dialog.
    if (!hostMounted(host, guard))
        co_return false;
    co_await showNoticeDialog(host, guard, texts->text<"specializedAppNoticeTitle">(label), body, texts->text<"specializedAppNoticeAction">(),
                              texts->text<"contactButton">());
    co_return true;
}

std::optional<InPlaceCourse> inPlaceCourseNotice(const std::optional<QString> &recorded, const QStringList &files)
{
    QString text;
    if (recorded)
        text = *recorded;
    else if (!files.isEmpty())
        text = files.front().startsWith(QLatin1String("tolvaDB_")) ? files.front().mid(8) : files.front();
    else
        return std::nullopt;
    // A "-lite" suffix of 5 characters is dropped: "en-varco-lite" becomes "en-varco".
    if (text.endsWith(QLatin1String("-lite")))
        text.chop(5);
    const QStringList parts = text.split(QLatin1Char('-'));
    // A plain language without a specialization gives no notice.
    if (parts.size() < 2)
        return std::nullopt;
    // The specialization keeps later dashes: "en-a-b" gives the language "en" and the
    // specialization "a-b".
    const InPlaceCourse course{parts.front(), parts.mid(1).join(QLatin1Char('-'))};
    if (isOfferedCourse(Course(course.language, course.specialization)))
        return std::nullopt;
    return course;
}

namespace {
// The keys of the notices shown, joined by semicolons.
const QString kNoticesSeen = QStringLiteral("specialized_notice_seen");
} // namespace

NoticeSeen deviceNoticeSeen(std::shared_ptr<GlobalParamStore> store)
{
    return [store](QString key) { return store->inSet(kNoticesSeen, QLatin1Char(';'), std::move(key)); };
}

NoticeMark deviceNoticeMark(std::shared_ptr<GlobalParamStore> store)
{
    return [store](QString key) { return store->addToSet(kNoticesSeen, QLatin1Char(';'), std::move(key)); };
}

QCoro::Task<void> maybeShowInPlaceCourseNotice(NoticeHost host, ProviderContainer *container)
{
    QPointer<ProviderContainer> guard(container);
    // A failure while reading the store, the version or the files is logged as a warning and the
    // notice is skipped; nothing is rethrown.
    std::exception_ptr error;
    try {
        const auto store = container->read(globalParamStoreProvider);
        const LegacyImportKeys legacy(*store);
        const std::optional<QString> recorded = co_await legacy.cordovaAppVersion();
        const auto notice = inPlaceCourseNotice(recorded, findSpecializedLegacyDbs());
        if (notice && hostMounted(host, guard)) {
            co_await showInPlaceCourseNotice(host, guard, *notice, deviceNoticeSeen(store), deviceNoticeMark(store));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        logWarn(QStringLiteral("in-place"), QStringLiteral("course notice skipped: ") + describeError(error).text);
    }
}

QCoro::Task<bool> showInPlaceCourseNotice(NoticeHost host, ProviderContainer *container, InPlaceCourse course,
                                          NoticeSeen seen, NoticeMark mark)
{
    QPointer<ProviderContainer> guard(container);
    if (co_await seen(kInPlaceNoticeKey))
        co_return false;
    // The key is marked before the mount check, so a screen that has already gone still uses up
    // the one showing.
    co_await mark(kInPlaceNoticeKey);
    if (!hostMounted(host, guard))
        co_return false;
    const auto texts = guard->read(appLocalizationsProvider);
    QString label = specializedAppLabel(*texts, course.specialization, course.language);
    // Only the first character is upper-cased; an empty label is left as it is.
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    co_await showNoticeDialog(host, guard, texts->text<"inPlaceCourseUnavailableTitle">(label), texts->text<"inPlaceCourseUnavailableBody">(),
                              texts->text<"specializedAppNoticeAction">(), texts->text<"contactButton">());
    co_return true;
}

} // namespace tolva
