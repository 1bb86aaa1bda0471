/*
 * Loads a style record into members and controls, then registers one CFieldGroups entry per field
 * or field set. Each entry holds a text snapshot and a store step. m_groups.Mark records the
 * loaded snapshots, and m_groups.Store on OK writes the groups whose snapshot has changed. Sizes,
 * border thickness and spacing are read and written as whole pixels. The effect key is edited in
 * m_workingPipelineId and copied to m_pipelineId only by OK. FindResource looks up m_resourceId in
 * the current newsletter's layout; the name box and Modify Image both depend on that lookup.
 */
#include "dialogs/DlgHtmlImageProperties.h"

#include "dialogs/BackgroundImageTools.h"
#include "dialogs/DialogContext.h"
#include "dialogs/ShowHelp.h"
#include "dialogs/StyleControls.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/HtmlImageProperties.h"

using namespace ndb;

namespace
{
constexpr quint32 ErrorText = 10900;
constexpr quint32 UnreadableFileText = 10951;
constexpr quint32 NoPictureText = 10952;
// Width, height, thickness and spacing go up to 8192 pixels; spacing may go down to -2048.
constexpr int SizeLimit = 8192;
constexpr int SpacingMinimum = -2048;
// Display code for "own paragraph".
constexpr int DisplayBlock = 2;
// Result of the image chooser that gets the unreadable-file message. 0 means a picture was chosen;
// any other result returns without a message.
constexpr int ChooserFailed = 2;

// Same order as SpacingFields and m_spacing: top, bottom, left, right.
constexpr int SpacingIds[4] = {IDC_TOP_MARGIN, IDC_BOTTOM_MARGIN, IDC_LEFT_MARGIN, IDC_RIGHT_MARGIN};
constexpr int SpacingFields[4] = {StyleMarginTop, StyleMarginBottom, StyleMarginLeft, StyleMarginRight};

// The default entry, then alignment codes 1 and 2.
constexpr KeywordEntry Aligns[] = {{9200, DefaultKeyword}, {9201, 1}, {9203, 2}};

// A length read into a whole number of pixels, the unit ignored.
int WholeNumber(const CNdbStyle& style, int id, int fallback)
{
    // A missing or non-length field gives the fallback. Example: 50 percent reads as 50, and 12.7
    // pixels as 12, since int() cuts off the fraction.
    CNdbFieldValue value;
    return style.GetField(id, value) && value.GetType() == NdbValueLength ? int(value.GetFloat()) : fallback;
}

CNdbFieldValue Pixels(int number)
{
    return CNdbFieldValue(float(number), int(NdbUnitPx));
}
} // namespace

const MessageMap* CDlgHtmlImageProperties::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(BN_CLICKED, IDC_IMAGE_DEFAULT_WIDTH, &CDlgHtmlImageProperties::OnSizeMode),
        OnControl(BN_CLICKED, IDC_FIXED_WIDTH, &CDlgHtmlImageProperties::OnSizeMode),
        OnControl(BN_CLICKED, IDC_IMAGE_DEFAULT_HEIGHT, &CDlgHtmlImageProperties::OnSizeMode),
        OnControl(BN_CLICKED, IDC_FIXED_HEIGHT, &CDlgHtmlImageProperties::OnSizeMode),
        OnControl(BN_CLICKED, IDC_IMAGE_BROWSE, &CDlgHtmlImageProperties::OnBrowse),
        OnControl(BN_CLICKED, IDC_MODIFY_IMAGE, &CDlgHtmlImageProperties::OnModifyImage),
        OnCommand(IDC_HELP, &CDlgHtmlImageProperties::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgHtmlImageProperties::CDlgHtmlImageProperties(IDialogContext* context, CNdbStyle* style,
                                                 const QString& pipelineId, CWnd* parent)
    : CDialog(IDD_HTML_IMAGE_PROPERTIES, parent), m_context(context), m_style(style),
      m_workingPipelineId(pipelineId), m_borderColor(CurrentPalette(context))
{
}

CDlgHtmlImageProperties::~CDlgHtmlImageProperties()
{
    DestroyWindow();
}

void CDlgHtmlImageProperties::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_IMAGE_SOURCE, m_name);
    DDX_Control(dx, IDC_WIDTH, m_widthEdit);
    DDX_Control(dx, IDC_HEIGHT, m_heightEdit);
    DDX_Control(dx, IDC_THICKNESS, m_thicknessEdit);
    DDX_Control(dx, IDC_IMAGE_ALIGN, m_align);
    DDX_Control(dx, IDC_VERTICAL_ALIGN, m_verticalAlign);
    for (int side = 0; side < 4; ++side)
        DDX_Control(dx, SpacingIds[side], m_spacingEdits[side]);
    DDX_Text(dx, IDC_TOOL_TIP, m_toolTip);
    DDX_Radio(dx, IDC_IMAGE_DEFAULT_WIDTH, m_widthMode);
    DDX_Radio(dx, IDC_IMAGE_DEFAULT_HEIGHT, m_heightMode);
    DDX_Text(dx, IDC_WIDTH, m_width);
    DDX_Text(dx, IDC_HEIGHT, m_height);
    DDX_Text(dx, IDC_THICKNESS, m_thickness);
    for (int side = 0; side < 4; ++side)
        DDX_Text(dx, SpacingIds[side], m_spacing[side]);
    DDX_Check(dx, IDC_OWN_PARAGRAPH, m_ownParagraph);
}

bool CDlgHtmlImageProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CNumberEditCtrl* edit : {&m_widthEdit, &m_heightEdit})
        edit->SetupSpin(1, SizeLimit);
    m_thicknessEdit.SetupSpin(0, SizeLimit);
    for (CNumberEditCtrl& edit : m_spacingEdits)
        edit.SetupSpin(SpacingMinimum, SizeLimit);
    for (CNumberEditCtrl* edit : {&m_widthEdit, &m_heightEdit, &m_thicknessEdit, &m_spacingEdits[0],
                                  &m_spacingEdits[1], &m_spacingEdits[2], &m_spacingEdits[3]})
        edit->SetLimitText(NumberEditLength);

    const CNdbStyle empty;
    const CNdbStyle& style = m_style ? *m_style : empty;
    // Without a width field, m_width keeps the value it already has.
    m_width = WholeNumber(style, StyleWidth, m_width);
    m_height = WholeNumber(style, StyleHeight, m_height);
    FillKeywordList(m_align, Aligns);
    LoadKeyword(m_align, style, StyleFloat);
    FillKeywordList(m_verticalAlign, VerticalAlignments);
    LoadKeyword(m_verticalAlign, style, StyleVerticalAlign);
    CNdbFieldValue value;
    // Checked only when the display field holds the block code.
    m_ownParagraph = style.GetField(StyleDisplay, value) && value.GetInt() == DisplayBlock ? 1 : 0;
    m_borderColor.CreateFromPlaceholder(GetDlgItem(IDC_BORDER_COLOR), 0);
    // Black is shown when the record has no border colour.
    SetColorBoxColor(LoadColor(style, StyleBorderTopColor, CNdbColor(0, 0, 0)), &m_borderColor);
    m_thickness = WholeNumber(style, StyleBorderTopWidth, 0);
    for (int side = 0; side < 4; ++side)
        m_spacing[side] = WholeNumber(style, SpacingFields[side], 0);
    const BackgroundImageTools& tools = GetBackgroundImageTools();
    // Each button works only when its tool was handed over.
    DlgItem(IDC_IMAGE_BROWSE).EnableWindow(bool(tools.chooseImage));
    DlgItem(IDC_MODIFY_IMAGE).EnableWindow(bool(tools.editEffect));
    // The members must reach the controls first, because ApplyEnableRule reads the controls back
    // into the members.
    UpdateData(false);
    ShowName();
    ApplyEnableRule();
    AddGroups();
    // Taken after the controls are filled, so the snapshots match the loaded state and untouched
    // fields are not written.
    m_groups.Mark();
    return true;
}

void CDlgHtmlImageProperties::AddGroups()
{
    // Without a record no group exists, and Store writes nothing.
    if (!m_style)
        return;
    // The mode is part of the key, so switching between natural and fixed size counts as a change.
    m_groups.Add([this] { return QStringLiteral("%1|%2").arg(m_widthMode).arg(m_width); },
                 [this] { m_style->SetField(StyleWidth, Pixels(m_width)); });
    m_groups.Add([this] { return QStringLiteral("%1|%2").arg(m_heightMode).arg(m_height); },
                 [this] { m_style->SetField(StyleHeight, Pixels(m_height)); });
    AddKeywordGroup(m_groups, m_align, *m_style, StyleFloat, NdbValueFloatKeyword);
    AddKeywordGroup(m_groups, m_verticalAlign, *m_style, StyleVerticalAlign, NdbValueVerticalAlign);
    m_groups.Add([this] { return QString::number(m_ownParagraph); },
                 [this]
                 {
                     if (m_ownParagraph)
                         m_style->SetField(StyleDisplay, CNdbFieldValue(NdbValueDisplay, DisplayBlock));
                     else
                         m_style->RemoveField(StyleDisplay);
                 });
    // Colour and thickness form one group, so a change to either writes both. A solid border style
    // is added only when the record has no border style, so an existing one is kept.
    m_groups.Add(
        [this]
        { return m_borderColor.GetColor().ToText() + QLatin1Char('|') + QString::number(m_thickness); },
        [this]
        {
            m_style->SetField(StyleBorderTopWidth, Pixels(m_thickness));
            m_style->SetField(StyleBorderTopColor, CNdbFieldValue(m_borderColor.GetColor()));
            CNdbFieldValue value;
            if (!m_style->GetField(StyleBorderTopStyle, value))
                m_style->SetField(StyleBorderTopStyle, CNdbFieldValue(NdbValueBorderStyle, SolidBorderStyle));
        });
    for (int side = 0; side < 4; ++side)
    {
        // side is captured by value, so each lambda keeps its own side.
        m_groups.Add([this, side] { return QString::number(m_spacing[side]); },
                     [this, side] { m_style->SetField(SpacingFields[side], Pixels(m_spacing[side])); });
    }
}

CNdbResource* CDlgHtmlImageProperties::FindResource() const
{
    // No context, no newsletter or an empty id gives null.
    CNdbNewsletter* newsletter = m_context ? m_context->GetCurrentNewsletter() : nullptr;
    return newsletter && !m_resourceId.isEmpty() ? newsletter->Layout().FindResourceById(m_resourceId)
                                                 : nullptr;
}

void CDlgHtmlImageProperties::ShowName()
{
    const CNdbResource* resource = FindResource();
    QString name;
    if (resource)
    {
        // The file name is used when present, else the path.
        name = resource->GetString(ResourceFileName);
        if (name.isEmpty())
            name = resource->GetString(ResourcePath);
    }
    m_name.SetWindowText(name);
}

void CDlgHtmlImageProperties::ApplyEnableRule()
{
    UpdateData(true);
    m_widthEdit.EnableWindow(m_widthMode == FixedSize);
    m_heightEdit.EnableWindow(m_heightMode == FixedSize);
}

LRESULT CDlgHtmlImageProperties::OnSizeMode(WPARAM, LPARAM)
{
    ApplyEnableRule();
    return 0;
}

LRESULT CDlgHtmlImageProperties::OnBrowse(WPARAM, LPARAM)
{
    // The controls are read first because UpdateData(false) below writes the members back; edits
    // typed before Browse are kept that way.
    UpdateData(true);
    CNdbNewsletter* newsletter = m_context ? m_context->GetCurrentNewsletter() : nullptr;
    const BackgroundImageTools& tools = GetBackgroundImageTools();
    if (!newsletter || !tools.chooseImage)
        return 0;
    const CNdbResource* current = FindResource();
    std::unique_ptr<CNdbResource> chosen;
    const int result =
        tools.chooseImage(current ? current->GetString(ResourceSource) : QString(), chosen, this);
    if (result == ChooserFailed)
    {
        AfxMessageBox(LoadAppString(UnreadableFileText), MB_ICONHAND);
        return 0;
    }
    if (result != 0)
        return 0;
    if (!chosen)
    {
        AfxMessageBox(LoadAppString(ErrorText), MB_ICONHAND);
        return 0;
    }
    // A file that holds no picture would show as a broken image in every mail.
    if (chosen->GetInt(ResourceWidth, 0) < 1 || chosen->GetInt(ResourceHeight, 0) < 1)
    {
        AfxMessageBox(LoadAppString(NoPictureText).arg(chosen->GetString(ResourceSource)), MB_ICONHAND);
        return 0;
    }
    // These values are read before the resource is handed to the layout. The new picture's size
    // replaces the typed size.
    m_resourceId = chosen->GetString(ResourceId);
    m_width = chosen->GetInt(ResourceWidth, 0);
    m_height = chosen->GetInt(ResourceHeight, 0);
    {
        // The write lock is held only while the resource is added.
        const auto lock = m_context->WriteDocument();
        newsletter->Layout().AddResource(std::move(chosen));
    }
    UpdateData(false);
    // FindResource now finds the added resource through the new m_resourceId.
    ShowName();
    return 0;
}

LRESULT CDlgHtmlImageProperties::OnModifyImage(WPARAM, LPARAM)
{
    const BackgroundImageTools& tools = GetBackgroundImageTools();
    const CNdbResource* picture = FindResource();
    if (!tools.editEffect || !picture)
        return 0;
    QString key;
    // The key replaces the working effect only when the editor reports success. Cancelling the
    // dialog later drops it.
    if (tools.editEffect(m_context, m_workingPipelineId, *picture, this, key))
        m_workingPipelineId = key;
    return 0;
}

void CDlgHtmlImageProperties::OnOK()
{
    // A control that fails to read keeps the dialog open with nothing written.
    if (!UpdateData(true))
        return;
    m_pipelineId = m_workingPipelineId;
    m_groups.Store();
    EndDialog(IDOK);
}

LRESULT CDlgHtmlImageProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_HTML_IMAGE_PROPERTIES);
    return 0;
}
