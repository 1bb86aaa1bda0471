#!/usr/bin/env python3
"""The text a browser shows of each page, as a real HTML5 parser reads it.

Reads a JSON list of HTML texts on standard input and writes a JSON list of their texts: the text
nodes of the body in document order, outside style, script, template and title elements, joined,
with every run of blanks made one blank."""
import json
import re
import sys

import html5lib

HIDDEN = {"style", "script", "template", "title", "noscript", "textarea", "xmp", "noembed", "noframes"}


def local_name(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def collect(element, parts):
    if local_name(element.tag) in HIDDEN:
        pass
    elif isinstance(element.tag, str):
        if element.text:
            parts.append(element.text)
        for child in element:
            collect(child, parts)
    if element.tail:
        parts.append(element.tail)


def visible_text(html):
    document = html5lib.parse(html, namespaceHTMLElements=False)
    body = document.find("body")
    parts = []
    if body is not None:
        if body.text:
            parts.append(body.text)
        for child in body:
            collect(child, parts)
    return re.sub(r"\s+", " ", "".join(parts)).strip()


def main():
    pages = json.load(sys.stdin)
    json.dump([visible_text(page) for page in pages], sys.stdout)


if __name__ == "__main__":
    main()
