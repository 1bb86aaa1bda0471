#!/usr/bin/python3
"""Reads one window of a running program as a screen reader does, over the accessibility bus.

Usage: accessible_tree.py PID TITLE DUMP [panels]

Finds the window titled TITLE among the top-level windows of the program with process id PID,
writes its tree to DUMP (one item a line, indented by its depth: role, name, states, actions and
description) and prints a JSON answer: {"found": bool, "items": n, "problems": [line, ...],
"windows": [name, ...]}, with "changing" when an item went away while it was read. "windows" names
each window a screen reader offers for the program.
A problem is an item without a name that takes the focus or offers an action (a screen reader
would offer to press something it cannot name), or a "filler", which tells nothing of what it
is. Items count whether they show now or wait on a hidden page or behind a closed list. The one
filler allowed is a named web view holding its page's document, which the view names (a page
without a title has none of its own); the page's items are read like the rest. With "panels", a
panel without a name is one too: a window whose panels are all groups or controls names each.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

MAX_ITEMS = 20000
MAX_DEPTH = 60
DOCUMENT_ROLES = {Atspi.Role.DOCUMENT_WEB, Atspi.Role.DOCUMENT_FRAME}
SHOWN_STATES = ("focusable", "focused", "sensitive", "checkable", "checked", "pressed", "selected",
                "expandable", "expanded", "showing")


def program_windows(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            windows = [app.get_child_at_index(j) for j in range(app.get_child_count())]
            return [window for window in windows if window is not None]
    return []


def titled(windows, title):
    return next((window for window in windows if window.get_name() == title), None)


def find_window(pid, title):
    return titled(program_windows(pid), title)


def states_of(item):
    state_set = item.get_state_set()
    return {name for name in SHOWN_STATES
            if state_set.contains(getattr(Atspi.StateType, name.upper()))}


def actions_of(item):
    action = item.get_action_iface()
    if action is None:
        return []
    return [action.get_action_name(i) for i in range(action.get_n_actions())]


def one_line(text):
    return " ".join((text or "").split())


def describe(item, depth, panels):
    """The item's line of the dump, and whether it is nameless though a person can act on it (or,
    with panels, is a panel)."""
    name = one_line(item.get_name())
    states = states_of(item)
    actions = actions_of(item)
    line = '%s%s "%s"' % ("  " * depth, item.get_role_name(), name)
    if states:
        line += " [" + " ".join(sorted(states)) + "]"
    if actions:
        line += " actions: " + ", ".join(actions)
    description = one_line(item.get_description())
    if description:
        line += ' description: "%s"' % description
    acted_on = "focusable" in states or bool(actions)
    return line, not name and (acted_on or (panels and item.get_role() == Atspi.Role.PANEL))


def walk(window, panels):
    lines = []
    problems = []
    # Each item with whether its parent is a named web view, whose name is its document's.
    stack = [(window, 0, False)]
    while stack and len(lines) < MAX_ITEMS:
        item, depth, in_named_view = stack.pop()
        line, nameless = describe(item, depth, panels)
        lines.append(line)
        children = [item.get_child_at_index(i) for i in range(item.get_child_count())]
        role = item.get_role()
        named_view = False
        if role == Atspi.Role.FILLER:
            holds_document = any(c is not None and c.get_role() in DOCUMENT_ROLES for c in children)
            named_view = bool(item.get_name()) and holds_document
            if not named_view:
                problems.append(line.strip())
        elif nameless and not (in_named_view and role in DOCUMENT_ROLES):
            problems.append(line.strip())
        if depth < MAX_DEPTH:
            stack.extend((child, depth + 1, named_view) for child in reversed(children) if child is not None)
    return lines, problems


def main():
    pid, title, dump = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    panels = sys.argv[4:] == ["panels"]
    Atspi.set_timeout(10000, 60000)
    try:
        windows = program_windows(pid)
        window = titled(windows, title)
        if window is None:
            print(json.dumps({"found": False, "items": 0, "problems": []}))
            return
        lines, problems = walk(window, panels)
        window_names = [one_line(each.get_name()) for each in windows]
    except GLib.GError:
        # An item went away while it was read, or a question found no answer in its time (an
        # application that ended, a window being built): the caller reads it again once it has
        # settled.
        print(json.dumps({"found": False, "changing": True, "items": 0, "problems": []}))
        return
    with open(dump, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    print(json.dumps({"found": True, "items": len(lines), "problems": problems, "windows": window_names}))


if __name__ == "__main__":
    main()
