#pragma once

// A small mutable document tree for lesson and help pages, built from the HTML5 parser's
// output. The parser's own tree is read-only; conditions, replacements and the splitting of
// paragraphs around buttons need to remove, replace and copy nodes.
// Pages come from the content store and the sync server: every walk here uses a list of its
// own instead of the call stack, and the tree is never deeper than HtmlDocument::maxDepth.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

class HtmlNode {
public:
    enum class Type { Element, Text };

    ~HtmlNode();
    HtmlNode(const HtmlNode &) = delete;
    HtmlNode &operator=(const HtmlNode &) = delete;

    static std::unique_ptr<HtmlNode> element(QString name);
    static std::unique_ptr<HtmlNode> text(QString text);

    Type type() const { return _type; }
    bool isElement() const { return _type == Type::Element; }
    bool isText() const { return _type == Type::Text; }
    // Local name of an element, lower case ("" for a text node).
    const QString &name() const { return isElement() ? _value : noValue(); }
    // The text of a text node.
    const QString &data() const { return isText() ? _value : noValue(); }

    const std::vector<std::pair<QString, QString>> &attributes() const { return _attributes; }
    std::optional<QString> attribute(const QString &name) const;
    void setAttribute(const QString &name, const QString &value);
    const QStringList &classes() const { return _classes; }
    bool hasClass(const QString &c) const { return _classes.contains(c); }

    HtmlNode *parent() const { return _parent; }
    const std::vector<std::unique_ptr<HtmlNode>> &children() const { return _children; }
    void appendChild(std::unique_ptr<HtmlNode> child);
    void reserveChildren(size_t count) { _children.reserve(count); }
    // Detaches `child` and gives it back (null when it is not a child of this node).
    std::unique_ptr<HtmlNode> removeChild(const HtmlNode *child);
    // Detaches every child and gives them back.
    std::vector<std::unique_ptr<HtmlNode>> takeChildren();
    std::unique_ptr<HtmlNode> clone() const;

    // The text of every text node below, in document order.
    QString textContent() const;
    QString trimmedText() const { return textContent().trimmed(); }

    // Descendants (not the node itself) in document order.
    void forEachDescendant(const std::function<void(HtmlNode *)> &f) const;
    HtmlNode *firstDescendant(const std::function<bool(const HtmlNode &)> &match) const;
    std::vector<HtmlNode *> descendants(const std::function<bool(const HtmlNode &)> &match) const;
    // The first descendant element with class `c` (selector ".c"), optionally of local name `tag`.
    HtmlNode *firstWithClass(const QString &c, const QString &tag = {}) const;
    std::vector<HtmlNode *> allWithClass(const QString &c, const QString &tag = {}) const;

private:
    HtmlNode(Type type)
        : _type(type)
    {
    }

    static const QString &noValue();

    Type _type;
    QString _value; // an element's name or a text node's text
    std::vector<std::pair<QString, QString>> _attributes;
    QStringList _classes;
    HtmlNode *_parent = nullptr;
    std::vector<std::unique_ptr<HtmlNode>> _children;
};

// A parsed page: the html element and its body (the parser always makes one; null only for a
// page the parser gave up on). Script and style elements are dropped with their content.
// Elements nested deeper than `maxDepth` are not kept: their content joins their ancestor at
// that depth, so a page nested beyond reason is drawn flattened.
struct HtmlDocument {
    static constexpr int maxDepth = 128;

    std::unique_ptr<HtmlNode> root;
    HtmlNode *body = nullptr;

    static HtmlDocument parse(const QString &html);
    // Where a long page can be cut for a first look at its beginning: the position (in UTF-16
    // units) of the start tag that follows its first `nodes` top-level nodes, or -1 when the
    // page is shorter or the light scan meets what it does not follow (foreign content, a script
    // with comment markers, a comment or tag that never ends, nesting beyond reason). The scan
    // knows tags, quoted attribute values, comments, raw text and the usual implied end tags, not
    // every rule of the parser: a page shown from its prefix is built again from the whole page.
    static qsizetype prefixEnd(const QString &html, size_t nodes);
    // How many pages were parsed in this process (tests and benchmarks count parses).
    static quint64 parseCount();
};

} // namespace tolva
