/*
 * Builds a tabbed or wizard dialog from pages added before creation. CreateDialogWindow creates
 * every page and sizes a frame to the largest one. It places the tab bar (hidden for a wizard) and
 * the button row beneath, then shows the start page. SetActivePage is the one path between pages,
 * taken by tab clicks, the page-switch keys, Back and Next, and it lets the shown page refuse to
 * be left. OK, Finish and Cancel each ask the shown page before telling every page and ending the
 * dialog.
 */
#include "platform/ui/PropertySheet.h"

#include "platform/core/AppStrings.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Notify.h"
#include "platform/ui/SystemParameters.h"

#include <QFrame>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace
{
constexpr int Margin = 7;
constexpr int PageInset = 4;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int ButtonGap = 6;
constexpr quint32 OkTextId = 15800;
constexpr quint32 CancelTextId = 15801;
constexpr quint32 BackTextId = 3008;
constexpr quint32 NextTextId = 3009;
constexpr quint32 FinishTextId = 3010;
constexpr quint32 PagesTextId = 3011;
} // namespace

QString CPropertySheet::WizardStepText(const QString& text)
{
    // Any ampersand counts as a mnemonic already: Next becomes &Next, while Sa&ve stays as it is.
    return text.contains(u'&') ? text : u'&' + text;
}

const MessageMap* CPropertySheet::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDHELP, &CPropertySheet::OnHelp),
        OnCommand(ID_WIZBACK, &CPropertySheet::OnWizardBack),
        OnCommand(ID_WIZNEXT, &CPropertySheet::OnWizardNext),
        OnCommand(ID_WIZFINISH, &CPropertySheet::OnWizardFinish),
        OnMessage(PSM_SETWIZBUTTONS, &CPropertySheet::OnSetWizardButtons),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CPropertySheet::CPropertySheet(const QString& caption, CWnd* parent, UINT selectPage)
    : CDialog(0, parent), m_caption(caption), m_parentWnd(parent)
{
    m_psh.nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet()
{
    DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // A null page is skipped; the same page added twice is kept twice.
    if (page)
        m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    // An index out of range gives null, and so does the -1 that m_active holds before any page is
    // shown.
    return index >= 0 && index < GetPageCount() ? m_pages[std::size_t(index)] : nullptr;
}

bool CPropertySheet::CreateDialogWindow(UINT, CWnd* parent)
{
    NONCLIENTMETRICS metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    m_sheetFont.CreateFontIndirect(&metrics.lfMessageFont);
    if (!CreateEx(0, QString(), m_caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                  CRect(0, 0, 100, 100), parent ? parent : m_parentWnd, 0))
        return false;
    SetFont(&m_sheetFont, false);
    // With -1, the start page counts as a change in SetActivePage, so it is shown and receives
    // OnSetActive.
    m_active = -1;
    m_buttons.clear();

    // The frame goes first so that the pages lie above it.
    auto* frame = new QFrame(GetSafeHwnd());
    frame->setFrameShape(QFrame::StyledPanel);
    m_tabs = new QTabBar(GetSafeHwnd());
    m_tabs->setFont(m_sheetFont.ToQFont());
    m_tabs->setDrawBase(false);
    m_tabs->setVisible(!IsWizard());
    int pageWidth = 0;
    int pageHeight = 0;
    for (CPropertyPage* page : m_pages)
    {
        // Each page is created before it is measured, since its client rect gives the size the
        // frame must hold.
        page->Create(page->GetTemplateId(), this);
        CRect rect;
        page->GetClientRect(&rect);
        pageWidth = std::max(pageWidth, rect.Width());
        pageHeight = std::max(pageHeight, rect.Height());
        m_tabs->addTab(page->GetWindowText());
    }
    // The tab list is heard as what it holds, not as its current tab.
    m_tabs->setAccessibleName(LoadAppString(PagesTextId));
    const int tabHeight = IsWizard() ? 0 : m_tabs->sizeHint().height();
    // Pages of at most 200 by 150 under tabs 20 high give a frame at 7, 27 of 208 by 158.
    const QRect frameRect(Margin, Margin + tabHeight, pageWidth + 2 * PageInset, pageHeight + 2 * PageInset);
    frame->setGeometry(frameRect);
    m_tabs->setGeometry(Margin + 2, Margin, frameRect.width() - 4, tabHeight);
    for (CPropertyPage* page : m_pages)
        page->MoveWindow(frameRect.x() + PageInset, frameRect.y() + PageInset, pageWidth, pageHeight, false);

    if (IsWizard())
        frame->setFrameShape(QFrame::NoFrame);

    const std::vector<std::pair<int, QString>> buttons = ButtonRow();
    // Three buttons make 3 * 81 - 6 = 237.
    const int rowWidth = int(buttons.size()) * (ButtonWidth + ButtonGap) - ButtonGap;
    // With the frame above, its right edge is at 214, so the width is the larger of 222 and the
    // row's 251.
    const int width = std::max(frameRect.right() + 1 + Margin, rowWidth + 2 * Margin);
    const int buttonTop = frameRect.bottom() + 1 + Margin;
    if (IsWizard())
    {
        auto* line = new QFrame(GetSafeHwnd());
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // The separator sits in the middle of the margin above the buttons: with a Margin of 7 it
        // is 4 pixels above buttonTop.
        line->setGeometry(Margin, buttonTop - Margin / 2 - 1, width - 2 * Margin, 2);
    }
    int x = width - Margin - rowWidth;
    for (const auto& [id, text] : buttons)
    {
        // Finish gets no default style here; SetWizardButtons makes it the default when it is
        // shown.
        const bool isDefault = id == IDOK || id == ID_WIZNEXT;
        AddButton(id, text, isDefault ? BS_DEFPUSHBUTTON : 0, x, buttonTop);
        // Finish lies on Next, shown in its place; Next sits against Back.
        if (id != ID_WIZBACK && id != ID_WIZNEXT)
            x += ButtonWidth + ButtonGap;
        else if (id == ID_WIZBACK)
            x += ButtonWidth;
    }
    // Apply starts disabled; it exists only outside a wizard and when PSH_NOAPPLYNOW is not set.
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
        apply->EnableWindow(false);
    MoveWindow(0, 0, width, buttonTop + ButtonHeight + Margin, false);
    // Clearing the moved flag after the MoveWindow to 0, 0 keeps the sheet from counting as placed
    // there.
    GetSafeHwnd()->setAttribute(Qt::WA_Moved, false);
    if (IsWizard())
        SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    else
        SetDefID(IDOK);

    // Tab clicks go through SetActivePage, which puts the old tab back (with signals blocked) when
    // the page refuses.
    QObject::connect(m_tabs, &QTabBar::currentChanged, m_tabs, [this](int index) { SetActivePage(index); });
    // A start page past the end falls back to the first; with no pages, nothing is shown.
    const int start = m_psh.nStartPage < m_pages.size() ? int(m_psh.nStartPage) : 0;
    SetActivePage(start);
    // The keys start in the page shown, on its first field, not on a button of the sheet.
    if (CPropertyPage* page = GetActivePage())
        page->FocusFirstTabStop();
    return true;
}

std::vector<std::pair<int, QString>> CPropertySheet::ButtonRow() const
{
    std::vector<std::pair<int, QString>> buttons;
    if (IsWizard())
        buttons = {{ID_WIZBACK, WizardStepText(LoadAppString(BackTextId))},
                   {ID_WIZNEXT, WizardStepText(LoadAppString(NextTextId))},
                   {ID_WIZFINISH, LoadAppString(FinishTextId)},
                   {IDCANCEL, LoadAppString(CancelTextId)}};
    else
        buttons = {{IDOK, LoadAppString(OkTextId)}, {IDCANCEL, LoadAppString(CancelTextId)}};
    // Apply belongs only to a tabbed sheet; Help is added to either kind.
    if (!IsWizard() && !(m_psh.dwFlags & PSH_NOAPPLYNOW))
        buttons.emplace_back(ID_APPLY_NOW, QStringLiteral("&Apply"));
    if (m_psh.dwFlags & PSH_HASHELP)
        buttons.emplace_back(IDHELP, QStringLiteral("Help"));
    return buttons;
}

void CPropertySheet::SetWizardButtons(DWORD flags)
{
    CWnd* back = GetDlgItem(ID_WIZBACK);
    CWnd* next = GetDlgItem(ID_WIZNEXT);
    CWnd* finish = GetDlgItem(ID_WIZFINISH);
    // Outside a wizard the Back, Next and Finish buttons do not exist, so the flags are ignored.
    if (!back || !next || !finish)
        return;
    // Finish wins over Next: with both flags, Next is enabled but hidden behind Finish.
    const bool finishing = flags & PSWIZB_FINISH;
    back->EnableWindow(flags & PSWIZB_BACK);
    next->EnableWindow(flags & PSWIZB_NEXT);
    next->ShowWindow(finishing ? SW_HIDE : SW_SHOW);
    finish->ShowWindow(finishing ? SW_SHOW : SW_HIDE);
    SetDefID(finishing ? ID_WIZFINISH : ID_WIZNEXT);
}

LRESULT CPropertySheet::OnSetWizardButtons(WPARAM, LPARAM flags)
{
    SetWizardButtons(DWORD(flags));
    return 0;
}

LRESULT CPropertySheet::OnWizardBack(WPARAM, LPARAM)
{
    // Back on the first page and Next on the last do nothing.
    if (IsWizard() && m_active > 0)
        ShowWizardStep(m_active - 1);
    return 0;
}

LRESULT CPropertySheet::OnWizardNext(WPARAM, LPARAM)
{
    if (IsWizard() && m_active + 1 < GetPageCount())
        ShowWizardStep(m_active + 1);
    return 0;
}

void CPropertySheet::ShowWizardStep(int index)
{
    // The keys go on in the step's first field, not on the button that replaced the one pressed.
    if (SetActivePage(index))
        GetActivePage()->FocusFirstTabStop();
}

LRESULT CPropertySheet::OnWizardFinish(WPARAM, LPARAM)
{
    CPropertyPage* current = GetActivePage();
    // Outside a wizard Finish is ignored; the shown page can stop it by returning false from
    // OnWizardFinish.
    if (!IsWizard() || (current && current->IsWindow() && !current->OnWizardFinish()))
        return 0;
    // Every page is told, not only the ones that were shown.
    for (CPropertyPage* page : m_pages)
        page->OnOK();
    EndDialog(ID_WIZFINISH);
    return 0;
}

void CPropertySheet::AddButton(int id, const QString& text, DWORD style, int x, int y)
{
    auto button = std::make_unique<CButton>();
    if (button->CreateEx(0, QStringLiteral("button"), text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                         CRect(x, y, x + ButtonWidth, y + ButtonHeight), this, UINT(id)))
    {
        button->SetFont(&m_sheetFont, false);
        m_buttons.push_back(std::move(button));
    }
}

bool CPropertySheet::PreTranslateMessage(MSG* msg)
{
    if (IsWizard() || !m_tabs || msg->message != WM_KEYDOWN || !msg->event ||
        msg->event->type() != QEvent::KeyPress)
        return CDialog::PreTranslateMessage(msg);
    const int step = TabSwitchStep(*static_cast<const QKeyEvent*>(msg->event));
    // A key that is not a page switch, or a sheet with fewer than two pages, goes to the dialog as
    // usual.
    if (step == 0 || GetPageCount() < 2)
        return CDialog::PreTranslateMessage(msg);
    // Round the row of tabs, as tabs of other programs go. The focus waits on the tabs, where
    // the next Ctrl+Tab or an arrow goes on, rather than in a field of the page that went away.
    if (SetActivePage((m_active + step + GetPageCount()) % GetPageCount()))
        m_tabs->setFocus(Qt::TabFocusReason);
    return true;
}

bool CPropertySheet::SetActivePage(int index)
{
    CPropertyPage* next = GetPage(index);
    if (!next || !next->IsWindow())
        return false;
    // Choosing the shown page again asks and tells no page; it only brings the tab in line.
    if (index != m_active)
    {
        if (CPropertyPage* current = GetActivePage())
        {
            // A page that refuses to be left stays, and so does its tab.
            if (current->IsWindow() && !current->OnKillActive())
            {
                if (m_tabs)
                {
                    // Blocked so that putting the tab back does not call SetActivePage again
                    // through currentChanged.
                    const QSignalBlocker block(m_tabs.data());
                    m_tabs->setCurrentIndex(m_active);
                }
                return false;
            }
            current->ShowWindow(SW_HIDE);
        }
        m_active = index;
        if (IsWizard())
            SetWindowText(next->GetWindowText().isEmpty() ? m_caption : next->GetWindowText());
        next->ShowWindow(SW_SHOW);
        next->OnSetActive();
    }
    if (m_tabs && m_tabs->currentIndex() != index)
    {
        const QSignalBlocker block(m_tabs.data());
        m_tabs->setCurrentIndex(index);
    }
    return true;
}

void CPropertySheet::OnOK()
{
    CPropertyPage* current = GetActivePage();
    // OK is refused when the shown page will not be left; then no page is told and the dialog
    // stays open.
    if (current && current->IsWindow() && !current->OnKillActive())
        return;
    for (CPropertyPage* page : m_pages)
        page->OnOK();
    EndDialog(IDOK);
}

LRESULT CPropertySheet::OnHelp(WPARAM, LPARAM)
{
    CPropertyPage* page = GetActivePage();
    if (!page || !page->IsWindow())
        return 0;
    NMHDR header{this, 0, PSN_HELP};
    page->SendMessage(WM_NOTIFY, 0, LPARAM(&header));
    return 0;
}

void CPropertySheet::OnCancel()
{
    CPropertyPage* current = GetActivePage();
    // Cancel is refused when the shown page does not agree; then no page gets OnCancel.
    if (current && current->IsWindow() && !current->OnQueryCancel())
        return;
    for (CPropertyPage* page : m_pages)
        page->OnCancel();
    EndDialog(IDCANCEL);
}
