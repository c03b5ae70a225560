#include "core/utils/html_tree.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>

namespace tolva {

std::unique_ptr<HtmlNode> HtmlNode::element(QString name)
{
    std::unique_ptr<HtmlNode> node(new HtmlNode(Type::Element));
    node->_value = std::move(name);
    return node;
}

std::unique_ptr<HtmlNode> HtmlNode::text(QString text)
{
    std::unique_ptr<HtmlNode> node(new HtmlNode(Type::Text));
    node->_value = std::move(text);
    return node;
}

const QString &HtmlNode::noValue()
{
    static const QString none;
    return none;
}

std::optional<QString> HtmlNode::attribute(const QString &name) const
{
    for (const auto &[key, value] : _attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

void HtmlNode::setAttribute(const QString &name, const QString &value)
{
    bool found = false;
    for (auto &[key, v] : _attributes) {
        if (key == name) {
            v = value;
            found = true;
            break;
        }
    }
    if (!found)
        _attributes.emplace_back(name, value);
    if (name == QLatin1String("class")) {
        // Split by hand on the blanks of a class list (ASCII, as "\\s" without Unicode classes):
        // pages are also parsed on worker threads, and this runs for every class attribute.
        _classes.clear();
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; };
        qsizetype start = -1;
        for (qsizetype i = 0; i <= value.size(); ++i) {
            if (i == value.size() || blank(value.at(i))) {
                if (start >= 0)
                    _classes.append(value.mid(start, i - start));
                start = -1;
            } else if (start < 0) {
                start = i;
            }
        }
    }
}

void HtmlNode::appendChild(std::unique_ptr<HtmlNode> child)
{
    if (child->_parent)
        child = child->_parent->removeChild(child.get());
    child->_parent = this;
    _children.push_back(std::move(child));
}

std::unique_ptr<HtmlNode> HtmlNode::removeChild(const HtmlNode *child)
{
    for (auto it = _children.begin(); it != _children.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<HtmlNode> out = std::move(*it);
            _children.erase(it);
            out->_parent = nullptr;
            return out;
        }
    }
    return nullptr;
}

std::vector<std::unique_ptr<HtmlNode>> HtmlNode::takeChildren()
{
    std::vector<std::unique_ptr<HtmlNode>> out = std::move(_children);
    _children.clear();
    for (auto &child : out)
        child->_parent = nullptr;
    return out;
}

namespace {

// Calls `f` on every descendant of `root` in document order until it returns false. `f` may
// change the children of the node it is given: they are read after the call.
template <typename F>
void lessonDomPreorder(const std::vector<std::unique_ptr<HtmlNode>> &children, F &&f)
{
    std::vector<HtmlNode *> stack;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        HtmlNode *node = stack.back();
        stack.pop_back();
        if (!f(node))
            return;
        const auto &below = node->children();
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            stack.push_back(it->get());
    }
}

} // namespace

HtmlNode::~HtmlNode()
{
    // One level at a time, so that a deep tree never nests destructor calls.
    std::vector<std::unique_ptr<HtmlNode>> pending = std::move(_children);
    while (!pending.empty()) {
        std::unique_ptr<HtmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto &child : node->_children)
            pending.push_back(std::move(child));
        node->_children.clear();
    }
}

std::unique_ptr<HtmlNode> HtmlNode::clone() const
{
    const auto copyOf = [](const HtmlNode &from) {
        std::unique_ptr<HtmlNode> copy(new HtmlNode(from._type));
        copy->_value = from._value;
        copy->_attributes = from._attributes;
        copy->_classes = from._classes;
        return copy;
    };
    std::unique_ptr<HtmlNode> root = copyOf(*this);
    std::vector<std::pair<const HtmlNode *, HtmlNode *>> stack{{this, root.get()}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        for (const auto &child : from->_children) {
            std::unique_ptr<HtmlNode> copy = copyOf(*child);
            copy->_parent = to;
            stack.emplace_back(child.get(), copy.get());
            to->_children.push_back(std::move(copy));
        }
    }
    return root;
}

QString HtmlNode::textContent() const
{
    if (isText())
        return _value;
    QString out;
    lessonDomPreorder(_children, [&](const HtmlNode *n) {
        if (n->isText())
            out += n->data();
        return true;
    });
    return out;
}

void HtmlNode::forEachDescendant(const std::function<void(HtmlNode *)> &f) const
{
    lessonDomPreorder(_children, [&](HtmlNode *n) {
        f(n);
        return true;
    });
}

HtmlNode *HtmlNode::firstDescendant(const std::function<bool(const HtmlNode &)> &match) const
{
    HtmlNode *found = nullptr;
    lessonDomPreorder(_children, [&](HtmlNode *n) {
        if (match(*n))
            found = n;
        return !found;
    });
    return found;
}

std::vector<HtmlNode *> HtmlNode::descendants(const std::function<bool(const HtmlNode &)> &match) const
{
    std::vector<HtmlNode *> out;
    forEachDescendant([&](HtmlNode *n) {
        if (match(*n))
            out.push_back(n);
    });
    return out;
}

HtmlNode *HtmlNode::firstWithClass(const QString &c, const QString &tag) const
{
    return firstDescendant([&](const HtmlNode &n) { return n.isElement() && n.hasClass(c) && (tag.isEmpty() || n.name() == tag); });
}

std::vector<HtmlNode *> HtmlNode::allWithClass(const QString &c, const QString &tag) const
{
    return descendants([&](const HtmlNode &n) { return n.isElement() && n.hasClass(c) && (tag.isEmpty() || n.name() == tag); });
}

namespace {

QString lessonDomTagName(const GumboElement &element)
{
    // Known names are shared by every element of every page.
    static const std::vector<QString> known = [] {
        std::vector<QString> names;
        for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag)
            names.push_back(QString::fromUtf8(gumbo_normalized_tagname(static_cast<GumboTag>(tag))));
        return names;
    }();
    if (const int tag = static_cast<int>(element.tag); tag >= 0 && tag < GUMBO_TAG_UNKNOWN)
        return known[static_cast<size_t>(tag)];
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, static_cast<qsizetype>(piece.length)).toLower();
}

std::unique_ptr<HtmlNode> lessonDomElement(const GumboElement &el)
{
    auto out = HtmlNode::element(lessonDomTagName(el));
    for (unsigned i = 0; i < el.attributes.length; ++i) {
        const auto *a = static_cast<const GumboAttribute *>(el.attributes.data[i]);
        out->setAttribute(QString::fromUtf8(a->name), QString::fromUtf8(a->value));
    }
    return out;
}

// The parser's tree as ours, with a list instead of the call stack; comments and the document
// node are left out.
std::unique_ptr<HtmlNode> lessonDomConvert(const GumboNode *root)
{
    if (root->type != GUMBO_NODE_ELEMENT && root->type != GUMBO_NODE_TEMPLATE)
        return nullptr;
    std::unique_ptr<HtmlNode> out = lessonDomElement(root->v.element);
    struct Frame {
        const GumboNode *node;
        HtmlNode *into; // where its children go: its own copy, or an ancestor's when too deep
        int depth;      // of `into`
        unsigned next;
    };
    std::vector<Frame> stack{{root, out.get(), 0, 0}};
    while (!stack.empty()) {
        Frame &top = stack.back();
        const GumboVector &children = top.node->v.element.children;
        if (top.next >= children.length) {
            stack.pop_back();
            continue;
        }
        const auto *child = static_cast<const GumboNode *>(children.data[top.next++]);
        HtmlNode *into = top.into;
        const int depth = top.depth;
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            into->appendChild(HtmlNode::text(QString::fromUtf8(child->v.text.text)));
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboTag tag = child->v.element.tag;
            // Nothing on a page runs, and a learner should not read its code or style sheets.
            if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE)
                break;
            if (depth + 1 >= HtmlDocument::maxDepth) {
                stack.push_back({child, into, depth, 0});
                break;
            }
            std::unique_ptr<HtmlNode> element = lessonDomElement(child->v.element);
            element->reserveChildren(child->v.element.children.length);
            HtmlNode *raw = element.get();
            into->appendChild(std::move(element));
            stack.push_back({child, raw, depth + 1, 0});
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// The parser's memory, all given back at once: its own clean-up walks the tree with one call
// per level. Blocks are cut from large chunks; a freed small block waits in a list of its size
// for the parser's next request of that size (it frees a buffer for each token it reads), a
// freed large one stays until the end.
class GumboArena {
public:
    GumboArena() = default;
    GumboArena(const GumboArena &) = delete;
    GumboArena &operator=(const GumboArena &) = delete;
    ~GumboArena()
    {
        for (void *chunk : _chunks)
            std::free(chunk);
    }

    static void *allocate(void *userData, size_t size)
    {
        auto *arena = static_cast<GumboArena *>(userData);
        const size_t rounded = (std::max<size_t>(size, 1) + kAlign - 1) / kAlign * kAlign;
        const size_t sizeClass = rounded / kAlign;
        if (sizeClass < kClasses && arena->_free[sizeClass]) {
            Header *h = arena->_free[sizeClass];
            arena->_free[sizeClass] = h->nextFree;
            return h + 1;
        }
        const size_t needed = sizeof(Header) + rounded;
        if (needed > arena->_left) {
            // Chunks grow with the page, so that a large page needs few of them.
            const size_t growth = std::min<size_t>(arena->_chunks.size(), kChunkDoublings);
            const size_t chunk = std::max(needed, kFirstChunk << growth);
            arena->_next = static_cast<char *>(std::malloc(chunk));
            if (!arena->_next)
                std::abort(); // the parser cannot go on without memory
            arena->_chunks.push_back(arena->_next);
            arena->_left = chunk;
        }
        auto *h = reinterpret_cast<Header *>(arena->_next);
        h->sizeClass = sizeClass;
        arena->_next += needed;
        arena->_left -= needed;
        return h + 1;
    }
    static void deallocate(void *userData, void *ptr)
    {
        if (!ptr)
            return;
        auto *arena = static_cast<GumboArena *>(userData);
        Header *h = static_cast<Header *>(ptr) - 1;
        if (h->sizeClass < kClasses) {
            h->nextFree = arena->_free[h->sizeClass];
            arena->_free[h->sizeClass] = h;
        }
    }

private:
    static constexpr size_t kAlign = alignof(std::max_align_t);
    static constexpr size_t kClasses = 512 / kAlign + 1;
    static constexpr size_t kFirstChunk = 64 * 1024;
    static constexpr size_t kChunkDoublings = 7; // up to 8 MiB
    struct alignas(std::max_align_t) Header {
        size_t sizeClass;
        Header *nextFree;
    };
    std::vector<void *> _chunks;
    char *_next = nullptr;
    size_t _left = 0;
    Header *_free[kClasses] = {};
};

std::atomic<quint64> lessonDomParses{0};

} // namespace

HtmlDocument HtmlDocument::parse(const QString &html)
{
    ++lessonDomParses;
    HtmlDocument doc;
    const QByteArray utf8 = html.toUtf8();
    GumboArena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboArena::allocate;
    options.deallocator = &GumboArena::deallocate;
    options.userdata = &arena;
    // Errors are not used, and each one copies the stack of open elements: a deeply nested page
    // would cost the square of its depth.
    options.max_errors = 0;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!output)
        return doc;
    if (output->root)
        doc.root = lessonDomConvert(output->root);
    if (doc.root) {
        for (const auto &child : doc.root->children()) {
            if (child->isElement() && child->name() == QLatin1String("body")) {
                doc.body = child.get();
                break;
            }
        }
    }
    return doc;
}

namespace {

bool htmlBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool htmlLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The position after the '>' that ends a tag whose name ends at `i`, -1 when it never ends. A
// quote opens a value only after '=', and a quoted value may hold '<' and '>'.
qsizetype htmlTagEnd(QStringView s, qsizetype i)
{
    enum { BeforeName, Name, AfterName, BeforeValue, Unquoted } state = BeforeName;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'>')
            return i + 1; // also where a value is missing
        switch (state) {
        case BeforeName:
            if (!htmlBlank(c) && c != u'/')
                state = Name; // even '=': it starts a name here
            break;
        case Name:
            if (htmlBlank(c))
                state = AfterName;
            else if (c == u'/')
                state = BeforeName;
            else if (c == u'=')
                state = BeforeValue;
            break;
        case AfterName:
            if (c == u'=')
                state = BeforeValue;
            else if (c == u'/')
                state = BeforeName;
            else if (!htmlBlank(c))
                state = Name;
            break;
        case BeforeValue:
            if (c == u'"' || c == u'\'') {
                i = s.indexOf(QChar(c), i + 1);
                if (i < 0)
                    return -1;
                state = BeforeName;
            } else if (!htmlBlank(c)) {
                state = Unquoted;
            }
            break;
        case Unquoted:
            if (htmlBlank(c))
                state = BeforeName;
            break;
        }
    }
    return -1;
}

// The lower-case name of a tag that starts at `i`; `i` is left after it.
QString htmlTagName(QStringView s, qsizetype &i)
{
    const qsizetype start = i;
    while (i < s.size() && !htmlBlank(s[i].unicode()) && s[i] != u'/' && s[i] != u'>')
        ++i;
    return s.mid(start, i - start).toString().toLower();
}

bool htmlNameIn(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

} // namespace

qsizetype HtmlDocument::prefixEnd(const QString &html, size_t nodes)
{
    const QStringView s(html);
    std::vector<QString> open; // the elements the scan takes as open, innermost last
    // How many open elements there are per bucket of their names' hash: an end tag whose
    // bucket is empty closes nothing and is passed without a look through the list.
    std::array<quint16, 1024> openBuckets{};
    const auto bucketOf = [&openBuckets](const QString &name) -> quint16 & {
        quint32 hash = 2166136261u; // FNV-1a
        for (const QChar c : name)
            hash = (hash ^ c.unicode()) * 16777619u;
        return openBuckets[hash % openBuckets.size()];
    };
    const auto popOpen = [&] {
        --bucketOf(open.back());
        open.pop_back();
    };
    size_t counted = 0;
    bool inTopText = false;
    qsizetype i = 0;
    // The end of a comment, doctype or processing instruction ("bogus comment") at `i`. Every
    // character is looked at once: the scan goes on from the end this returns.
    const auto declarationEnd = [&](qsizetype at) -> qsizetype {
        if (s[at + 1] == u'!' && s.mid(at + 2, 2) == u"--") {
            // "<!-->" and "<!--->" end at once; otherwise the first "-->" or "--!>".
            for (qsizetype dash = s.indexOf(u"--", at + 2); dash >= 0; dash = s.indexOf(u"--", dash + 1)) {
                if (dash + 2 < s.size() && s[dash + 2] == u'>')
                    return dash + 3;
                if (dash >= at + 4 && s.mid(dash + 2, 2) == u"!>")
                    return dash + 4;
            }
            return -1;
        }
        const qsizetype gt = s.indexOf(u'>', at + 2);
        return gt < 0 ? -1 : gt + 1;
    };
    while (i < s.size()) {
        const char16_t c = s[i].unicode();
        const char16_t d = i + 1 < s.size() ? s[i + 1].unicode() : 0;
        const bool endTag = c == u'<' && d == u'/' && i + 2 < s.size() && htmlLetter(s[i + 2].unicode());
        if (c != u'<' || !(htmlLetter(d) || endTag || d == u'!' || d == u'?' || d == u'/')) {
            if (open.empty() && !inTopText) {
                ++counted;
                inTopText = true;
            }
            ++i;
            continue;
        }
        inTopText = false;
        if (d == u'!' || d == u'?' || (d == u'/' && !endTag)) {
            if (d == u'/' && i + 2 < s.size() && s[i + 2] == u'>') {
                i += 3; // "</>" is nothing
                continue;
            }
            i = declarationEnd(i);
            if (i < 0)
                return -1;
            continue;
        }
        if (endTag) {
            qsizetype j = i + 2;
            const QString name = htmlTagName(s, j);
            i = htmlTagEnd(s, j);
            if (i < 0)
                return -1;
            if (bucketOf(name) > 0) {
                // Two names may share a bucket: the innermost element of this name, if any.
                const auto found = std::find(open.rbegin(), open.rend(), name);
                if (found != open.rend()) {
                    for (auto left = std::distance(open.rbegin(), found) + 1; left > 0; --left)
                        popOpen();
                }
            }
            continue;
        }
        qsizetype j = i + 1;
        const QString name = htmlTagName(s, j);
        // The end tags that HTML leaves out: a block closes a paragraph, an item the one before.
        if (!open.empty()) {
            const QString &last = open.back();
            if ((last == QLatin1String("p")
                 && htmlNameIn(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir",
                                      "div", "dl", "dd", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1",
                                      "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "li", "listing", "main",
                                      "menu", "nav", "ol", "p", "pre", "section", "summary", "ul"}))
                || (last == QLatin1String("li") && name == QLatin1String("li"))
                || (htmlNameIn(last, {"dd", "dt"}) && htmlNameIn(name, {"dd", "dt"})))
                popOpen();
        }
        // Foreign content has rules of its own (self-closing tags, CDATA); plain text never ends.
        if (htmlNameIn(name, {"svg", "math", "plaintext"}))
            return -1;
        const qsizetype end = htmlTagEnd(s, j);
        if (end < 0)
            return -1;
        if (open.empty() && counted >= nodes)
            return i;
        i = end;
        if (open.empty())
            ++counted;
        if (htmlNameIn(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"})) {
            // Raw text up to the element's own end tag.
            const QString closing = QStringLiteral("</") + name;
            qsizetype close = i;
            for (;;) {
                close = s.indexOf(closing, close, Qt::CaseInsensitive);
                if (close < 0 || close + closing.size() >= s.size())
                    return -1;
                const char16_t after = s[close + closing.size()].unicode();
                if (htmlBlank(after) || after == u'/' || after == u'>')
                    break;
                ++close;
            }
            // A script's comment markers change where it ends.
            if (name == QLatin1String("script") && s.mid(i, close - i).contains(u"<!--"))
                return -1;
            i = htmlTagEnd(s, close + closing.size());
            if (i < 0)
                return -1;
            continue;
        }
        if (!htmlNameIn(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                               "input", "keygen", "link", "meta", "param", "source", "track", "wbr"})) {
            open.push_back(name);
            ++bucketOf(name);
            if (open.size() > size_t(maxDepth) * 4)
                return -1;
        }
    }
    return -1;
}

quint64 HtmlDocument::parseCount()
{
    return lessonDomParses.load();
}

} // namespace tolva
