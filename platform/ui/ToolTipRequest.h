#pragma once

#include "platform/ui/Rect.h"

#include <QString>
#include <functional>

class CWnd;
class QEvent;
class QWidget;

// Answers Qt's tooltip request (QEvent::ToolTip) of a window that names its tools itself:
// textAt gives the text and rectangle of the tool under a client point, an empty text for none.
void AnswerToolTipRequest(QWidget* widget, QEvent* event,
                          const std::function<QString(const CPoint& point, CRect* rect)>& textAt);

// The text of the tool that the window finds at a client point (OnToolHitTest, then TTN_NEEDTEXTW
// unless the tool names its text), as its tooltip shows it; empty for none.
QString ToolTipTextAt(CWnd& wnd, const CPoint& point, CRect* toolRect);
// The tooltip the window gives for a child window as its tool, shown or not.
QString ToolTipTextOf(CWnd& wnd, CWnd& child);
