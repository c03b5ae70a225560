/*
 * Reads a dialogue line's genre text to find its side, whether it is a comment, and its speaker.
 * It maps dialogue steps to and from their route segments and names through one table, and picks
 * avatars and display names for speakers. Unknown steps, segments and names all fall back to
 * audio.
 */
#include "features/dialogs_screens/dialog_line.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <utility>

namespace tolva {

namespace {

QString genreOf(const DialogLine &line)
{
    return line.card.card.genre.value_or(QString());
}

// Each step with its segment in locations and its name in the route table's arguments.
struct DialogStepNames {
    DialogMode mode;
    const char *segment;
    const char *name;
};
// Segment and name differ only for the two subtitle steps; for example, audioTrad is "audioTST" in
// locations and "audioTrad" in arguments.
constexpr std::array<DialogStepNames, 5> kDialogSteps{{
    {DialogMode::audio, "audio", "audio"},
    {DialogMode::audioOst, "audioOST", "audioOst"},
    {DialogMode::audioTrad, "audioTST", "audioTrad"},
    {DialogMode::chooseCard, "chooseCard", "chooseCard"},
    {DialogMode::finished, "finished", "finished"},
}};

} // namespace

bool DialogLine::isRight() const
{
    // This is a substring test, so "right" anywhere in the genre counts, as in "anna right".
    return genreOf(*this).contains(QStringLiteral("right"));
}

bool DialogLine::isComment() const
{
    // Only a genre that is exactly "comment" after trimming counts.
    return genreOf(*this).trimmed() == QStringLiteral("comment");
}

std::optional<QString> DialogLine::persona() const
{
    if (isComment())
        return std::nullopt;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Example: "  Anna   left " gives "Anna", while "left" alone leaves no words and yields none.
    QStringList words = genreOf(*this).trimmed().split(blanks, Qt::SkipEmptyParts);
    words.removeAll(QStringLiteral("left"));
    words.removeAll(QStringLiteral("right"));
    if (words.isEmpty())
        return std::nullopt;
    return words.join(QLatin1Char(' '));
}

QString routeSegment(DialogMode mode)
{
    for (const auto &step : kDialogSteps)
        if (step.mode == mode)
            return QString::fromLatin1(step.segment);
    return QStringLiteral("audio");
}

DialogMode dialogModeFromSegment(const std::optional<QString> &segment)
{
    // An absent or unknown segment opens the first step.
    if (segment)
        for (const auto &step : kDialogSteps)
            if (*segment == QLatin1String(step.segment))
                return step.mode;
    return DialogMode::audio;
}

QString dialogModeName(DialogMode mode)
{
    for (const auto &step : kDialogSteps)
        if (step.mode == mode)
            return QString::fromLatin1(step.name);
    return QStringLiteral("audio");
}

DialogMode dialogModeFromName(const QString &name)
{
    // Names are compared exactly, including case.
    for (const auto &step : kDialogSteps)
        if (name == QLatin1String(step.name))
            return step.mode;
    return DialogMode::audio;
}

std::optional<QString> personaAvatarAsset(const std::optional<QString> &persona, bool isRight)
{
    if (!persona)
        return std::nullopt;
    // The key is lowercased and trimmed, and "women" and "tommy" are folded, so " Tommy " maps to
    // "tom".
    QString key = persona->toLower().trimmed();
    if (key == QStringLiteral("women"))
        key = QStringLiteral("woman");
    else if (key == QStringLiteral("tommy"))
        key = QStringLiteral("tom");
    // The course's three recurring characters (Tommy is what Anna calls Tom), and two passers-by.
    static const QStringList pictured{QStringLiteral("anna"), QStringLiteral("tom"), QStringLiteral("lucy"),
                                      QStringLiteral("woman"), QStringLiteral("man")};
    if (!pictured.contains(key))
        return std::nullopt;
    // Sides are mirrored: a right-hand line uses the _left picture, so Anna on the right gives
    // "assets/dialog/anna_left.png".
    return QStringLiteral("assets/dialog/") + key + (isRight ? QStringLiteral("_left") : QStringLiteral("_right")) + QStringLiteral(".png");
}

QString dialogPersonaName(const AppLocalizations &texts, const QString &persona)
{
    const QString key = persona.toLower().trimmed();
    if (key == QLatin1String("man"))
        return texts.message(QStringLiteral("dialogPersonaMan"));
    if (key == QLatin1String("woman") || key == QLatin1String("women"))
        return texts.message(QStringLiteral("dialogPersonaWoman"));
    // Any other persona is shown as written, without trimming or lowercasing.
    return persona;
}

} // namespace tolva
