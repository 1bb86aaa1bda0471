#!/usr/bin/env python3
"""What a browser reads of each page, as a real HTML5 parser reads it.

Reads a JSON list of HTML texts on standard input and writes a JSON list with one object per page:
"text", the text nodes of the body in document order, outside
style, script, template, title, frames and the other elements that hold text rather than markup
(see HIDDEN), joined, with every run of blanks made one blank; "marked", the attributes (name and
value pairs, in document order) of the elements that open between a text holding "BEFORE" and
one holding "AFTER"; "comments", the texts of the comments of the body; "words", the words a
reader sees, blocks and line breaks separating them; "linked", the words inside links; "mode", the
mode its document type gives it ("no quirks", "limited quirks" or "quirks"); "styles", the texts of
its style elements, in document order."""
import json
import re
import sys

import html5lib

# Elements whose text is no text of the page: code, style, a title, a frame's fallback, and the
# text fields and fallbacks, which the content filter drops with their element.
HIDDEN = {
    "style", "script", "template", "title", "noscript", "textarea", "xmp", "iframe", "noembed", "noframes",
}
# Elements a browser lays out apart from the words around them.
SEPARATING = {
    "address", "article", "aside", "blockquote", "br", "caption", "center", "dd", "div", "dl", "dt",
    "figcaption", "figure", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "li", "main",
    "nav", "ol", "p", "pre", "section", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul",
}


def local_name(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


class Reading:
    def __init__(self):
        self.parts = []
        self.spaced = []
        self.linked = []
        self.links = 0
        self.marked = []
        self.comments = []
        self.inside = False

    def add_text(self, text):
        if not text:
            return
        self.parts.append(text)
        self.spaced.append(text)
        if self.links:
            self.linked.append(text)
        if "BEFORE" in text:
            self.inside = True
        if "AFTER" in text:
            self.inside = False

    def visit(self, element):
        if not isinstance(element.tag, str):
            self.comments.append(element.text or "")
        elif local_name(element.tag) not in HIDDEN:
            name = local_name(element.tag)
            if self.inside:
                self.marked.extend([local_name(key), value] for key, value in element.attrib.items())
            separated = name in SEPARATING
            linking = name == "a"
            if separated:
                self.spaced.append(" ")
            self.links += linking
            self.add_text(element.text)
            for child in element:
                self.visit(child)
            self.links -= linking
            if separated:
                self.spaced.append(" ")
        self.add_text(element.tail)


def read(html):
    parser = html5lib.HTMLParser(namespaceHTMLElements=False)
    document = parser.parse(html)
    body = document.find("body")
    reading = Reading()
    if body is not None:
        reading.add_text(body.text)
        for child in body:
            reading.visit(child)
    return {
        "text": re.sub(r"\s+", " ", "".join(reading.parts)).strip(),
        "marked": reading.marked,
        "comments": reading.comments,
        "words": "".join(reading.spaced).split(),
        "linked": " ".join(reading.linked).split(),
        "mode": parser.compatMode,
        "styles": ["".join(style.itertext()) for style in document.iter("style")],
    }


def main():
    pages = json.load(sys.stdin)
    json.dump([read(page) for page in pages], sys.stdout)


if __name__ == "__main__":
    main()
