/*
 * Loads the help pages file on first use, checks its shape, and serves a page's title and HTML in
 * a requested language with fallbacks. The parsed document is kept as ordered JSON. Every failure
 * surfaces as a StateError or FormatError exception rather than a partial result.
 */
#include "features/help/help_repository.h"

#include "core/errors.h"

#include <QFile>

namespace tolva {

HelpRepository::HelpRepository(QString path)
    : _path(std::move(path))
{
}

// _loaded is set only after every check passes, so a failed load caches nothing and the next
// page() call reads the file again.
void HelpRepository::ensureLoaded()
{
    if (_loaded)
        return;
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("pages d'aide introuvables : ") + _path);
    // Parsing without exceptions yields a discarded value on bad JSON, which is turned into
    // FormatError below.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (doc.is_discarded())
        throw FormatError(QStringLiteral("pages d'aide : JSON illisible"));
    if (!doc.is_object())
        throw FormatError(QStringLiteral("pages d'aide : un objet est attendu"));
    for (const auto &[id, entries] : doc.items()) {
        if (!entries.is_object())
            throw FormatError(QStringLiteral("pages d'aide : la page %1 n'est pas un objet").arg(QString::fromStdString(id)));
    }
    _pages = std::move(doc);
    _loaded = true;
}

std::optional<HelpPage> HelpRepository::page(const QString &id, const QString &languageCode)
{
    ensureLoaded();
    const auto it = _pages.find(id.toStdString());
    if (it == _pages.end())
        return std::nullopt;
    const nlohmann::ordered_json *entry = nullptr;
    // Tried in order: the requested code, then "en", then "fr". The first one present wins even if
    // it is not an object, and such an entry then gives none.
    for (const QString &code : {languageCode, QStringLiteral("en"), QStringLiteral("fr")}) {
        const auto found = it->find(code.toStdString());
        if (found != it->end()) {
            entry = &*found;
            break;
        }
    }
    if (!entry || !entry->is_object())
        return std::nullopt;
    // A missing key gives an empty string and a present non-string throws FormatError; strings are
    // trimmed.
    const auto text = [&](const char *key) {
        const auto v = entry->find(key);
        if (v == entry->end())
            return QString();
        if (!v->is_string())
            throw FormatError(QStringLiteral("pages d'aide : \"%1\" de la page %2 n'est pas un texte").arg(QLatin1String(key), id));
        return QString::fromStdString(v->get<std::string>()).trimmed();
    };
    return HelpPage{text("title"), text("html")};
}

const Provider<std::shared_ptr<HelpRepository>> helpRepositoryProvider(QStringLiteral("helpRepositoryProvider"),
                                                                       [](Ref &) { return std::make_shared<HelpRepository>(); });

} // namespace tolva
