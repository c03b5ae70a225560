/*
 * Maps a language code to a localised language name, and puts a language name into a text with its
 * first letter cased to fit its place. languageLabel gives the long running-text name for six
 * codes and falls back to languageTitle for the rest. languageTitle covers twelve codes and
 * returns any other code unchanged. withLanguageName replaces each occurrence of a placeholder
 * with the name. For sentence-cased interface languages it upper- or lower-cases the name's first
 * letter according to whether the text before it, with tags stripped, ends a sentence. The
 * AppLocalizations overload only reduces the interface language to a casing rule and delegates to
 * the string overload.
 */
#include "l10n/language_labels.h"

#include <QRegularExpression>

namespace tolva {

QString languageLabel(const AppLocalizations &texts, const QString &code)
{
    if (code == u"fr")
        return texts.text<"lngNameLong_fr">();
    if (code == u"en")
        return texts.text<"lngNameLong_en">();
    if (code == u"es")
        return texts.text<"lngNameLong_es">();
    if (code == u"it")
        return texts.text<"lngNameLong_it">();
    if (code == u"de")
        return texts.text<"lngNameLong_de">();
    if (code == u"pt")
        return texts.text<"lngNameLong_pt">();
    // Codes without a long form, such as "ru" or "zh", get the title instead.
    return languageTitle(texts, code);
}

QString languageTitle(const AppLocalizations &texts, const QString &code)
{
    if (code == u"fr")
        return texts.text<"language_fr">();
    if (code == u"en")
        return texts.text<"language_en">();
    if (code == u"es")
        return texts.text<"language_es">();
    if (code == u"it")
        return texts.text<"language_it">();
    if (code == u"de")
        return texts.text<"language_de">();
    if (code == u"pt")
        return texts.text<"language_pt">();
    if (code == u"ru")
        return texts.text<"language_ru">();
    if (code == u"zh")
        return texts.text<"language_zh">();
    if (code == u"ja")
        return texts.text<"language_ja">();
    if (code == u"ko")
        return texts.text<"language_ko">();
    if (code == u"ar")
        return texts.text<"language_ar">();
    if (code == u"pl")
        return texts.text<"language_pl">();
    // Any code not listed comes back as given, so the caller shows the raw code.
    return code;
}

namespace {

// Whether what comes before a place in `text` ends a sentence (or there is nothing before it).
bool startsSentence(QStringView before)
{
    // Compiled once. It removes every span between angle brackets, so a placeholder right after
    // "<b>" is judged by the text before the tag.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString plain = before.toString();
    plain.remove(tag);
    const QString trimmed = plain.trimmed();
    // Nothing but blanks or markup before the place counts as the start of a sentence; for example
    // "  <b>" becomes "" and gives true.
    if (trimmed.isEmpty())
        return true;
    const QChar last = trimmed.back();
    // The inverted marks open a Spanish sentence, so a name right after "¿" is capitalised. After
    // "Votre " the last character is 'e', which gives false and a lower-case letter.
    return last == u'.' || last == u'!' || last == u'?' || last == u'\u00BF' || last == u'\u00A1' || last == u'\u2026';
}

} // namespace

QString withLanguageName(const AppLocalizations &texts, QString text, const QString &placeholder, const QString &name)
{
    const UiLanguage ui = texts.language();
    const bool casedBySentence = ui == UiLanguage::Fr || ui == UiLanguage::Es || ui == UiLanguage::It || ui == UiLanguage::Pt
                                 || ui == UiLanguage::Pl;
    // "fr" stands for every sentence-cased language, because the string overload only tests
    // membership in its list; "en" stands for the rest, whose names are left as written.
    return withLanguageName(casedBySentence ? QStringLiteral("fr") : QStringLiteral("en"), std::move(text), placeholder, name);
}

QString withLanguageName(const QString &uiLanguage, QString text, const QString &placeholder, const QString &name)
{
    static const QStringList sentenceCased = {QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt"),
                                              QStringLiteral("pl")};
    const bool casedBySentence = !name.isEmpty() && sentenceCased.contains(uiLanguage);
    if (placeholder.isEmpty())
        return text;
    qsizetype at = 0;
    while ((at = text.indexOf(placeholder, at)) >= 0) {
        QString shown = name;
        if (casedBySentence) {
            const QString first = shown.left(1);
            // The prefix already holds earlier replacements. With name "Anglais", "%1. %1 ou votre
            // %1" becomes "Anglais. Anglais ou votre anglais": the second copy follows ".", and
            // the third follows "e".
            shown.replace(0, 1, startsSentence(QStringView(text).left(at)) ? first.toUpper() : first.toLower());
        }
        text.replace(at, placeholder.size(), shown);
        // Continuing after the inserted name means a name that contains the placeholder is not
        // replaced again.
        at += shown.size();
    }
    return text;
}

} // namespace tolva
