#pragma once

#include "controls/KVImage.h"
#include "controls/KVImageButton.h"
#include "controls/KVListRow.h"
#include "controls/KVSplitterSeparator.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/Wnd.h"

#include <QFont>
#include <memory>
#include <vector>

class CDC;
class QMouseEvent;
class QObject;
class QWidget;

// The owner-drawn multi-column list of the recipients: sortable, resizable columns, a live
// filter, marking with the mouse and Ctrl+A, and the window's own scroll bars. Only the rows in
// view are painted, and sorting and filtering move row pointers, never the rows.
class CKVList : public CWnd
{
public:
    static constexpr UINT NotifyDoubleClick = 0x600;
    static constexpr UINT NotifyRightClick = 0x601;
    static constexpr UINT NotifyMarking = 0x602;
    static constexpr UINT ControlId = 4701;
    static constexpr int HeaderHeight = 20;
    static constexpr int RowHeight = 20;

    CKVList();
    ~CKVList() override;

    bool Create(const CRect& rect, CWnd* parent);
    void AddColumn(const QString& title, int width);
    // A column of pictures: its header shows none of its name, only as its tooltip.
    void AddPictureColumn(const QString& name, int width);
    void EnableCheckBoxes();
    void SetFilter(const QString& text);
    QString GetFilterText() const { return m_filterText; }
    void SortByColumn(int column, bool ascending);
    void UpdateScrollBars(bool repaint);
    int GetRowCount() const { return int(m_visibleRows.size()); }
    CKVListRow* GetRow(int index) const { return m_visibleRows[size_t(index)]; }
    void SetAllChecked(bool checked);
    int GetCheckedCount() const;
    void DeleteAllRows();
    void DeleteRow(CKVListRow* row);

    int GetColumnCount() const { return int(m_headers.size()); }
    // The title, or the tooltip of a column of pictures.
    QString GetColumnName(int column) const;
    int GetCheckColumn() const { return m_checkColumn; }
    // The cell's rectangle in client coordinates, as it is scrolled now.
    CRect GetCellRect(int row, int column) const;
    int GetColumnWidth(int column) const;
    // The font of the cells' texts, and the width a cell needs to show a text whole.
    const QFont& CellFont();
    int CellTextWidth(const QString& text);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_ascending; }
    int GetTotalColumnWidth() const;
    // The row the keys act on, among the rows shown; -1 when there is none.
    int GetCurrentRow() const;
    // Makes the row current without marking it; -1 leaves no row current.
    void SetCurrentRow(int index);
    // The column whose cell speaks for the row when it becomes current: the name column when the
    // row has a text there, else its first text.
    int GetSpeakingColumn(int row) const;
    int RowAtPoint(const CPoint& point) const;
    int ColumnBorderAt(const CPoint& point) const;
    bool CellAtPoint(const CPoint& point, int* row, int* column, CRect* cell) const;
    CRect GetListClientRect() const { return m_scrollBars.GetClientRect(); }
    CScrollBars& ScrollBars() { return m_scrollBars; }
    // The tooltip of a client point: -1 without a cell, else the point as the tool id.
    INT_PTR OnToolHitTest(const CPoint& point, CRect* toolRect) const;
    QString GetToolTipText(INT_PTR toolId) const;

    CKVImage m_headerImage;
    Gdiplus::ARGB m_headerFill = 0xFFE6E9ED;
    int m_iconColumn = -1;
    CKVImage m_iconImage;
    int m_iconFrameWidth = 0;
    // What names a row to a screen reader, and what it hears after the name; -1 for none.
    int m_nameColumn = -1;
    int m_descriptionColumn = -1;
    // The name of every row's check box; the column's title when empty.
    QString m_checkName;
    // Owned: the owner appends new rows and then calls SetFilter.
    std::vector<CKVListRow*> m_rows;

protected:
    const MessageMap* GetMessageMap() const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool TranslateEvent(QEvent* event, bool* result) override;
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM keys, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM, LPARAM lParam);
    LRESULT OnCancelMode(WPARAM, LPARAM);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM);
    LRESULT OnLButtonDblClk(WPARAM, LPARAM lParam);
    LRESULT OnRButtonDown(WPARAM keys, LPARAM lParam);
    // The menu key, or Shift+F10, opens the menu a right click on the current row opens.
    bool PreTranslateMessage(MSG* msg) override;
    LRESULT OnVScroll(WPARAM wParam, LPARAM);
    LRESULT OnHScroll(WPARAM wParam, LPARAM);
    LRESULT OnSetFocus(WPARAM, LPARAM);
    LRESULT OnKillFocus(WPARAM, LPARAM);
    LRESULT OnKeyDown(WPARAM key, LPARAM);

private:
    enum MouseMode
    {
        MouseNone = 0,
        MouseResize = 1,
        MouseSweep = 2
    };

    void OnHeaderClick(int column);
    // A press on a header's edge sizes the column as one on the rows below does; true when the
    // list took the event.
    bool OnHeaderMouse(QWidget* header, QMouseEvent* event);
    bool SelectAt(WPARAM keys, bool right, const CPoint& point);
    void LayoutHeaders();
    int ColumnLeft(int column) const;
    int AreaHeight() const;
    void PaintHeaderFill(CDC& dc);
    void PaintRows(CDC& dc, int top, int bottom);
    void PaintRow(CDC& dc, int index);
    void DrawCellText(CDC& dc, const CRect& cell, const QString& text, bool marked);
    void RepaintRow(int index);
    void SetChecked(int index, bool checked);
    void ScrollByKey(UINT code, bool vertical);
    // Makes the row current: alone marked, the marking stretched to it from the anchor, or the
    // marking kept; then scrolls it into view and tells a screen reader.
    void MoveCurrent(int index, bool stretch, bool keepMarking);
    void ScrollRowIntoView(int index);
    void TellCurrent() const;
    void TellMarking();
    void ScrollVertTo(int pos);
    void ScrollHorzTo(int pos);
    bool IsResizable(int column) const;
    Gdiplus::ARGB RowColor(int index, bool marked, bool sortColumn) const;

    std::vector<std::unique_ptr<CKVImageButton>> m_headers;
    std::unique_ptr<QObject> m_headerEdges;
    int m_sortColumn = 0;
    bool m_ascending = true;
    int m_checkColumn = -1;
    CKVImage m_checkImage;
    int m_checkFrameWidth = 0;
    std::vector<CKVListRow*> m_visibleRows;
    QString m_filterText;
    int m_anchor = 0;
    CKVListRow* m_current = nullptr;
    std::unique_ptr<QFont> m_font;
    bool m_focused = false;
    MouseMode m_mouseMode = MouseNone;
    CPoint m_pressPoint;
    int m_resizeDistance = 0;
    int m_resizeColumn = -1;
    int m_resizeMinX = 0;
    int m_sweepAnchor = -1;
    int m_sweepLast = -1;
    CKVSplitterSeparator m_marker;
    CScrollBars m_scrollBars{this};
};
