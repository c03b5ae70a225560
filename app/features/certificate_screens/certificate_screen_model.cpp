/*
 * Drives the certificate screen from two watched providers: the account state decides between
 * loading and the connect card, and the saved name between the name form and the ready buttons.
 * Each user action runs as one detached coroutine through start, which replaces the running
 * OneShot that tests wait on. Coroutines hold the model through QPointer and the container through
 * its handle, and check them after awaits since either may be gone. busy blocks a second preview
 * or e-mail while one runs.
 */
#include "features/certificate_screens/certificate_screen_model.h"

#include "features/account/credential_store.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "core/log.h"
#include "core/network/url_policy.h"
#include "features/device_settings/global_param_store.h"
#include "features/product/external_links.h"
#include "core/utils/html_text.h"
#include "features/localization/app_locale.h"
#include "features/account/account_session.h"
#include "l10n/language_labels.h"
#include "features/sync/sync_controller.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <QMetaMethod>

namespace tolva {

CertificateScreenModel::CertificateScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Set from the start, so running() taken before any action has nothing to wait for; start
    // replaces it for each step.
    _running.set();
    if (!hasContainer())
        return;
    watch(accountStateProvider, [this](const AsyncValue<AccountState> &v) {
        const AccountState *state = v.valueOrNull();
        // A reload that still holds an earlier value counts as known, so the screen does not fall
        // back to loading.
        _accountKnown = !v.isLoading() || state;
        // Only a non-empty e-mail counts as an account.
        _hasAccount = state && state->email && !state->email->isEmpty();
        emit changed();
    });
    watch(savedCertificateNameProvider, [this](const AsyncValue<std::optional<QString>> &v) {
        const std::optional<QString> *name = v.valueOrNull();
        // An error counts as known with no name, which sends phase to the name form rather than
        // leaving it loading.
        _nameKnown = name || v.hasError();
        _savedName = name ? *name : std::nullopt;
        emit changed();
    });
}

// Account checks come first: loading until the account is known, connect without one, then loading
// until the name is known, form when it is empty, ready otherwise.
QString CertificateScreenModel::phase() const
{
    if (!_accountKnown)
        return QStringLiteral("loading");
    if (!_hasAccount)
        return QStringLiteral("connect");
    if (!_nameKnown)
        return QStringLiteral("loading");
    return _savedName && !_savedName->isEmpty() ? QStringLiteral("ready") : QStringLiteral("form");
}

void CertificateScreenModel::connectAccount()
{
    if (const RouterPtr router = read(routerProvider))
        router->pushPage(QStringLiteral("/settings/account"));
}

void CertificateScreenModel::start(QCoro::Task<void> task)
{
    _running = OneShot<>();
    startDetached(settingWhenDone(std::move(task), _running));
}

void CertificateScreenModel::saveName(const QString &text)
{
    const QString name = text.trimmed();
    // Whitespace-only input is ignored and no question is asked.
    if (name.isEmpty())
        return;
    start(confirmAndSave(QPointer<CertificateScreenModel>(this), name));
}

void CertificateScreenModel::answerConfirm(bool confirmed, int question)
{
    _confirm.answer(confirmed, question);
}

QCoro::Task<void> CertificateScreenModel::confirmAndSave(QPointer<CertificateScreenModel> self, QString name)
{
    // Texts are read before any await, while self is known to be alive.
    const auto texts = modelTexts(*self);
    // The question is opened before the signal is emitted, so an answer given during the emit
    // reaches this wait.
    OneShot<bool> answer = self->_confirm.ask();
    // Without a view to show it, the question is declined at once.
    if (!self->isSignalConnected(QMetaMethod::fromSignal(&CertificateScreenModel::confirmRequested)))
        self->_confirm.answer(false);
    emit self->confirmRequested(texts->message(QStringLiteral("learningCertificate")),
                                stripHtml(texts->message(QStringLiteral("confirmFullNameMsg"), {name})), texts->message(QStringLiteral("yes")),
                                texts->message(QStringLiteral("cancel")), self->_confirm.number());
    const bool confirmed = co_await answer.wait();
    if (!confirmed || !self)
        co_return;
    // The container is taken only after the wait and checked, since it may be gone by then.
    QPointer<ProviderContainer> c(self->containerHandle());
    if (!c)
        co_return;
    co_await c->read(certificateRepositoryProvider)->saveFullName(name);
    // Invalidated only if both still exist, so the watched name provider yields the stored name
    // and phase can move to ready.
    if (self && c)
        c->invalidate(savedCertificateNameProvider);
}

// Collects the language labels, locale and account e-mail before asking the repository for the
// figures; a missing e-mail or name becomes an empty string.
QCoro::Task<CertificateParams> CertificateScreenModel::buildParams(QPointer<ProviderContainer> c)
{
    if (!c)
        throw StateError(QStringLiteral("certificat sans conteneur d'état"));
    const auto texts = c->read(appLocalizationsProvider);
    const QString original = certificateLanguageName(languageLabel(*texts, c->read(targetLanguageProvider)));
    // Only the language part of the locale name: "fr_FR" gives "fr".
    const QString translation = c->read(appLocaleProvider).name().section(QLatin1Char('_'), 0, 0);
    const auto repository = c->read(certificateRepositoryProvider);
    const auto settings = c->read(settingsRepositoryProvider);
    const auto store = c->read(globalParamStoreProvider);
    const QString email = (co_await readAccountEmail(*settings, *store)).value_or(QString());
    const QString name = (co_await repository->savedFullName()).value_or(QString());
    co_return co_await repository->buildParams(email, name, original, translation);
}

void CertificateScreenModel::preview()
{
    if (_busy)
        return;
    start(runPreview(QPointer<CertificateScreenModel>(this)));
}

QCoro::Task<void> CertificateScreenModel::runPreview(QPointer<CertificateScreenModel> self)
{
    // busy is raised before the first await, so a second tap is refused while this runs.
    self->_busy = true;
    emit self->changed();
    QPointer<ProviderContainer> c(self->containerHandle());
    try {
        const CertificateParams params = co_await buildParams(c);
        if (self && c) {
            emit self->snackRequested(c->read(appLocalizationsProvider)->message(QStringLiteral("certificateLoadingTime")), 4000);
            // The query holds the learner's name and e-mail: the log keeps only the page.
            const QUrl uri = params.previewUri(c->read(appConfigProvider).utilityServerUrl);
            logInfo(QStringLiteral("certificate"), QStringLiteral("Aperçu du certificat : ") + urlForLog(uri));
            co_await openExternalUrl(uri.toString(QUrl::FullyEncoded));
        }
    } catch (...) {
        // Whatever the browser does is outside the application; a failure is not reported.
    }
    // busy is cleared whatever happened in the try, but only when the model still exists.
    if (self) {
        self->_busy = false;
        emit self->changed();
    }
}

void CertificateScreenModel::email()
{
    if (_busy)
        return;
    start(runEmail(QPointer<CertificateScreenModel>(this)));
}

QCoro::Task<void> CertificateScreenModel::runEmail(QPointer<CertificateScreenModel> self)
{
    self->_busy = true;
    emit self->changed();
    QPointer<ProviderContainer> c(self->containerHandle());
    // Texts are taken while the model is known to be alive; they build the result message after
    // the network awaits.
    const auto texts = modelTexts(*self);
    bool delivered = false;
    QString email;
    try {
        const CertificateParams params = co_await buildParams(c);
        email = params.email;
        QUrl uri(c ? c->read(appConfigProvider).utilityServerUrl : QString());
        uri.setPath(uri.path() + kCertificateEmailPath);
        delivered = co_await sendCertificateEmail(uri, params.toFields());
    } catch (...) {
        delivered = false;
    }
    // If the model was destroyed meanwhile, nothing is shown and busy is left as it was.
    if (!self)
        co_return;
    // The success text carries the address the figures were built with, HTML removed.
    const QString text = delivered ? stripHtml(texts->message(QStringLiteral("certificateDeliveredMsg"), {email}))
                                   : texts->message(QStringLiteral("certificateDeliveryFailureMsg"));
    emit self->messageRequested(texts->message(QStringLiteral("learningCertificate")), text, texts->message(QStringLiteral("close")));
    self->_busy = false;
    emit self->changed();
}

} // namespace tolva
