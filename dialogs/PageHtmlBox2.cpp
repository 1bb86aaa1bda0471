/*
 * Edits a style's text alignment, margins and padding. The two side-group helpers receive the
 * record, their field list and their control table at construction, and bind their controls in
 * DoDataExchange. In OnInitDialog they keep untouched sides, start with their value ranges and add
 * their groups, all before m_groups.Mark. Commands go to the margins, then the padding, then the
 * base page, and the first handler that accepts one ends the search.
 */
#include "dialogs/PageHtmlBox2.h"

#include "ndb/NdbStyle.h"
#include "platform/ui/DataExchange.h"
#include "res/dialogs/PageHtmlBox2.h"

using namespace ndb;

namespace
{

} // namespace

CPageHtmlBox2::CPageHtmlBox2(CNdbStyle* record)
    : CPageHtmlBoxBase(IDD_PAGE_HTML_BOX2, record), m_margins(record, MarginFields(), MarginControls),
      m_padding(record, PaddingFields(), PaddingControls)
{
}

CPageHtmlBox2::~CPageHtmlBox2()
{
    DestroyWindow();
}

void CPageHtmlBox2::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_ALIGNMENT, m_alignment);
    m_margins.BindControls(dx);
    m_padding.BindControls(dx);
}

bool CPageHtmlBox2::OnInitDialog()
{
    CPageHtmlBoxBase::OnInitDialog();
    FillKeywordList(m_alignment, HorizontalAlignments);
    LoadKeyword(m_alignment, *m_record, StyleTextAlign);
    m_margins.KeepUntouchedSides();
    m_padding.KeepUntouchedSides();
    // Margins may be negative, down to -LengthLimit, while padding starts at 0.
    m_margins.Start(this, -LengthLimit, LengthLimit, NumberEditLength);
    m_padding.Start(this, 0, LengthLimit, NumberEditLength);
    AddKeywordGroup(m_groups, m_alignment, *m_record, StyleTextAlign, NdbValueTextAlign);
    m_margins.AddGroup(m_groups);
    m_padding.AddGroup(m_groups);
    // Mark is called only after every group has been added.
    m_groups.Mark();
    return true;
}

bool CPageHtmlBox2::OnCmdMsg(UINT id, UINT code)
{
    return m_margins.OnCommand(id, code) || m_padding.OnCommand(id, code) ||
           CPageHtmlBoxBase::OnCmdMsg(id, code);
}
