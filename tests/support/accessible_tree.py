#!/usr/bin/python3
"""Reads windows of running programs as a screen reader does, over the accessibility bus.

Usage: accessible_tree.py, then a reading asked on each line of its input:
{"id": n, "pid": PID, "title": TITLE, "dump": DUMP, "panels": bool}. Ends when its input ends.

For each reading, finds the window titled TITLE among the top-level windows of the program with process
id PID, writes its tree to DUMP (one item a line, indented by its depth: role, name, states,
actions and description) and prints a line of JSON: {"id": n, "found": bool, "items": n,
"problems": [line, ...], "windows": [name, ...]}, with "changing" when an item went away while it
was read. "windows" names each window a screen reader offers for the program. One reader serves
all the readings of a case: its start (the interpreter and the desktop's libraries) costs more
than the reading of a small window.
A problem is an item without a name that takes the focus or offers an action (a screen reader
would offer to press something it cannot name), or a "filler", which tells nothing of what it
is. Items count whether they show now or wait on a hidden page or behind a closed list. The one
filler allowed is a named web view holding its page's document, which the view names (a page
without a title has none of its own); the page's items are read like the rest. With "panels", a
panel without a name is one too: a window whose panels are all groups or controls names each.

The questions about the items of one level of the tree go out together and their answers are
gathered as they come. Asked one at a time, each question would wake the reader, the bus and the
program in turn, thousands of times for a window with a long table, and the program answers each
from the loop that runs its windows.
"""

import json
import os
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

MAX_ITEMS = 20000
MAX_DEPTH = 60
DOCUMENT_ROLES = {Atspi.Role.DOCUMENT_WEB, Atspi.Role.DOCUMENT_FRAME}
SHOWN_STATES = ("focusable", "focused", "sensitive", "checkable", "checked", "pressed", "selected",
                "expandable", "expanded", "showing")
# Where each lies in the bits a state set comes as.
STATE_BITS = {name: int(getattr(Atspi.StateType, name.upper())) for name in SHOWN_STATES}
# Each question's own time, as the desktop's client library gives it.
QUESTION_MS = 10000
# Questions out at once: a level as wide as a long table goes in parts.
AT_ONCE = 1200

REGISTRY = "org.a11y.atspi.Registry"
ROOT = "/org/a11y/atspi/accessible/root"
NO_ITEM = "/org/a11y/atspi/null"
ACCESSIBLE = "org.a11y.atspi.Accessible"
NAME = GLib.Variant("(ss)", (ACCESSIBLE, "Name"))
DESCRIPTION = GLib.Variant("(ss)", (ACCESSIBLE, "Description"))


class Changing(Exception):
    """An item went away while it was read, or a question found no answer in its time."""


def accessibility_bus():
    address = os.environ.get("AT_SPI_BUS_ADDRESS")
    if not address:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                                    Gio.DBusCallFlags.NONE, QUESTION_MS, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def ask(bus, questions):
    """The first value of each answer, in the order of the questions (destination, path,
    interface, method, parameters)."""
    answers = [None] * len(questions)
    failures = []
    waiting = [0]
    loop = GLib.MainLoop()

    def answered(connection, result, index):
        try:
            answers[index] = connection.call_finish(result).unpack()[0]
        except GLib.Error as error:
            failures.append(error.message)
        waiting[0] -= 1
        if not waiting[0]:
            loop.quit()

    for start in range(0, len(questions), AT_ONCE):
        part = questions[start:start + AT_ONCE]
        waiting[0] = len(part)
        for index, (destination, path, interface, method, parameters) in enumerate(part, start):
            bus.call(destination, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE,
                     QUESTION_MS, None, answered, index)
        loop.run()
        if failures:
            raise Changing(failures[0])
    return answers


def program_windows(bus, pid):
    """The program's windows as (destination, path) and their names."""
    applications = ask(bus, [(REGISTRY, ROOT, ACCESSIBLE, "GetChildren", None)])[0]
    owners = ask(bus, [("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "GetConnectionUnixProcessID", GLib.Variant("(s)", (destination,)))
                       for destination, _ in applications])
    for (destination, path), owner in zip(applications, owners):
        if owner == pid:
            windows = [(destination, window) for _, window in
                       ask(bus, [(destination, path, ACCESSIBLE, "GetChildren", None)])[0] if window != NO_ITEM]
            names = ask(bus, [(destination, window, "org.freedesktop.DBus.Properties", "Get", NAME)
                              for destination, window in windows])
            return windows, names
    return [], []


class Item:
    """What a screen reader hears of one item, and the paths of the items it holds."""

    def __init__(self, name, description, role, states, actions, children=()):
        self.name = name
        self.description = description
        self.role = Atspi.Role(role)
        self.states = {state for state, bit in STATE_BITS.items() if states[bit // 32] >> (bit % 32) & 1}
        self.actions = [action[0] for action in actions]
        self.children = [path for _, path in children if path != NO_ITEM]


def read_items(bus, destination, window):
    """Every item of the window down to the deepest level walked, by its path."""
    items = {}
    level = [window]
    for depth in range(MAX_DEPTH + 2):
        level = [path for path in dict.fromkeys(level) if path not in items]
        if not level or len(items) >= MAX_ITEMS:
            break
        # The level below the deepest walked is read only for a filler there that holds a
        # document: what it holds is not asked.
        # Every item is asked its actions: one that offers none answers an empty list.
        methods = [("org.freedesktop.DBus.Properties", "Get", NAME),
                   ("org.freedesktop.DBus.Properties", "Get", DESCRIPTION),
                   (ACCESSIBLE, "GetRole", None), (ACCESSIBLE, "GetState", None),
                   ("org.a11y.atspi.Action", "GetActions", None)]
        if depth <= MAX_DEPTH:
            methods.append((ACCESSIBLE, "GetChildren", None))
        answers = ask(bus, [(destination, path, interface, method, parameters)
                            for path in level for interface, method, parameters in methods])
        for index, path in enumerate(level):
            mine = answers[index * len(methods):(index + 1) * len(methods)]
            items[path] = Item(*mine)
        level = [child for path in level for child in items[path].children]
    return items


def one_line(text):
    return " ".join((text or "").split())


def describe(item, depth, panels):
    """The item's line of the dump, and whether it is nameless though a person can act on it (or,
    with panels, is a panel)."""
    name = one_line(item.name)
    line = '%s%s "%s"' % ("  " * depth, Atspi.role_get_name(item.role), name)
    if item.states:
        line += " [" + " ".join(sorted(item.states)) + "]"
    if item.actions:
        line += " actions: " + ", ".join(item.actions)
    description = one_line(item.description)
    if description:
        line += ' description: "%s"' % description
    acted_on = "focusable" in item.states or bool(item.actions)
    return line, not name and (acted_on or (panels and item.role == Atspi.Role.PANEL))


def walk(items, window, panels):
    lines = []
    problems = []
    # Each item with whether its parent is a named web view, whose name is its document's.
    stack = [(window, 0, False)]
    while stack and len(lines) < MAX_ITEMS:
        path, depth, in_named_view = stack.pop()
        item = items[path]
        line, nameless = describe(item, depth, panels)
        lines.append(line)
        children = [items[child] for child in item.children if child in items]
        named_view = False
        if item.role == Atspi.Role.FILLER:
            holds_document = any(child.role in DOCUMENT_ROLES for child in children)
            named_view = bool(item.name) and holds_document
            if not named_view:
                problems.append(line.strip())
        elif nameless and not (in_named_view and item.role in DOCUMENT_ROLES):
            problems.append(line.strip())
        if depth < MAX_DEPTH:
            stack.extend((child, depth + 1, named_view) for child in reversed(item.children) if child in items)
    return lines, problems


def read(bus, pid, title, dump, panels):
    """The answer to one reading."""
    windows, names = program_windows(bus, pid)
    window = next((window for window, name in zip(windows, names) if name == title), None)
    if window is None:
        return {"found": False, "items": 0, "problems": []}
    lines, problems = walk(read_items(bus, *window), window[1], panels)
    with open(dump, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    window_names = [one_line(name) for name in names]
    return {"found": True, "items": len(lines), "problems": problems, "windows": window_names}


def main():
    bus = None
    for line in iter(sys.stdin.readline, ""):
        asked = json.loads(line)
        try:
            bus = bus or accessibility_bus()
            answer = read(bus, asked["pid"], asked["title"], asked["dump"], asked["panels"])
        except (Changing, GLib.Error):
            # An item went away while it was read, or a question found no answer in its time (an
            # application that ended, a window being built, a bus not there yet): the caller
            # reads it again once it has settled.
            answer = {"found": False, "changing": True, "items": 0, "problems": []}
            if bus is not None and bus.is_closed():
                bus = None
        answer["id"] = asked["id"]
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
