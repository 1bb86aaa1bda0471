#pragma once

#include <QAccessible>

class CWnd;

// Describes the program's own windows to assistive technology through Qt's accessibility. Qt's
// standard controls (edits, buttons, check boxes, combo boxes...) keep Qt's own descriptions; a
// window the program draws itself is a plain widget, which Qt would present as a nameless filler.
// Such a window gets the role its class gives it (a top-level window or dialog, else a pane when
// the class says nothing), its window text or else its tooltip as its name, and Qt's states
// (focusable, focused, disabled, invisible).
namespace WndAccessible
{
// Installs the description once, with the first window.
void Install();
// The role that the window's class gives it, kept on its widget.
void SetRole(CWnd& wnd, QAccessible::Role role);
} // namespace WndAccessible
