#pragma once

class CX2Element;
class QString;

// An element outside the set a road keeps gives way to its content, which keeps its place. So
// that no words run together and no look is lost, the element first takes the form of one the
// editor knows where it must: a block that holds text of its own becomes a div, a table heading
// cell a td, and an element with a look of its own (underlined, small, quoted, a font's colour)
// or a style or class becomes a div or span; the look a browser gives the element is written into
// its style. Decided on the element's children, which it must hold already.
//
// Renames the element in place and returns true when it takes such a stand-in form; false when
// it can simply give way to its content (an inline element with no look, the page's frame, a
// table section).
bool TakeStandInForm(CX2Element& element);

// Writes the look a browser gives an element of that name by itself (a heading's size and weight,
// center's centring) into the element's style, in front of its own declarations, which still win.
void AddImpliedLook(CX2Element& element, const QString& name);

// The look a browser gives an element of that name by itself, as declarations
// ("font-size:1.5em;font-weight:bold;margin:0.83em 0" for h2); empty for most elements.
QString ImpliedLook(const QString& name);
