/*
 * Turns card-text HTML fragments into plain text or into styled runs, and bounds how much text a
 * screen is given. cardHtmlSpans finds tags with a regular expression and feeds, in document
 * order, the text before each tag and then the tag itself to a SpanBuilder. The builder keeps one
 * nesting counter per style and a stack of open spans, styles each piece from the counters at the
 * moment it arrives, and folds blanks and breaks; cleanEnd runs once, after the last text. The cap
 * functions and ShownTextLimit cut at a budget of UTF-16 units and mark the cut with an ellipsis,
 * and cardRunsToStyledText writes runs back as Qt styled text.
 */
#include "core/utils/html_text.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace tolva {

namespace {

const QColor kYellow(0xF8, 0xD6, 0x7F);
const QColor kRed(0xEB, 0x52, 0x4A);

enum class SpanKind { None, Highlight, Indication };

// Nesting depth per style: a piece is styled while any depth is above zero, so two nested "<b>"
// need two closings before text turns plain again.
struct Counters {
    int strong = 0;
    int b = 0;
    int italic = 0;
    int underline = 0;
    int strike = 0;
    int highlight = 0;
    int indication = 0;

    bool allZero() const
    {
        return strong == 0 && b == 0 && italic == 0 && underline == 0 && strike == 0 && highlight == 0
            && indication == 0;
    }
};

// A closing tag without an opening one leaves the counter at zero, so a stray "</i>" cannot cancel
// the next "<i>".
void step(int &counter, bool closing)
{
    if (closing)
        counter = std::max(0, counter - 1);
    else
        ++counter;
}

QString trimmedEnd(const QString &s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    return s.left(end);
}

QString trimmedStart(const QString &s)
{
    qsizetype start = 0;
    while (start < s.size() && s.at(start).isSpace())
        ++start;
    return s.mid(start);
}

class SpanBuilder {
public:
    explicit SpanBuilder(bool tappable)
        : _tappable(tappable)
    {
    }

    // Entities are decoded before blanks collapse, so "&nbsp;" folds together with the blanks
    // around it: "a &nbsp;\n b" becomes "a b".
    void emitText(const QString &raw)
    {
        static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
        QString piece = decodeHtmlEntities(raw);
        piece.replace(whiteSpace, QStringLiteral(" "));
        if (piece.isEmpty())
            return;
        // A lone blank is kept only between runs; at the start or right after a break it would
        // show as an indent.
        if (piece == QLatin1String(" ")) {
            if (!runs.empty() && !pendingBreak)
                runs.push_back(CardTextRun::plain(QStringLiteral(" ")));
            return;
        }
        // Several breaks in a row set one flag and give a single line-feed run, and a break before
        // any run gives none; the text after it loses its leading blank.
        if (pendingBreak) {
            if (!runs.empty()) {
                runs.push_back(CardTextRun::plain(QStringLiteral("\n")));
                piece = trimmedStart(piece);
            }
            pendingBreak = false;
        }
        runs.push_back(styledRun(piece));
    }

    // `name` arrives in lower case. Block elements add a break only when they close, so
    // "<p>a</p><p>b</p>" gives "a", "\n", "b".
    void applyTag(const QString &name, bool closing, const QString &attributes)
    {
        if (name == QLatin1String("strong")) {
            step(c.strong, closing);
        } else if (name == QLatin1String("b")) {
            step(c.b, closing);
        } else if (name == QLatin1String("em") || name == QLatin1String("i")) {
            step(c.italic, closing);
        } else if (name == QLatin1String("u")) {
            step(c.underline, closing);
        } else if (name == QLatin1String("s") || name == QLatin1String("strike") || name == QLatin1String("del")) {
            step(c.strike, closing);
        } else if (name == QLatin1String("span")) {
            // Every span is pushed, even one of kind None, so each "</span>" undoes exactly what
            // its own opening added; a "</span>" with nothing open is ignored.
            if (!closing) {
                const QString attrs = attributes.toLower();
                // The attributes are searched as one lower-cased string, and "highlighted" is
                // tested first, so a span that mentions both words counts as a highlight.
                const SpanKind kind = attrs.contains(QLatin1String("highlighted")) ? SpanKind::Highlight
                    : attrs.contains(QLatin1String("indication"))                  ? SpanKind::Indication
                                                                                   : SpanKind::None;
                spanStack.push_back(kind);
                counterOf(kind, +1);
            } else if (!spanStack.empty()) {
                counterOf(spanStack.back(), -1);
                spanStack.pop_back();
            }
        } else if (name == QLatin1String("br")) {
            pendingBreak = true;
        } else if (closing
                   && (name == QLatin1String("p") || name == QLatin1String("div") || name == QLatin1String("li")
                       || name == QLatin1String("ul") || name == QLatin1String("ol") || name == QLatin1String("tr")
                       || name == QLatin1String("h1") || name == QLatin1String("h2")
                       || name == QLatin1String("h3"))) {
            pendingBreak = true;
        }
    }

    // Trailing blank runs go and the last run loses its trailing blanks. A text without any
    // run (empty, only blanks or breaks) stays without runs.
    void cleanEnd()
    {
        // A run holding only "\n" is blank too, so a trailing break is removed here as well.
        while (!runs.empty() && trimmedEnd(runs.back().text).isEmpty())
            runs.pop_back();
        if (!runs.empty())
            runs.back().text = trimmedEnd(runs.back().text);
    }

    std::vector<CardTextRun> runs;

private:
    // SpanKind::None changes no counter; the others stop at zero.
    void counterOf(SpanKind kind, int delta)
    {
        if (kind == SpanKind::Highlight)
            c.highlight = std::max(0, c.highlight + delta);
        else if (kind == SpanKind::Indication)
            c.indication = std::max(0, c.indication + delta);
    }

    // The indication's yellow wins over the red of "b": text inside "<b><span class=indication>"
    // is bold, yellow, underlined in yellow and, if the builder was made tappable, tappable.
    CardTextRun styledRun(const QString &text) const
    {
        CardTextRun run = CardTextRun::plain(text);
        if (!c.allZero()) {
            run.styled = true;
            run.bold = c.strong > 0 || c.b > 0 || c.highlight > 0;
            run.italic = c.italic > 0;
            if (c.highlight > 0 || c.indication > 0)
                run.color = kYellow;
            else if (c.b > 0)
                run.color = kRed;
            run.underline = c.underline > 0 || c.indication > 0;
            run.strike = c.strike > 0;
            if (c.indication > 0)
                run.decorationColor = kYellow;
        }
        // Outside the styled branch, but it can only be true when indication is above zero, which
        // makes the run styled anyway.
        run.tappable = c.indication > 0 && _tappable;
        return run;
    }

    bool _tappable;
    Counters c;
    std::vector<SpanKind> spanStack;
    bool pendingBreak = false;
};

} // namespace

// Each replacement runs over the whole string in turn; "&shy;" is removed rather than replaced.
QString decodeHtmlEntities(QString text)
{
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&shy;"), QString());
    return text;
}

// Breaks become line feeds before the tags go, and only spaces and tabs collapse, so line breaks
// survive: "<p>a  <br>b</p>" gives "a \nb".
QString stripHtml(const QString &html)
{
    static const QRegularExpression lineBreak(QStringLiteral("<br */?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*+>"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QString text = html;
    text.replace(lineBreak, QStringLiteral("\n"));
    // No tag ends after the last ">": searching there would rescan the tail from every "<".
    const qsizetype tagsEnd = text.lastIndexOf(QLatin1Char('>')) + 1;
    // Anything after the last ">", such as an unclosed "<b", stays in the text as written.
    text = text.left(tagsEnd).remove(tag) + text.mid(tagsEnd);
    text = decodeHtmlEntities(text);
    text.replace(blanks, QStringLiteral(" "));
    return text.trimmed();
}

// Group 1 is the slash of a closing tag, group 2 the name, group 3 the rest up to ">", so for
// "<br/>" the attributes are "/".
std::vector<CardTextRun> cardHtmlSpans(const QString &html, bool indicationTappable)
{
    // Possessive: the name and the attributes never trade characters, so an unclosed tag costs
    // one pass over the text instead of one per possible name length.
    static const QRegularExpression tag(QStringLiteral("<(/?+)([a-zA-Z][a-zA-Z0-9]*+)([^>]*+)>"));
    SpanBuilder builder(indicationTappable);
    qsizetype last = 0;
    // No tag ends after the last ">": searching there would rescan the tail from every "<".
    auto it = tag.globalMatch(html.left(html.lastIndexOf(QLatin1Char('>')) + 1));
    while (it.hasNext()) {
        const auto m = it.next();
        builder.emitText(html.mid(last, m.capturedStart() - last));
        builder.applyTag(m.captured(2).toLower(), !m.captured(1).isEmpty(), m.captured(3));
        last = m.capturedEnd();
    }
    builder.emitText(html.mid(last));
    builder.cleanEnd();
    return std::move(builder.runs);
}

// Runs that fit are kept whole; the first that does not is cut to the units left and given "…",
// and every later run is dropped. Runs "abc", "defg" with maxChars 5 give "abc", "de…". The
// ellipsis comes on top of maxChars, and runs that fit exactly get none.
std::vector<CardTextRun> capCardRuns(std::vector<CardTextRun> runs, qsizetype maxChars)
{
    qsizetype shown = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        QString &text = runs[i].text;
        if (shown + text.size() <= maxChars) {
            shown += text.size();
            continue;
        }
        qsizetype keep = maxChars - shown;
        // Never half of a surrogate pair.
        if (keep > 0 && keep < text.size() && text.at(keep - 1).isHighSurrogate())
            --keep;
        text = text.left(keep) + QChar(0x2026);
        runs.resize(i + 1);
        break;
    }
    return runs;
}

namespace {
// Where `text` may be cut at `at`: not between the halves of a surrogate pair.
qsizetype shownTextCut(const QString &text, qsizetype at)
{
    if (at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate())
        --at;
    return at;
}
} // namespace

// Counts UTF-16 units; a cut after a high surrogate moves one unit back, so the result may keep
// maxChars minus one units before the ellipsis.
QString capShownText(QString text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    text.truncate(shownTextCut(text, maxChars));
    return text + QChar(0x2026);
}

// Only the tag the cut falls in is dropped: "ab<b>cd</b>" with maxChars 4 has its cut at 4, inside
// "<b>" that starts at 2, so it becomes "ab…".
QString capCardHtml(QString html, qsizetype maxChars)
{
    if (html.size() <= maxChars)
        return html;
    qsizetype cut = shownTextCut(html, maxChars);
    // A tag opened before the cut and not closed is left out whole.
    const qsizetype open = html.lastIndexOf(QLatin1Char('<'), cut - 1);
    if (open >= 0 && html.indexOf(QLatin1Char('>'), open) >= cut)
        cut = open;
    html.truncate(cut);
    return html + QChar(0x2026);
}

// `_left` is the budget still open; -1 means the ellipsis was already given out.
QString ShownTextLimit::take(QStringView piece)
{
    if (_left < 0)
        return {};
    QString out;
    // Room for the piece or the budget, whichever is smaller, plus one zero-width space per
    // kCardWordWrapLength characters.
    out.reserve(std::min(piece.size(), _left) + std::min(piece.size(), _left) / kCardWordWrapLength + 1);
    // A break inside a character (an accent, a joined emoji, a flag) would split what it draws:
    // a break that falls due there waits for the next grapheme boundary.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, piece.data(), piece.size());
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece[i];
        // The ellipsis is added only when a character arrives after the budget is spent, so a text
        // that ends exactly at the limit gets none.
        if (_left == 0) {
            _left = -1;
            if (++_stretch > kCardWordWrapLength)
                out += QChar(0x200B);
            out += QChar(0x2026);
            return out;
        }
        if (c.isSpace() || c == QChar(0x200B)) {
            _stretch = 0;
            _breakDue = false;
        } else if (!c.isLowSurrogate() && ++_stretch > kCardWordWrapLength) {
            _breakDue = true;
        }
        // With the limit of 40, a word of 100 letters gets a zero-width space before its 41st and
        // its 81st letter; the stretch restarts at 1 because the current character begins the new
        // line.
        if (_breakDue) {
            graphemes.setPosition(i);
            if (graphemes.isAtBoundary()) {
                out += QChar(0x200B);
                _stretch = 1;
                _breakDue = false;
            }
        }
        out += c;
        // Only the second half of a pair spends the budget, so a pair costs one character.
        if (!c.isHighSurrogate())
            --_left;
    }
    return out;
}

// Ends the stretch, since the picture sits between the words around it. Once the budget is spent
// it only marks the limit as reached and adds no ellipsis; a later take then returns nothing.
bool ShownTextLimit::takeOne()
{
    if (_left <= 0) {
        _left = -1;
        return false;
    }
    --_left;
    _stretch = 0;
    return true;
}

// The stretch runs across run borders, so a word split over differently styled runs counts whole.
bool hasWordLongerThan(const std::vector<CardTextRun> &runs, qsizetype length)
{
    qsizetype stretch = 0;
    for (const auto &run : runs) {
        for (const QChar c : run.text) {
            stretch = c.isSpace() ? 0 : stretch + 1;
            if (stretch > length)
                return true;
        }
    }
    return false;
}

// A run that is exactly "\n" becomes "<br>"; any other run is escaped first, so its text cannot
// form tags.
QString cardRunsToStyledText(const std::vector<CardTextRun> &runs)
{
    QString out;
    for (const auto &run : runs) {
        if (run.text == QLatin1String("\n")) {
            out += QLatin1String("<br>");
            continue;
        }
        QString piece = run.text.toHtmlEscaped();
        // The order of wrapping puts "font" outermost and "s" innermost. Tappable runs get neither
        // "u" nor "font", so the link's own underline and colour apply.
        if (run.styled) {
            if (run.strike)
                piece = QLatin1String("<s>") + piece + QLatin1String("</s>");
            if (run.underline && !run.tappable)
                piece = QLatin1String("<u>") + piece + QLatin1String("</u>");
            if (run.italic)
                piece = QLatin1String("<i>") + piece + QLatin1String("</i>");
            if (run.bold)
                piece = QLatin1String("<b>") + piece + QLatin1String("</b>");
            if (run.color && !run.tappable)
                piece = QStringLiteral("<font color=\"%1\">").arg(run.color->name()) + piece + QLatin1String("</font>");
        }
        // A link is drawn underlined in the link colour, the indication's colour.
        if (run.tappable)
            piece = QLatin1String("<a href=\"indication:\">") + piece + QLatin1String("</a>");
        out += piece;
    }
    return out;
}

} // namespace tolva
