/*
 * Turns an HTML string into an owned tree of HtmlNode elements and text nodes, using the gumbo
 * parser, and gives the searches the lesson code runs over that tree. HtmlDocument::parse converts
 * each gumbo node into a fresh HtmlNode, frees the gumbo output, and then points body at the body
 * element directly under the root. Each node owns its children through unique_ptr and keeps a raw
 * pointer to its parent, so moving a node with appendChild, removeChild or takeChildren always
 * updates both sides.
 */
#include "features/exploration/lesson_dom.h"

#include <gumbo.h>

#include <QRegularExpression>

namespace tolva {

std::unique_ptr<HtmlNode> HtmlNode::element(QString name)
{
    std::unique_ptr<HtmlNode> node(new HtmlNode(Type::Element));
    node->_name = std::move(name);
    return node;
}

std::unique_ptr<HtmlNode> HtmlNode::text(QString text)
{
    std::unique_ptr<HtmlNode> node(new HtmlNode(Type::Text));
    node->_text = std::move(text);
    return node;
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
    // The split class list is kept next to the raw attribute so hasClass needs no parsing; for
    // example, " a  b " gives ["a", "b"].
    if (name == QLatin1String("class")) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        _classes = value.split(blanks, Qt::SkipEmptyParts);
    }
}

void HtmlNode::appendChild(std::unique_ptr<HtmlNode> child)
{
    // A node that already has a parent is detached first, so it never sits in two child lists at
    // once.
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
    // A node that is not a direct child is left where it is, and the caller gets null.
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

std::unique_ptr<HtmlNode> HtmlNode::clone() const
{
    std::unique_ptr<HtmlNode> copy(new HtmlNode(_type));
    copy->_name = _name;
    copy->_text = _text;
    copy->_attributes = _attributes;
    copy->_classes = _classes;
    // appendChild sets each copied child's parent to the copy, so the clone shares no node with
    // this tree.
    for (const auto &child : _children)
        copy->appendChild(child->clone());
    return copy;
}

// Only text nodes add characters; an element adds its descendants' text in document order, so
// <p>a<b>b</b></p> gives "ab".
void HtmlNode::appendText(QString &out) const
{
    if (isText()) {
        out += _text;
        return;
    }
    for (const auto &child : _children)
        child->appendText(out);
}

QString HtmlNode::textContent() const
{
    QString out;
    appendText(out);
    return out;
}

// Visits in pre-order, depth first, and never visits this node itself.
void HtmlNode::forEachDescendant(const std::function<void(HtmlNode *)> &f) const
{
    for (const auto &child : _children) {
        f(child.get());
        child->forEachDescendant(f);
    }
}

// Uses the same pre-order as forEachDescendant, so the result is the first match in document
// order.
HtmlNode *HtmlNode::firstDescendant(const std::function<bool(const HtmlNode &)> &match) const
{
    for (const auto &child : _children) {
        if (match(*child))
            return child.get();
        if (HtmlNode *found = child->firstDescendant(match))
            return found;
    }
    return nullptr;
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

// An empty tag matches an element of any name.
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
    // For a known tag, gumbo's lower-case name is used. For an unknown one, the name is cut from
    // the source text and lower-cased, so <My-Tag x=1> gives "my-tag".
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag));
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, static_cast<qsizetype>(piece.length)).toLower();
}

std::unique_ptr<HtmlNode> lessonDomConvert(const GumboNode *node)
{
    switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
        // Whitespace and CDATA become plain text nodes as well, so textContent keeps the spaces
        // between words.
        return HtmlNode::text(QString::fromUtf8(node->v.text.text));
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        const GumboElement &el = node->v.element;
        auto out = HtmlNode::element(lessonDomTagName(el));
        for (unsigned i = 0; i < el.attributes.length; ++i) {
            const auto *a = static_cast<const GumboAttribute *>(el.attributes.data[i]);
            out->setAttribute(QString::fromUtf8(a->name), QString::fromUtf8(a->value));
        }
        for (unsigned i = 0; i < el.children.length; ++i) {
            if (auto child = lessonDomConvert(static_cast<const GumboNode *>(el.children.data[i])))
                out->appendChild(std::move(child));
        }
        return out;
    }
    default:
        // A null result is skipped by the caller, so comments never reach the tree.
        return nullptr; // comments and the document node
    }
}

} // namespace

HtmlDocument HtmlDocument::parse(const QString &html)
{
    HtmlDocument doc;
    const QByteArray utf8 = html.toUtf8();
    // gumbo reads UTF-8 bytes with an explicit length, so the QString is encoded first and utf8
    // has to outlive the call.
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!output)
        return doc;
    if (output->root)
        doc.root = lessonDomConvert(output->root);
    // The output is freed only after conversion, because the converted strings are copied out of
    // gumbo's buffers.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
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

} // namespace tolva
