/*
 * Lists every style of the current newsletter, with a second column telling whether it is a system
 * style, and shows the selected style in a browser preview laid over a placeholder control. Each
 * row keeps a pointer to its style, so the handlers act on the newsletter's own objects. Every
 * write to a style or to the newsletter happens while holding the lock from WriteDocument. New
 * styles get class rule names c1, c2 and so on from a counter kept on the newsletter. Editing
 * works on a copy that replaces the style only when it has changed.
 */
#include "dialogs/DlgStyles.h"

#include "base/TextHelpers.h"
#include "controls/KVPropertySheet.h"
#include "dialogs/DialogContext.h"
#include "dialogs/DlgStyleAdd.h"
#include "dialogs/DlgStyleRename.h"
#include "dialogs/PageStyle1.h"
#include "dialogs/PageStyle2.h"
#include "dialogs/PageStyle3.h"
#include "dialogs/PageStyle4.h"
#include "dialogs/ShowHelp.h"
#include "dialogs/StylePreview.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/Styles.h"

using namespace ndb;

namespace
{
constexpr int SystemColumnWidth = 60;

// Ids of application strings for the column titles, the Yes and No cells, the sheet caption prefix
// and the messages.
enum TextId : quint32
{
    NameColumn = 3200,
    SystemColumn = 3201,
    Yes = 3202,
    No = 3203,
    SheetCaption = 3204,
    CannotRename = 3205,
    CannotDelete = 3211,
    DeleteQuestion = 3212,
    NotDeleted = 3218,
};

// A style counts as a system style whenever it carries the StyleElementFlag field at all; the
// field's value is never read.
bool IsSystemStyle(const CNdbStyle& style)
{
    CNdbFieldValue flag;
    return style.GetField(StyleElementFlag, flag);
}

} // namespace

const MessageMap* CDlgStyles::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_STYLES_ADD, &CDlgStyles::OnAdd),
        OnCommand(IDC_STYLES_RENAME, &CDlgStyles::OnRename),
        OnCommand(IDC_STYLES_EDIT, &CDlgStyles::OnEdit),
        OnCommand(IDC_STYLES_DELETE, &CDlgStyles::OnDelete),
        OnCommand(IDC_STYLES_UPDATE, &CDlgStyles::OnUpdate),
        OnNotify(NM_DBLCLK, &CDlgStyles::OnListDblClk),
        OnNotify(NM_CLICK, &CDlgStyles::OnListClick),
        OnNotify(LVN_KEYDOWN, &CDlgStyles::OnListKeyDown),
        OnCommand(IDC_HELP, &CDlgStyles::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgStyles::CDlgStyles(IDialogContext* context, CWnd* parent)
    : CDialog(IDD_STYLES, parent), m_context(context)
{
}

CDlgStyles::~CDlgStyles()
{
    DestroyWindow();
}

void CDlgStyles::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_STYLES_LIST, m_list);
}

bool CDlgStyles::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without a context or a current newsletter, the dialog opens with an empty list and no
    // preview.
    CNdbNewsletter* newsletter = m_context ? m_context->GetCurrentNewsletter() : nullptr;
    if (!newsletter)
        return true;
    m_modified = false;
    // The preview takes the placeholder's rectangle, converted from screen to dialog client
    // coordinates.
    if (CWnd* placeholder = GetDlgItem(IDC_STYLES_PLACEHOLDER))
    {
        CRect rect;
        placeholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_preview.Create(QString(), WS_CHILD | WS_VISIBLE, rect, this, StylePreviewId);
        m_preview.Navigate(QStringLiteral("about:blank"));
    }
    CRect client;
    m_list.GetClientRect(&client);
    // The name column takes whatever width the system column leaves. On a 300-pixel-wide list it
    // gets 240.
    m_list.InsertColumn(0, LoadAppString(NameColumn), LVCFMT_LEFT, client.Width() - SystemColumnWidth);
    m_list.InsertColumn(1, LoadAppString(SystemColumn), LVCFMT_LEFT, SystemColumnWidth);
    // Empty style slots are skipped; styles of every kind are listed.
    for (const auto& [key, style] : newsletter->Styles())
    {
        if (style)
            InsertStyleItem(style.get());
    }
    // Whenever the list has rows something is selected, so the preview has a style to show.
    if (SelectedItem() < 0 && m_list.GetItemCount() > 0)
        Select(0);
    RefreshPreview();
    return true;
}

int CDlgStyles::InsertStyleItem(CNdbStyle* style)
{
    // Rows are appended at the end, and the new index is returned so the caller can select it.
    const int item = m_list.InsertItem(m_list.GetItemCount(), style->GetString(StyleDisplayName));
    m_list.SetItemText(item, 1, LoadAppString(IsSystemStyle(*style) ? Yes : No));
    m_list.SetItemData(item, UINT_PTR(style));
    return item;
}

int CDlgStyles::SelectedItem() const
{
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

CNdbStyle* CDlgStyles::SelectedStyle() const
{
    const int item = SelectedItem();
    return item < 0 ? nullptr : reinterpret_cast<CNdbStyle*>(m_list.GetItemData(item));
}

void CDlgStyles::Select(int item)
{
    // Also sets the selection mark, which OnDelete reads as the row to remove.
    m_list.SetSelectionMark(item);
    m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CDlgStyles::RefreshPreview()
{
    // With no selection, the preview keeps whatever it showed before.
    if (const CNdbStyle* style = SelectedStyle())
        ShowStylePreview(m_preview, *style, m_context);
}

int CDlgStyles::LastClassNumber(const CNdbNewsletter& newsletter)
{
    // A non-zero counter wins. Only a zero counter, which is also what a newsletter without one
    // gives, starts the scan of rule names.
    const int counter = newsletter.GetInt(NewsletterLastClassStyle, 0);
    if (counter != 0)
        return counter;
    int last = 0;
    for (const auto& [key, style] : newsletter.Styles())
    {
        const QString name = style ? style->GetString(StyleRuleName) : QString();
        // Only non-element styles whose rule name is c followed by at least one character count.
        // Among c3, c12 and a bare c, the result is 12.
        if (style && !style->IsElementStyle() && name.size() >= 2 && name.startsWith(QLatin1Char('c')))
            last = std::max(last, ParseIntText(name.mid(1)));
    }
    return last;
}

LRESULT CDlgStyles::OnAdd(WPARAM, LPARAM)
{
    CNdbNewsletter* newsletter = m_context ? m_context->GetCurrentNewsletter() : nullptr;
    if (!newsletter)
        return 0;
    CDlgStyleAdd dialog(newsletter, SelectedStyle(), this);
    if (dialog.DoModal() != IDOK)
        return 0;
    // Clone mode without a chosen style adds nothing.
    if (dialog.m_mode == CDlgStyleAdd::Clone && !dialog.m_baseStyle)
        return 0;
    auto style = std::make_unique<CNdbStyle>();
    if (dialog.m_mode == CDlgStyleAdd::Clone)
        *style = *dialog.m_baseStyle;
    // A clone has already copied every field of its base; its display name is now replaced by the
    // typed name.
    style->SetField(StyleDisplayName, CNdbFieldValue(dialog.m_name));
    // Every added style is a class style, a clone of a system style included.
    style->RemoveField(StyleElementFlag);
    // The raw pointer is taken before ownership moves into the newsletter; it is used for the list
    // row and the selection.
    CNdbStyle* added = style.get();
    {
        const auto lock = m_context->WriteDocument();
        // Numbering, rule name, counter and insertion all happen under one write lock. With a
        // counter of 7, the style becomes c8 and the counter becomes 8.
        const int number = LastClassNumber(*newsletter) + 1;
        style->SetField(StyleRuleName, CNdbFieldValue(QStringLiteral("c%1").arg(number)));
        newsletter->SetField(NewsletterLastClassStyle, CNdbFieldValue(NdbValueInt, number));
        newsletter->SetStyle(QString(), std::move(style));
    }
    m_modified = true;
    Select(InsertStyleItem(added));
    RefreshPreview();
    return 0;
}

LRESULT CDlgStyles::OnRename(WPARAM, LPARAM)
{
    const int item = SelectedItem();
    CNdbStyle* style = SelectedStyle();
    if (!style)
        return 0;
    // System styles keep their names, so renaming stops here with a message.
    if (IsSystemStyle(*style))
    {
        AfxMessageBox(LoadAppString(CannotRename), MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    CDlgStyleRename dialog(this);
    dialog.m_name = style->GetString(StyleDisplayName);
    if (dialog.DoModal() != IDOK)
        return 0;
    {
        // Only the display name changes; the rule name stays.
        const auto lock = m_context->WriteDocument();
        style->SetField(StyleDisplayName, CNdbFieldValue(dialog.m_name));
    }
    // item was read before the dialog opened, so the text update goes to the renamed style's row.
    m_list.SetItemText(item, 0, dialog.m_name);
    m_modified = true;
    return 0;
}

LRESULT CDlgStyles::OnEdit(WPARAM, LPARAM)
{
    CNdbStyle* style = SelectedStyle();
    if (!style)
        return 0;
    if (EditStyle(style))
        m_modified = true;
    RefreshPreview();
    return 0;
}

bool CDlgStyles::EditStyle(CNdbStyle* style)
{
    // The pages edit only this copy, so cancelling the sheet leaves the style untouched.
    CNdbStyle working;
    working = *style;
    CKVPropertySheet sheet(LoadAppString(SheetCaption) + style->GetString(StyleDisplayName));
    // PSH_HASHELP gives the sheet a Help button.
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    sheet.UseProgramButtonCaptions();
    CPageStyle1 font(m_context, &working);
    CPageStyle2 layout(m_context, &working);
    CPageStyle3 background(m_context, &working);
    CPageStyle4 misc(m_context, &working);
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&font, &layout, &background, &misc})
        sheet.AddPage(page);
    // Confirmed untouched, the style and the newsletter stay as they are.
    if (sheet.DoModal() != IDOK || working.HasSameFields(*style))
        return false;
    // The lock is held from here until the return and covers copying the working values back into
    // the style.
    const auto lock = m_context->WriteDocument();
    *style = working;
    return true;
}

LRESULT CDlgStyles::OnDelete(WPARAM, LPARAM)
{
    CNdbNewsletter* newsletter = m_context ? m_context->GetCurrentNewsletter() : nullptr;
    CNdbStyle* style = SelectedStyle();
    if (!style || !newsletter)
        return 0;
    if (IsSystemStyle(*style))
    {
        AfxMessageBox(LoadAppString(CannotDelete), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The style's display name fills the question text through FormatResourceText.
    const QString question =
        FormatResourceText(LoadAppString(DeleteQuestion), {style->GetString(StyleDisplayName)});
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    // The row to remove comes from the selection mark, which Select keeps in step with the
    // selection.
    const int item = m_list.GetSelectionMark();
    if (item < 0)
        return 0;
    bool removed = false;
    {
        const auto lock = m_context->WriteDocument();
        // RemoveStyle's result decides the outcome. On false, the list, the selection and the
        // modified flag stay as they are.
        removed = newsletter->RemoveStyle(style);
    }
    if (!removed)
    {
        AfxMessageBox(LoadAppString(NotDeleted), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    m_list.DeleteItem(item);
    // The row above the removed one gets the selection, or row 0. Removing row 3 selects row 2,
    // and removing row 0 selects the row that moved up into 0.
    Select(std::max(item - 1, 0));
    m_modified = true;
    RefreshPreview();
    return 0;
}

LRESULT CDlgStyles::OnUpdate(WPARAM, LPARAM)
{
    // Reached through the command that OnListKeyDown posts, after the key has moved the selection.
    RefreshPreview();
    return 0;
}

LRESULT CDlgStyles::OnListDblClk(WPARAM, LPARAM)
{
    // A double click edits the selected style, just as the Edit button does.
    return OnEdit(0, 0);
}

LRESULT CDlgStyles::OnListClick(WPARAM, LPARAM)
{
    RefreshPreview();
    return 0;
}

LRESULT CDlgStyles::OnListKeyDown(WPARAM, LPARAM)
{
    // The key moves the selection after this notification; the preview follows it then.
    PostMessage(WM_COMMAND, IDC_STYLES_UPDATE, 0);
    return 0;
}

LRESULT CDlgStyles::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_STYLES);
    return 0;
}
