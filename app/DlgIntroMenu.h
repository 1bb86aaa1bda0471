#pragma once

#include "controls/KVImage.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScrollBars.h"

#include <memory>
#include <vector>

class CKVContext;
class CKVImageButton;

// The start menu after the splash and on File > Intro Menu: a frameless, see-through dialog drawn
// from one picture, with picture buttons to create or open a newsletter, for the intro movie,
// the tutorials and the web site, to close, and one button per recent document. It ends with
// the command the main window then runs: create, open, a recent document, or IDCANCEL. The user
// moves it by dragging anywhere outside its buttons. The buttons take the focus by Tab and the
// arrows, in reading order, Create first; Space and Enter press the one with the focus. On a
// screen too small for its picture at the desktop's scale it opens as large as the screen's free
// area with scroll bars, and its picture scrolls: by the bars, the mouse wheel, and to show each
// button that takes the focus.
class CDlgIntroMenu : public CDialog
{
public:
    static constexpr UINT BackgroundImage = 232;
    static constexpr int MaxRecentButtons = 5;

    // The context is not owned; the recent list of its shortcut store is shown.
    CDlgIntroMenu(CKVContext* context, CWnd* parent);
    ~CDlgIntroMenu() override;

    // Runs the menu modally and answers its result.
    static UINT Run(CKVContext* context, CWnd* parent);

    const std::vector<std::unique_ptr<CKVImageButton>>& GetButtons() const { return m_buttons; }
    bool IsDragging() const { return m_dragging; }
    // How far the picture is scrolled, (0, 0) while the whole menu shows.
    CPoint GetScroll() const { return m_scroll; }
    // Scrolls the picture by the distance, as far as it goes.
    void ScrollBy(int dx, int dy);

protected:
    bool OnInitDialog() override;
    // Enter presses the button with the focus; the menu has no default.
    void OnOK() override;
    // The arrows move the focus along the buttons.
    bool PreTranslateMessage(MSG* msg) override;
    // Commands the menu does not answer itself (the movie and the tutorials) go on to the window
    // that opened it.
    bool OnCmdMsg(UINT id, UINT code) override;
    const MessageMap* GetMessageMap() const override;
    LRESULT OnEraseBackground(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM point);
    LRESULT OnMouseMove(WPARAM, LPARAM point);
    LRESULT OnLButtonUp(WPARAM, LPARAM point);
    LRESULT OnCaptureLost(WPARAM, LPARAM);
    LRESULT OnEndWithCommand(WPARAM id, LPARAM);
    LRESULT OnVisit(WPARAM, LPARAM);
    LRESULT OnToolTipText(WPARAM, LPARAM header);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnVScroll(WPARAM code, LPARAM);
    LRESULT OnHScroll(WPARAM code, LPARAM);

private:
    void AddFixedButtons();
    void AddRecentButtons();
    void AddButton(std::unique_ptr<CKVImageButton> button, const CRect& place);
    void PlaceButton(std::size_t index);
    // The buttons in the order the keys go: the left column, then the right, each downwards.
    std::vector<CKVImageButton*> KeyOrder() const;
    void TakeFocusByKeys();
    // Shows a bar along each side the picture overflows, matched to the scroll.
    void ShrinkToRoom();
    void UpdateScrollBars();
    void ScrollByBar(int bar, UINT code);
    // Scrolls, as far as it goes, so that the part of the picture shows.
    void ScrollToShow(const CRect& part);
    void ScrollTo(CPoint scroll);
    // Puts the window where the drag began, shifted as far as the cursor (screen point) moved.
    void MoveWithCursor(const CPoint& cursor);

    CKVContext* m_context;
    bool m_movable{true};
    CKVImage m_background;
    bool m_dragging{false};
    CRect m_dragStartRect;
    CPoint m_dragStartCursor;
    std::vector<std::unique_ptr<CKVImageButton>> m_buttons;
    // Where each button lies on the picture, whose top left corner shows at -m_scroll.
    std::vector<CRect> m_places;
    CPoint m_scroll;
    CScrollBars m_scrollBars{this};
};
