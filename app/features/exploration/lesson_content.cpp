/*
 * Turns a lesson page's HTML tree into a flat list of LessonBlocks with styled text runs, for
 * drawing without a web engine. LessonPageBuilder takes the body's top-level children in order, a
 * bounded number per build call, working on an adapted copy of the body when the learner's context
 * needs one, and hands each child to LessonBuilder::appendBlocks. That method picks one block kind
 * per node from its classes, its tag and facts about its subtree: trimmed text spans, classes
 * covering the whole text, the first video link. The facts come from one pass per top-level child
 * and are dropped after it. lessonRunsToRichText turns runs into Qt rich text, and dumpLessonPage
 * writes one text line per block.
 */
#include "features/exploration/lesson_content.h"

#include "core/utils/asset_path.h"
#include "core/utils/html_text.h"
#include "features/exploration/lesson_links.h"
#include "features/exploration/video_thumbnail.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>
#include <memory>
#include <unordered_map>

namespace tolva {

namespace {

// Pictures of the web pages that have no meaning in the application.
const QStringList &lessonHiddenImageNames()
{
    // Matched against the file name alone, after the last slash, and for local sources only: web
    // images are never hidden.
    static const QStringList names = {
        QStringLiteral("checked-1-1.svg"),    QStringLiteral("logo-quendrel.svg"),  QStringLiteral("stars.svg"),
        QStringLiteral("ic-check.svg"),       QStringLiteral("ic-unlock.svg"),      QStringLiteral("ic-reminder.svg"),
        QStringLiteral("ic-star.svg"),        QStringLiteral("ic-arrow.svg"),       QStringLiteral("ic-arrow-right.svg"),
        QStringLiteral("tolva_en-ketra.png"), QStringLiteral("tolva_en-ludra.png"), QStringLiteral("logo.png"),
        QStringLiteral("tolva_en-varco.png"), QStringLiteral("tolva_es.png"),       QStringLiteral("smiley_happy.png"),
        QStringLiteral("smiley_unhappy.png"),
    };
    return names;
}

std::optional<QColor> lessonTextColor(const QString &css)
{
    // The colour must follow the start of the declarations, a semicolon or whitespace, so
    // background-color is not read as color. Only hex and rgb()/rgba() forms are captured:
    // "background-color:#fff; color:#333" yields #333.
    static const QRegularExpression re(QStringLiteral("(?:^|[;\\s])color:\\s*(#[0-9a-fA-F]{3,8}|rgba?\\([^)]*\\))"));
    const auto m = re.match(css);
    if (!m.hasMatch())
        return std::nullopt;
    // The captured text still goes through lessonParseColor, whose empty answer is passed on.
    return lessonParseColor(m.captured(1));
}

QString lessonAlignOf(const HtmlNode &element)
{
    // Only the four keyword values are read, and the first occurrence in the style wins.
    static const QRegularExpression re(QStringLiteral("text-align:\\s*(center|left|right|justify)"));
    const auto m = re.match(element.attribute(QStringLiteral("style")).value_or(QString()));
    return m.hasMatch() ? m.captured(1) : QString();
}

std::optional<double> lessonSizeValue(const HtmlNode &element, const QString &dimension)
{
    const QString style = element.attribute(QStringLiteral("style")).value_or(QString());
    const QRegularExpression fromStyle(dimension + QStringLiteral(":\\s*([\\d.]+)px"));
    QString text;
    if (const auto m = fromStyle.match(style); m.hasMatch()) {
        text = m.captured(1);
    } else {
        static const QRegularExpression number(QStringLiteral("([\\d.]+)"));
        const auto n = number.match(element.attribute(dimension).value_or(QString()));
        if (!n.hasMatch())
            return std::nullopt;
        text = n.captured(1);
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A blank or missing src gives no image; width and height are read in pixels when present.
std::optional<LessonImage> lessonImage(const HtmlNode &element, double maxWidth)
{
    const QString src = element.attribute(QStringLiteral("src")).value_or(QString()).trimmed();
    if (src.isEmpty())
        return std::nullopt;
    LessonImage image;
    image.width = lessonSizeValue(element, QStringLiteral("width"));
    image.height = lessonSizeValue(element, QStringLiteral("height"));
    // Stored as given: block images pass 0 and inline images 200.
    image.maxWidth = maxWidth;
    const QString lower = src.toLower();
    if (lower.startsWith(QLatin1String("http://"))) {
        image.network = true;
        image.source = QStringLiteral("https://") + src.mid(7);
        return image;
    }
    if (lower.startsWith(QLatin1String("https://"))) {
        image.network = true;
        image.source = QStringLiteral("https://") + src.mid(8);
        return image;
    }
    // Any other source is reduced to its file name and looked up in lesson_media; a hidden name, a
    // src ending in a slash (empty name) or a name assetUrl gives no address for yields nothing.
    const QString name = src.mid(src.lastIndexOf(QLatin1Char('/')) + 1);
    if (lessonHiddenImageNames().contains(name))
        return std::nullopt;
    // The name comes from the page: it must stay a file of the lesson media folder.
    const QString url = assetUrl(QStringLiteral("lesson_media/") + name);
    if (url.isEmpty() || name.isEmpty())
        return std::nullopt;
    image.source = url;
    // The svg flag comes from the whole source, compared in lower case.
    image.svg = lower.endsWith(QLatin1String(".svg"));
    return image;
}

// What the dispatch of a block asks about its subtree, found in one pass over the page and
// kept per node: where the node's trimmed text lies in the page's text, the classes of the
// descendants whose trimmed text is the node's own (the node is then that class's block), and
// its first link to a video.
struct LessonNodeFacts {
    // Spans index the shared _text, so equal spans mean the same characters at the same place, not
    // merely equal strings.
    qsizetype begin = 0; // [begin, end) of the builder's text; empty when begin == end
    qsizetype end = 0;
    QStringList wholeClasses;
    const HtmlNode *firstVideoLink = nullptr;

    bool sameText(const LessonNodeFacts &other) const
    {
        // Two nodes without text count as the same; otherwise the spans must coincide exactly.
        return (begin == end && other.begin == other.end) || (begin == other.begin && end == other.end);
    }
};

class LessonBuilder {
public:
    LessonBuilder(const LessonTheme &theme, const LessonActionLabels &actions, bool hasCardBuilder)
        : _theme(theme)
        , _actions(actions)
        , _hasCardBuilder(hasCardBuilder)
    {
        // Action classes are the built-in ones plus every labelled key, so a labelled key also
        // splits paragraphs (hasActionClass).
        _actionClasses = builtInLessonActionClasses();
        for (const auto &[key, label] : _actions)
            _actionClasses.append(key);
    }

    // Where the addresses of tappable links go (a run's link is its index there).
    QStringList *links = nullptr;

    // After the blocks of a top-level node: the facts of its nodes are not asked for again.
    // (Kept for the whole page, they would take as much memory as its tree.)
    void forgetFacts()
    {
        // build calls this after each top-level child, so the next child's facts are computed
        // afresh from the start of an empty _text.
        _facts.clear();
        _text.resize(0);
        _madeNodes.clear();
    }
    void appendBlocks(const HtmlNode &node, std::vector<LessonBlock> &out);

private:
    LessonBlock block(LessonBlockKind kind) const
    {
        LessonBlock b;
        b.kind = kind;
        return b;
    }
    // A link of -1 means the runs are not inside a tappable link.
    void inlineRuns(const HtmlNode &node, const LessonTextStyle &style, int link, std::vector<LessonRun> &out);
    std::vector<LessonRun> inlineOf(const HtmlNode &node, const LessonTextStyle &style)
    {
        std::vector<LessonRun> runs;
        inlineRuns(node, style, -1, runs);
        return runs;
    }
    LessonTextStyle blockBase(const HtmlNode &element) const;
    LessonTextStyle spanStyle(const HtmlNode &element, LessonTextStyle style) const;
    void appendParagraph(std::vector<LessonRun> runs, QString align, std::vector<LessonBlock> &out, double indent = 0) const
    {
        LessonBlock p = block(LessonBlockKind::Paragraph);
        p.runs = std::move(runs);
        p.align = std::move(align);
        p.indent = indent;
        out.push_back(std::move(p));
    }
    void appendCallout(const HtmlNode &element, bool rule, std::vector<LessonBlock> &out)
    {
        LessonBlock c = block(LessonBlockKind::Callout);
        c.rule = rule;
        // Callouts take the theme's base style; the element's own style attribute is not read for
        // them.
        c.runs = inlineOf(element, _theme.base());
        out.push_back(std::move(c));
    }
    void appendImageBlock(const HtmlNode &img, std::vector<LessonBlock> &out) const
    {
        if (auto image = lessonImage(img, 0)) {
            LessonBlock b = block(LessonBlockKind::Image);
            b.image = std::move(image);
            out.push_back(std::move(b));
        }
    }
    void appendListItem(const HtmlNode &li, const QString &marker, std::vector<LessonBlock> &out);
    void appendTableRow(const HtmlNode &tr, std::vector<LessonBlock> &out);

    const std::pair<QString, QString> *actionFor(const HtmlNode &element);
    bool isUnboundActionSpan(const HtmlNode &element);
    std::optional<QString> cardsWithTagId(const HtmlNode &element);
    bool splitAroundActions(const HtmlNode &element, std::vector<LessonBlock> &out);
    std::optional<LessonBlock> ctaButtonFor(const HtmlNode &element);
    bool hasActionClass(const HtmlNode &element) const
    {
        for (const QString &c : element.classes()) {
            if (_actionClasses.contains(c))
                return true;
        }
        return false;
    }

    const LessonNodeFacts &factsOf(const HtmlNode &node);
    void computeFacts(const HtmlNode &root);
    QString trimmedTextOf(const HtmlNode &node)
    {
        // The span is cut out of _text, so inner whitespace stays as written and only the ends are
        // trimmed: "<p> a <b>b</b> </p>" gives "a b".
        const LessonNodeFacts &f = factsOf(node);
        return _text.mid(f.begin, f.end - f.begin);
    }
    // A descendant with class `c` holds the whole trimmed text of `node`.
    bool isWholeBlock(const HtmlNode &node, const QString &c) { return factsOf(node).wholeClasses.contains(c); }
    const HtmlNode *wholeBlockWith(const HtmlNode &node, const QString &c);

    const LessonTheme &_theme;
    const LessonActionLabels &_actions;
    bool _hasCardBuilder;
    QString _text; // the text of every node with facts, in the order they were found
    // Nodes made during the build live as long as their facts: a later node at the same
    // address must not find them.
    std::vector<std::unique_ptr<HtmlNode>> _madeNodes;
    std::unordered_map<const HtmlNode *, LessonNodeFacts> _facts;
    QStringList _actionClasses;
    QSet<QString> _markedAnchors;
    QSet<QString> _drawnVideos;
};

const LessonNodeFacts &LessonBuilder::factsOf(const HtmlNode &node)
{
    // A miss is a node made after the pass, such as splitAroundActions' copies; its pass then
    // appends its text to _text after what is already there.
    auto it = _facts.find(&node);
    if (it == _facts.end()) {
        // A node made during the build (a paragraph split around buttons) gets its facts now.
        computeFacts(node);
        it = _facts.find(&node);
    }
    return it->second;
}

void LessonBuilder::computeFacts(const HtmlNode &root)
{
    // A post-order walk on an explicit stack instead of recursion; a frame's next is the index of
    // the child to visit. Text nodes are appended to _text in document order, which is what lets a
    // parent's span run from its first non-empty child's begin to its last one's end.
    struct Frame {
        const HtmlNode *node;
        size_t next;
    };
    std::vector<Frame> stack{{&root, 0}};
    while (!stack.empty()) {
        // The reference is not used after push_back, which could move the stack's storage.
        Frame &top = stack.back();
        const HtmlNode *node = top.node;
        if (node->isText()) {
            const QString &d = node->data();
            const qsizetype at = _text.size();
            _text += d;
            // A whitespace-only text gets an empty span, which its parent skips.
            qsizetype b = 0, e = d.size();
            while (b < e && d.at(b).isSpace())
                ++b;
            while (e > b && d.at(e - 1).isSpace())
                --e;
            LessonNodeFacts &f = _facts[node];
            f.begin = at + b;
            f.end = at + e;
            stack.pop_back();
            continue;
        }
        if (top.next < node->children().size()) {
            const HtmlNode *child = node->children()[top.next++].get();
            stack.push_back({child, 0});
            continue;
        }
        LessonNodeFacts f;
        bool any = false;
        for (const auto &child : node->children()) {
            const LessonNodeFacts &c = _facts[child.get()];
            // Children with empty spans are skipped, so whitespace between elements does not widen
            // the parent's span; an element without text keeps begin = end = 0.
            if (c.begin < c.end) {
                if (!any)
                    f.begin = c.begin;
                f.end = c.end;
                any = true;
            }
        }
        for (const auto &child : node->children()) {
            const LessonNodeFacts &c = _facts[child.get()];
            // The first video link is, in child order, a child that is itself an <a> to a video or
            // else the first one found in its subtree; once set it is kept.
            if (!f.firstVideoLink) {
                if (child->isElement() && child->name() == QLatin1String("a")
                    && isVideoLink(child->attribute(QStringLiteral("href")).value_or(QString()).trimmed()))
                    f.firstVideoLink = child.get();
                else
                    f.firstVideoLink = c.firstVideoLink;
            }
            // A child element whose span equals the parent's passes on its classes and the classes
            // it collected, so a class deep inside wrappers around the same text reaches every
            // wrapper: <div><p class="note">Hi</p></div> gives the div ["note"]. A child without
            // text also matches a parent without text.
            if (child->isElement() && c.sameText(f)) {
                f.wholeClasses += child->classes();
                f.wholeClasses += c.wholeClasses;
            }
        }
        _facts[node] = std::move(f);
        stack.pop_back();
    }
}

const HtmlNode *LessonBuilder::wholeBlockWith(const HtmlNode &node, const QString &c)
{
    // The isWholeBlock test spares the search when no covering descendant exists; the answer is
    // the first one allWithClass gives whose span is the node's.
    if (!isWholeBlock(node, c))
        return nullptr;
    const LessonNodeFacts &mine = factsOf(node);
    for (const HtmlNode *d : node.allWithClass(c)) {
        if (factsOf(*d).sameText(mine))
            return d;
    }
    return nullptr;
}

LessonTextStyle LessonBuilder::blockBase(const HtmlNode &element) const
{
    // Only colour, italic and bold from the block's own style attribute go onto the theme base;
    // bold, bolder and 600 to 900 all become 700, so "font-weight:600" gives 700 and
    // "font-weight:500" keeps the base weight.
    static const QRegularExpression italic(QStringLiteral("font-style:\\s*italic"));
    static const QRegularExpression bold(QStringLiteral("font-weight:\\s*(bold|bolder|[6-9]00)"));
    LessonTextStyle s = _theme.base();
    const QString css = element.attribute(QStringLiteral("style")).value_or(QString());
    if (const auto c = lessonTextColor(css))
        s.color = *c;
    if (italic.match(css).hasMatch())
        s.italic = true;
    if (bold.match(css).hasMatch())
        s.weight = 700;
    return s;
}

LessonTextStyle LessonBuilder::spanStyle(const HtmlNode &element, LessonTextStyle style) const
{
    // highlighted wins over everything and ignores the style attribute. The important classes set
    // colour and weight, but the style attribute can still change that colour.
    if (element.hasClass(QStringLiteral("highlighted"))) {
        style.color = LessonTheme::highlightText;
        style.background = LessonTheme::highlightBackground;
        return style;
    }
    if (element.hasClass(QStringLiteral("IMPORTANT")) || element.hasClass(QStringLiteral("important"))
        || element.hasClass(QStringLiteral("wichtig"))) {
        style.color = LessonTheme::important;
        style.weight = 700;
    }
    const auto css = element.attribute(QStringLiteral("style"));
    if (!css)
        return style;
    static const QRegularExpression background(QStringLiteral("background-color:\\s*(#[0-9a-fA-F]{3,8})"));
    // Only a hex background that parses is used; it replaces the text colour with onBackground and
    // skips any CSS colour, while an rgba background falls through to the text-colour test.
    if (const auto m = background.match(*css); m.hasMatch()) {
        if (const auto c = lessonParseColor(m.captured(1))) {
            style.background = *c;
            style.color = LessonTheme::onBackground;
            return style;
        }
    }
    if (const auto c = lessonTextColor(*css))
        style.color = *c;
    return style;
}

void LessonBuilder::inlineRuns(const HtmlNode &node, const LessonTextStyle &style, int link, std::vector<LessonRun> &out)
{
    struct Frame {
        const HtmlNode *node;
        LessonTextStyle style;
        int link;
        size_t next;
    };
    // Each frame carries the style and link its element gives its children, so nesting combines:
    // <b><i>x</i></b> gives one run "x" that is bold and italic. Runs come out in document order.
    std::vector<Frame> stack{{&node, style, link, 0}};
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next >= top.node->children().size()) {
            stack.pop_back();
            continue;
        }
        const HtmlNode &child = *top.node->children()[top.next++];
        const LessonTextStyle outer = top.style;
        const int outerLink = top.link;
        if (child.isText()) {
            // Text is kept untrimmed, since runs are drawn side by side; only empty data is
            // dropped.
            if (!child.data().isEmpty())
                out.push_back(LessonRun{child.data(), outer, outerLink, nullptr});
            continue;
        }
        const QString &name = child.name();
        LessonTextStyle s = outer;
        int target = outerLink;
        if (name == QLatin1String("b") || name == QLatin1String("strong")) {
            s.weight = 700;
        } else if (name == QLatin1String("i") || name == QLatin1String("em")) {
            s.italic = true;
        } else if (name == QLatin1String("u")) {
            s.underline = true;
        } else if (name == QLatin1String("s") || name == QLatin1String("strike")) {
            s.strike = true;
        } else if (name == QLatin1String("small")) {
            // small scales the current size by 0.85, taking 14 when none is set: 14 gives 11.9,
            // and nested small tags compound.
            s.size = (s.size > 0 ? s.size : 14) * 0.85;
        } else if (name == QLatin1String("a")) {
            s.underline = true;
            s.color = _theme.linkColor();
            const QString h = child.attribute(QStringLiteral("href")).value_or(QString()).trimmed();
            // Only web addresses open; any other address (in-page ones included) is drawn as a
            // link that does nothing.
            if (isLessonWebAddress(h)) {
                // links must be set, as build does for each call. The run's link is the index the
                // address gets in the page-wide list, which lessonRunsToRichText writes as link:N;
                // an <a> inside another takes its own index when it has a web address, else the
                // outer one.
                target = static_cast<int>(links->size());
                links->append(h);
            }
        } else if (name == QLatin1String("br")) {
            // A br becomes a newline run in the surrounding style and link; its children are not
            // visited.
            out.push_back(LessonRun{QStringLiteral("\n"), outer, outerLink, nullptr});
            continue;
        } else if (name == QLatin1String("img")) {
            // Inline images are capped at 200 wide, and an image run carries empty text.
            if (auto image = lessonImage(child, 200))
                out.push_back(LessonRun{QString(), outer, outerLink, std::make_shared<const LessonImage>(std::move(*image))});
            continue;
        } else if (name == QLatin1String("span")) {
            // Other elements pass their style on unchanged, but their children are still read.
            s = spanStyle(child, outer);
        }
        stack.push_back({&child, s, target, 0});
    }
}

const std::pair<QString, QString> *LessonBuilder::actionFor(const HtmlNode &element)
{
    // An own class wins, in the element's class order, before any labelled key whose class covers
    // the whole text below. The answer points into _actions, which the builder's State owns.
    for (const QString &c : element.classes()) {
        for (const auto &entry : _actions) {
            if (entry.first == c)
                return &entry;
        }
    }
    for (const auto &entry : _actions) {
        if (isWholeBlock(element, entry.first))
            return &entry;
    }
    return nullptr;
}

bool LessonBuilder::isUnboundActionSpan(const HtmlNode &element)
{
    // Asked only after actionFor found no label, so a built-in action class with no label makes
    // the node vanish from the page.
    for (const QString &c : builtInLessonActionClasses()) {
        if (element.hasClass(c) || isWholeBlock(element, c))
            return true;
    }
    return false;
}

std::optional<QString> LessonBuilder::cardsWithTagId(const HtmlNode &element)
{
    const QString cls = QStringLiteral("cardsWithTag");
    // The id is read from the element itself or from the descendant covering its whole text; a
    // missing or blank id yields nothing.
    const HtmlNode *holder = element.hasClass(cls) ? &element : wholeBlockWith(element, cls);
    if (!holder)
        return std::nullopt;
    const QString id = holder->attribute(QStringLiteral("id")).value_or(QString()).trimmed();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

bool LessonBuilder::splitAroundActions(const HtmlNode &element, std::vector<LessonBlock> &out)
{
    // Only direct children with an action class split the element.
    bool any = false;
    for (const auto &child : element.children())
        any = any || (child->isElement() && hasActionClass(*child));
    if (!any)
        return false;
    // Each stretch of other children between action children becomes a copy of the element (same
    // tag and attributes, cloned children) built as blocks, and each action child becomes an
    // Action block when labelled, else nothing. Example: <p>Read <span
    // class="resetTutorial">x</span> then</p> with a label for resetTutorial gives paragraph "Read
    // ", the action, paragraph " then".
    std::vector<const HtmlNode *> pending;
    auto flush = [&] {
        // A stretch of blank text and <br> only is dropped rather than built as an empty
        // paragraph.
        bool blank = true;
        for (const HtmlNode *n : pending)
            blank = blank && ((n->isText() && n->data().trimmed().isEmpty()) || (n->isElement() && n->name() == QLatin1String("br")));
        if (!blank) {
            // An element without a name becomes a p; the copy is built before it is stored, its
            // facts computed through factsOf on first use.
            auto part = HtmlNode::element(element.name().isEmpty() ? QStringLiteral("p") : element.name());
            for (const auto &[key, value] : element.attributes())
                part->setAttribute(key, value);
            for (const HtmlNode *n : pending)
                part->appendChild(n->clone());
            appendBlocks(*part, out);
            _madeNodes.push_back(std::move(part));
        }
        pending.clear();
    };
    for (const auto &childPtr : element.children()) {
        const HtmlNode &child = *childPtr;
        if (child.isElement() && hasActionClass(child)) {
            flush();
            if (const auto *action = actionFor(child)) {
                LessonBlock b = block(LessonBlockKind::Action);
                b.key = action->first;
                b.text = action->second;
                out.push_back(std::move(b));
            }
        } else {
            pending.push_back(&child);
        }
    }
    flush();
    return true;
}

std::optional<LessonBlock> LessonBuilder::ctaButtonFor(const HtmlNode &element)
{
    // The button is the element itself when it is an a or button with class btn; otherwise the
    // first a, then the first button, with class btn whose span covers the element's whole text.
    const HtmlNode *b = nullptr;
    const QString btn = QStringLiteral("btn");
    if ((element.name() == QLatin1String("a") || element.name() == QLatin1String("button")) && element.hasClass(btn)) {
        b = &element;
    } else if (isWholeBlock(element, btn)) {
        for (const char *tag : {"a", "button"}) {
            const HtmlNode *candidate = element.firstWithClass(btn, QLatin1String(tag));
            if (candidate && factsOf(*candidate).sameText(factsOf(element))) {
                b = candidate;
                break;
            }
        }
    }
    if (!b || b->hasClass(QStringLiteral("btn-answer")))
        return std::nullopt;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The label collapses whitespace runs: " Go\n now " gives "Go now"; btn-answer buttons and
    // empty labels give no button.
    const QString label = b->textContent().replace(blanks, QStringLiteral(" ")).trimmed();
    if (label.isEmpty())
        return std::nullopt;
    const QString href = b->attribute(QStringLiteral("href")).value_or(QString()).trimmed();
    LessonBlock cta = block(LessonBlockKind::Cta);
    cta.text = label;
    // btn-green is green; every other btn is teal.
    cta.color = b->hasClass(QStringLiteral("btn-green")) ? LessonTheme::ctaGreen : LessonTheme::ctaTeal;
    // Targets are tried as web address, in-page anchor, internal route; an href matching none
    // returns nothing, and appendBlocks goes on to the other kinds.
    if (isLessonWebAddress(href)) {
        cta.target = LessonCtaTarget::External;
        cta.key = href;
    } else if (const auto anchor = lessonIntraDocAnchor(href)) {
        cta.target = LessonCtaTarget::Anchor;
        cta.key = *anchor;
    } else if (const auto route = lessonInternalRoute(href)) {
        cta.target = LessonCtaTarget::Route;
        cta.key = *route;
        cta.replacesStack = lessonRouteReplacesStack(*route);
    } else {
        return std::nullopt;
    }
    return cta;
}

void LessonBuilder::appendListItem(const HtmlNode &li, const QString &marker, std::vector<LessonBlock> &out)
{
    // A list item with any of these as a direct child is built as nested blocks under the item,
    // its loose text children becoming paragraphs of their own; otherwise its whole content is one
    // run list.
    static const QStringList blockNames = {QStringLiteral("p"),     QStringLiteral("div"), QStringLiteral("ul"),
                                           QStringLiteral("ol"),    QStringLiteral("dl"),  QStringLiteral("table"),
                                           QStringLiteral("blockquote"), QStringLiteral("h1"), QStringLiteral("h2"),
                                           QStringLiteral("h3"),    QStringLiteral("h4")};
    LessonBlock item = block(LessonBlockKind::ListItem);
    item.text = marker;
    bool nested = false;
    for (const auto &child : li.children())
        nested = nested || (child->isElement() && blockNames.contains(child->name()));
    if (nested) {
        for (const auto &child : li.children())
            appendBlocks(*child, item.children);
    } else {
        item.runs = inlineOf(li, _theme.base());
    }
    out.push_back(std::move(item));
}

void LessonBuilder::appendTableRow(const HtmlNode &tr, std::vector<LessonBlock> &out)
{
    LessonBlock row = block(LessonBlockKind::TableRow);
    for (const auto &childPtr : tr.children()) {
        const HtmlNode &cell = *childPtr;
        // Only td and th children become cells, so other children of the row are dropped.
        if (!cell.isElement() || (cell.name() != QLatin1String("td") && cell.name() != QLatin1String("th")))
            continue;
        LessonCell c;
        const HtmlNode *pillAnchor = nullptr;
        const LessonTheme::Pill *pill = nullptr;
        // The first <a> below the cell with a class from LessonTheme::pills, tried in that list's
        // order, makes the whole cell a pill, and the cell's other content is dropped.
        for (const HtmlNode *a : cell.descendants([](const HtmlNode &n) { return n.isElement() && n.name() == QLatin1String("a"); })) {
            for (const auto &p : LessonTheme::pills) {
                if (a->hasClass(QLatin1String(p.name))) {
                    pill = &p;
                    break;
                }
            }
            if (pill) {
                pillAnchor = a;
                break;
            }
        }
        if (pill) {
            c.pillText = pillAnchor->trimmedText();
            c.pillColor = pill->fill;
            // btn-yellow pills take onBackground text; every other pill takes white.
            c.pillTextColor = QLatin1String(pill->name) == QLatin1String("btn-yellow") ? LessonTheme::onBackground : QColor(Qt::white);
        } else {
            c.runs = inlineOf(cell, _theme.base());
        }
        row.cells.push_back(std::move(c));
    }
    // A row with no cells adds no block.
    if (!row.cells.empty())
        out.push_back(std::move(row));
}

void LessonBuilder::appendBlocks(const HtmlNode &node, std::vector<LessonBlock> &out)
{
    // The checks below run in a fixed order and the first that applies decides the block: coach,
    // video, labelled action, cards, unbound action, callout, images only, call to action, then
    // the tag. Moving one changes what mixed nodes become; for instance a note holding a video
    // link becomes a video.
    if (node.isText()) {
        // Bare text keeps its untrimmed data as one base-styled run.
        if (!node.data().trimmed().isEmpty())
            appendParagraph({LessonRun{node.data(), _theme.base(), -1, nullptr}}, QString(), out);
        return;
    }
    const QString id = node.attribute(QStringLiteral("id")).value_or(QString());
    // The anchor block goes before whatever the node becomes, even when the node then vanishes,
    // and only once per id: _markedAnchors outlives forgetFacts, so the copies splitAroundActions
    // makes, which keep the id, don't repeat it.
    if (!id.isEmpty() && isLessonAnchorTarget(id) && !_markedAnchors.contains(id)) {
        _markedAnchors.insert(id);
        LessonBlock anchor = block(LessonBlockKind::Anchor);
        anchor.key = id;
        out.push_back(std::move(anchor));
    }
    const QString text = trimmedTextOf(node);
    const QString teacher = QStringLiteral("teacherShow");
    // A coach block keeps only the node's trimmed text, dropping its markup.
    if (node.hasClass(teacher) || isWholeBlock(node, teacher)) {
        LessonBlock coach = block(LessonBlockKind::Coach);
        coach.text = text;
        out.push_back(std::move(coach));
        return;
    }
    // A video link anywhere in the subtree turns the whole node into one Video block with the
    // node's trimmed text; a later node linking the same href is dropped entirely, its text
    // included.
    if (const HtmlNode *a = factsOf(node).firstVideoLink) {
        const QString h = a->attribute(QStringLiteral("href")).value_or(QString()).trimmed();
        if (!_drawnVideos.contains(h)) {
            _drawnVideos.insert(h);
            LessonBlock video = block(LessonBlockKind::Video);
            video.key = h;
            video.text = text;
            const HtmlNode *img = node.firstDescendant([](const HtmlNode &n) { return n.isElement() && n.name() == QLatin1String("img"); });
            // The thumbnail comes from the node's first image through httpsPosterAddress.
            if (img)
                video.contentThumb = httpsPosterAddress(img->attribute(QStringLiteral("src")).value_or(QString()));
            out.push_back(std::move(video));
        }
        return;
    }
    if (const auto *action = actionFor(node)) {
        LessonBlock b = block(LessonBlockKind::Action);
        b.key = action->first;
        b.text = action->second;
        out.push_back(std::move(b));
        return;
    }
    if (_hasCardBuilder) {
        if (const auto tag = cardsWithTagId(node)) {
            LessonBlock cards = block(LessonBlockKind::Cards);
            cards.key = *tag;
            out.push_back(std::move(cards));
            return;
        }
    }
    // This also drops cardsWithTag nodes when there is no card builder or no id, since
    // cardsWithTag is a built-in class.
    if (isUnboundActionSpan(node))
        return;
    const QString note = QStringLiteral("note"), rule = QStringLiteral("rule");
    // An own note or rule class wins, rule over note when both are set; failing that, a descendant
    // covering the whole text decides, note tried first.
    if (node.hasClass(note) || node.hasClass(rule)) {
        appendCallout(node, node.hasClass(rule), out);
        return;
    }
    for (const QString &c : {note, rule}) {
        if (isWholeBlock(node, c)) {
            appendCallout(node, c == rule, out);
            return;
        }
    }
    const auto isImg = [](const HtmlNode &n) { return n.isElement() && n.name() == QLatin1String("img"); };
    // A node with no text but at least one image becomes one Image block per image, in order,
    // whatever wraps them; images lessonImage rejects are skipped.
    if (text.isEmpty() && node.firstDescendant(isImg)) {
        for (const HtmlNode *img : node.descendants(isImg))
            appendImageBlock(*img, out);
        return;
    }
    if (auto cta = ctaButtonFor(node)) {
        out.push_back(std::move(*cta));
        return;
    }
    const QString &name = node.name();
    static const QRegularExpression heading(QStringLiteral("^h([1-4])$"));
    // h1 and h2 take their own theme sizes, h3 and h4 share h3Size; every heading is bold in the
    // theme's colour for its level.
    if (const auto m = heading.match(name); m.hasMatch()) {
        LessonBlock h = block(LessonBlockKind::Heading);
        h.level = m.captured(1).toInt();
        LessonTextStyle s = _theme.base();
        s.size = h.level == 1 ? _theme.h1Size : h.level == 2 ? _theme.h2Size : _theme.h3Size;
        s.weight = 700;
        s.color = _theme.headingColor(h.level);
        h.runs = inlineOf(node, s);
        h.align = lessonAlignOf(node);
        out.push_back(std::move(h));
    } else if (name == QLatin1String("ul") || name == QLatin1String("ol")) {
        // Only li children count and ordered markers run "1.", "2.", ...; other children of the
        // list, text included, are dropped.
        int n = 0;
        for (const auto &child : node.children()) {
            if (child->isElement() && child->name() == QLatin1String("li"))
                appendListItem(*child, name == QLatin1String("ul") ? QStringLiteral("•") : QString::number(++n) + QLatin1Char('.'), out);
        }
    } else if (name == QLatin1String("dl")) {
        // dt becomes a bold paragraph and dd a base one indented by 16; other children are
        // skipped.
        for (const auto &child : node.children()) {
            if (!child->isElement())
                continue;
            if (child->name() == QLatin1String("dt")) {
                LessonTextStyle s = _theme.base();
                s.weight = 700;
                appendParagraph(inlineOf(*child, s), QString(), out);
            } else if (child->name() == QLatin1String("dd")) {
                appendParagraph(inlineOf(*child, _theme.base()), QString(), out, 16);
            }
        }
    } else if (name == QLatin1String("table")) {
        // The table's own rows: a table nested in a cell is drawn as that cell's text.
        std::vector<const HtmlNode *> pending;
        // Children are pushed in reverse so popping keeps document order; wrappers such as tbody
        // are walked into, but a table element met outside a row is skipped.
        for (auto it = node.children().rbegin(); it != node.children().rend(); ++it)
            pending.push_back(it->get());
        while (!pending.empty()) {
            const HtmlNode *n = pending.back();
            pending.pop_back();
            if (!n->isElement() || n->name() == QLatin1String("table"))
                continue;
            if (n->name() == QLatin1String("tr")) {
                appendTableRow(*n, out);
                continue;
            }
            for (auto it = n->children().rbegin(); it != n->children().rend(); ++it)
                pending.push_back(it->get());
        }
    } else if (name == QLatin1String("br")) {
        out.push_back(block(LessonBlockKind::Gap));
    } else if (name == QLatin1String("img")) {
        appendImageBlock(node, out);
    } else if (name == QLatin1String("div") || name == QLatin1String("blockquote")) {
        // div and blockquote add no block of their own: each child is built as its own block.
        for (const auto &child : node.children())
            appendBlocks(*child, out);
    } else if (!splitAroundActions(node, out)) {
        // Any other element, once no direct action child split it, becomes one paragraph in the
        // block's own style and alignment; no runs means no block.
        auto runs = inlineOf(node, blockBase(node));
        if (!runs.empty())
            appendParagraph(std::move(runs), lessonAlignOf(node), out);
    }
}

QString lessonColorText(const QColor &c)
{
    // Opaque colours print as #rrggbb, others as #aarrggbb.
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

QString lessonCss(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    // Translucent colours use rgba with the alpha as a fraction to three decimals: alpha 128 gives
    // 0.502.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

QString lessonDumpNumber(double v)
{
    // Six significant digits: 11.9 prints as 11.9 and one third as 0.333333.
    return QString::number(v, 'g', 6);
}

QString lessonDumpRuns(const std::vector<LessonRun> &runs, const LessonTextStyle &base, const QStringList &links)
{
    QStringList parts;
    // Text runs print quoted with newlines as \n, followed by their differences from the base
    // style in braces, so a bold run "Hi" prints as "Hi"{b}; image runs print as <img source w=
    // h=> without flags.
    for (const LessonRun &r : runs) {
        QString part;
        if (r.image) {
            part = QStringLiteral("<img %1").arg(r.image->source);
            if (r.image->width)
                part += QStringLiteral(" w=") + lessonDumpNumber(*r.image->width);
            if (r.image->height)
                part += QStringLiteral(" h=") + lessonDumpNumber(*r.image->height);
            part += QLatin1Char('>');
        } else {
            part = QLatin1Char('"') + QString(r.text).replace(QLatin1Char('\n'), QStringLiteral("\\n")) + QLatin1Char('"');
        }
        QStringList flags;
        if (r.style.weight != base.weight)
            flags << (r.style.weight == 700 ? QStringLiteral("b") : QStringLiteral("w") + QString::number(r.style.weight));
        if (r.style.italic != base.italic)
            flags << QStringLiteral("i");
        if (r.style.underline != base.underline)
            flags << QStringLiteral("u");
        if (r.style.strike != base.strike)
            flags << QStringLiteral("s");
        if (r.style.size != base.size)
            flags << QStringLiteral("size=") + lessonDumpNumber(r.style.size);
        if (r.style.color != base.color)
            flags << QStringLiteral("color=") + lessonColorText(r.style.color);
        if (r.style.background)
            flags << QStringLiteral("bg=") + lessonColorText(*r.style.background);
        // QStringList::value gives an empty address for an index outside the list.
        if (r.link >= 0)
            flags << QStringLiteral("link=") + links.value(r.link);
        if (!r.image && !flags.isEmpty())
            part += QLatin1Char('{') + flags.join(QLatin1Char(' ')) + QLatin1Char('}');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

void lessonDumpBlocks(const std::vector<LessonBlock> &blocks, const LessonPage &page, const LessonTheme &theme, int depth,
                      QStringList &out)
{
    // Two spaces per depth; a block's children are written right after it, one level deeper.
    const QString indent(depth * 2, QLatin1Char(' '));
    const LessonTextStyle base = theme.base();
    for (const LessonBlock &b : blocks) {
        QString line;
        switch (b.kind) {
        case LessonBlockKind::Paragraph:
            line = QStringLiteral("p");
            if (!b.align.isEmpty())
                line += QStringLiteral(" align=") + b.align;
            if (b.indent)
                line += QStringLiteral(" indent=") + lessonDumpNumber(b.indent);
            line += QStringLiteral(": ") + lessonDumpRuns(b.runs, base, page.links);
            break;
        case LessonBlockKind::Heading:
            line = QStringLiteral("h%1").arg(b.level);
            if (!b.align.isEmpty())
                line += QStringLiteral(" align=") + b.align;
            line += QStringLiteral(": ") + lessonDumpRuns(b.runs, base, page.links);
            break;
        case LessonBlockKind::ListItem:
            line = QStringLiteral("li ") + b.text;
            if (b.children.empty())
                line += QStringLiteral(": ") + lessonDumpRuns(b.runs, base, page.links);
            break;
        case LessonBlockKind::TableRow: {
            QStringList cells;
            for (const LessonCell &c : b.cells) {
                if (c.pillColor)
                    cells << QStringLiteral("pill \"%1\" %2 on %3").arg(c.pillText, lessonColorText(c.pillTextColor), lessonColorText(*c.pillColor));
                else
                    cells << lessonDumpRuns(c.runs, base, page.links);
            }
            line = QStringLiteral("row: ") + cells.join(QStringLiteral(" | "));
            break;
        }
        case LessonBlockKind::Callout:
            line = (b.rule ? QStringLiteral("rule: ") : QStringLiteral("note: ")) + lessonDumpRuns(b.runs, base, page.links);
            break;
        case LessonBlockKind::Coach:
            line = QStringLiteral("coach \"%1\"").arg(b.text);
            break;
        case LessonBlockKind::Image:
            line = QStringLiteral("image ") + b.image->source;
            if (b.image->svg)
                line += QStringLiteral(" svg");
            if (b.image->width)
                line += QStringLiteral(" w=") + lessonDumpNumber(*b.image->width);
            if (b.image->height)
                line += QStringLiteral(" h=") + lessonDumpNumber(*b.image->height);
            break;
        case LessonBlockKind::Gap:
            line = QStringLiteral("gap");
            break;
        case LessonBlockKind::Anchor:
            line = QStringLiteral("anchor ") + b.key;
            break;
        case LessonBlockKind::Action:
            line = QStringLiteral("action %1 \"%2\"").arg(b.key, b.text);
            break;
        case LessonBlockKind::Cta: {
            // Indexed by the target's integer value, so these strings must stay in the declaration
            // order of LessonCtaTarget.
            static const char *const targets[] = {"open", "scroll", "route"};
            line = QStringLiteral("cta \"%1\" %2 %3 %4").arg(b.text, lessonColorText(b.color), QLatin1String(targets[int(b.target)]), b.key);
            if (b.target == LessonCtaTarget::Route)
                line += b.replacesStack ? QStringLiteral(" (go)") : QStringLiteral(" (push)");
            break;
        }
        case LessonBlockKind::Video:
            line = QStringLiteral("video %1 \"%2\"").arg(b.key, b.text);
            if (b.contentThumb)
                line += QStringLiteral(" thumb=") + *b.contentThumb;
            break;
        case LessonBlockKind::Cards:
            line = QStringLiteral("cards ") + b.key;
            break;
        }
        out << indent + line;
        lessonDumpBlocks(b.children, page, theme, depth + 1, out);
    }
}

} // namespace

const QStringList &builtInLessonActionClasses()
{
    // These classes count as actions even without a label: such a child splits its paragraph and,
    // unlabelled, adds nothing.
    static const QStringList classes = {
        QStringLiteral("contactFormButton"), QStringLiteral("resetTutorial"),  QStringLiteral("htmlVideoTutorial"),
        QStringLiteral("htmlVideoTutorialOld"), QStringLiteral("learnCardsOfPage"), QStringLiteral("allGenCards"),
        QStringLiteral("cardsWithTag"),      QStringLiteral("showLeaderBoardBtn"),
    };
    return classes;
}

LessonPage buildLessonPage(const QString &html, const LessonContext &context, const LessonTheme &theme,
                           const LessonActionLabels &actions, bool hasCardBuilder)
{
    // The parsed document lives only for this call, which builds the whole page before returning.
    return buildLessonPage(HtmlDocument::parse(html), context, theme, actions, hasCardBuilder);
}

LessonPage buildLessonPage(const HtmlDocument &document, const LessonContext &context, const LessonTheme &theme,
                           const LessonActionLabels &actions, bool hasCardBuilder)
{
    LessonPage page;
    LessonPageBuilder builder(document, context, theme, actions, hasCardBuilder);
    // The largest size_t as node limit builds the whole body in one call.
    builder.build(page.blocks, page.links, std::numeric_limits<size_t>::max());
    return page;
}

struct LessonPageBuilder::State {
    // theme and actions are declared before builder, so they are built first and the builder's
    // references point at these copies, valid as long as this State.
    State(const LessonTheme &t, LessonActionLabels a, bool hasCardBuilder)
        : theme(t)
        , actions(std::move(a))
        , builder(theme, actions, hasCardBuilder)
    {
    }
    const LessonTheme theme;
    const LessonActionLabels actions;
    LessonBuilder builder;
    std::unique_ptr<HtmlNode> adapted;
    const HtmlNode *body = nullptr;
    size_t next = 0;
};

LessonPageBuilder::LessonPageBuilder(const HtmlDocument &document, const LessonContext &context, const LessonTheme &theme,
                                     LessonActionLabels actions, bool hasCardBuilder)
    : _state(std::make_unique<State>(theme, std::move(actions), hasCardBuilder))
{
    // A document without a body builds nothing and is done at once.
    _state->body = document.body;
    if (!_state->body)
        return;
    // The learner's adaptation changes the tree: it works on a copy, made only when it is needed.
    if (lessonDomNeedsPreprocessing(*_state->body, context)) {
        // Without adaptation body points into the caller's document, which must then outlive this
        // builder.
        _state->adapted = _state->body->clone();
        preprocessLessonDom(*_state->adapted, context);
        _state->body = _state->adapted.get();
    }
}

LessonPageBuilder::~LessonPageBuilder() = default;

bool LessonPageBuilder::done() const
{
    return !_state->body || _state->next >= _state->body->children().size();
}

size_t LessonPageBuilder::nodeCount() const
{
    return _state->body ? _state->body->children().size() : 0;
}

// Builds at most `nodes` top-level children from where the last call stopped, appending to out and
// links, and forgets facts after each child. Link indexes count from links' current size, so later
// calls must get the same list for indexes to stay consistent with earlier runs.
bool LessonPageBuilder::build(std::vector<LessonBlock> &out, QStringList &links, size_t nodes)
{
    if (!_state->body)
        return true;
    const auto &children = _state->body->children();
    _state->builder.links = &links;
    for (size_t n = 0; n < nodes && _state->next < children.size(); ++n) {
        _state->builder.appendBlocks(*children[_state->next++], out);
        _state->builder.forgetFacts();
    }
    _state->builder.links = nullptr;
    return done();
}

QString lessonRunsToRichText(const std::vector<LessonRun> &runs, double textScale)
{
    // The pre-wrap span keeps the runs' spaces and line breaks as written.
    QString out = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    ShownTextLimit limit(kLessonBlockMaxChars);
    for (const LessonRun &r : runs) {
        QString inner;
        // ShownTextLimit caps what is shown at kLessonBlockMaxChars: an image asks for one unit
        // with takeOne, a text run is cut by take, and the loop stops once the limit answers it is
        // spent.
        if (r.image ? !limit.takeOne() : limit.reached())
            break;
        if (r.image) {
            inner = QStringLiteral("<img src=\"") + r.image->source.toHtmlEscaped() + QLatin1Char('"');
            const double max = r.image->maxWidth > 0 ? r.image->maxWidth : 200;
            if (r.image->width) {
                // The width is capped and the height scales with it: width 400, height 300 and a
                // cap of 200 give width 200 and height 150. No width writes no size, and a zero
                // width skips the height.
                const double w = std::min(*r.image->width, max);
                inner += QStringLiteral(" width=\"%1\"").arg(qRound(w));
                if (r.image->height && *r.image->width > 0)
                    inner += QStringLiteral(" height=\"%1\"").arg(qRound(w * *r.image->height / *r.image->width));
            }
            inner += QStringLiteral(" style=\"vertical-align:middle\"/>");
        } else {
            // The text is escaped after being cut, then newlines become <br/>.
            inner = limit.take(r.text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        }
        QStringList css;
        const LessonTextStyle &s = r.style;
        // Qt's rich text reads whole pixel sizes only.
        css << QStringLiteral("font-size:%1px").arg(qRound(s.size * textScale));
        // The font size is always written, for example 14 at scale 1.5 gives 21px; a weight of 400
        // is left to the default.
        if (s.weight != 400)
            css << QStringLiteral("font-weight:%1").arg(s.weight);
        if (s.italic)
            css << QStringLiteral("font-style:italic");
        // Underline and strike share one text-decoration, "underline line-through" when both are
        // set.
        if (s.underline || s.strike)
            css << QStringLiteral("text-decoration:%1%2").arg(s.underline ? QStringLiteral("underline ") : QString(),
                                                               s.strike ? QStringLiteral("line-through") : QString());
        if (s.color.isValid())
            css << QStringLiteral("color:") + lessonCss(s.color);
        if (s.background)
            css << QStringLiteral("background-color:") + lessonCss(*s.background);
        QString span = QStringLiteral("<span style=\"") + css.join(QLatin1Char(';')) + QStringLiteral("\">") + inner + QStringLiteral("</span>");
        // A linked span is wrapped as link:N, N being its index in the page's links, with the
        // anchor's own decoration off so the span's style decides.
        if (r.link >= 0)
            span = QStringLiteral("<a href=\"link:%1\" style=\"text-decoration:none\">").arg(r.link) + span + QStringLiteral("</a>");
        out += span;
    }
    out += QStringLiteral("</span>");
    return out;
}

QString dumpLessonPage(const LessonPage &page, const LessonTheme &theme)
{
    QStringList lines;
    // Blocks start at depth 0, and lines are joined with newlines without a trailing one.
    lessonDumpBlocks(page.blocks, page, theme, 0, lines);
    return lines.join(QLatin1Char('\n'));
}

} // namespace tolva
