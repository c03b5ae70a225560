/*
 * Audits what a screen reader would receive from a Qt Quick window by walking Qt's accessibility
 * interfaces in this process. TreeWalk descends from the window's interface. It records each
 * visible interface in `heard`, keyed by its QObject, prints one indented line per interface, and
 * collects faults about roles, names, values, check states, password fields and parent links.
 * checkItems then walks the visual QQuickItem tree on its own and compares each shown Text item
 * and each Tab-reachable item against that record, so it needs a finished TreeWalk. Each of the
 * three exported functions switches accessibility on before it queries anything.
 */
#include "screen_reader_walk.h"

#include <QAccessible>
#include <QHash>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>

namespace tolva::test {
namespace {

// Uses the enum key from Qt's meta-object data, such as PushButton. A role with no registered key
// falls back to its number, so a line never lacks a role.
QString roleName(QAccessible::Role role)
{
    const char *key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

// Roles of things a learner acts on: each needs a name.
bool isControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    // ListItem counts as a control here, so list entries must have a name and, through
    // namedByItsWords, must carry their shown words in it.
    case QAccessible::ListItem:
        return true;
    default:
        return false;
    }
}

// Roles whose value is not their name.
bool hasValueRole(QAccessible::Role role)
{
    // ProgressBar is not a control, so its missing name is not reported. It is still checked for a
    // name that merely repeats its value.
    return role == QAccessible::Slider || role == QAccessible::ComboBox || role == QAccessible::SpinBox
        || role == QAccessible::Dial || role == QAccessible::ProgressBar;
}

// Roles that say words of their own.
bool isTextRole(QAccessible::Role role)
{
    return role == QAccessible::StaticText || role == QAccessible::Heading || role == QAccessible::Link;
}

// Controls that a screen reader names by what they show: their words belong in their name (a
// drop-down's or a slider's shown text is their value, a field's its text).
bool namedByItsWords(QAccessible::Role role)
{
    // A PushButton or CheckBox qualifies. A ComboBox fails at hasValueRole, and EditableText and
    // Link are left out explicitly, so their shown words need not appear in the name.
    return isControlRole(role) && !hasValueRole(role) && role != QAccessible::EditableText && role != QAccessible::Link;
}

// Other roles that Tab may reach: the chart, a list or a notice read as what they are.
bool isFocusableRole(QAccessible::Role role)
{
    // Used only for items that Tab reaches: a focused Dialog, List, Chart or ProgressBar is
    // accepted there even though it is not a control.
    return isControlRole(role) || role == QAccessible::Chart || role == QAccessible::List
        || role == QAccessible::ProgressBar || role == QAccessible::Dialog;
}

// Declared ahead so that namedByValue can normalise displayText before words() is defined.
QString words(const QString &text);

// A slider named by a number, a drop-down by the entry it shows: the name says what it sets.
bool namedByValue(const QObject *object, QAccessible::Role role, const QString &name, const QString &value)
{
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    // The name and value arrive already passed through words(). An empty name is reported as a
    // missing name, so it is not also reported here.
    if (name.isEmpty())
        return false;
    const QString shown = object ? words(object->property("displayText").toString()) : QString();
    // There are three cases: the name equals the value (a spin box named "5" showing 5); the name
    // equals the object's displayText property (a drop-down named by its current entry); or a
    // slider's name has no letter at all, such as "50" or "3.5", whatever its value.
    return name == value || (!shown.isEmpty() && name == shown) || (role == QAccessible::Slider && !name.contains(letter));
}

QString words(const QString &text)
{
    // Gives every comparison in this file the same form: it collapses each run of whitespace to
    // one space and trims the ends, so "  Save\n  file " becomes "Save file".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // A zero-width space (where an address may break) shows nothing and is not said.
    return QString(text).remove(QChar(0x200B)).replace(QChar(0x00A0), QLatin1Char(' ')).replace(blanks, QStringLiteral(" ")).trimmed();
}

// The words a Text item shows, without its markup.
QString shownWords(const QQuickItem *text)
{
    const QString raw = text->property("text").toString();
    // Formats other than 0 and 2 are always treated as rich here.
    const int format = text->property("textFormat").toInt();
    // Text.PlainText is 0; AutoText (2) is rich only when it looks so.
    const bool plain = format == 0 || (format == 2 && !Qt::mightBeRichText(raw));
    // Rich text is reduced to the plain text its markup renders, so "<b>Save</b>" compares as
    // "Save".
    return words(plain ? raw : QTextDocumentFragment::fromHtml(raw).toPlainText());
}

bool isShown(const QQuickItem *item)
{
    // A hidden item, or anything with a practically transparent item at or above it (opacity below
    // 0.01), counts as not shown.
    if (!item->isVisible())
        return false;
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->opacity() < 0.01)
            return false;
    }
    return true;
}

QString describeItem(const QQuickItem *item)
{
    QStringList chain;
    // Collects the object names of at most four named items from this item upward. They are joined
    // child first with '<', giving a locator such as "QQuickText in title<header".
    for (const QQuickItem *p = item; p && chain.size() < 4; p = p->parentItem()) {
        if (!p->objectName().isEmpty())
            chain << p->objectName();
    }
    QString type = QString::fromLatin1(item->metaObject()->className());
    // Everything from "_QML" on is cut from the class name, leaving the readable type part.
    type = type.section(QLatin1String("_QML"), 0, 0);
    return chain.isEmpty() ? type : type + QStringLiteral(" in ") + chain.join(QLatin1Char('<'));
}

// What the walk recorded for one interface. The name and description are already normalised by
// words(), so later comparisons use them as they are.
struct Heard {
    QAccessibleInterface *iface;
    QAccessible::Role role;
    QString name;
    QString description;
};

// Walks the shown interfaces from the window down.
class TreeWalk {
public:
    // The whole walk runs here, starting at depth 0 with no lister to check. The public lists are
    // complete once construction returns.
    explicit TreeWalk(QQuickWindow *window) { visit(QAccessible::queryAccessibleInterface(window), nullptr, 0); }

    // Keyed by the interface's QObject: an object reached twice is recorded, printed and descended
    // into only the first time.
    QHash<const QObject *, Heard> heard;
    QStringList lines;
    // Human-readable fault lines, each naming the role, the name and a locator of the offending
    // interface.
    QStringList faults;

private:
    void visit(QAccessibleInterface *iface, QAccessibleInterface *from, int depth)
    {
        // Stopping past depth 200 bounds the recursion even if the child links loop.
        if (!iface || !iface->isValid() || depth > 200)
            return;
        const QAccessible::State state = iface->state();
        // An interface marked invisible is dropped together with its whole subtree: it is neither
        // printed nor checked.
        if (state.invisible)
            return;
        const QAccessible::Role role = iface->role();
        const QString name = iface->text(QAccessible::Name);
        const QString what = roleName(role) + QStringLiteral(" \"") + name + QLatin1Char('"');
        QObject *object = iface->object();
        const auto *item = qobject_cast<const QQuickItem *>(object);
        const QString where = item ? describeItem(item) : QString::fromLatin1(object ? object->metaObject()->className() : "?");
        // A child's reported parent must have the same QObject as the interface whose child list
        // produced it. This check runs before the repeat check, so it applies to repeated objects
        // too.
        if (from) {
            QAccessibleInterface *parent = iface->parent();
            if (!parent || parent->object() != from->object())
                faults << QStringLiteral("%1 (%2): its parent is not the one that lists it").arg(what, where);
        }
        // A repeated object stops here, so neither its line nor its children appear again.
        if (object && heard.contains(object))
            return;
        heard.insert(object, Heard{iface, role, words(name), words(iface->text(QAccessible::Description))});

        // Two spaces per level, so a button three levels under the window starts with six spaces.
        QString line = QString(depth * 2, QLatin1Char(' ')) + what;
        QString value = iface->text(QAccessible::Value);
        // The Value text wins. The value interface's current value is the fallback, so a slider
        // with an empty Value text still prints its number.
        if (QAccessibleValueInterface *v = iface->valueInterface(); v && value.isEmpty())
            value = v->currentValue().toString();
        // A password field's value is never printed; the line only gets the password flag.
        if (!value.isEmpty() && !state.passwordEdit)
            line += QStringLiteral(" = ") + value;
        QStringList flags;
        if (state.checkable)
            flags << (state.checked ? QStringLiteral("checked") : QStringLiteral("not checked"));
        if (state.passwordEdit)
            flags << QStringLiteral("password");
        if (state.disabled)
            flags << QStringLiteral("disabled");
        if (state.focused)
            flags << QStringLiteral("focused");
        if (!flags.isEmpty())
            line += QStringLiteral(" [") + flags.join(QStringLiteral(", ")) + QLatin1Char(']');
        lines << line;

        // The name goes through words() first, so a name of only blanks counts as no name.
        if (isControlRole(role) && words(name).isEmpty())
            faults << QStringLiteral("%1 (%2): a control without a name").arg(what, where);
        if (isTextRole(role) && words(name).isEmpty())
            faults << QStringLiteral("%1 (%2): a text without words").arg(what, where);
        if ((role == QAccessible::Dialog || role == QAccessible::AlertMessage) && words(name).isEmpty())
            faults << QStringLiteral("%1 (%2): a dialog without a name").arg(what, where);
        if (hasValueRole(role) && namedByValue(object, role, words(name), words(value)))
            faults << QStringLiteral("%1 (%2): named by its value").arg(what, where);
        if ((role == QAccessible::CheckBox || role == QAccessible::RadioButton) && !state.checkable)
            faults << QStringLiteral("%1 (%2): a check box without a state").arg(what, where);
        // Runs for every interface; checkPassword itself decides whether the interface is a
        // password field.
        checkPassword(iface, what, where);

        // Children are visited after this node's own line and checks, in child order, so the lines
        // come out in pre-order.
        for (int i = 0; i < iface->childCount(); ++i)
            visit(iface->child(i), iface, depth + 1);
    }

    void checkPassword(QAccessibleInterface *iface, const QString &what, const QString &where)
    {
        QObject *object = iface->object();
        // A field counts as secret if it is a QQuickTextInput whose echoMode is not 0, or if its
        // interface already reports passwordEdit. Either one alone starts the checks.
        const bool secretInput = object && object->inherits("QQuickTextInput") && object->property("echoMode").toInt() != 0;
        if (!secretInput && !iface->state().passwordEdit)
            return;
        // Both the EditableText role and the passwordEdit state are required. A masked input
        // without the state, or the state on another role, is reported.
        if (iface->role() != QAccessible::EditableText || !iface->state().passwordEdit)
            faults << QStringLiteral("%1 (%2): a password field that is not one").arg(what, where);
        if (words(iface->text(QAccessible::Name)).isEmpty())
            faults << QStringLiteral("%1 (%2): a password field without a name").arg(what, where);
        const QString typed = object ? object->property("text").toString() : QString();
        // With nothing typed there is nothing to find in the exposed strings, so the search is
        // skipped.
        if (typed.isEmpty())
            return;
        // Searches the Value text, the Description and the full text-interface text. Each string
        // that contains the typed text adds the same line, and accessibilityFaults later collapses
        // duplicates.
        QStringList exposed{iface->text(QAccessible::Value), iface->text(QAccessible::Description)};
        if (QAccessibleTextInterface *text = iface->textInterface())
            exposed << text->text(0, text->characterCount());
        for (const QString &e : exposed) {
            if (e.contains(typed))
                faults << QStringLiteral("%1 (%2): exposes the typed password").arg(what, where);
        }
    }
};

QAccessible::Role roleOf(const TreeWalk &walk, const QQuickItem *item)
{
    // An item the walk did not list reads as NoRole.
    return walk.heard.value(item, Heard{nullptr, QAccessible::NoRole, {}, {}}).role;
}

// Whether the name of a control says a text it holds. A single letter or sign (a weekday's
// initial, a tick) cannot be found in words: the control's name says what it means its own way.
bool saysText(const Heard &control, const QString &shown)
{
    // A case-insensitive substring: a name "Monday" says the shown text "mon".
    if (control.name.contains(shown, Qt::CaseInsensitive))
        return true;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, shown);
    int count = 0;
    // Counts grapheme clusters rather than code units, so an accented letter or an emoji counts as
    // one. The count equals the number of clusters because the finder starts at position 0 and
    // returns -1 at the end.
    while (graphemes.toNextBoundary() > 0)
        ++count;
    // A tick of one grapheme inside a check box named "Done" passes: it is a single grapheme, the
    // name is not empty, and a check box is named by its words. Two letters not found in the name
    // fail.
    return count <= 1 && !control.name.isEmpty() && namedByItsWords(control.role);
}

// The nearest item at or above `item` that the tree lists.
const QQuickItem *heardAncestor(const TreeWalk &walk, const QQuickItem *item)
{
    // The item itself is tried first. Callers pass a text's parent to find the nearest listed item
    // above it.
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (walk.heard.contains(p))
            return p;
    }
    return nullptr;
}

void checkItems(const TreeWalk &walk, const QQuickItem *item, QStringList &faults)
{
    // A hidden or transparent item prunes its whole subtree, in the same way the tree walk drops
    // invisible interfaces.
    if (!isShown(item))
        return;
    // Matched by class inheritance, so QML types built on Text are checked too.
    if (item->inherits("QQuickText")) {
        const QString shown = shownWords(item);
        if (!shown.isEmpty()) {
            const auto own = walk.heard.constFind(item);
            if (own != walk.heard.constEnd()) {
                // A text that draws what it says another way (a correction's struck and added
                // letters) says it in words of its own.
                const bool spokenOtherwise = item->property("spokenOtherwise").toBool() && !own->name.isEmpty();
                // A listed text must read as a text or a control, or its role alone is reported.
                // Otherwise its name must equal the shown words, ignoring case, unless it sets
                // spokenOtherwise and has a name of its own.
                if (!isTextRole(own->role) && !isControlRole(own->role))
                    faults << QStringLiteral("text \"%1\" (%2) reads as %3").arg(shown, describeItem(item), roleName(own->role));
                else if (!spokenOtherwise && own->name.compare(shown, Qt::CaseInsensitive) != 0)
                    faults << QStringLiteral("text \"%1\" (%2) reads as \"%3\"").arg(shown, describeItem(item), own->name);
                // Inside a button, its words are the button's (its name, or its description
                // for a remark): a screen reader says those of what has the focus, not the
                // labels under it.
                const QQuickItem *above = isTextRole(own->role) ? heardAncestor(walk, item->parentItem()) : nullptr;
                // Only a listed text role looks upward. A control's own shown text is not compared
                // with a further ancestor.
                const Heard h = above ? walk.heard.value(above) : Heard{nullptr, QAccessible::NoRole, {}, {}};
                // A StaticText "Bold" inside a check box named "Bold text" passes. Inside one
                // named "Style" it is reported, unless that check box's description contains
                // "Bold".
                if (above && namedByItsWords(h.role) && !saysText(h, shown) && !h.description.contains(shown, Qt::CaseInsensitive))
                    faults << QStringLiteral("text \"%1\" (%2) is not in the name of the button that holds it, \"%3\"")
                                  .arg(shown, describeItem(item), h.name);
            } else {
                // Not listed itself: the words of the control it labels.
                const QQuickItem *above = heardAncestor(walk, item->parentItem());
                const Heard h = above ? walk.heard.value(above) : Heard{nullptr, QAccessible::NoRole, {}, {}};
                // An unlisted text passes only if its nearest listed ancestor is a control, a text
                // or a dialog that says the text in its name (as saysText judges) or holds it in
                // its description. With no listed ancestor it always fails.
                const bool labels = above && (isControlRole(h.role) || isTextRole(h.role) || h.role == QAccessible::Dialog)
                    && (saysText(h, shown) || h.description.contains(shown, Qt::CaseInsensitive));
                if (!labels)
                    faults << QStringLiteral("text \"%1\" (%2) is not heard").arg(shown, describeItem(item));
            }
        }
    }
    // Only enabled items that take focus on Tab are checked. Such an item must be listed, and its
    // role must be one that isFocusableRole accepts.
    if (item->activeFocusOnTab() && item->isEnabled()) {
        const QAccessible::Role role = roleOf(walk, item);
        if (!walk.heard.contains(item))
            faults << QStringLiteral("%1: Tab reaches it but the tree does not list it").arg(describeItem(item));
        else if (!isFocusableRole(role))
            faults << QStringLiteral("%1: Tab reaches it and it reads as %2").arg(describeItem(item), roleName(role));
    }
    const auto children = item->childItems();
    // Children are checked whatever this item produced, in childItems order.
    for (const QQuickItem *child : children)
        checkItems(walk, child, faults);
}

} // namespace

// Returns an empty map for a null item or an item without an interface. The value key prefers the
// value interface's current value, keeping its variant type, and falls back to the Value text.
QVariantMap heardItem(QObject *item)
{
    QAccessible::setActive(true);
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!iface)
        return {};
    const QAccessible::State state = iface->state();
    QString text;
    if (QAccessibleTextInterface *t = iface->textInterface())
        text = t->text(0, t->characterCount());
    QVariant value;
    if (QAccessibleValueInterface *v = iface->valueInterface())
        value = v->currentValue();
    // Unlike the tree lines, this map reports the value even for a password field, and the text
    // key holds everything the text interface returns.
    return {{QStringLiteral("role"), roleName(iface->role())},
            {QStringLiteral("name"), iface->text(QAccessible::Name)},
            {QStringLiteral("description"), iface->text(QAccessible::Description)},
            {QStringLiteral("value"), value.isValid() ? value : QVariant(iface->text(QAccessible::Value))},
            {QStringLiteral("text"), text},
            {QStringLiteral("checkable"), bool(state.checkable)},
            {QStringLiteral("checked"), bool(state.checked)},
            {QStringLiteral("password"), bool(state.passwordEdit)},
            {QStringLiteral("disabled"), bool(state.disabled)},
            {QStringLiteral("focused"), bool(state.focused)}};
}

QStringList accessibleTreeLines(QQuickWindow *window)
{
    QAccessible::setActive(true);
    // A fresh walk on every call, so the lines reflect the window as it is at that moment.
    return TreeWalk(window).lines;
}

QStringList accessibilityFaults(QQuickWindow *window)
{
    QAccessible::setActive(true);
    TreeWalk walk(window);
    // Tree faults come first, then item faults, each in walk order.
    QStringList faults = walk.faults;
    checkItems(walk, window->contentItem(), faults);
    // removeDuplicates keeps the first of equal lines, so a fault that several exposed strings or
    // repeated visits produce is listed once.
    faults.removeDuplicates();
    return faults;
}

} // namespace tolva::test
