#pragma once

class CX2Element;
class QString;

// Before the content filter: an element the filter lets give way to its content (a page's own
// element such as <webversion>) takes the form of a span or div first where it has a look of its
// own, so that its style and class stay on its content.
void KeepLookOfUnknownElements(CX2Element& node);

// The name the import gives an element of the page: its own for one the editor knows, another
// for one it renames (a heading's "p"), none for one that takes a stand-in form or goes.
QString ImportedElementName(const QString& name);

// Reduces the tree to the editor's elements: known ones under the name the editor gives them
// (a heading becomes a paragraph of the heading's class, with the size and weight a browser gives
// the heading), conditional comments as the content filter left them, every other element in a
// stand-in form or giving way to its content; style sheets, code, other comments, declarations
// and server blocks go.
void NormalizeImportElements(CX2Element& root);

// A link of the page that names a page of its site by a relative address leads there from a
// reader's mailbox too: it is written as the whole address it has from the base. Anchors within
// the page, addresses with a scheme and a template's fields stay as they are.
void MakeLinksAbsolute(CX2Element& node, const QString& base);
