#pragma once

#include <QAccessibleObject>

class QQuickItem;

namespace tolva {

// What screen readers get of a single-line text input (QML TextInput, TextField): an editable
// text named by its `fieldName` property (the kit's field) or its `Accessible.name`, whose text
// is what the screen shows. A password field
// (any echo mode but Normal) reads as one (the password state) and gives a bullet per
// character, never its text: Qt 6.4's own interface gives the typed password to any client
// that asks (the value, the text interface). The echo mode is read at each call, so a field
// that hides or shows its text later is read as it is then.
class TextInputAccessible : public QAccessibleObject, public QAccessibleTextInterface, public QAccessibleActionInterface {
public:
    explicit TextInputAccessible(QQuickItem *input);

    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QWindow *window() const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // The text interface, over the shown text.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    int selectionCount() const override;
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    // Qt's own versions loop for ever at the end of the text (a word asked at the last offset);
    // these cut the shown text once and answer from its pieces.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;

    // The focus action.
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The characters a screen reader gets of a text: the text, or one bullet per character
    // while `secret`.
    static QString spoken(const QString &text, bool secret);

private:
    // The piece of the shown text `step` pieces away from the one at `offset` (-1 before, 0 at,
    // 1 after).
    QString pieceNear(int offset, QAccessible::TextBoundaryType boundaryType, int step, int *startOffset,
                      int *endOffset) const;
    QQuickItem *item() const;
    bool secret() const;
    QString shown() const;
    QString attached(const char *name) const;
};

// Makes every text input of the process read through TextInputAccessible. Installed once, before
// any screen is made (prepareQml does it).
void installTextInputAccessibility();

} // namespace tolva
