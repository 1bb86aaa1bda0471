/*
 * Runs a modal wait window while the work that m_start begins goes on: OnInitDialog makes this
 * window the current wait, turns the bar to marquee, starts a 200 ms timer and then calls m_start.
 * Each tick copies the shared progress into the bar and status line and hands it to onTick; Finish
 * shows it once more and ends with IDOK, while Abort, Escape and the close box set the abort flag,
 * abandon the call and cancel. Nested waits chain through m_outer, so the wait a window covered
 * becomes current again when it leaves.
 */
#include "controls/DlgBackgroundWait.h"

#include "platform/core/AppStrings.h"
#include "res/dialogs/Progress.h"

#include <algorithm>
#include <climits>

namespace
{
constexpr UINT_PTR TickTimerId = 1;
constexpr UINT TickMs = 200;
constexpr quint32 PleaseWaitText = 40300;

// The innermost wait that is showing, or null.
CDlgBackgroundWait* current = nullptr;
} // namespace

const MessageMap* CDlgBackgroundWait::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_ABORT, &CDlgBackgroundWait::OnAbort),
        OnMessage(WM_TIMER, &CDlgBackgroundWait::OnTimer),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgBackgroundWait::CDlgBackgroundWait(CWnd* parent, const QString& caption, const QString& status)
    : CDialog(IDD_PROGRESS, parent), m_caption(caption), m_status(status)
{
    // Seeding the shared status with the one shown keeps the first tick from seeing a change and
    // blanking the line.
    m_progress->SetStatus(status);
}

CDlgBackgroundWait::~CDlgBackgroundWait()
{
    // A worker still running sees the abort, and its result is dropped.
    m_progress->Abort();
    m_call.Abandon();
    m_bar.DestroyWindow();
    if (current == this)
        current = m_outer;
}

QString CDlgBackgroundWait::PleaseWaitCaption()
{
    return LoadAppString(PleaseWaitText);
}

CDlgBackgroundWait* CDlgBackgroundWait::Current()
{
    return current;
}

void CDlgBackgroundWait::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_STATUS, m_status);
    DDX_Control(dx, IDC_PROGRESS, m_bar);
}

bool CDlgBackgroundWait::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_caption);
    m_outer = current;
    current = this;
    // Until the work names a range, the bar runs without one: an empty bar reads as work that
    // has not begun.
    m_bar.SetMarquee(true);
    // The timer starts before m_start, so a finish that runs at once still finds it to kill.
    SetTimer(TickTimerId, TickMs);
    if (m_start)
        m_start();
    return true;
}

void CDlgBackgroundWait::ShowProgress()
{
    const qint64 total = m_progress->Range();
    if (total > 0)
    {
        m_bar.SetMarquee(false);
        // The bar's range is an int; larger totals and positions are cut to INT_MAX.
        m_bar.SetRange32(0, int(std::min<qint64>(total, INT_MAX)));
        m_bar.SetPos(int(std::min<qint64>(m_progress->Position(), INT_MAX)));
    }
    if (const QString status = m_progress->Status(); status != m_status)
    {
        m_status = status;
        UpdateData(false);
    }
    if (m_onTick)
        m_onTick(*m_progress);
}

LRESULT CDlgBackgroundWait::OnTimer(WPARAM id, LPARAM)
{
    if (id == TickTimerId)
        ShowProgress();
    return 0;
}

// Escape and the close box give up as Abort does: nothing has been decided yet that the person
// could lose.
void CDlgBackgroundWait::OnCancel()
{
    m_progress->Abort();
    m_call.Abandon();
    Leave();
    CDialog::OnCancel();
}

void CDlgBackgroundWait::Finish()
{
    ShowProgress();
    Leave();
    EndDialog(IDOK);
}

void CDlgBackgroundWait::Leave()
{
    KillTimer(TickTimerId);
    if (current == this)
        current = m_outer;
}

LRESULT CDlgBackgroundWait::OnAbort(WPARAM, LPARAM)
{
    OnCancel();
    return 0;
}
