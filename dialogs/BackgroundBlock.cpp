/*
 * Runs the background part of a style dialog, all read from and stored into one CNdbStyle. It
 * covers a colour box, a tiling list, and an X and a Y position, each made of a keyword list, a
 * number field with a spin, and a unit list. The host calls BindControls first, then Start once
 * its windows exist; Start fills the lists, loads the values and registers the groups whose State
 * and Store the host uses. The host passes its commands to OnCommand. Refresh enables controls
 * according to whether the style's image key names a resource in the current newsletter's layout.
 * Browse, Remove and EditEffects change the image and effect fields directly and report through
 * onRecordChanged.
 */
#include "dialogs/BackgroundBlock.h"

#include "base/TextHelpers.h"
#include "dialogs/BackgroundImageTools.h"
#include "dialogs/DialogContext.h"
#include "dialogs/StyleControls.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/PageStyle3.h"

using namespace ndb;

namespace
{
// The position code that lets an axis's number field and unit list be edited; every other code
// disables them.
constexpr int CustomPosition = 3;
constexpr quint32 NoPictureId = 13190;

// Each entry pairs a string id with the code stored in the style; the first entry of each list
// stands for DefaultKeyword.
constexpr KeywordEntry Tiling[] = {{9100, DefaultKeyword}, {9101, 3}, {9102, 1}, {9103, 2}, {9104, 0}};
constexpr KeywordEntry PositionX[] = {{9110, DefaultKeyword}, {9111, 0}, {9112, 1}, {9113, 2}, {9114, 3}};
constexpr KeywordEntry PositionY[] = {{9120, DefaultKeyword}, {9121, 0}, {9122, 1}, {9123, 2}, {9124, 3}};
} // namespace

CBackgroundBlock::CBackgroundBlock(IDialogContext* context, CNdbStyle* style,
                                   const BackgroundBlockSetup& setup)
    : m_context(context), m_style(style), m_setup(setup), m_color(CurrentPalette(context))
{
    // Each axis records its style fields, so StartAxis, AddGroups and ApplyKeywordRule serve X and
    // Y with the same code.
    m_x.keywordField = StyleBackgroundPositionX;
    m_x.lengthField = StyleBackgroundPositionXLength;
    m_x.keywordType = NdbValueBackgroundPositionX;
    m_y.keywordField = StyleBackgroundPositionY;
    m_y.lengthField = StyleBackgroundPositionYLength;
    m_y.keywordType = NdbValueBackgroundPositionY;
}

void CBackgroundBlock::BindControls(CDataExchange* dx)
{
    DDX_Control(dx, IDC_BACKGROUND_IMAGE_NAME, m_imageName);
    DDX_Control(dx, IDC_BACKGROUND_TILING, m_tiling);
    DDX_Control(dx, IDC_BACKGROUND_POS_X, m_x.mode);
    DDX_Control(dx, IDC_BACKGROUND_POS_X_VALUE, m_x.value);
    DDX_Control(dx, IDC_BACKGROUND_POS_X_UNIT, m_x.unit);
    DDX_Control(dx, IDC_BACKGROUND_POS_Y, m_y.mode);
    DDX_Control(dx, IDC_BACKGROUND_POS_Y_VALUE, m_y.value);
    DDX_Control(dx, IDC_BACKGROUND_POS_Y_UNIT, m_y.unit);
}

void CBackgroundBlock::Start(CWnd* host)
{
    m_host = host;
    for (CNumberEditCtrl* edit : {&m_x.value, &m_y.value})
    {
        edit->SetLimitText(m_setup.positionLength);
        // The spin runs from 0 or from minus the limit, up to the limit. Example: limit 999, not
        // from zero, gives -999 to 999.
        edit->SetupSpin(m_setup.positionsFromZero ? 0 : -m_setup.positionLimit, m_setup.positionLimit);
    }
    m_color.CreateFromPlaceholder(host->GetDlgItem(IDC_BACKGROUND_COLOR), 0);
    SetColorBoxColor(LoadColor(*m_style, StyleBackgroundColor), &m_color);
    // Lists are emptied before filling, so calling Start again does not add their entries twice.
    m_tiling.ResetContent();
    FillKeywordList(m_tiling, Tiling);
    LoadKeyword(m_tiling, *m_style, StyleBackgroundRepeat);
    m_x.mode.ResetContent();
    FillKeywordList(m_x.mode, PositionX);
    m_y.mode.ResetContent();
    FillKeywordList(m_y.mode, PositionY);
    StartAxis(m_x);
    StartAxis(m_y);
    // Groups are added only after every control holds its loaded value.
    AddGroups();
    m_groups.Mark();
    Refresh();
}

void CBackgroundBlock::StartAxis(Axis& axis)
{
    LoadKeyword(axis.mode, *m_style, axis.keywordField);
    axis.length.Load(*m_style, axis.lengthField, axis.value, 0);
    axis.unit.ResetContent();
    FillUnitList(axis.unit, true);
    // The unit stored with the length, or pixels when the style has no length for this axis.
    SelectUnit(axis.unit, axis.length.IsPresent() ? axis.length.LoadedUnit() : int(NdbUnitPx));
}

void CBackgroundBlock::AddGroups()
{
    AddColorGroup(m_groups, m_color, *m_style, StyleBackgroundColor);
    AddKeywordGroup(m_groups, m_tiling, *m_style, StyleBackgroundRepeat, NdbValueBackgroundRepeat);
    for (Axis* axis : {&m_x, &m_y})
    {
        AddKeywordGroup(m_groups, axis->mode, *m_style, axis->keywordField, axis->keywordType);
        AddLengthGroup(m_groups, axis->length, axis->unit, *m_style, axis->lengthField);
    }
}

// Ids added here join the controls that Refresh enables only while an image is found.
void CBackgroundBlock::AddSectionControl(int id)
{
    m_sectionControls.push_back(id);
}

QString CBackgroundBlock::State() const
{
    return m_groups.State();
}

void CBackgroundBlock::Store()
{
    m_groups.Store();
}

CNdbResource* CBackgroundBlock::FindImage() const
{
    CNdbNewsletter* newsletter = m_context ? m_context->GetCurrentNewsletter() : nullptr;
    const QString key = m_style->GetString(StyleBackgroundImage);
    // Null without a context, a newsletter or an image key, or when the layout holds no resource
    // with that key.
    return newsletter && !key.isEmpty() ? newsletter->Layout().FindResourceById(key) : nullptr;
}

void CBackgroundBlock::Refresh()
{
    const CNdbResource* image = FindImage();
    m_imageName.SetWindowText(image ? image->GetName() : QString());
    const bool found = image != nullptr;
    std::vector<int> ids = {IDC_BACKGROUND_REMOVE,       IDC_BACKGROUND_TILING,
                            IDC_BACKGROUND_POS_X,        IDC_BACKGROUND_POS_Y,
                            IDC_BACKGROUND_TILING_LABEL, IDC_BACKGROUND_POS_X_LABEL,
                            IDC_BACKGROUND_POS_Y_LABEL};
    // The host's own section controls follow the same rule as the block's image-dependent
    // controls.
    ids.insert(ids.end(), m_sectionControls.begin(), m_sectionControls.end());
    for (int id : ids)
        m_host->DlgItem(id).EnableWindow(found);
    const BackgroundImageTools& tools = GetBackgroundImageTools();
    // Browse depends only on an image chooser being available; the effects button also needs a
    // found image.
    m_host->DlgItem(IDC_BACKGROUND_BROWSE).EnableWindow(bool(tools.chooseImage));
    m_host->DlgItem(IDC_BACKGROUND_IMAGE_EFFECTS).EnableWindow(found && tools.editEffect);
    for (Axis* axis : {&m_x, &m_y})
    {
        axis->value.EnableWindow(found);
        axis->unit.EnableWindow(found);
        if (found)
            ApplyKeywordRule(*axis);
    }
}

void CBackgroundBlock::ApplyKeywordRule(Axis& axis)
{
    // With no keyword selected, the enabled state set by the caller stays.
    if (axis.mode.GetCurSel() < 0)
        return;
    const bool custom = SelectedCode(axis.mode) == CustomPosition;
    axis.value.EnableWindow(custom);
    axis.unit.EnableWindow(custom);
}

bool CBackgroundBlock::OnCommand(UINT id, UINT code)
{
    if (code == CBN_SELCHANGE && (id == IDC_BACKGROUND_POS_X || id == IDC_BACKGROUND_POS_Y))
    {
        ApplyKeywordRule(id == IDC_BACKGROUND_POS_X ? m_x : m_y);
        // Returning false lets the host act on the same selection change.
        return false; // the host may follow the change too
    }
    if (code != BN_CLICKED)
        return false;
    switch (id)
    {
    case IDC_BACKGROUND_BROWSE:
        Browse();
        return true;
    case IDC_BACKGROUND_REMOVE:
        Remove();
        return true;
    case IDC_BACKGROUND_IMAGE_EFFECTS:
        EditEffects();
        return true;
    default:
        return false;
    }
}

void CBackgroundBlock::Remove()
{
    // Any answer other than Yes keeps the image.
    if (AfxMessageBox(LoadAppString(m_setup.removeQuestionId), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The effect belongs to the image: kept, it would come back on any image chosen later.
    m_style->RemoveField(StyleBackgroundImage);
    m_style->RemoveField(StyleBackgroundPipeline);
    // With the key gone, Refresh disables every control that depends on an image.
    Refresh();
    if (onRecordChanged)
        onRecordChanged();
}

void CBackgroundBlock::Browse()
{
    const BackgroundImageTools& tools = GetBackgroundImageTools();
    CNdbNewsletter* newsletter = m_context ? m_context->GetCurrentNewsletter() : nullptr;
    // Nothing happens without a newsletter or a chooser; the warning must be answered Yes, and No
    // or Cancel ends here.
    if (!newsletter || !tools.chooseImage ||
        AfxMessageBox(LoadAppString(m_setup.warningId), MB_YESNOCANCEL) != IDYES)
        return;
    const CNdbResource* current = FindImage();
    std::unique_ptr<CNdbResource> image;
    const int result =
        tools.chooseImage(current ? current->GetString(ResourceSource) : QString(), image, m_host);
    // 1 is a cancel and stays silent. Any other non-zero result, or 0 with no image, shows the
    // error message.
    if (result != 0 || !image)
    {
        // Cancelled by the user: nothing to say. A file that could not be read is reported.
        if (result != 1)
            AfxMessageBox(LoadAppString(m_setup.errorId), MB_ICONHAND);
        return;
    }
    // A file the page could not show is no background: named, with the reason, and left out.
    if (image->GetInt(ResourceWidth, 0) <= 0 || image->GetInt(ResourceHeight, 0) <= 0)
    {
        AfxMessageBox(FormatResourceText(LoadAppString(NoPictureId), {image->GetString(ResourceSource)}),
                      MB_ICONHAND);
        return;
    }
    // The key is read before the image is moved into the layout.
    const QString key = image->GetString(ResourceId);
    {
        // The document lock covers only adding the resource; the style write and Refresh run after
        // it is released.
        const auto lock = m_context->WriteDocument();
        newsletter->Layout().AddResource(std::move(image));
    }
    m_style->SetField(StyleBackgroundImage, CNdbFieldValue(key));
    Refresh();
    if (onRecordChanged)
        onRecordChanged();
}

void CBackgroundBlock::EditEffects()
{
    const BackgroundImageTools& tools = GetBackgroundImageTools();
    const CNdbResource* image = FindImage();
    QString key;
    // When the effect editor is missing or returns false, the style stays as it was.
    if (!image || !tools.editEffect ||
        !tools.editEffect(m_context, m_style->GetString(StyleBackgroundPipeline), *image, m_host, key))
        return;
    // The image is unchanged, so no Refresh is needed; only the pipeline key is replaced.
    m_style->SetField(StyleBackgroundPipeline, CNdbFieldValue(key));
    if (onRecordChanged)
        onRecordChanged();
}
