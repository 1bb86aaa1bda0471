#pragma once

#include "platform/ui/Wnd.h"

#include <QIcon>

// A static control: text, an icon (SS_ICON) or an etched horizontal line (SS_ETCHEDHORZ). With
// SS_NOTIFY a click with the left button sends STN_CLICKED to the parent. With SS_PATHELLIPSIS the
// text is a path on one line, cut in the middle when too long, with the whole path as tooltip.
constexpr DWORD SS_PATHELLIPSIS = 0x8000;

class CStatic : public CWnd
{
public:
    void SetIcon(const QIcon& icon);
    // The colour of the text from now on.
    void SetTextColor(const QColor& color);
    // A text made for one line grows the control to the right until the text fits: dialog
    // templates were sized for another system's fonts, and a word too many would wrap into a
    // second line that the control has no room for.
    void GrowToFitText();
    // A label with no control after it to move to has no key: its "&" marks are not shown, as
    // they would be as they are otherwise.
    void DropKeyMarksWithoutBuddy();

protected:
    QWidget* CreateHostWidget(QWidget* parent, DWORD style, DWORD exStyle) override;
};
