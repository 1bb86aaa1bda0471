/*
 * Edits a record's background and borders through two helper blocks that share the page's dialog
 * controls. DoDataExchange binds both blocks, and OnInitDialog starts them after the base page has
 * initialized. Border edits are stored through m_groups, while OnOK writes the background directly
 * after the base page's own OK handling. Commands go to the background block first, then the
 * borders block, then the base page.
 */
#include "dialogs/PageHtmlBox3.h"

#include "dialogs/DialogContext.h"
#include "ndb/NdbNewsletter.h"
#include "res/dialogs/PageHtmlBox3.h"

using namespace ndb;

namespace
{
constexpr BackgroundBlockSetup BoxBackground{13100, 13101, 13102, LengthLimit, NumberEditLength};
} // namespace

CPageHtmlBox3::CPageHtmlBox3(IDialogContext* context, CNdbStyle* record)
    : CPageHtmlBoxBase(IDD_PAGE_HTML_BOX3, record), m_background(context, record, BoxBackground),
      m_borders(CurrentPalette(context), record, CNdbColor())
{
}

CPageHtmlBox3::~CPageHtmlBox3()
{
    DestroyWindow();
}

void CPageHtmlBox3::DoDataExchange(CDataExchange* dx)
{
    m_background.BindControls(dx);
    m_borders.BindControls(dx);
}

bool CPageHtmlBox3::OnInitDialog()
{
    CPageHtmlBoxBase::OnInitDialog();
    m_background.Start(this);
    // This must come before Start, so that Store later rewrites only the sides the user edited, or
    // all of them if the unit selection changed.
    m_borders.KeepUntouchedSides();
    m_borders.Start(this, 0, LengthLimit, NumberEditLength);
    m_groups.Add([this] { return m_borders.State(); }, [this] { m_borders.Store(); });
    m_groups.Mark();
    return true;
}

bool CPageHtmlBox3::OnCmdMsg(UINT id, UINT code)
{
    return m_background.OnCommand(id, code) || m_borders.OnCommand(id, code) ||
           CPageHtmlBoxBase::OnCmdMsg(id, code);
}

void CPageHtmlBox3::OnOK()
{
    CPageHtmlBoxBase::OnOK();
    m_background.Store();
}
