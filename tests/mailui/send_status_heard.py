#!/usr/bin/python3
"""Follows one window of a running program as a screen reader does, over the accessibility bus.

Usage: send_status_heard.py PID TITLE

Listens for what a screen reader hears of the program with process id PID: names and values that
change and notifications that show. Writes one JSON object a line to its output:
{"ready": true} once it listens; {"event": type, "role": ..., "name": ..., "value": ..., "detail": ...,
"ms": ...} for each event of the program, ms on a monotonic clock; {"tree": [line, ...]} for each
line "tree" read from its input, the window
titled TITLE one item a line, indented by its depth: role "name" = value [states]. Ends when its
input ends.
"""

import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = ("object:property-change:accessible-name", "object:property-change:accessible-value",
          "object:state-changed:showing")
MAX_ITEMS = 2000


def say(answer):
    sys.stdout.write(json.dumps(answer) + "\n")
    sys.stdout.flush()


def value_of(item):
    value = item.get_value_iface()
    if value is None:
        return None
    return value.get_current_value()


def on_event(event, pid):
    source = event.source
    try:
        if source is None or source.get_process_id() != pid:
            return
        say({"event": event.type, "role": source.get_role_name(), "name": source.get_name() or "",
             "value": value_of(source), "detail": event.detail1, "ms": int(time.monotonic() * 1000)})
    except GLib.Error:
        pass


def find_window(pid, title):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            windows = (app.get_child_at_index(j) for j in range(app.get_child_count()))
            return next((window for window in windows if window is not None and window.get_name() == title), None)
    return None


def tree(pid, title):
    window = find_window(pid, title)
    lines = []
    stack = [(window, 0)] if window is not None else []
    while stack and len(lines) < MAX_ITEMS:
        item, depth = stack.pop()
        line = '%s%s "%s"' % ("  " * depth, item.get_role_name(), " ".join((item.get_name() or "").split()))
        value = value_of(item)
        if value is not None:
            line += " = %g" % value
        states = item.get_state_set()
        shown = [name for name in ("visible", "showing", "focused")
                 if states.contains(getattr(Atspi.StateType, name.upper()))]
        if shown:
            line += " [" + " ".join(shown) + "]"
        lines.append(line)
        children = [item.get_child_at_index(i) for i in range(item.get_child_count())]
        stack.extend((child, depth + 1) for child in reversed(children) if child is not None)
    return lines


def main():
    pid, title = int(sys.argv[1]), sys.argv[2]
    Atspi.set_timeout(10000, 60000)
    listener = Atspi.EventListener.new(lambda event: on_event(event, pid))
    for event in EVENTS:
        listener.register(event)
    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        if line.strip() == "tree":
            say({"tree": tree(pid, title)})
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
    say({"ready": True})
    loop.run()


if __name__ == "__main__":
    main()
