#pragma once

// The message tables for QML. Plain texts are properties of `texts` (bindings follow the
// interface language by themselves):
//     text: Messages.texts.cancel
// Messages with arguments go through `text(key, args)`; name `language` in the binding so
// that it is evaluated again when the language changes:
//     text: Messages.language, Messages.text("homeCardReview", [count])

#include "core/state/provider_container.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace tolva {

// Generated (message_texts.h), in a QML module of its own; this header does not include it, so
// that a new message compiles nothing that includes this one (its moc is built in messages.cpp).
class MessageTexts;

class Messages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // One for the process, following the interface language of the mounted container.
    static Messages *create(QQmlEngine *, QJSEngine *);

private:
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(tolva::MessageTexts *texts READ texts CONSTANT)
public:
    // Follows the interface locale of the container (by default the mounted tree's container);
    // without one it shows English until a container is set or setLocale is called.
    explicit Messages(QObject *parent, ProviderContainer *container = nullptr);

    // Follows the interface locale of this container from now on (none: stops following).
    // The start-up calls it each time it builds the state container.
    void setContainer(ProviderContainer *container);

    QString language() const { return _table->localeName(); }
    MessageTexts *texts() const { return _texts; }
    const AppLocalizations &table() const { return *_table; }

    // Shows the table of the locale's language, or English when it is not one of the seven.
    void setLocale(const QLocale &locale);

    Q_INVOKABLE QString text(const QString &key, const QVariantList &args = {}) const;

signals:
    void languageChanged();

private:
    void fillTexts();

    std::unique_ptr<AppLocalizations> _table;
    MessageTexts *_texts;
    QPointer<ProviderContainer> _container;
    ProviderSubscription _localeSubscription;
};

} // namespace tolva
