/*
 * Maps a language code to its localised name by exact comparison with a fixed set of codes; codes
 * outside the set fall through instead of failing.
 */
#include "features/localization/language_labels.h"

namespace tolva {

QString languageLabel(const AppLocalizations &texts, const QString &code)
{
    if (code == u"fr")
        return texts.lngNameLong_fr();
    if (code == u"en")
        return texts.lngNameLong_en();
    if (code == u"es")
        return texts.lngNameLong_es();
    if (code == u"it")
        return texts.lngNameLong_it();
    if (code == u"de")
        return texts.lngNameLong_de();
    if (code == u"pt")
        return texts.lngNameLong_pt();
    // Only six languages have a running-text form; any other code, for example "ru", gets its
    // title, and one such as "sv" ends as the code itself.
    return languageTitle(texts, code);
}

QString languageTitle(const AppLocalizations &texts, const QString &code)
{
    if (code == u"fr")
        return texts.language_fr();
    if (code == u"en")
        return texts.language_en();
    if (code == u"es")
        return texts.language_es();
    if (code == u"it")
        return texts.language_it();
    if (code == u"de")
        return texts.language_de();
    if (code == u"pt")
        return texts.language_pt();
    if (code == u"ru")
        return texts.language_ru();
    if (code == u"zh")
        return texts.language_zh();
    if (code == u"ja")
        return texts.language_ja();
    if (code == u"ko")
        return texts.language_ko();
    if (code == u"ar")
        return texts.language_ar();
    if (code == u"pl")
        return texts.language_pl();
    // There is no case folding or canonicalisation, so "FR" or "fr_CA" come back unchanged.
    return code;
}

} // namespace tolva
