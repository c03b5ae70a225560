#include "qml_engine/text_input_accessible.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace tolva {
namespace {

// TextInput.Normal; every other echo mode hides the text.
constexpr int kNormalEcho = 0;
constexpr QChar kBullet(0x2022);

QAccessibleInterface *textInputFactory(const QString &, QObject *object)
{
    // Asked with the most derived class first, before Qt Quick's factory (which answers for
    // "QQuickItem" only).
    if (object && object->isQuickItemType() && object->inherits("QQuickTextInput"))
        return new TextInputAccessible(static_cast<QQuickItem *>(object));
    return nullptr;
}

// Where the pieces of `text` of one boundary type begin and end: 0, the edges between pieces, and
// the text's length. A field holds a single line, which is also its only paragraph.
std::vector<int> pieceEdges(const QString &text, QAccessible::TextBoundaryType boundaryType)
{
    const int length = int(text.size());
    std::vector<int> edges{0};
    if (length == 0)
        return edges;
    QTextBoundaryFinder::BoundaryType type;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        type = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    default:
        edges.push_back(length);
        return edges;
    }
    QTextBoundaryFinder finder(type, text);
    // Words: an edge where a word starts or ends, so the spaces and signs between two words are
    // a piece of their own, as Qt's other text controls cut them.
    const auto wordEdge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    for (qsizetype at = finder.toNextBoundary(); at > edges.back() && at < length; at = finder.toNextBoundary()) {
        if (type != QTextBoundaryFinder::Word || (finder.boundaryReasons() & wordEdge))
            edges.push_back(int(at));
    }
    edges.push_back(length);
    return edges;
}

} // namespace

TextInputAccessible::TextInputAccessible(QQuickItem *input)
    : QAccessibleObject(input)
{
}

QQuickItem *TextInputAccessible::item() const
{
    return static_cast<QQuickItem *>(object());
}

bool TextInputAccessible::secret() const
{
    return item()->property("echoMode").toInt() != kNormalEcho;
}

QString TextInputAccessible::spoken(const QString &text, bool secret)
{
    return secret ? QString(text.size(), kBullet) : text;
}

QString TextInputAccessible::shown() const
{
    return spoken(item()->property("text").toString(), secret());
}

// A property of the item's QML `Accessible` attached object (a child of the item).
QString TextInputAccessible::attached(const char *name) const
{
    for (const QObject *child : item()->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property(name).toString();
    }
    return {};
}

QAccessibleInterface *TextInputAccessible::parent() const
{
    // The nearest item above that lists this one among its accessible children, as Qt Quick's
    // own interfaces do (items without an accessible role are skipped).
    QQuickWindow *window = item()->window();
    for (QQuickItem *p = item()->parentItem(); p; p = p->parentItem()) {
        if (window && p == window->contentItem())
            return QAccessible::queryAccessibleInterface(window);
        QAccessibleInterface *candidate = QAccessible::queryAccessibleInterface(p);
        if (candidate && candidate->indexOfChild(this) >= 0)
            return candidate;
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QWindow *TextInputAccessible::window() const
{
    return item()->window();
}

QRect TextInputAccessible::rect() const
{
    QQuickItem *input = item();
    if (!input->window())
        return {};
    const QPointF topLeft = input->mapToGlobal(QPointF(0, 0));
    return QRectF(topLeft, input->size()).toAlignedRect();
}

QAccessible::State TextInputAccessible::state() const
{
    QQuickItem *input = item();
    QAccessible::State s;
    const bool readOnly = input->property("readOnly").toBool();
    s.focusable = true;
    s.focused = input->hasActiveFocus();
    s.editable = !readOnly;
    s.readOnly = readOnly;
    s.selectableText = true;
    s.disabled = !input->isEnabled();
    s.invisible = !input->window() || !input->isVisible() || qFuzzyIsNull(input->opacity());
    s.passwordEdit = secret();
    return s;
}

QString TextInputAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: {
        // The kit's field says its label; another input its Accessible.name, else its hint.
        QString name = item()->property("fieldName").toString();
        if (name.isEmpty())
            name = attached("name");
        return name.isEmpty() ? item()->property("placeholderText").toString() : name;
    }
    case QAccessible::Description:
        return attached("description");
    case QAccessible::Value:
        return shown();
    default:
        return {};
    }
}

void *TextInputAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return QAccessibleObject::interface_cast(type);
}

QString TextInputAccessible::text(int startOffset, int endOffset) const
{
    const QString all = shown();
    startOffset = qBound(0, startOffset, int(all.size()));
    endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int TextInputAccessible::characterCount() const
{
    return int(shown().size());
}

int TextInputAccessible::cursorPosition() const
{
    return item()->property("cursorPosition").toInt();
}

void TextInputAccessible::setCursorPosition(int position)
{
    item()->setProperty("cursorPosition", position);
}

int TextInputAccessible::selectionCount() const
{
    return item()->property("selectionStart").toInt() != item()->property("selectionEnd").toInt() ? 1 : 0;
}

void TextInputAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = item()->property("selectionStart").toInt();
    *endOffset = item()->property("selectionEnd").toInt();
}

void TextInputAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TextInputAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        QMetaObject::invokeMethod(item(), "deselect");
}

void TextInputAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

QRect TextInputAccessible::characterRect(int offset) const
{
    QRectF box;
    QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, box), Q_ARG(int, offset));
    if (!item()->window())
        return {};
    return QRectF(item()->mapToGlobal(box.topLeft()), box.size()).toAlignedRect();
}

QString TextInputAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run without attributes over the whole text: a run that ends where it starts makes a
    // screen reader stop before the character at the offset (and drop the last one).
    const int length = characterCount();
    if (offset == -1)
        offset = cursorPosition();
    const bool inside = offset >= 0 && offset <= length;
    *startOffset = inside ? 0 : -1;
    *endOffset = inside ? length : -1;
    return {};
}

QString TextInputAccessible::pieceNear(int offset, QAccessible::TextBoundaryType boundaryType, int step,
                                       int *startOffset, int *endOffset) const
{
    const QString all = shown();
    const int length = int(all.size());
    if (offset == -1)
        offset = length;
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > length)
        return {};
    const std::vector<int> edges = pieceEdges(all, boundaryType);
    const int pieces = int(edges.size()) - 1;
    // The piece that holds the offset. The end of the text is in no character (an empty piece
    // after the last one) but in the last word, sentence or line.
    int at = int(std::upper_bound(edges.begin(), edges.end(), offset) - edges.begin()) - 1;
    if (offset == length)
        at = boundaryType == QAccessible::CharBoundary ? pieces : std::max(0, pieces - 1);
    const int piece = at + step;
    if (piece < 0 || piece >= pieces) {
        *startOffset = *endOffset = piece < 0 ? 0 : length;
        return {};
    }
    *startOffset = edges[size_t(piece)];
    *endOffset = edges[size_t(piece) + 1];
    return all.mid(*startOffset, *endOffset - *startOffset);
}

QString TextInputAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset) const
{
    return pieceNear(offset, boundaryType, 0, startOffset, endOffset);
}

QString TextInputAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    return pieceNear(offset, boundaryType, -1, startOffset, endOffset);
}

QString TextInputAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    return pieceNear(offset, boundaryType, 1, startOffset, endOffset);
}

QStringList TextInputAccessible::actionNames() const
{
    return {QAccessibleActionInterface::setFocusAction()};
}

void TextInputAccessible::doAction(const QString &actionName)
{
    if (actionName == QAccessibleActionInterface::setFocusAction())
        item()->forceActiveFocus(Qt::OtherFocusReason);
}

void installTextInputAccessibility()
{
    QAccessible::installFactory(textInputFactory);
}

} // namespace tolva
