#!/usr/bin/env python3
"""What a screen reader gets of a running application: its tree read over the AT-SPI bus, as
Orca reads it (roles, names, states, texts), through the session bus of the environment.

  atspi_tree.py dump APP_NAME              prints the tree
  atspi_tree.py wait APP_NAME NAME...      waits until items with these names are shown
  atspi_tree.py press APP_NAME NAME        does the press action of the shown button NAME
  atspi_tree.py focused APP_NAME [--changed-from ID]
                                           prints "ID<tab>NAME" of the control that has the
                                           focus (once it is another one than ID)
  atspi_tree.py focus APP_NAME NAME        gives the focus to the shown control NAME
  atspi_tree.py heard APP_NAME [--changed-from ID] [--until REGEX] [--in-page]
                                           what a screen reader says as the focus lands (once
                                           on another item than ID, past the scopes that pass
                                           it on, the page too with --in-page, on an item whose
                                           name REGEX finds):
                                           "ID<tab>ROLE<tab>NAME<tab>DESCRIPTION<tab>STATES<tab>
                                           PAGE", STATES holding "disabled" when it is, PAGE the
                                           names of the named panels around it, innermost first,
                                           joined by " > "; what is heard at the time limit when
                                           that does not come
  atspi_tree.py check APP_NAME [--password TYPED] [--expect ROLE:NAME]...
                                           fails (1) on what a screen reader would miss
  atspi_tree.py labels APP_NAME            prints the words of the texts shown in the named page
                                           that holds the focus, one a line
  atspi_tree.py listen LOG                 writes to LOG, one line each, what a screen reader
                                           says as it happens: "focus<tab>" and the fields of
                                           `heard` (without the ID) when the focus lands on
                                           another item, then ENTERED: the named panels and
                                           dialogs around it that were not around the item
                                           before it, innermost first, joined by " > " (a
                                           screen reader says them, with their texts, before
                                           the item: a page is read whole as the focus comes
                                           into it); "notification<tab>NAME" when a
                                           notification shows; "closed<tab>NAME" when the window
                                           (a dialog) that held the focus says it is no longer
                                           active: the next focus is said without what is
                                           around it; until it is ended
  atspi_tree.py said LOG --after N [--until REGEX]
                                           prints the lines of LOG after its first N lines once
                                           one of them matches REGEX (the whole line), else the
                                           lines there at the time limit, and then fails (1)

`check` fails when a control (button, check box, field, slider, drop-down, link, tab) has no
name or reads as a filler, when a filler that can be pressed or focused stands in for a control,
when a password field reads as plain text, has no name or gives TYPED (or any of its text) to
the client, or when an expected ROLE:NAME is not in the tree.

Roles are those a screen reader acts on: the numeric role (a password field's role name is
"text" on Qt 6.4, its role is password text). Qt 6.4 gives no "checkable" state: a check box
says "checked" or nothing.
"""
import re
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
TEXT = "org.a11y.atspi.Text"
ACTION = "org.a11y.atspi.Action"
PROPERTIES = "org.freedesktop.DBus.Properties"

# AT-SPI state and role numbers (atspi-constants.h).
STATE_CHECKED = 4
STATE_ENABLED = 8
STATE_FOCUSABLE = 11
STATE_FOCUSED = 12
STATE_SHOWING = 25
STATE_VISIBLE = 30
STATE_CHECKABLE = 41
ROLE_PASSWORD_TEXT = 40
CHECKED_ROLES = {"check box", "radio button", "toggle button"}

# How long a look waits for what it expects: the slowest step of a loaded machine with two cores
# (a card turning, an application starting) stays well within it.
LIMIT_S = 90

CONTROL_ROLES = {"push button", "check box", "radio button", "toggle button", "combo box", "slider",
                 "spin button", "text", "entry", "password text", "link", "page tab", "menu item", "list item"}
TEXT_ROLES = {"label", "static", "heading", "paragraph"}


def a11y_bus():
    session = dbus.SessionBus()
    bus_object = session.get_object("org.a11y.Bus", "/org/a11y/bus")
    address = bus_object.GetAddress(dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address))


class Node:
    def __init__(self, bus, name, path):
        self.bus = bus
        self.ref = (str(name), str(path))
        self.obj = bus.get_object(str(name), str(path), introspect=False)

    def call(self, method, *args, interface=ACCESSIBLE):
        return self.obj.get_dbus_method(method, interface)(*args, timeout=10)

    def prop(self, name, interface=ACCESSIBLE):
        return self.obj.Get(interface, name, dbus_interface=PROPERTIES, timeout=10)

    def name(self):
        return str(self.prop("Name"))

    def role(self):
        if int(self.call("GetRole")) == ROLE_PASSWORD_TEXT:
            return "password text"
        return str(self.call("GetRoleName"))

    def states(self):
        words = self.call("GetState")
        return {bit + 32 * i for i, word in enumerate(words) for bit in range(32) if int(word) & (1 << bit)}

    def interfaces(self):
        return {str(i) for i in self.call("GetInterfaces")}

    def children(self):
        return [Node(self.bus, n, p) for n, p in self.call("GetChildren")]

    def text(self):
        return str(self.call("GetText", 0, -1, interface=TEXT))

    def description(self):
        return str(self.prop("Description"))

    def parent(self):
        name, path = self.prop("Parent")
        return Node(self.bus, name, path)

    def actions(self):
        return [str(a[0]) for a in self.call("GetActions", interface=ACTION)]


def application(bus, app_name, limit_s=LIMIT_S):
    root = Node(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        # The newest one: an application that has just ended may still be listed.
        for app in reversed(root.children()):
            try:
                if app.name() == app_name:
                    return app
            except dbus.DBusException:
                continue  # an application that went away meanwhile
        time.sleep(0.2)
    sys.exit(f"no application named {app_name!r} on the accessibility bus")


# What the bridge answers for the path of a node that went between its parent's listing and a
# read of it (the next card came, a page was replaced).
GONE = ("org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.UnknownInterface")


def walk(node, depth=0, seen=None):
    """(depth, node, role, name, states) of every shown node under `node`."""
    seen = set() if seen is None else seen
    if node.ref in seen or depth > 200:
        return
    seen.add(node.ref)
    try:
        states = node.states()
        if depth > 0 and STATE_VISIBLE not in states:
            return
        role, name = node.role(), node.name()
    except dbus.DBusException as error:
        if error.get_dbus_name() not in GONE:
            raise
        return
    yield depth, node, role, name, states
    try:
        children = node.children()
    except dbus.DBusException as error:
        if error.get_dbus_name() not in GONE:
            raise
        return
    for child in children:
        yield from walk(child, depth + 1, seen)


def describe(role, name, states):
    flags = []
    if STATE_CHECKABLE in states or role in CHECKED_ROLES:
        flags.append("checked" if STATE_CHECKED in states else "not checked")
    if STATE_FOCUSED in states:
        flags.append("focused")
    return f"{role}: {name!r}" + (f" [{', '.join(flags)}]" if flags else "")


def dump(app):
    for depth, _node, role, name, states in walk(app):
        print("  " * depth + describe(role, name, states))


def wait_for(app, names, limit_s=LIMIT_S):
    deadline = time.monotonic() + limit_s
    while True:
        shown = {name for _d, _n, _r, name, _s in walk(app)}
        missing = [n for n in names if n not in shown]
        if not missing:
            return
        if time.monotonic() > deadline:
            sys.exit(f"not shown after {limit_s} s: {missing}")
        time.sleep(0.3)


def press(app, button_name):
    for _d, node, role, name, _s in walk(app):
        if role == "push button" and name == button_name:
            actions = node.actions()
            node.call("DoAction", actions.index("Press") if "Press" in actions else 0, interface=ACTION)
            return
    sys.exit(f"no button {button_name!r}")


def focused_node(node, depth=0, seen=None):
    """The innermost shown item that says it has the focus (the scopes around it say so too).
    Reads only states and children: a walk of the whole tree at each look must stay quick."""
    seen = set() if seen is None else seen
    if node.ref in seen or depth > 200:
        return None
    seen.add(node.ref)
    states = node.states()
    if depth > 0 and STATE_VISIBLE not in states:
        return None
    found = node if STATE_FOCUSED in states else None
    for child in node.children():
        found = focused_node(child, depth + 1, seen) or found
    return found


def focused(app, changed_from=None, limit_s=LIMIT_S):
    deadline = time.monotonic() + limit_s
    while True:
        found = [(node.ref[1], name) for _d, node, role, name, states in walk(app)
                 if STATE_FOCUSED in states and role in CONTROL_ROLES]
        if found and found[0][0] != changed_from:
            return "\t".join(found[0])
        if time.monotonic() > deadline:
            sys.exit(f"the focus did not move from {changed_from!r} in {limit_s} s")
        time.sleep(0.2)


# What holds the focus for an instant while a page or a card passes it on (a scope that reads as
# nothing); a screen reader says what comes after it.
PASSING_ROLES = {"layered pane", "filler", "panel", "unknown", "redundant object"}


def said_of(node):
    """"ID<tab>ROLE<tab>NAME<tab>DESCRIPTION<tab>STATES<tab>PAGE" of a focused item."""
    pages = []
    above = node.parent()
    for _ in range(60):
        if above.ref[1] in ("/org/a11y/atspi/null", "/org/a11y/atspi/accessible/root"):
            break
        if above.role() == "panel" and above.name().strip():
            pages.append(above.name())
        above = above.parent()
    states = "" if STATE_ENABLED in node.states() else "disabled"
    fields = [node.ref[1], node.role(), node.name(), node.description(), states, " > ".join(pages)]
    return "\t".join(" ".join(f.split()) for f in fields)


def context_of(node):
    """(ref, role, name) of `node` and of every item around it, innermost first."""
    found = [(node.ref, node.role(), node.name())]
    above = node.parent()
    for _ in range(60):
        if above.ref[1] in ("/org/a11y/atspi/null", "/org/a11y/atspi/accessible/root"):
            break
        found.append((above.ref, above.role(), above.name()))
        above = above.parent()
    return found


def entered_around(node, around_before):
    """The names of the named panels and dialogs around `node` that were not around the item
    known to have the focus before it (refs `around_before`; None: nothing was known, and none
    is said), innermost first."""
    if around_before is None:
        return []
    return [" ".join(name.split()) for ref, role, name in context_of(node)[1:]
            if role in ("panel", "dialog") and name.strip() and ref not in around_before]


def heard(app, changed_from=None, until=None, in_page=False, limit_s=LIMIT_S):
    """What a screen reader says as the focus lands on another item than `changed_from`: the
    first focused item that is not a scope passing the focus on (a named page is heard, unless
    `in_page`: the focus goes on to an item of the page, the page holding it meanwhile) and,
    with `until` (a regular expression), whose name matches it. Past the limit, what is heard
    then (the caller tells what it missed), or nothing when the focus never moved."""
    deadline = time.monotonic() + limit_s
    last = None
    while True:
        try:
            node = focused_node(app)
            if node is not None and node.ref[1] != changed_from:
                said = said_of(node)
                role, name = said.split("\t")[1:3]
                last = said
                passing = role in PASSING_ROLES and (not name or (in_page and role == "panel"))
                if not passing and (until is None or re.search(until, name)):
                    return said
        except dbus.DBusException:
            pass  # an item went away while it was read (a card leaving): read again
        if time.monotonic() > deadline:
            if last is None:
                sys.exit(f"the focus did not move from {changed_from!r} in {limit_s} s")
            return last
        time.sleep(0.1)


def listen(log_path):
    """Follows the focus and the notifications of every application, as a screen reader does:
    the focus is heard when it lands on another item than the one it is known to be on, and a
    field whose caret moves while it has the focus becomes the known item without being heard
    (a screen reader takes a caret's move as the sign that the focus is there already): a field
    that takes the focus as its page is made is heard only if its caret settled before."""
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = a11y_bus()
    registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", introspect=False)
    # An application's bridge sends only the events that a client asked the registry for (Qt's
    # sends a window's deactivation only to a client that asked for its activation).
    for event in ("object:state-changed:focused", "object:state-changed:showing", "object:text-caret-moved", "focus:",
                  "window:activate", "window:deactivate"):
        registry.RegisterEvent(event, dbus.Array([], signature="s"), "", dbus_interface="org.a11y.atspi.Registry")
    log = open(log_path, "a", buffering=1)
    # The item known to have the focus, and the refs of what is around it (none: the focus is
    # known nowhere, and what comes next is said without what is around it).
    known = [None]
    around_known = [None]

    def state_changed(kind, detail1, _detail2, *_rest, path=None, sender=None):
        if int(detail1) != 1 or kind not in ("focused", "showing"):
            return
        try:
            node = Node(bus, sender, path)
            if kind == "showing":
                if node.role() == "notification":
                    log.write("notification\t" + " ".join(node.name().split()) + "\n")
                return
            if node.ref == known[0] or STATE_FOCUSED not in node.states():
                return
            entered = entered_around(node, around_known[0])
            known[0] = node.ref
            around_known[0] = {ref for ref, _role, _name in context_of(node)}
            said = said_of(node).split("\t")
            if said[1] in PASSING_ROLES and not said[2]:
                return
            log.write("focus\t" + "\t".join(said[1:] + [" > ".join(entered)]) + "\n")
        except dbus.DBusException:
            pass  # an item that went away meanwhile

    def caret_moved(*_args, path=None, sender=None):
        try:
            node = Node(bus, sender, path)
            if STATE_FOCUSED in node.states():
                known[0] = node.ref
                around_known[0] = {ref for ref, _role, _name in context_of(node)}
        except dbus.DBusException:
            pass

    def window_deactivated(*_args, path=None, sender=None):
        # The window that held the focus is no longer active: a screen reader forgets where the
        # focus was.
        ref = (str(sender), str(path))
        if around_known[0] is None or ref not in around_known[0]:
            return
        known[0] = None
        around_known[0] = None
        try:
            name = Node(bus, sender, path).name()
        except dbus.DBusException:
            name = ""
        log.write("closed\t" + " ".join(name.split()) + "\n")

    bus.add_signal_receiver(state_changed, signal_name="StateChanged", dbus_interface="org.a11y.atspi.Event.Object",
                            path_keyword="path", sender_keyword="sender")
    bus.add_signal_receiver(caret_moved, signal_name="TextCaretMoved", dbus_interface="org.a11y.atspi.Event.Object",
                            path_keyword="path", sender_keyword="sender")
    bus.add_signal_receiver(window_deactivated, signal_name="Deactivate", dbus_interface="org.a11y.atspi.Event.Window",
                            path_keyword="path", sender_keyword="sender")
    GLib.MainLoop().run()


def page_texts(node, depth=0):
    """The words of the texts shown under `node`, not those inside a control (said in its
    name)."""
    words = []
    if depth > 200:
        return words
    for child in node.children():
        try:
            if STATE_VISIBLE not in child.states():
                continue
            role, name = child.role(), child.name()
        except dbus.DBusException:
            continue
        if role in CONTROL_ROLES:
            continue
        if role in TEXT_ROLES and name.strip():
            words.append(" ".join(name.split()))
        words.extend(page_texts(child, depth + 1))
    return words


def page_labels(app):
    """The texts shown in the innermost named panel around the focus."""
    node = focused_node(app)
    above = node.parent() if node is not None else None
    for _ in range(60):
        if above is None or above.ref[1] in ("/org/a11y/atspi/null", "/org/a11y/atspi/accessible/root"):
            return []
        if above.role() == "panel" and above.name().strip():
            return page_texts(above)
        above = above.parent()
    return []


# What a screen reader is told comes within seconds of what causes it, even on a loaded
# machine: what has not come by then is missed.
SAID_LIMIT_S = 30


def said(log_path, after, until=None, limit_s=SAID_LIMIT_S):
    deadline = time.monotonic() + limit_s
    while True:
        with open(log_path) as log:
            lines = log.read().splitlines()[after:]
        if until is None and lines or until is not None and any(re.search(until, line) for line in lines):
            print("\n".join(lines))
            return 0
        if time.monotonic() > deadline:
            print("\n".join(lines))
            return 1
        time.sleep(0.1)


def focus(app, control_name):
    for _d, node, role, name, _s in walk(app):
        if role in CONTROL_ROLES and name == control_name:
            node.call("GrabFocus", interface="org.a11y.atspi.Component")
            return
    sys.exit(f"no control {control_name!r}")


def check(app, typed_password, expected):
    faults = []
    found = set()
    for _depth, node, role, name, states in walk(app):
        found.add(f"{role}:{name}")
        what = describe(role, name, states)
        if role in CONTROL_ROLES and not name.strip():
            faults.append(f"{what}: a control without a name")
        if role in TEXT_ROLES and not name.strip():
            faults.append(f"{what}: a text without words")
        if role == "filler" and (STATE_FOCUSABLE in states and name.strip()):
            faults.append(f"{what}: a named focusable item that reads as a filler")
        if role == "text" and name.strip() and typed_password is not None and TEXT in node.interfaces() \
                and typed_password in node.text():
            faults.append(f"{what}: a password field that reads as plain text")
        if role == "password text":
            if not name.strip():
                faults.append(f"{what}: a password field without a name")
            if TEXT in node.interfaces():
                exposed = node.text()
                if typed_password and typed_password in exposed or exposed.strip("•●*"):
                    faults.append(f"{what}: gives its text to the client: {exposed!r}")
                elif typed_password and len(exposed) != len(typed_password):
                    faults.append(f"{what}: reads {len(exposed)} hidden characters for {len(typed_password)} typed")
    for entry in expected:
        if entry not in found:
            faults.append(f"expected {entry!r} is not in the tree")
    for fault in faults:
        print("fault:", fault)
    return not faults


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    command, app_name = argv[1], argv[2]
    if command == "listen":
        listen(argv[2])
        return 0
    if command == "labels":
        print("\n".join(page_labels(application(a11y_bus(), argv[2]))))
        return 0
    if command == "said":
        options = dict(zip(argv[3::2], argv[4::2]))
        return said(argv[2], int(options["--after"]), options.get("--until"))
    app = application(a11y_bus(), app_name)
    if command == "dump":
        dump(app)
    elif command == "wait":
        wait_for(app, argv[3:])
    elif command == "press":
        press(app, argv[3])
    elif command == "focused":
        print(focused(app, argv[4] if len(argv) > 4 and argv[3] == "--changed-from" else None))
    elif command == "focus":
        focus(app, argv[3])
    elif command == "heard":
        rest, options = argv[3:], {}
        while rest:
            if rest[0] == "--in-page":
                options[rest[0]], rest = True, rest[1:]
            else:
                options[rest[0]], rest = rest[1], rest[2:]
        print(heard(app, options.get("--changed-from"), options.get("--until"), options.get("--in-page", False)))
    elif command == "check":
        password, expected, rest = None, [], argv[3:]
        while rest:
            if rest[0] == "--password":
                password, rest = rest[1], rest[2:]
            elif rest[0] == "--expect":
                expected.append(rest[1])
                rest = rest[2:]
            else:
                sys.exit(f"unknown argument {rest[0]!r}")
        return 0 if check(app, password, expected) else 1
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
