/*
 * Parses plural choices written as "{name, plural, form{text} ...}" in texts read at run time, and
 * resolves them. parseChoice reads one choice at a brace and returns its name, its forms and where
 * it ends. choosePluralForms walks the braces of a text and asks countOf for each choice's count.
 * It picks a form with choosePluralForm and resolves the chosen form's text recursively.
 * pluralChoicesOf uses the same parser to list the choices, each parent before the choices nested
 * in its forms. A brace that does not begin a readable choice, such as a "{count}" placeholder, is
 * left in the text.
 */
#include "l10n/plural_text.h"

namespace tolva {

using l10n_data::PluralForm;

namespace {

struct Form {
    QString name; // "=0", "one", ...
    QString text;
};

struct ParsedChoice {
    QString name;
    std::vector<Form> forms;
    qsizetype end = 0; // just after the closing brace
};

// "=0" and "zero" both map to Zero, so they are chosen alike. An unrecognised name makes
// parseChoice reject the whole choice.
std::optional<PluralForm> formOf(const QString &name)
{
    if (name == u"=0" || name == u"zero")
        return PluralForm::Zero;
    if (name == u"one")
        return PluralForm::One;
    if (name == u"two")
        return PluralForm::Two;
    if (name == u"few")
        return PluralForm::Few;
    if (name == u"many")
        return PluralForm::Many;
    if (name == u"other")
        return PluralForm::Other;
    return std::nullopt;
}

void skipBlanks(const QString &s, qsizetype &i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
}

bool isNameChar(QChar c, bool first)
{
    // Names use ASCII letters, underscores and, after the first character, digits; any other
    // character ends the name.
    return c == u'_' || (c.unicode() < 128 && (c.isLetter() || (!first && c.isDigit())));
}

// A plural choice starting at the brace at `start`; none when the text there is not one (a
// placeholder, or a choice that cannot be read).
std::optional<ParsedChoice> parseChoice(const QString &s, qsizetype start)
{
    qsizetype i = start + 1;
    skipBlanks(s, i);
    const qsizetype nameStart = i;
    while (i < s.size() && isNameChar(s[i], i == nameStart))
        ++i;
    // "{1}" or "{ }" gives no name and is not a choice.
    if (i == nameStart)
        return std::nullopt;
    ParsedChoice choice;
    choice.name = s.mid(nameStart, i - nameStart);
    skipBlanks(s, i);
    // A placeholder such as "{count}" stops here, because its name is followed by '}' rather than
    // ','.
    if (i >= s.size() || s[i] != u',')
        return std::nullopt;
    ++i;
    skipBlanks(s, i);
    if (s.mid(i, 6) != u"plural")
        return std::nullopt;
    i += 6;
    skipBlanks(s, i);
    if (i >= s.size() || s[i] != u',')
        return std::nullopt;
    ++i;
    for (;;) {
        skipBlanks(s, i);
        if (i >= s.size())
            return std::nullopt;
        if (s[i] == u'}') {
            choice.end = i + 1;
            break;
        }
        const qsizetype formStart = i;
        // A form name runs until a blank or a brace, so "one{" and "one {" are read alike.
        while (i < s.size() && !s[i].isSpace() && s[i] != u'{' && s[i] != u'}')
            ++i;
        const QString form = s.mid(formStart, i - formStart);
        if (!formOf(form))
            return std::nullopt;
        skipBlanks(s, i);
        if (i >= s.size() || s[i] != u'{')
            return std::nullopt;
        const qsizetype textStart = ++i;
        // Depth counting lets a form hold placeholders and nested choices. For "one{{n} item}" the
        // depth goes 1, 2, 1, 0.
        int depth = 1;
        while (i < s.size() && depth > 0) {
            if (s[i] == u'{')
                ++depth;
            else if (s[i] == u'}')
                --depth;
            ++i;
        }
        if (depth != 0)
            return std::nullopt;
        // i is just past the form's closing brace, so the text taken leaves that brace out.
        choice.forms.push_back({form, s.mid(textStart, i - 1 - textStart)});
    }
    // "other" is required, because choosePluralForm falls back to it and the caller dereferences
    // the form it finds without a check.
    const bool hasOther = std::any_of(choice.forms.begin(), choice.forms.end(), [](const Form &f) { return f.name == u"other"; });
    if (!hasOther)
        return std::nullopt;
    return choice;
}

} // namespace

PluralForm choosePluralForm(UiLanguage language, qint64 n, const std::function<bool(PluralForm)> &has)
{
    if (n == 0 && has(PluralForm::Zero))
        return PluralForm::Zero;
    // Exactly 1 never reaches the language category; without a "one" form it takes "other", never
    // the zero form.
    if (n == 1)
        return has(PluralForm::One) ? PluralForm::One : PluralForm::Other;
    const PluralForm category = pluralCategory(language, n);
    // A Zero category is never used here; the zero form is reached only through the exact-0 test
    // above.
    if (category != PluralForm::Zero && has(category))
        return category;
    // For example, a count in category Two with the forms one, few and other takes few.
    if (category == PluralForm::Two && has(PluralForm::Few))
        return PluralForm::Few;
    return PluralForm::Other;
}

QString choosePluralForms(const QString &text, UiLanguage language, const std::function<std::optional<qint64>(const QString &)> &countOf)
{
    QString out;
    qsizetype copied = 0;
    // After a choice, i is set to its end minus one, so the next search starts just past the
    // choice, and braces inside it are not scanned here.
    for (qsizetype i = text.indexOf(u'{'); i >= 0; i = text.indexOf(u'{', i + 1)) {
        const std::optional<ParsedChoice> choice = parseChoice(text, i);
        if (!choice)
            continue;
        const std::optional<qint64> n = countOf(choice->name);
        // Without a count, the whole choice, nested braces included, is copied unchanged by the
        // final append or the next copy.
        if (!n) {
            i = choice->end - 1;
            continue;
        }
        const auto find = [&](PluralForm wanted) {
            return std::find_if(choice->forms.begin(), choice->forms.end(), [&](const Form &f) { return formOf(f.name) == wanted; });
        };
        const PluralForm chosen = choosePluralForm(language, *n, [&](PluralForm f) { return find(f) != choice->forms.end(); });
        out += QStringView(text).mid(copied, i - copied);
        // The chosen form always exists, since has() confirmed it or it is "other". Its text is
        // resolved again for nested choices.
        out += choosePluralForms(find(chosen)->text, language, countOf);
        copied = choice->end;
        i = choice->end - 1;
    }
    // Copies whatever follows the last resolved choice.
    out += QStringView(text).mid(copied);
    return out;
}

std::optional<std::vector<PluralChoice>> pluralChoicesOf(const QString &text)
{
    std::vector<PluralChoice> out;
    for (qsizetype i = text.indexOf(u'{'); i >= 0; i = text.indexOf(u'{', i + 1)) {
        qsizetype j = i + 1;
        skipBlanks(text, j);
        while (j < text.size() && isNameChar(text[j], false))
            ++j;
        skipBlanks(text, j);
        // A name followed by a comma means a choice was intended. If it cannot be parsed, the
        // whole result is none, while "{count}" is simply skipped.
        const bool looksLikeChoice = j < text.size() && text[j] == u',';
        const std::optional<ParsedChoice> choice = parseChoice(text, i);
        if (!choice) {
            if (looksLikeChoice)
                return std::nullopt;
            continue;
        }
        PluralChoice entry{choice->name, {}};
        for (const Form &f : choice->forms)
            entry.forms << f.name;
        out.push_back(std::move(entry));
        // Choices nested in each form are listed after their parent, in form order; a failure
        // inside any form fails the whole text.
        for (const Form &f : choice->forms) {
            const auto inner = pluralChoicesOf(f.text);
            if (!inner)
                return std::nullopt;
            out.insert(out.end(), inner->begin(), inner->end());
        }
        i = choice->end - 1;
    }
    return out;
}

std::optional<UiLanguage> uiLanguageOf(const QString &code)
{
    static const std::pair<const char16_t *, UiLanguage> codes[] = {{u"de", UiLanguage::De}, {u"en", UiLanguage::En}, {u"es", UiLanguage::Es},
                                                                    {u"fr", UiLanguage::Fr}, {u"it", UiLanguage::It}, {u"pl", UiLanguage::Pl},
                                                                    {u"pt", UiLanguage::Pt}};
    // Only the exact lower-case code matches; "DE" or "de_DE" gives none.
    for (const auto &[c, language] : codes)
        if (code == QStringView(c))
            return language;
    return std::nullopt;
}

} // namespace tolva
