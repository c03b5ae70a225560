#pragma once

// Plural choices in texts read at run time (the reminders' tables), written as in the message
// tables: "{count, plural, =0{…} one{…} few{…} many{…} other{…}}", where a form may hold the
// text's placeholders ("{count}") and further choices. The form is chosen as the message tables
// choose theirs.

#include "l10n/app_localizations.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tolva {

// The form a count takes among those a text gives (`has` answers whether it gives one): the
// exact-zero form for 0 when given, "one" for exactly 1, else the language's CLDR category
// ("two" falling back to "few"), else "other".
l10n_data::PluralForm choosePluralForm(UiLanguage language, qint64 n, const std::function<bool(l10n_data::PluralForm)> &has);

// `text` with each plural choice replaced by the form its count takes. `countOf(name)` gives
// the count of a name, or none to leave that choice as it stands; a choice that cannot be read
// is left as it stands too.
QString choosePluralForms(const QString &text, UiLanguage language, const std::function<std::optional<qint64>(const QString &)> &countOf);

// The plural choices of a text, outermost first, with the names of their forms ("=0", "one",
// "few", "many", "other"...) in the order given; none when one of them cannot be read.
struct PluralChoice {
    QString name;
    QStringList forms;
};
std::optional<std::vector<PluralChoice>> pluralChoicesOf(const QString &text);

// The language of a table's code ("de", "en", "es", "fr", "it", "pl", "pt").
std::optional<UiLanguage> uiLanguageOf(const QString &code);

} // namespace tolva
