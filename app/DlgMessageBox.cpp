/*
 * Shows a modal message box whose buttons, icon and size come from the MB_ style flags in m_type,
 * and whose text the dialog paints itself. OnInitDialog fills the buttons from a fixed table and
 * picks the icon. It then hands the full text to screen readers, and FitText measures the text,
 * shortens it where the screen is too small, and grows the dialog, moving the other controls out
 * by the same amount. OnPaint draws m_text into m_textRect, which only FitText sets. Each button
 * ends the dialog with a result stored by SetUpButtons, and Escape does so only where that allows
 * it.
 */
#include "app/DlgMessageBox.h"

#include "platform/core/AppStrings.h"
#include "platform/ui/ClientDC.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/StandardIcons.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WndAccessible.h"
#include "res/dialogs/MessageBox.h"

#include <QFontMetrics>
#include <QWidget>

namespace
{

// String resources for the button captions, loaded by LoadAppString in SetUpButtons.
constexpr UINT IDS_OK = 15800;
constexpr UINT IDS_CANCEL = 15801;
constexpr UINT IDS_YES = 15802;
constexpr UINT IDS_NO = 15803;

// Words up to this length wrap like any other; only longer ones (paths, addresses) widen the box.
constexpr int LongWordLength = 29;
// Height of the rectangle heightOf measures in, so that only the width limits where lines break.
constexpr int MeasureHeight = 100000;
// Measuring and painting share these flags, so the measured height matches what OnPaint draws;
// DT_NOPREFIX keeps an ampersand from becoming an underline.
constexpr UINT TextFormat = DT_WORDBREAK | DT_NOPREFIX;

// Captions (0: the button is hidden) and results from the rightmost button to the left.
struct ButtonSet
{
    UINT captions[3];
    int results[3];
    bool firstIsDefault;
    bool escapeEnds;
};

// Only the low four bits choose the set; any other value, MB_OK included, gives a lone OK button.
ButtonSet ButtonSetFor(UINT type)
{
    switch (type & 0x0F)
    {
    case MB_OKCANCEL:
        // firstIsDefault puts Enter on slot 0, here Cancel, unless an MB_DEFBUTTON flag moves the
        // default.
        return {{IDS_CANCEL, IDS_OK, 0}, {IDCANCEL, IDOK, IDOK}, true, true};
    case MB_YESNOCANCEL:
        return {{IDS_CANCEL, IDS_NO, IDS_YES}, {IDCANCEL, IDNO, IDYES}, false, true};
    case MB_YESNO:
        // One of the two answers must be chosen.
        return {{IDS_NO, IDS_YES, 0}, {IDNO, IDYES, IDOK}, false, false};
    default:
        return {{IDS_OK, 0, 0}, {IDOK, IDOK, IDOK}, true, true};
    }
}
} // namespace

const MessageMap* CDlgMessageBox::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CDlgMessageBox::OnPaint),
        OnCommand(IDC_BUTTON1, &CDlgMessageBox::OnButton1),
        OnCommand(IDC_BUTTON2, &CDlgMessageBox::OnButton2),
        OnCommand(IDC_BUTTON3, &CDlgMessageBox::OnButton3),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgMessageBox::CDlgMessageBox(CWnd* parent) : CDialog(IDD_MESSAGE_BOX, parent) {}

void CDlgMessageBox::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BUTTON1, m_button1);
    DDX_Control(dx, IDC_BUTTON2, m_button2);
    DDX_Control(dx, IDC_BUTTON3, m_button3);
    DDX_Control(dx, IDC_SEPARATOR, m_separator);
    DDX_Control(dx, IDC_TEXT, m_textMarker);
    DDX_Control(dx, IDC_ICON, m_icon);
}

bool CDlgMessageBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool focused = SetUpButtons();
    SetUpIcon();
    // Runs before FitText, which may shorten m_text.
    DescribeToScreenReaders();
    FitText();
    // When SetUpButtons has placed the focus itself, returning false keeps the dialog framework
    // from moving it to the first control.
    return !focused;
}

void CDlgMessageBox::DescribeToScreenReaders()
{
    // The dialog draws its text itself, so no control of it holds the text: a screen reader
    // hears the caption as the box's name and the whole text as its description, also where
    // the box shows it cut to fit the screen.
    WndAccessible::SetRole(*this, QAccessible::AlertMessage);
    GetSafeHwnd()->setAccessibleDescription(m_text);
}

bool CDlgMessageBox::SetUpButtons()
{
    const ButtonSet set = ButtonSetFor(m_type);
    CButton* const buttons[] = {&m_button1, &m_button2, &m_button3};
    for (int i = 0; i < 3; ++i)
    {
        if (set.captions[i] == 0)
            buttons[i]->ShowWindow(SW_HIDE);
        else
            buttons[i]->SetWindowText(LoadAppString(set.captions[i]));
    }
    m_result1 = set.results[0];
    m_result2 = set.results[1];
    m_result3 = set.results[2];
    m_escapeEnds = set.escapeEnds;
    if (set.firstIsDefault)
        SetDefID(IDC_BUTTON1);
    // Where the caller knows which answer is the usual one, it waits under Enter.
    const UINT chosen = (m_type & MB_DEFMASK) >> 8;
    if (chosen == 0 || chosen > 2 || set.captions[chosen] == 0)
        return false;
    SetDefID(buttons[chosen]->GetDlgCtrlID());
    buttons[chosen]->SetFocus();
    return true;
}

void CDlgMessageBox::SetUpIcon()
{
    // Only the icon bits are compared; no icon flag, or one not listed, shows the information
    // icon.
    switch (m_type & 0xF0)
    {
    case MB_ICONERROR:
        m_icon.SetIcon(LoadStandardIcon(IDI_HAND));
        break;
    case MB_ICONQUESTION:
        m_icon.SetIcon(LoadStandardIcon(IDI_QUESTION));
        break;
    case MB_ICONEXCLAMATION:
        m_icon.SetIcon(LoadStandardIcon(IDI_EXCLAMATION));
        break;
    default:
        m_icon.SetIcon(LoadStandardIcon(IDI_ASTERISK));
        break;
    }
}

void CDlgMessageBox::FitText()
{
    // The marker control only marks where the text goes: its rectangle, in client coordinates,
    // becomes m_textRect, and the marker is hidden because OnPaint draws the text.
    m_textMarker.GetWindowRect(&m_textRect);
    ScreenToClient(&m_textRect);
    m_textMarker.ShowWindow(SW_HIDE);

    CClientDC dc(this);
    // Measuring uses the marker's font, the same one OnPaint selects, so the sizes agree.
    CFont* previous = dc.SelectObject(m_textMarker.GetFont());
    dc.SetBkMode(TRANSPARENT);

    // The box never grows past the screen: a word wider than three quarters of it loses its
    // middle, and a text taller than two thirds of it its end, so that the buttons stay in reach.
    CRect client;
    GetClientRect(&client);
    // Example: a 1920-pixel-wide screen gives 1440; with a 400-wide client and a 300-wide text
    // rectangle, the 100 pixels around the text come off, leaving 1340. The resource size is the
    // floor, so the text area never shrinks.
    const int maxWidth = std::max(m_textRect.Width(), GetSystemMetrics(SM_CXSCREEN) * 3 / 4 -
                                                          (client.Width() - m_textRect.Width()));
    const int maxHeight = std::max(m_textRect.Height(), GetSystemMetrics(SM_CYSCREEN) * 2 / 3 -
                                                            (client.Height() - m_textRect.Height()));
    const QFontMetrics metrics(m_textMarker.GetSafeHwnd()->font());
    int width = m_textRect.Width();
    // Line breaks become spaces only in this copy, used to split words; m_text keeps its breaks.
    QString flat = m_text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QString& word : flat.split(QLatin1Char(' ')))
    {
        if (word.size() <= LongWordLength)
            continue;
        // A word too wide is elided in the middle to one pixel under the limit, wherever it
        // appears in m_text; the text rectangle is kept one pixel wider than the widest word.
        int wordWidth = dc.GetTextExtent(word).cx;
        if (wordWidth + 1 > maxWidth)
        {
            m_text.replace(word, metrics.elidedText(word, Qt::ElideMiddle, maxWidth - 1));
            wordWidth = maxWidth - 1;
        }
        if (wordWidth > width)
            width = wordWidth + 1;
    }
    // Line breaks depend on the width, so heights are measured only after the word pass has
    // settled it.
    const auto heightOf = [&](const QString& text)
    {
        CRect measured(0, 0, width, MeasureHeight);
        return dc.DrawText(text, &measured, DT_CALCRECT | TextFormat);
    };
    int textHeight = heightOf(m_text);
    if (textHeight > maxHeight)
    {
        const QString ellipsis(QChar(0x2026));
        // Binary search over the prefix length: fits is a length taken to fit with the ellipsis
        // appended (0 assumed), tooLong one known not to. For example, 1000 characters try 500,
        // then 250 or 750, until the two lengths are adjacent and the prefix of length fits is
        // kept.
        qsizetype fits = 0, tooLong = m_text.size();
        while (tooLong - fits > 1)
        {
            const qsizetype middle = (fits + tooLong) / 2;
            (heightOf(m_text.left(middle) + ellipsis) <= maxHeight ? fits : tooLong) = middle;
        }
        m_text = m_text.left(fits) + ellipsis;
        textHeight = heightOf(m_text);
    }
    // Puts back the font the device context had before.
    dc.SelectObject(previous);

    // The dialog grows by exactly what the text grew; nothing shrinks.
    const int dx = std::max(0, width - m_textRect.Width());
    const int dy = std::max(0, textHeight - m_textRect.Height());
    if (dx > 0 || dy > 0)
    {
        SetWindowPos(nullptr, 0, 0, client.Width() + dx, client.Height() + dy, SWP_NOMOVE | SWP_NOZORDER);
        m_textRect.right += dx;
        m_textRect.bottom += dy;
        m_textMarker.MoveWindow(m_textRect, false);
        // The separator moves down and widens with the text; the buttons move right and down,
        // keeping their distance to the bottom-right corner.
        MoveControlBy(m_separator, 0, dy, dx);
        MoveControlBy(m_button1, dx, dy, 0);
        MoveControlBy(m_button2, dx, dy, 0);
        MoveControlBy(m_button3, dx, dy, 0);
    }
    CRect icon;
    m_icon.GetWindowRect(&icon);
    ScreenToClient(&icon);
    // The icon is centred against the text: 80 pixels of text and a 32-pixel icon move it 24
    // pixels down.
    if (textHeight > icon.Height())
        MoveControlBy(m_icon, 0, (textHeight - icon.Height()) / 2, 0);
}

// Offsets a control in client coordinates and widens its right edge, without repainting it.
void CDlgMessageBox::MoveControlBy(CWnd& control, int dx, int dy, int widen)
{
    CRect rect;
    control.GetWindowRect(&rect);
    ScreenToClient(&rect);
    rect.OffsetRect(dx, dy);
    rect.right += widen;
    control.MoveWindow(rect, false);
}

LRESULT CDlgMessageBox::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CFont* previous = dc.SelectObject(m_textMarker.GetFont());
    dc.SetBkMode(TRANSPARENT);
    // DrawText gets a copy, so m_textRect stays as FitText set it.
    CRect rect = m_textRect;
    dc.DrawText(m_text, &rect, TextFormat);
    dc.SelectObject(previous);
    return 0;
}

// An IDOK command does nothing: the box ends only through its three buttons and OnCancel.
void CDlgMessageBox::OnOK() {}

// Escape ends with the rightmost button's result, IDCANCEL or IDOK; in a Yes/No box escapeEnds is
// false and Escape does nothing.
void CDlgMessageBox::OnCancel()
{
    if (m_escapeEnds)
        EndDialog(m_result1);
}

LRESULT CDlgMessageBox::OnButton1(WPARAM, LPARAM)
{
    EndDialog(m_result1);
    return 0;
}

LRESULT CDlgMessageBox::OnButton2(WPARAM, LPARAM)
{
    EndDialog(m_result2);
    return 0;
}

LRESULT CDlgMessageBox::OnButton3(WPARAM, LPARAM)
{
    EndDialog(m_result3);
    return 0;
}
