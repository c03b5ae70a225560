/*
 * Holds the current AppLocalizations table and copies its plain texts into MessageTexts for QML.
 * The constructor starts with the English table and fills the texts, then subscribes to the
 * container's appLocaleProvider. Each locale change is resolved to an interface locale. Only when
 * its language code differs from the table's does setLocale swap the table, refill the texts and
 * emit languageChanged. create builds one instance, parented to the application, and re-points it
 * whenever ProviderScope reports a new container.
 */
#include "l10n/messages.h"

#include "l10n/message_texts.h"

#include "core/state/provider_scope.h"
#include "features/localization/app_locale.h"
#include "core/qml_singleton.h"

namespace tolva {

Messages::Messages(QObject *parent, ProviderContainer *container)
    : QObject(parent)
    , _table(std::make_unique<AppLocalizationsEn>())
    , _texts(new MessageTexts(this))
{
    // Filled before any container is set, so the texts hold English even when there is no
    // container.
    fillTexts();
    setContainer(container ? container : ProviderScope::current());
}

void Messages::setContainer(ProviderContainer *container)
{
    // Closed first, so locale changes of the previous container no longer reach this object.
    _localeSubscription.close();
    _container = container;
    if (container)
        _localeSubscription = container->listen(appLocaleProvider, [this](const QLocale &locale) { setLocale(locale); }, true);
}

void Messages::setLocale(const QLocale &locale)
{
    const QLocale resolved = resolveInterfaceLocale({locale});
    // Compared by language code only, so two locales that resolve to the same language keep the
    // current table.
    if (QLocale::languageToCode(resolved.language()) == _table->localeName())
        return;
    _table = lookupAppLocalizations(resolved);
    fillTexts();
    emit languageChanged();
}

QString Messages::text(const QString &key, const QVariantList &args) const
{
    return _table->message(key, args);
}

void Messages::fillTexts()
{
    std::array<QString, MessageTexts::count> values;
    for (int i = 0; i < MessageTexts::count; ++i)
        values[i] = _table->message(QLatin1String(MessageTexts::keys[i]));
    _texts->setValues(std::move(values));
}

Messages *Messages::create(QQmlEngine *, QJSEngine *)
{
    // A function-local static is initialised once, so every later create call returns this same
    // object.
    static Messages *const one = [] {
        auto *messages = new Messages(QCoreApplication::instance(), ProviderScope::current());
        ProviderScope::follow([messages](ProviderContainer *c) { messages->setContainer(c); });
        return messages;
    }();
    return sharedQmlSingleton(one);
}

} // namespace tolva

// Built here, where MessageTexts is complete.
#include "moc_messages.cpp"
