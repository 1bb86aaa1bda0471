/*
 * Edits a layout's style record: text alignment, background scrolling, a background block and
 * margins, three link states (normal, visited, hover) with a colour and an underline box each, and
 * full height. The background block and margins are helper objects that bind their own controls,
 * handle their own commands and are started in OnInitDialog. AddGroups then registers the dialog's
 * own fields, and Mark snapshots them. OnOK stores the changed groups and then the background
 * block. m_record is dereferenced without a check, so it must not be null.
 */
#include "dialogs/DlgHtmlLayoutProperties.h"

#include "dialogs/DialogContext.h"
#include "dialogs/ShowHelp.h"
#include "dialogs/StyleControls.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "platform/ui/DataExchange.h"
#include "res/dialogs/HtmlLayoutProperties.h"

#include <cmath>

using namespace ndb;

namespace
{
// Lengths range from -16384 to 16384 and are typed in five characters.
constexpr int LayoutLengthLimit = 16384;
constexpr int LayoutNumberEditLength = 5;
constexpr BackgroundBlockSetup LayoutBackground{11000, 11001, 11002, LayoutLengthLimit,
                                                LayoutNumberEditLength};

// The decoration flags of a link state.
constexpr int NoDecoration = 1;
// Tested as a bit when loading; written as the whole value when storing.
constexpr int Underline = 2;

// "Yes" scrolls the background with the page (code 0), "No" keeps it fixed (code 1).
constexpr KeywordEntry Scrolling[] = {{9300, DefaultKeyword}, {9302, 1}, {9301, 0}};

// True only for a length of exactly 100 percent; 100 pixels or 99 percent gives false.
bool IsFullHeight(const CNdbStyle& style)
{
    CNdbFieldValue value;
    return style.GetField(StyleHeight, value) && value.GetType() == NdbValueLength &&
           value.GetUnit() == NdbUnitPercent && value.GetFloat() == 100.0f;
}
} // namespace

const MessageMap* CDlgHtmlLayoutProperties::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgHtmlLayoutProperties::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgHtmlLayoutProperties::CDlgHtmlLayoutProperties(IDialogContext* context, CNdbStyle* record, CWnd* parent)
    : CDialog(IDD_HTML_LAYOUT_PROPERTIES, parent), m_record(record),
      m_background(context, record, LayoutBackground), m_margins(record, MarginFields(), MarginControls)
{
    // Each row holds a colour field, a decoration field, a swatch placeholder and a check box, in
    // the order normal, visited, hover.
    const int rows[3][4] = {
        {StyleLinkColor, StyleLinkDecoration, IDC_NORMAL_FRAME, IDC_NORMAL_CHECK},
        {StyleVisitedLinkColor, StyleVisitedLinkDecoration, IDC_VISITED_FRAME, IDC_VISITED_CHECK},
        {StyleHoverLinkColor, StyleHoverLinkDecoration, IDC_HOVER_FRAME, IDC_HOVER_CHECK}};
    for (std::size_t i = 0; i < m_links.size(); ++i)
    {
        m_links[i].colorField = rows[i][0];
        m_links[i].decorationField = rows[i][1];
        m_links[i].swatchId = rows[i][2];
        m_links[i].checkId = rows[i][3];
        // Each link row owns its own colour box over the current palette.
        m_links[i].color = std::make_unique<CColorBoxCtrl>(CurrentPalette(context));
    }
}

CDlgHtmlLayoutProperties::~CDlgHtmlLayoutProperties()
{
    DestroyWindow();
}

void CDlgHtmlLayoutProperties::DoDataExchange(CDataExchange* dx)
{
    m_background.BindControls(dx);
    m_margins.BindControls(dx);
    DDX_Control(dx, IDC_ALIGNMENT, m_alignment);
    DDX_Control(dx, IDC_SCROLLING, m_scrolling);
    DDX_Control(dx, IDC_FULL_HEIGHT, m_fullHeight);
    for (LinkRow& row : m_links)
        DDX_Control(dx, row.checkId, row.underline);
}

bool CDlgHtmlLayoutProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillKeywordList(m_alignment, HorizontalAlignments);
    LoadKeyword(m_alignment, *m_record, StyleTextAlign);
    FillKeywordList(m_scrolling, Scrolling);
    LoadKeyword(m_scrolling, *m_record, StyleBackgroundAttachment);
    // The scrolling box and its label are registered as part of the background block's section.
    m_background.AddSectionControl(IDC_SCROLLING);
    m_background.AddSectionControl(IDC_SCROLLING_LABEL);
    m_background.Start(this);
    // Set before Start.
    m_margins.KeepUntouchedSides();
    m_margins.Start(this, -LayoutLengthLimit, LayoutLengthLimit, LayoutNumberEditLength);
    StartLinks();
    m_fullHeight.SetCheck(IsFullHeight(*m_record) ? BST_CHECKED : BST_UNCHECKED);
    AddGroups();
    m_groups.Mark();
    return true;
}

void CDlgHtmlLayoutProperties::StartLinks()
{
    for (LinkRow& row : m_links)
    {
        row.color->CreateFromPlaceholder(GetDlgItem(row.swatchId), 0);
        SetColorBoxColor(LoadColor(*m_record, row.colorField), row.color.get());
        CNdbFieldValue value;
        // Underlined when the Underline bit is set. A missing field or the value NoDecoration (1)
        // leaves the box unchecked.
        const bool underlined =
            m_record->GetField(row.decorationField, value) && (value.GetInt() & Underline);
        row.underline.SetCheck(underlined ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CDlgHtmlLayoutProperties::AddGroups()
{
    AddKeywordGroup(m_groups, m_alignment, *m_record, StyleTextAlign, NdbValueTextAlign);
    AddKeywordGroup(m_groups, m_scrolling, *m_record, StyleBackgroundAttachment,
                    NdbValueBackgroundAttachment);
    m_margins.AddGroup(m_groups);
    for (LinkRow& row : m_links)
    {
        LinkRow* link = &row;
        // The lambdas keep a pointer to the row in m_links and not a copy, so they read the live
        // check box.
        m_groups.Add([link] { return QString::number(link->underline.GetCheck()); },
                     [this, link]
                     {
                         const bool underline = link->underline.GetCheck() == BST_CHECKED;
                         // An unchecked box is stored as an explicit NoDecoration (1) and never as
                         // 0.
                         m_record->SetField(
                             link->decorationField,
                             CNdbFieldValue(NdbValueInt, underline ? Underline : NoDecoration));
                     });
        AddColorGroup(m_groups, *link->color, *m_record, link->colorField);
    }
    m_groups.Add([this] { return QString::number(m_fullHeight.GetCheck()); },
                 [this]
                 {
                     // Runs only when the box changed. Unchecking then removes any height, not
                     // just a full one.
                     if (m_fullHeight.GetCheck() == BST_CHECKED)
                         m_record->SetField(StyleHeight, CNdbFieldValue(100.0f, NdbUnitPercent));
                     else
                         m_record->RemoveField(StyleHeight);
                 });
}

bool CDlgHtmlLayoutProperties::OnCmdMsg(UINT id, UINT code)
{
    // The background block is asked first, then the margins, then the base dialog; the first one
    // that handles the command ends the search.
    return m_background.OnCommand(id, code) || m_margins.OnCommand(id, code) || CDialog::OnCmdMsg(id, code);
}

void CDlgHtmlLayoutProperties::OnOK()
{
    if (!UpdateData(true))
        return;
    // Both steps write into the same record: the changed groups first, the background block after
    // them.
    m_groups.Store();
    m_background.Store();
    EndDialog(IDOK);
}

LRESULT CDlgHtmlLayoutProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_HTML_LAYOUT_PROPERTIES);
    return 0;
}
