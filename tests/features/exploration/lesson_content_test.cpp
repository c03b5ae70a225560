/*
 * Tests that lesson HTML is turned into displayable blocks correctly and without undue cost.
 * HtmlDocument parses the page, buildLessonPage turns the tree into blocks and runs under a
 * LessonTheme and action labels, and dumpLessonPage prints the blocks as text that golden cases
 * compare against. Smaller helpers are checked directly: colour parsing, link routing and
 * conversion of runs to rich text. The later tests cover extreme input: nesting capped at
 * HtmlDocument::maxDepth, a prefix scan whose time grows with the page's length, and
 * LessonContentModel, which shows a first part of a long page and then fills in the rest until it
 * equals the page built whole. Timing checks compare the best of several runs against a baseline
 * measured in the same process.
 */
#include "features/exploration/lesson_content.h"
#include "features/exploration/lesson_content_model.h"
#include "features/exploration/lesson_links.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <gumbo.h>

#include <functional>

using namespace tolva;

namespace {

// Builds a page from the HTML and prints it as text. The theme passed to the dump is the same one
// used to build, so colours in the dump match the palette chosen by dark. Card lists are drawn
// only when cards is true.
QString lessonDump(const QString &html, const LessonActionLabels &actions = {}, bool cards = false, bool dark = false)
{
    LessonContext context;
    // Only the original field is set. Every golden string below is produced with this same
    // context.
    context.original = QStringLiteral("en");
    const LessonTheme theme = LessonTheme::of(dark);
    return dumpLessonPage(buildLessonPage(html, context, theme, actions, cards), theme);
}

// One golden case: a name that is streamed on failure, the input HTML and the expected dump.
// Blocks in the dump are separated by \n, and nested blocks are indented by two spaces.
struct LessonGolden {
    const char *name;
    const char *html;
    const char *dump;
};

// EXPECT_EQ does not stop the loop, so each case is checked even after an earlier one fails. The
// case name tells which line of the table failed.
void expectLessonGoldens(const std::vector<LessonGolden> &cases, const LessonActionLabels &actions = {}, bool cards = false)
{
    for (const auto &c : cases)
        EXPECT_EQ(lessonDump(QString::fromUtf8(c.html), actions, cards), QString::fromUtf8(c.dump)) << c.name;
}

} // namespace

// Each element becomes exactly one kind of block, and the first rule that matches decides. A
// numeric id or "home" adds an anchor line before the element, while "intro" adds none. A coach,
// rule or action class takes effect only when its span covers the whole block; otherwise its text
// stays inline.
TEST(LessonBlocks, DispatchRulesInOrder)
{
    // For images, a relative source keeps only its last path segment under
    // qrc:/assets/lesson_media/ (dir/pic.SVG becomes .../pic.SVG). Sizes come from attributes or a
    // px style, and 30% is read as 30. An ol numbers only its li children. An empty tr adds no
    // row, and script or style text never reaches a run.
    expectLessonGoldens({
        {"empty body", "", ""},
        {"loose text in the body", "Hello <b>you</b>", "p: \"Hello \"\np: \"you\""},
        {"blank text adds nothing", "  \n <p>x</p>", "p: \"x\""},
        {"anchor marker then the element", R"(<h2 id="12">Title</h2><p id="12">again</p><p id="intro">no</p>)",
         "anchor 12\nh2: \"Title\"{b size=16 color=#007b7d}\np: \"again\"\np: \"no\""},
        {"home anchor", R"(<div id="home"><p>a</p></div>)", "anchor home\np: \"a\""},
        {"coach by class", R"(<p class="teacherShow">  Courage ! </p>)", "coach \"Courage !\""},
        {"coach as whole block", R"(<p><span class="teacherShow">Bravo</span></p>)", "coach \"Bravo\""},
        {"coach only for the whole block", R"(<p>Text <span class="teacherShow">Bravo</span></p>)", "p: \"Text \" \"Bravo\""},
        {"note callout", R"(<div class="note">A <b>note</b></div>)", "note: \"A \" \"note\"{b}"},
        {"rule as whole block", R"(<p><span class="rule">Always</span></p>)", "rule: \"Always\""},
        {"images only", R"(<p><img src="a.png"> <img src="/x/logo.png"><img src="https://cdn.example/b.jpg" width="40" height="20"></p>)",
         "image qrc:/assets/lesson_media/a.png\nimage https://cdn.example/b.jpg w=40 h=20"},
        {"unsafe image names", R"(<p><img src=".."><img src="a/"><img src="x/ic-arrow.svg"></p>)", ""},
        {"svg and style sizes", R"(<img src="dir/pic.SVG" style="width: 120px" height="30%">)",
         "image qrc:/assets/lesson_media/pic.SVG svg w=120 h=30"},
        {"http image upgraded", R"(<img src="HTTP://cdn.example/c.png">)", "image https://cdn.example/c.png"},
        {"headings", R"(<h1 style="text-align: center">One</h1><h3>Three</h3><h4>Four</h4>)",
         "h1 align=center: \"One\"{b size=17.1 color=#13005a}\nh3: \"Three\"{b size=16 color=#13005a}\nh4: \"Four\"{b size=16 color=#13005a}"},
        {"ordered list numbers its items only", "<ol><li>a</li><p>x</p><li>b</li></ol>", "li 1.: \"a\"\nli 2.: \"b\""},
        {"nested list", "<ul><li>top<ul><li>inner</li></ul></li></ul>", "li •\n  p: \"top\"\n  li •: \"inner\""},
        {"definition list", "<dl><dt>word</dt><dd>meaning</dd><p>no</p></dl>", "p: \"word\"{b}\np indent=16: \"meaning\""},
        {"table rows", "<table><tr><th>en</th><td>fr <i>x</i></td></tr><tr></tr><tr><td>1</td></tr></table>",
         "row: \"en\" | \"fr \" \"x\"{i}\nrow: \"1\""},
        {"answer pills", R"(<table><tr><td><a class="btn-yellow">Again</a></td><td><a class="x btn-green"> Easy </a></td></tr></table>)",
         "row: pill \"Again\" #1b1b1d on #f9c400 | pill \"Easy\" #ffffff on #6fb52c"},
        {"break", "<br>", "gap"},
        {"div and blockquote have no frame", "<div><p>a</p><blockquote>b</blockquote></div>", "p: \"a\"\np: \"b\""},
        {"block style and alignment", R"(<p style="color:#ff0000; font-style: italic; font-weight: 700; text-align:right">x</p>)",
         "p align=right: \"x\"{b i color=#ff0000}"},
        {"unknown element becomes a paragraph", "<section>in <custom-tag>side</custom-tag></section>", "p: \"in \" \"side\""},
        {"empty paragraph adds nothing", "<p></p><p><span></span></p>", ""},
        {"script and style are dropped with their content",
         "<style>p { color: red }</style><p>a<script>alert(1)</script>b<style>.x{}</style></p><script>x()</script>", "p: \"a\" \"b\""},
    });
}

// Inline markup is checked run by run. A link gets a link= target only for an https address; other
// hrefs are drawn underlined but inert. The highlighted class ignores the element's own colour
// style, and a background drops the text colour. An rgb channel of 300 prints as 2c (300 − 256 =
// 44 = 0x2c), and the rgba case prints without its alpha.
TEST(LessonBlocks, InlineStylesAndLinks)
{
    expectLessonGoldens({
        {"emphasis", "<p><strong>b</strong><em>i</em><u>u</u><s>s</s><strike>t</strike><small>m</small></p>",
         "p: \"b\"{b} \"i\"{i} \"u\"{u} \"s\"{s} \"t\"{s} \"m\"{size=11.9}"},
        {"line break inside a paragraph", "<p>a<br>b</p>", "p: \"a\" \"\\n\" \"b\""},
        {"web link is tappable", R"(<p><a href=" https://example.org/x ">site <b>here</b></a></p>)",
         "p: \"site \"{u color=#007b7d link=https://example.org/x} \"here\"{b u color=#007b7d link=https://example.org/x}"},
        {"other links are drawn but inert", R"html(<p><a href="#12">top</a><a href="javascript:alert(1)">js</a><a>none</a><a href="mailto:a@b.c">m</a></p>)html",
         "p: \"top\"{u color=#007b7d} \"js\"{u color=#007b7d} \"none\"{u color=#007b7d} \"m\"{u color=#007b7d}"},
        {"inline image", R"(<p>see <img src="pic.png" width="300"></p>)", "p: \"see \" <img qrc:/assets/lesson_media/pic.png w=300>"},
        {"highlighted reads nothing else", R"(<p><span class="highlighted important" style="color:#00ff00">h</span></p>)",
         "p: \"h\"{color=#090029 bg=#ccf6f0}"},
        {"important", R"(<p><span class="wichtig">w</span><span class="IMPORTANT">W</span></p>)",
         "p: \"w\"{b color=#c87f31} \"W\"{b color=#c87f31}"},
        {"background wins over colour", R"(<p><span style="color: #ff0000; background-color: #abc">x</span></p>)",
         "p: \"x\"{bg=#aabbcc}"},
        {"eight digits read alpha first", R"(<p><span style="background-color:#80112233">x</span></p>)",
         "p: \"x\"{bg=#80112233}"},
        {"rgb colours", R"html(<p><span style="color: rgb(300, 0, 10)">r</span><span style="border-color:#fff;color:rgba(1,2,3,0.5)">a</span></p>)html",
         "p: \"r\"{color=#2c000a} \"a\"{color=#010203}"},
        {"colour word must stand alone", R"(<p><span style="background:#fff;xcolor:#ff0000">x</span></p>)", "p: \"x\""},
    });
    // The dark palette changes link and heading colours: the same markup gives #3ad4c0 where the
    // light goldens give #007b7d.
    EXPECT_EQ(lessonDump(QStringLiteral(R"(<p><a href="https://a.b">x</a></p><h2>T</h2>)"), {}, false, true),
              QStringLiteral("p: \"x\"{u color=#3ad4c0 link=https://a.b}\nh2: \"T\"{b size=16 color=#3ad4c0}"));
}

// lessonParseColor returns an empty value on failure and a colour otherwise, as the -> and the
// EXPECT_FALSE calls show.
TEST(LessonBlocks, ColoursParse)
{
    // A three-digit hex code doubles each digit, so it must equal the six-digit form.
    EXPECT_EQ(lessonParseColor(QStringLiteral("#abc")), lessonParseColor(QStringLiteral("#aabbcc")));
    // Eight digits are read as AARRGGBB, so 0x80 becomes the alpha, not the red channel.
    EXPECT_EQ(lessonParseColor(QStringLiteral("#80112233"))->alpha(), 0x80);
    // Surrounding whitespace is ignored, and a channel of 256 comes out as 0. This matches the 300
    // → 0x2c case in the inline goldens.
    EXPECT_EQ(lessonParseColor(QStringLiteral(" rgb(256, 1, 2) ")), QColor(0, 1, 2));
    // One non-hex digit fails the whole value; no partial colour is returned.
    EXPECT_FALSE(lessonParseColor(QStringLiteral("#zzz")));
    // Colour names are not accepted; only the # and rgb forms are.
    EXPECT_FALSE(lessonParseColor(QStringLiteral("red")));
}

// The labels map a class name to button text. When an element's own classes name two bound
// actions, the first one in the element wins, so contactFormButton beats learnCardsOfPage. An
// action span in mid-paragraph splits it into paragraph, action, paragraph. A trailing br or
// whitespace after the button adds no block. Unbound action classes drop their text.
TEST(LessonBlocks, ActionsBindByClassOrWholeBlock)
{
    // Only these two classes are bound. This is why resetTutorial and showLeaderBoardBtn in the
    // cases below draw nothing.
    const LessonActionLabels actions = {{QStringLiteral("learnCardsOfPage"), QStringLiteral("Learn")},
                                        {QStringLiteral("contactFormButton"), QStringLiteral("Contact")}};
    // The labels go in as the second argument, so every case in this table sees both bindings.
    expectLessonGoldens(
        {
            {"bound whole block", R"(<p><span class="learnCardsOfPage">Go</span></p>)", "action learnCardsOfPage \"Learn\""},
            {"bound by own class, element order", R"(<p class="contactFormButton learnCardsOfPage">x</p>)", "action contactFormButton \"Contact\""},
            {"split around a button", R"(<p class="c" id="x">Before <span class="contactFormButton">c</span> after<br></p>)",
             "p: \"Before \"\naction contactFormButton \"Contact\"\np: \" after\" \"\\n\""},
            {"trailing break adds nothing", R"(<p>Text<span class="contactFormButton">c</span><br> </p>)",
             "p: \"Text\"\naction contactFormButton \"Contact\""},
            {"unbound built-in action inside a paragraph", R"(<p>Text <span class="resetTutorial">r</span> more</p>)",
             "p: \"Text \"\np: \" more\""},
            {"unbound built-in whole block draws nothing", R"(<p><span class="showLeaderBoardBtn">Top</span></p>)", ""},
            // The parts are made one after the other: each is read for itself, not as the one before.
            {"each part of a split paragraph is its own block",
             R"(<p><span class="note">N</span><span class="contactFormButton">c</span>plain<span class="contactFormButton">c</span><img src="https://x.example/a.png"></p>)",
             "note: \"N\"\naction contactFormButton \"Contact\"\np: \"plain\"\naction contactFormButton \"Contact\"\nimage https://x.example/a.png"},
        },
        actions);
    // Without a binding the learn button is absent.
    EXPECT_EQ(lessonDump(QStringLiteral(R"(<p><span class="learnCardsOfPage">Go</span></p>)")), QString());
    // The split paragraph keeps its tag and attributes (a heading stays a heading).
    EXPECT_EQ(lessonDump(QStringLiteral(R"(<p style="text-align:center">A<span class="contactFormButton">c</span>B</p>)"), actions),
              QStringLiteral("p align=center: \"A\"\naction contactFormButton \"Contact\"\np align=center: \"B\""));
}

// A cardsWithTag element becomes a "cards" block named by its trimmed id (" verb " becomes verb).
// An id that is only blank yields no block.
TEST(LessonBlocks, EmbeddedCardListsNeedABuilder)
{
    const char *html = R"(<p><span class="cardsWithTag" id=" verb "></span></p><p class="cardsWithTag" id="noun">x</p><p class="cardsWithTag" id=" ">y</p>)";
    // cards=true means a card builder is present, so the two non-blank ids appear in document
    // order.
    EXPECT_EQ(lessonDump(QString::fromUtf8(html), {}, true), QStringLiteral("cards verb\ncards noun"));
    // With the default cards=false the same page draws nothing at all.
    EXPECT_EQ(lessonDump(QString::fromUtf8(html)), QString());
}

// A btn link that is the whole block becomes a call to action with a colour and a target. #page/
// and #pagefull/ open a card by pushing it, while explore and settings routes are marked (go). The
// label's whitespace is collapsed ("  Lesson\n twelve " becomes "Lesson twelve"). Anchors scroll
// only from a whole-block button. An unknown word, a blank label or btn-answer leaves an inert
// link.
TEST(LessonBlocks, CallsToActionPickTheirTarget)
{
    expectLessonGoldens({
        {"page", R"(<p><a class="btn" href="#page/12">Lesson 12</a></p>)", "cta \"Lesson 12\" #3ad4c0 route /card/12 (push)"},
        {"full page", R"(<a class="btn btn-green" href="#pagefull/12">  Lesson
            twelve </a>)", "cta \"Lesson twelve\" #51d3a4 route /card/12 (push)"},
        {"category", R"(<p><a class="btn" href="#explore/cat/34">Verbs</a></p>)", "cta \"Verbs\" #3ad4c0 route /explore/cat/34 (go)"},
        {"settings", R"(<button class="btn" href="#settings">Settings</button>)", "cta \"Settings\" #3ad4c0 route /settings (go)"},
        {"anchor", R"(<p><a class="btn" href="#home">Top</a><a class="btn" href="#3">x</a></p>)", "p: \"Top\"{u color=#007b7d} \"x\"{u color=#007b7d}"},
        {"anchor whole block", R"(<p><a class="btn" href="#3">Part 3</a></p>)", "cta \"Part 3\" #3ad4c0 scroll 3"},
        {"web", R"(<p><a class="btn" href="https://example.org">Site</a></p>)", "cta \"Site\" #3ad4c0 open https://example.org"},
        {"unknown in-page word is an inert link", R"(<p><a class="btn" href="#shop">Shop</a></p>)", "p: \"Shop\"{u color=#007b7d}"},
        {"whitespace label", "<p><a class=\"btn\" href=\"#3\">  \n </a></p>", "p: \"  \\n \"{u color=#007b7d}"},
        {"answer pill class is no button", R"(<p><a class="btn btn-answer" href="#3">Yes</a></p>)", "p: \"Yes\"{u color=#007b7d}"},
        {"empty explore segment", R"(<p><a class="btn" href="#explore/">x</a></p>)", "p: \"x\"{u color=#007b7d}"},
    });
    // Only the last segment of an explore path is kept as the category: #explore/a/b/77 becomes
    // /explore/cat/77.
    EXPECT_EQ(lessonInternalRoute(QStringLiteral("#explore/a/b/77")), QStringLiteral("/explore/cat/77"));
    // A page number must be all digits, so "12a" gives no route.
    EXPECT_FALSE(lessonInternalRoute(QStringLiteral("#page/12a")));
    // Without the leading # the text is not read as an internal route.
    EXPECT_FALSE(lessonInternalRoute(QStringLiteral("page/12")));
    // An anchor is returned as written, so its leading zeros survive ("007" is not turned into 7).
    EXPECT_EQ(lessonIntraDocAnchor(QStringLiteral("#007")), QStringLiteral("007"));
    // A word anchor gives nothing here, since only digits pass.
    EXPECT_FALSE(lessonIntraDocAnchor(QStringLiteral("#top")));
    // The dumps above mark explore routes (go) and card routes (push). These two calls check the
    // same split directly.
    EXPECT_TRUE(lessonRouteReplacesStack(QStringLiteral("/explore")));
    EXPECT_FALSE(lessonRouteReplacesStack(QStringLiteral("/card/1")));
}

// Only the first link to a given video address becomes a video block; a later paragraph linking
// the same trimmed address is dropped whole, text included. An image inside the link becomes the
// thumbnail, with http upgraded to https and other schemes dropped. The host must be the real
// host, so a query string, user name or longer domain ending in the name leaves an ordinary link.
TEST(LessonBlocks, VideosAppearOncePerLink)
{
    expectLessonGoldens({
        {"first occurrence only",
         R"(<p><a href="https://youtu.be/abcdefghijk">Watch</a></p><p>Again <a href=" https://youtu.be/abcdefghijk ">here</a></p><p>after</p>)",
         "video https://youtu.be/abcdefghijk \"Watch\"\np: \"after\""},
        {"content thumbnail over https", R"(<div><a href="https://vimeo.com/123"><img src="http://pics.example/p.jpg"></a></div>)",
         "video https://vimeo.com/123 \"\" thumb=https://pics.example/p.jpg"},
        {"thumbnail of another scheme is dropped", R"(<p><a href="https://vimeo.com/5"><img src="data:image/png;base64,xx"></a></p>)",
         "video https://vimeo.com/5 \"\""},
        {"a host inside the query is no video", R"(<p><a href="https://evil.example/?u=youtube.com/watch">x</a></p>)",
         "p: \"x\"{u color=#007b7d link=https://evil.example/?u=youtube.com/watch}"},
        {"a user name is no host", R"(<p><a href="https://youtube.com@evil.example/v">x</a></p>)",
         "p: \"x\"{u color=#007b7d link=https://youtube.com@evil.example/v}"},
        {"look-alike host", R"(<p><a href="https://notyoutube.com/watch?v=abcdefghijk">x</a></p>)",
         "p: \"x\"{u color=#007b7d link=https://notyoutube.com/watch?v=abcdefghijk}"},
    });
}

// Runs become Qt rich text. Every piece of text is escaped, and each link is replaced by its index
// into page.links.
TEST(LessonBlocks, RichTextEscapesEveryRun)
{
    // This default context differs from the one in lessonDump; only the markup is under test here.
    LessonContext context;
    const LessonTheme theme = LessonTheme::of(false);
    const LessonPage page = buildLessonPage(QStringLiteral(R"(<p>a &lt;b&gt; &amp; "q" <a href="https://x.example/?a=1&amp;b=&quot;2">l</a><img src="p&quot;.png"></p>)"),
                                            context, theme, {}, false);
    // ASSERT_EQ ends the test when the count differs, so blocks[0] below always exists.
    ASSERT_EQ(page.blocks.size(), 1u);
    const QString rich = lessonRunsToRichText(page.blocks[0].runs);
    // The source's &lt;b&gt; arrives in the run as the literal text <b>, so it must be escaped
    // again on the way out. The double quotes become &quot;.
    EXPECT_TRUE(rich.contains(QStringLiteral("a &lt;b&gt; &amp; &quot;q&quot; ")));
    // So no real bold tag can come from the lesson's text.
    EXPECT_FALSE(rich.contains(QStringLiteral("<b>")));
    // The address never enters the markup: the link is named by its index.
    EXPECT_TRUE(rich.contains(QStringLiteral("<a href=\"link:0\"")));
    // No part of the address appears in the markup, only the link:0 index.
    EXPECT_FALSE(rich.contains(QStringLiteral("x.example")));
    // page.links holds the decoded address: &amp; became & and &quot; became ".
    EXPECT_EQ(page.links, QStringList{QStringLiteral("https://x.example/?a=1&b=\"2")});
    // An image source is escaped inside its attribute, so the quote from the file name stays
    // inside src.
    EXPECT_TRUE(rich.contains(QStringLiteral("src=\"qrc:/assets/lesson_media/p&quot;.png\"")));
}

namespace {

// Measures the deepest node with an explicit stack, so that measuring a tree thousands of levels
// deep does not itself recurse. The root counts as depth 0; for example, root → body → p gives 2.
int lessonTreeDepth(const HtmlNode &root)
{
    int deepest = 0;
    std::vector<std::pair<const HtmlNode *, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        // The pair is copied out before pop_back, because pop_back destroys the element the
        // binding would refer to.
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto &child : node->children())
            stack.emplace_back(child.get(), depth + 1);
    }
    return deepest;
}

} // namespace

// Pages come from the content store and the sync server; a deeply nested one once overflowed
// the stack (16,000 <b> took the application down) or cost the square of its depth.
TEST(LessonBlocks, DeepNestingIsFlattenedNotFatal)
{
    // One nesting test: open and close are repeated depth times around the text "deep".
    struct Case {
        const char *name;
        const char *open;
        const char *close;
        int depth;
        const char *dump; // of the page, "" when only the text's survival is checked
    };
    // The list, table and link cases leave the dump empty, so only the drawn text is compared for
    // them.
    const Case cases[] = {
        {"shallow bold keeps its style", "<b>", "</b>", 20, "p: \"deep\"{b}"},
        {"bold nested 16,000 times (the crash)", "<b>", "</b>", 16000, "p: \"deep\"{b}"},
        {"div nested 15,000 times", "<div>", "</div>", 15000, "p: \"deep\""},
        {"lists nested 3,000 times", "<ul><li>", "</li></ul>", 3000, ""},
        {"tables nested 1,000 times", "<table><tr><td>", "</td></tr></table>", 1000, ""},
        {"links and spans nested 8,000 times", "<span class=\"note\"><a href=\"#1\">", "</a></span>", 8000, ""},
    };
    LessonContext context;
    const LessonTheme theme = LessonTheme::of(false);
    // The best of three runs: a busy machine only ever adds time.
    const auto bestMs = [](const std::function<void()> &work) {
        // The 0 is never used as a result; the first run replaces it.
        double best = 0;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer clock;
            clock.start();
            work();
            // nsecsElapsed gives nanoseconds; dividing by 1e6 gives milliseconds, with a fraction.
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            best = run == 0 ? ms : std::min(best, ms);
        }
        return best;
    };
    for (const Case &c : cases) {
        QString html;
        // The html is built as depth opening tags, then the text, then depth closing tags. For
        // 16,000 bold tags that is about 112,000 characters.
        for (int i = 0; i < c.depth; ++i)
            html += QLatin1String(c.open);
        html += QStringLiteral("deep");
        for (int i = 0; i < c.depth; ++i)
            html += QLatin1String(c.close);
        const HtmlDocument doc = HtmlDocument::parse(html);
        // ASSERT_TRUE stops this test at once, because the dereferences below need a body.
        ASSERT_TRUE(doc.body) << c.name;
        // Nodes beyond maxDepth must be flattened into shallower levels; they must not be kept
        // deeper or lost.
        EXPECT_LE(lessonTreeDepth(*doc.root), HtmlDocument::maxDepth) << c.name;
        // Translation answers and help pages read the same tree.
        EXPECT_EQ(doc.body->textContent(), QStringLiteral("deep")) << c.name;
        // A clone must keep the same flattened text, so copying the tree also handles the depth.
        EXPECT_EQ(doc.body->clone()->textContent(), QStringLiteral("deep")) << c.name;
        const LessonPage page = buildLessonPage(html, context, theme, {}, false);
        QString drawn;
        // The blocks are walked with an explicit stack through runs, table cells and children, so
        // checking deep output does not recurse either. The walk is last in, first out; the
        // comparison holds only because the page holds the single text "deep".
        std::vector<const LessonBlock *> blocks;
        for (const LessonBlock &b : page.blocks)
            blocks.push_back(&b);
        while (!blocks.empty()) {
            const LessonBlock *b = blocks.back();
            blocks.pop_back();
            for (const LessonRun &r : b->runs)
                drawn += r.text;
            for (const LessonCell &cell : b->cells) {
                for (const LessonRun &r : cell.runs)
                    drawn += r.text;
            }
            for (const LessonBlock &child : b->children)
                blocks.push_back(&child);
        }
        // The text must appear exactly once: flattening must neither drop nor duplicate it.
        EXPECT_EQ(drawn, QStringLiteral("deep")) << c.name;
        // An empty dump string means the layout is not compared.
        if (*c.dump)
            EXPECT_EQ(dumpLessonPage(page, theme), QString::fromUtf8(c.dump)) << c.name;
        // The shallow 20-level case has no timing check; it is only checked for its style.
        if (c.depth < 1000)
            continue;
        // Far from the square of the depth, which took minutes: reading the page and building it
        // (which reads it again) cost a few times what the HTML parser alone takes on it.
        const QByteArray utf8 = html.toUtf8();
        // Gumbo alone gives the baseline. max_errors = 0 keeps parse errors from being recorded.
        // The output is freed inside the timed work, so each run starts clean.
        const double parserMs = bestMs([&] {
            GumboOptions options = kGumboDefaultOptions;
            options.max_errors = 0;
            gumbo_destroy_output(&options, gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size())));
        });
        // This measures the document parse plus buildLessonPage, which parses again. That is why
        // the limit allows many times the parser's cost.
        const double pageMs = bestMs([&] {
            HtmlDocument::parse(html);
            buildLessonPage(html, context, theme, {}, false);
        });
        // The limit of 40 allows the overhead of parsing and building twice. A cost that grows
        // with the square of the depth would be far above it.
        EXPECT_LT(pageMs, 40 * parserMs) << c.name << ": " << pageMs << " ms, the parser alone " << parserMs << " ms";
    }
}

// A long page opens with its first part and gets the rest between frames: in the end the same
// blocks and links as the page built whole, also when the theme changes while it opens; an
// anchor asked for while it opens is found at once.
TEST(LessonBlocks, ALongPageOpensInPartsAndEndsWhole)
{
    // 1500 paragraphs, each holding one link, so a complete page has 1500 blocks and 1500 links.
    QString html;
    for (int i = 0; i < 1500; ++i)
        html += QStringLiteral("<p>Part %1 <a href=\"https://example.org/%1\">link</a></p>").arg(i);
    // The reference is built with the dark theme, because the model is switched to dark below
    // while it is still opening.
    const LessonPage whole = buildLessonPage(html, LessonContext(), LessonTheme::of(true), {}, false);
    LessonContentModel model;
    model.setHtml(html);
    // setHtml returns with only a first part built: at least one row, but fewer than the whole.
    EXPECT_GT(model.rowCount(), 0);
    EXPECT_LT(model.rowCount(), 1500);
    // Switching the theme rebuilds what has been built so far. The comparison below shows that the
    // rebuilt part equals the dark whole.
    model.setDark(true);
    // The first part, drawn from the beginning of the page while the whole is parsed, is already
    // what the whole page has there.
    ASSERT_GT(model.rowCount(), 0);
    // The shown blocks must be an exact prefix of the whole page's blocks.
    EXPECT_TRUE(std::equal(model.page().blocks.begin(), model.page().blocks.end(), whole.blocks.begin()));
    QElapsedTimer waited;
    waited.start();
    // processEvents lets the model add the remaining parts; 5 ms is the longest it spends in each
    // call. The loop gives up after 10 s, and the checks then fail.
    while (model.rowCount() < 1500 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(model.page().blocks == whole.blocks);
    EXPECT_EQ(model.page().links, whole.links);
    // The link indices continue across the parts, so the last link is still at index 1499.
    EXPECT_EQ(model.page().links.value(1499), QStringLiteral("https://example.org/1499"));

    LessonContentModel other;
    // The extra heading adds two rows, its anchor marker and the h2, so the complete page has 1502
    // rows.
    other.setHtml(html + QStringLiteral("<h2 id=\"12\">End</h2>"));
    // Again only a first part is shown right after setHtml.
    EXPECT_LT(other.rowCount(), 1502);
    // Asking for an anchor builds the rest at once, without the event loop. The marker follows the
    // 1500 paragraphs (rows 0 to 1499), so it sits at row 1500.
    EXPECT_EQ(other.anchorRow(QStringLiteral("12")), 1500);
    // The whole page is already built, even though no events were processed.
    EXPECT_EQ(other.rowCount(), 1502);
}

// Where a long page is cut for its first look: never inside a comment, a script's or style's
// text or an attribute value, and after the paragraphs HTML leaves unclosed; nowhere when the
// scan cannot follow the page.
TEST(LessonBlocks, APageIsCutOnlyBetweenTopLevelNodes)
{
    // nodes is how many top-level nodes the first part must hold. prefixEnd returns the offset
    // just after them, or -1 when it will not cut.
    struct Case {
        const char *name;
        QString html;
        size_t nodes;
        const char *cutBefore; // what follows the cut, "" for no cut
    };
    // Node counts are traced from the HTML's own rules. A script counts as a node, so
    // "<p>1</p><script>…" asks for 2. "<p>1<p>2<div>3</div>" holds three nodes before <p>4, and
    // loose text plus <b> count separately, so that case asks for 3. There is also no cut when the
    // whole page fits in the first part, as with two paragraphs and nodes = 2.
    const Case cases[] = {
        {"after a comment holding tags", QStringLiteral("<p>1</p><!-- <p>x</p> --><p>2</p>"), 1, "<p>2</p>"},
        {"after a comment ended by --!>", QStringLiteral("<p>1</p><!-- <p>x --!><p>2</p>"), 1, "<p>2</p>"},
        {"after an empty comment", QStringLiteral("<p>1</p><!--><p>2</p>"), 1, "<p>2</p>"},
        {"after a script holding end tags", QStringLiteral("<p>1</p><script>if (a <b) s = \"</p><p>\";</script ><p>2</p>"), 2, "<p>2</p>"},
        {"after a style", QStringLiteral("<p>1</p><STYLE>p:after { content: \"<p>\" }</Style><p>2</p>"), 2, "<p>2</p>"},
        {"after attribute values holding markup",
         QStringLiteral("<p title=\"a <p> b>\" data-x='</p><p>' data-y=<i>1</p><p>2</p>"), 1, "<p>2</p>"},
        {"after unclosed paragraphs", QStringLiteral("<p>1<p>2<div>3</div><p>4"), 3, "<p>4"},
        {"after unclosed items", QStringLiteral("<ul><li>a<li>b</ul><p>2</p>"), 1, "<p>2</p>"},
        {"text between tags is a node", QStringLiteral("<p>1</p>loose <b>text</b><p>2</p>"), 3, "<p>2</p>"},
        {"nesting deeper than the tree keeps", QString(QStringLiteral("<div>")).repeated(300) + QString(QStringLiteral("</div>")).repeated(300)
                                                   + QStringLiteral("<p>2</p>"),
         1, "<p>2</p>"},
        {"nesting beyond reason", QString(QStringLiteral("<div>")).repeated(600) + QStringLiteral("<p>2</p>"), 1, ""},
        {"a comment that never ends", QStringLiteral("<p>1</p><!-- <p>2</p><p>3</p>"), 1, ""},
        {"a tag that never ends", QStringLiteral("<p>1</p><p title=\"x><p>2</p>"), 1, ""},
        {"a script with comment markers", QStringLiteral("<script><!-- </script> --></script><p>1</p><p>2</p>"), 1, ""},
        {"foreign content", QStringLiteral("<svg><rect/></svg><p>1</p><p>2</p>"), 1, ""},
        {"a page shorter than its first part", QStringLiteral("<p>1</p><p>2</p>"), 2, ""},
        {"after many comments, none ended by --!>", QStringLiteral("<p>1</p>") + QStringLiteral("<!-- c -->").repeated(2000) + QStringLiteral("<p>2</p>"),
         1, "<p>2</p>"},
        {"after a comment full of dashes", QStringLiteral("<p>1</p><!-- a--b - --!c ---><p>2</p>"), 1, "<p>2</p>"},
        {"after end tags of elements that are not open",
         QStringLiteral("<div><b>1") + QStringLiteral("</i></p>").repeated(500) + QStringLiteral("</b></div><p>2</p>"), 1, "<p>2</p>"},
        {"a slash that starts no end tag is a bogus comment", QStringLiteral("<p>1</p></--x><p>2</p>"), 1, "<p>2</p>"},
    };
    for (const Case &c : cases) {
        // -1 means the page is parsed whole, with no first part.
        const qsizetype cut = HtmlDocument::prefixEnd(c.html, c.nodes);
        if (!*c.cutBefore)
            EXPECT_EQ(cut, -1) << c.name;
        else
            EXPECT_EQ(c.html.mid(cut), QString::fromUtf8(c.cutBefore)) << c.name;
    }
}

// The scan before a page's first look runs on the UI thread: whatever the page holds, it takes
// time in proportion to the page's length. Each page is scanned to its end and compared with a
// page of plain paragraphs of the same length (the best of a few runs of each, so that a busy
// machine does not decide).
TEST(LessonBlocks, TheScanOfAPageTakesTimeInProportionToItsLength)
{
    // The best of five runs; a busy machine only ever makes a run slower. Asking for the largest
    // count makes the scan read to the end without cutting.
    const auto bestOfNs = [](const QString &html) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            HtmlDocument::prefixEnd(html, std::numeric_limits<size_t>::max());
            best = std::min(best, timer.nsecsElapsed());
        }
        return best;
    };
    // Repeats the unit as many whole times as fit, so the result is at most length characters. For
    // example, "<!-- c -->" is 10 characters, giving 12,000 copies and 120,000 characters.
    const auto sized = [](const QString &unit, qsizetype length) {
        return unit.repeated(length / unit.size());
    };
    constexpr qsizetype kLength = 120000;
    struct Case {
        const char *name;
        QString html;
    };
    const Case cases[] = {
        {"comments, none ended by --!>", sized(QStringLiteral("<!-- c -->"), kLength)},
        {"one comment full of dashes", QStringLiteral("<!--") + sized(QStringLiteral("--x"), kLength) + QStringLiteral("-->")},
        {"end tags of elements that are not open, deep inside",
         QStringLiteral("<div>").repeated(500) + sized(QStringLiteral("</b>"), kLength)},
        {"end tags that close deep nesting again and again",
         sized(QStringLiteral("<div>").repeated(100) + QStringLiteral("</div>").repeated(100), kLength)},
        {"scripts", sized(QStringLiteral("<script>a</scriptx></script>"), kLength)},
        {"bogus comments", sized(QStringLiteral("<?x>"), kLength)},
    };
    // The baseline is plain paragraphs: an 18-character unit repeated 6,666 times, 119,988
    // characters.
    const qint64 baseline = bestOfNs(sized(QStringLiteral("<p>Some words.</p>"), kLength));
    for (const Case &c : cases) {
        // Each case must be at least 108,000 characters, so that its time is compared with a page
        // of about the same length.
        ASSERT_GE(c.html.size(), kLength * 9 / 10) << c.name;
        const qint64 spent = bestOfNs(c.html);
        // A factor of 8 allows for the heavier markup. It still fails when the scan's time grows
        // faster than the length.
        EXPECT_LT(spent, 8 * baseline) << c.name << ": " << spent << " ns, a page of paragraphs of the same length "
                                       << baseline << " ns";
    }
}

// A long page drawn first from its beginning ends as the page built whole, whatever lies where
// it was cut; what it showed first was already the whole page's first part.
TEST(LessonBlocks, APageParsedInTwoStepsEndsAsTheWholePage)
{
    // Numbered paragraphs, each with one link, so that blocks and links of the two builds can be
    // compared one by one.
    const auto paragraphs = [](int from, int count) {
        QString html;
        for (int i = from; i < from + count; ++i)
            html += QStringLiteral("<p>Part %1 <a href=\"https://example.org/%1\">link</a></p>").arg(i);
        return html;
    };
    struct Case {
        const char *name;
        // Placed after 400 paragraphs, near the end of the first part.
        QString around; // placed about where the page is cut
        bool cut;       // whether the page is parsed in two steps
    };
    // Only the unterminated comment prevents a cut; it swallows the rest of the page, so the model
    // must parse the page whole.
    const Case cases[] = {
        {"a comment holding paragraphs", QStringLiteral("<!-- ") + paragraphs(0, 30) + QStringLiteral(" -->"), true},
        {"scripts and styles holding markup",
         QStringLiteral("<script>var s = \"</p><p>\";</script><style>p { color: red }</style>").repeated(20), true},
        {"attribute values holding markup", QStringLiteral("<p title=\"a > b <p> c\">x</p><p><a href='<x>'>y</a></p>").repeated(20), true},
        {"unclosed paragraphs and items", QStringLiteral("<p>one <p>two <ul><li>a<li>b</ul>").repeated(20), true},
        {"nesting deeper than the tree keeps",
         QString(QStringLiteral("<div>")).repeated(300) + QStringLiteral("deep") + QString(QStringLiteral("</div>")).repeated(300), true},
        {"tables with implied rows", QStringLiteral("<table><td>x<td>y</table>").repeated(20), true},
        {"bold left open across paragraphs", QStringLiteral("<p><b>bold</p><p>still bold</p>").repeated(20), true},
        {"a comment that never ends", QStringLiteral("<!-- ") + paragraphs(0, 30), false},
    };
    LessonContext context;
    const LessonTheme theme = LessonTheme::of(false);
    for (const Case &c : cases) {
        // Each page is the 400 paragraphs, then the case's markup, then 400 more paragraphs.
        const QString html = paragraphs(0, 400) + c.around + paragraphs(400, 400);
        const LessonPage whole = buildLessonPage(html, context, theme, {}, false);
        LessonContentModel model;
        model.setHtml(html);
        // A copy is taken before anything else runs, so this is exactly what was shown first.
        const std::vector<LessonBlock> first = model.page().blocks;
        ASSERT_LE(first.size(), whole.blocks.size()) << c.name;
        // The first part must already match the whole page where the two overlap.
        EXPECT_TRUE(std::equal(first.begin(), first.end(), whole.blocks.begin())) << c.name;
        // A cut page shows fewer blocks at first; an uncut page shows all of them at once.
        EXPECT_EQ(first.size() < whole.blocks.size(), c.cut) << c.name;
        // Waits for the whole tree and builds the rest.
        EXPECT_EQ(model.anchorRow(QStringLiteral("none")), -1) << c.name;
        // Asking for a missing anchor forces the rest of the page to be built, so the whole page
        // is compared here.
        EXPECT_TRUE(model.page().blocks == whole.blocks) << c.name;
        EXPECT_EQ(model.page().links, whole.links) << c.name;
    }
}

// The card lists that a long page embeds after its first part are known once its whole tree comes
// back from the worker; the screen is told.
TEST(LessonBlocks, CardListsOfTheWholeLongPageAreKnownWhenItIsParsed)
{
    // One card list sits before the first part's boundary and one after 500 paragraphs, beyond it.
    QString html = QStringLiteral("<p><span class=\"cardsWithTag\" id=\"early\"></span></p>");
    for (int i = 0; i < 500; ++i)
        html += QStringLiteral("<p>Part %1</p>").arg(i);
    html += QStringLiteral("<p><span class=\"cardsWithTag\" id=\"late\"></span></p>");
    LessonContentModel model;
    int changes = 0;
    // Counts each signal, so the test can check that the screen is told exactly once.
    QObject::connect(&model, &LessonContentModel::embeddedCardTagsChanged, [&] { ++changes; });
    // Unlike setHtml, loadHtml builds no rows yet. The connection above must be made before this
    // call, or the signal could be missed.
    model.loadHtml(html);
    // Only the early tag is known from the first part.
    EXPECT_EQ(model.embeddedCardTags(), QStringList{QStringLiteral("early")});
    QElapsedTimer waited;
    waited.start();
    // Waits at most 10 s for the whole tree to come back; the count checks below then decide.
    while (changes == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.embeddedCardTags(), (QStringList{QStringLiteral("early"), QStringLiteral("late")}));
    // Not built before its context came: the whole page is built then (its first part of 400 nodes,
    // then the rest; without a card builder the card lists draw nothing).
    model.setPage(LessonContext(), {});
    // The first part holds 400 top-level nodes. Its first node, the card list, draws nothing
    // without a builder, which leaves 399 rows.
    EXPECT_EQ(model.rowCount(), 399);
    // The missing anchor forces the rest to be built. The late card list also draws nothing, so
    // the page ends with exactly the 500 paragraphs.
    EXPECT_EQ(model.anchorRow(QStringLiteral("none")), -1);
    EXPECT_EQ(model.rowCount(), 500);
}
