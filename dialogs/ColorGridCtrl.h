#pragma once

#include "dialogs/ColorGridCell.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <vector>

// The keys and the screen reader's view of the popup's colour cells, which the popup paints
// itself: a control without a look of its own over the grid, which takes the focus and lets
// the arrows, Home and End walk the cells (the current one is the popup's ringed cell) and
// Space or Enter choose. Each cell is heard as an item of the list, named by its colour's
// value or its caption.
class CColorGridCtrl : public CWnd
{
public:
    using CellHandler = std::function<void(int cell)>;

    // The cells are the popup's, in its client coordinates; they outlive the control.
    CColorGridCtrl(const std::vector<ColorGridCell>& cells, CellHandler moved, CellHandler chosen);
    ~CColorGridCtrl() override;

    bool Create(const QString& name, const CRect& rect, CWnd* parent, UINT id);
    const std::vector<ColorGridCell>& Cells() const { return m_cells; }
    int Current() const { return m_current; }
    // Makes the cell the current one and tells a screen reader, when the control has the focus.
    void SetCurrent(int cell);
    // Where the cell lies on the screen.
    QRect CellOnScreen(int cell) const;

    static QString CellName(const ColorGridCell& cell);
    // The cell that lies next in the direction (dx, dy), nearest along it and then across it;
    // -1 when none does.
    static int Neighbour(const std::vector<ColorGridCell>& cells, int from, int dx, int dy);

protected:
    const MessageMap* GetMessageMap() const override;
    LRESULT OnKeyDown(WPARAM key, LPARAM);
    LRESULT OnChar(WPARAM character, LPARAM);
    LRESULT OnSetFocus(WPARAM, LPARAM);

private:
    void TellFocus() const;

    const std::vector<ColorGridCell>& m_cells;
    CellHandler m_moved;
    CellHandler m_chosen;
    int m_current = 0;
};
