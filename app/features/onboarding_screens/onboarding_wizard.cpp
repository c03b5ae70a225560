/*
 * Stateless helpers of the first-run wizard: the progress fraction for a page and account step,
 * the objective keys and their icon paths, the level code for a stored value, the
 * learning-language substitution in localised HTML, and the title/body split of a reassurance
 * card.
 */
#include "features/onboarding_screens/onboarding_wizard.h"

#include "core/utils/html_text.h"
#include "l10n/language_labels.h"

#include <QRegularExpression>

namespace tolva {

double onboardingProgress(int page, OnboardingAccountStep step)
{
    if (step == OnboardingAccountStep::success)
        return 1.0;
    // Half a page past the last question page: a fixed 0.85 there would move the bar back.
    if (page == onboarding_pages::account)
        return (onboarding_pages::account + 0.5) / onboarding_pages::count;
    // With count 9, page 0 gives 1/9 and whyDifferent (7) gives 8/9, while the account page gives
    // 8.5/9, so the bar still advances.
    return double(page + 1) / onboarding_pages::count;
}

QStringList onboardingObjectives(const QString &language)
{
    QStringList keys{QStringLiteral("travel"), QStringLiteral("speak"), QStringLiteral("business"), QStringLiteral("study"), QStringLiteral("exam")};
    // Only English adds the extra key, placed before "all" so "all" stays last.
    if (language == u"en")
        keys << QStringLiteral("sanvo");
    keys << QStringLiteral("all");
    return keys;
}

QString objectiveIconAsset(const QString &key)
{
    static const QString base = QStringLiteral("assets/icons/onboarding/ic_objective_");
    // Keys without an icon of their own borrow another file: the extra key uses the study icon,
    // "all" the varied one.
    if (key == u"sanvo")
        return base + QStringLiteral("study.png");
    if (key == u"all")
        return base + QStringLiteral("varied.png");
    return base + key + QStringLiteral(".png");
}

QString onboardingLevelCode(int value)
{
    for (const auto &level : kOnboardingLevels) {
        if (level.value == value)
            return QString::fromLatin1(level.code);
    }
    // Values between the stored steps, such as 1 or 3, find no row.
    return {};
}

QString withLearningLanguage(const AppLocalizations &texts, const QString &html, const QString &languageTitle)
{
    static const QRegularExpression mark(QStringLiteral("<span class=\"originalLngName\">.*?</span>"));
    // A character no message holds stands for the name until its place in the sentence is known.
    const QString placeholder(QChar(0xFDD0));
    QString text = html;
    // The non-greedy match keeps two marks in one message separate. withLanguageName then places
    // the escaped title, and stripHtml removes the remaining markup.
    text.replace(mark, placeholder);
    return stripHtml(withLanguageName(texts, text, placeholder, languageTitle.toHtmlEscaped()));
}

BenefitCardText benefitCardText(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    // An open of 0 (leading bracket) or -1 (no bracket) gives no title; "Fast (10 min)" gives
    // title "Fast" and body "(10 min)".
    if (open <= 0)
        return {QString(), text};
    return {text.left(open).trimmed(), text.mid(open).trimmed()};
}

} // namespace tolva
