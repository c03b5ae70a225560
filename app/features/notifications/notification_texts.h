#pragma once

// The texts of local reminders: one table per language, shipped as JSON under
// assets/notifications/, with placeholders written as a name between braces. Tables are read
// once per process.

#include "core/state/provider_container.h"
#include "features/notifications/reminder_planner.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace tolva {

class AppLocalizations;

class NotificationStrings {
public:
    NotificationStrings(QHash<QString, QString> strings, QString lang)
        : _strings(std::move(strings))
        , _lang(std::move(lang))
    {
    }

    // The table of `lang`; English for a language without one. Throws when the file is
    // missing or is not a JSON object.
    static QCoro::Task<std::shared_ptr<const NotificationStrings>> load(QString lang);
    // The language whose table `lang` reads.
    static QString tableLanguage(const QString &lang);

    // The text of `key` with its placeholders filled, as plain text; none without the key.
    std::optional<QString> resolve(const QString &key, const NotifArgs &replacements = {}) const;
    const QString &lang() const { return _lang; }

private:
    QHash<QString, QString> _strings;
    QString _lang;
};

using NotificationStringsPtr = std::shared_ptr<const NotificationStrings>;

// The table of the interface language.
extern const FutureProvider<NotificationStringsPtr> notificationStringsProvider;

// The learning language's name in the interface language (the "lngName" placeholder).
QString notificationLanguageName(const AppLocalizations &l10n, const QString &targetLanguage);

} // namespace tolva
