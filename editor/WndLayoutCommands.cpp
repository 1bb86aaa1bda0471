// The editing commands of the layout editor: formatting through the browser's commands, text
// styles, the toolbar's boxes, merge fields and insertions, and the edit-mode context menu.
#include "editor/WndLayout.h"

#include "dialogs/DlgFastColorPicker.h"
#include "editor/ClipboardPaste.h"
#include "editor/LayoutCommandIds.h"
#include "editor/LayoutContext.h"
#include "editor/MergeFields.h"
#include "editor/TextColors.h"
#include "ndb/NdbColor.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/HtmlDocument.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UndoUnitScope.h"
#include "x2/PasteCleanup.h"

#include <QVariant>

#include <algorithm>

namespace
{
// Picks whether RunSimpleCommand first asks the browser if the command is enabled
// (SupportedAndEnabled) or sends it without asking (Always).
enum class RunWhen
{
    SupportedAndEnabled,
    Always,
};

// Ties one application command id to one browser command. Entries marked editModeOnly are skipped
// by RunSimpleCommand outside edit mode.
struct SimpleCommand
{
    UINT command;
    bool editModeOnly;
    UINT browserCommand;
    RunWhen when;
    // Passed unchanged as the second argument of ExecCommand: 0 for most entries, 1 for subscript
    // and superscript, 2 for undo and redo.
    DWORD option;
};

// RunSimpleCommand acts on the first entry whose id matches. ID_EDIT_SELECT_ALL and
// ID_SC_SELECTALL both run IDM_SELECTALL. Cut, copy, remove format, print and print preview also
// run outside edit mode.
constexpr SimpleCommand SimpleCommands[] = {
    {ID_BOLD, true, IDM_BOLD, RunWhen::SupportedAndEnabled, 0},
    {ID_ITALIC, true, IDM_ITALIC, RunWhen::SupportedAndEnabled, 0},
    {ID_OUTDENT, true, IDM_OUTDENT, RunWhen::SupportedAndEnabled, 0},
    {ID_INDENT, true, IDM_INDENT, RunWhen::SupportedAndEnabled, 0},
    {ID_ORDERED_LIST, true, IDM_ORDERLIST, RunWhen::SupportedAndEnabled, 0},
    {ID_UNORDERED_LIST, true, IDM_UNORDERLIST, RunWhen::SupportedAndEnabled, 0},
    {ID_INSERT_RULE, true, IDM_HORIZONTALLINE, RunWhen::SupportedAndEnabled, 0},
    {ID_EDIT_SELECT_ALL, true, IDM_SELECTALL, RunWhen::SupportedAndEnabled, 0},
    {ID_SC_SELECTALL, true, IDM_SELECTALL, RunWhen::SupportedAndEnabled, 0},
    {ID_SUBSCRIPT, true, IDM_SUBSCRIPT, RunWhen::Always, 1},
    {ID_SUPERSCRIPT, true, IDM_SUPERSCRIPT, RunWhen::Always, 1},
    {ID_EDIT_UNDO, true, IDM_UNDO, RunWhen::Always, 2},
    {ID_EDIT_REDO, true, IDM_REDO, RunWhen::Always, 2},
    {ID_EDIT_CUT, false, IDM_CUT, RunWhen::SupportedAndEnabled, 0},
    {ID_EDIT_COPY, false, IDM_COPY, RunWhen::SupportedAndEnabled, 0},
    {ID_REMOVE_FORMAT, false, IDM_REMOVEFORMAT, RunWhen::SupportedAndEnabled, 0},
    {ID_FILE_PRINT, false, IDM_PRINT, RunWhen::SupportedAndEnabled, 0},
    {ID_FILE_PRINT_PREVIEW, false, IDM_PRINTPREVIEW, RunWhen::SupportedAndEnabled, 0},
};

// Pairs an application command id with the browser command behind it. The same shape serves
// CheckedCommands.
struct Alignment
{
    UINT command;
    UINT browserCommand;
};

// RunTableCommand sends every id from ID_ALIGN_LEFT to ID_ALIGN_FULL to AlignParagraphs, which
// finds its browser command here. IsTableCommand accepts exactly the ids listed.
constexpr Alignment Alignments[] = {
    {ID_ALIGN_LEFT, IDM_JUSTIFYLEFT},
    {ID_ALIGN_CENTER, IDM_JUSTIFYCENTER},
    {ID_ALIGN_RIGHT, IDM_JUSTIFYRIGHT},
    {ID_ALIGN_FULL, IDM_JUSTIFYFULL},
};

// The commands whose check mark shows the browser's latched state of a command.
constexpr Alignment CheckedCommands[] = {
    {ID_BOLD, IDM_BOLD},
    {ID_ITALIC, IDM_ITALIC},
    {ID_OUTDENT, IDM_OUTDENT},
    {ID_INDENT, IDM_INDENT},
    {ID_ORDERED_LIST, IDM_ORDERLIST},
    {ID_UNORDERED_LIST, IDM_UNORDERLIST},
    {ID_ALIGN_LEFT, IDM_JUSTIFYLEFT},
    {ID_ALIGN_CENTER, IDM_JUSTIFYCENTER},
    {ID_ALIGN_RIGHT, IDM_JUSTIFYRIGHT},
    {ID_ALIGN_FULL, IDM_JUSTIFYFULL},
};

// The text style commands are consecutive ids from here, one per TextStyleTags entry. For example,
// 33020 picks "h1" and 33026 picks "normal", and 33027 is already out of range.
constexpr UINT FirstTextStyleCommand = 33020;
// Each tag is looked up with FindStyleByTag, and the style found gives the class to apply.
const char* const TextStyleTags[] = {"h1", "h2", "h3", "h4", "h5", "h6", "normal"};

// Status mask that needs both bits. A command only supported, or only enabled, fails the test.
constexpr DWORD SupportedAndEnabled = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
} // namespace

// True for exactly the ids RunTableCommand dispatches, so a caller can ask before routing a
// command. Colour ids count as a range from ID_TEXT_COLOR to ID_FILL_COLOR, plus the two popup
// ids.
bool CWndLayout::IsTableCommand(UINT id)
{
    const auto isSimple = [id](const SimpleCommand& command) { return command.command == id; };
    const auto isAlignment = [id](const Alignment& alignment) { return alignment.command == id; };
    return std::any_of(std::begin(SimpleCommands), std::end(SimpleCommands), isSimple) ||
           std::any_of(std::begin(Alignments), std::end(Alignments), isAlignment) ||
           (id >= FirstTextStyleCommand && id < FirstTextStyleCommand + std::size(TextStyleTags)) ||
           FindMergeField(id) || id == ID_LAYOUT_STYLES || id == ID_LAYOUT_FONT_FAMILY ||
           id == ID_LAYOUT_FONT_SIZE || id == ID_INSERT_TABLE || id == ID_EDIT_PASTE ||
           id == ID_PASTE_AS_TEXT || (id >= ID_TEXT_COLOR && id <= ID_FILL_COLOR) ||
           id == ID_SELECT_TEXT_COLOR || id == ID_SELECT_FILL_COLOR;
}

// Returns false only for ids IsTableCommand rejects, so the caller can route those elsewhere. Any
// accepted id returns true, even when its handler does nothing, for example outside edit mode.
bool CWndLayout::RunTableCommand(UINT id)
{
    if (!IsTableCommand(id))
        return false;
    // The commands below go by the states at the selection: those of a click just before may
    // still be on their way.
    m_browser.RefreshStatus();
    // Merge fields are checked first and inserted with their label in braces, so a label Name
    // becomes "{Name}". Any id no branch claims falls to RunSimpleCommand.
    if (const MergeField* field = FindMergeField(id))
        InsertMergeField(field->fieldCode, u'{' + LoadAppString(field->labelStringId) + u'}');
    else if (id >= FirstTextStyleCommand && id < FirstTextStyleCommand + std::size(TextStyleTags))
        ApplyStyleByTag(QLatin1String(TextStyleTags[id - FirstTextStyleCommand]));
    else if (id >= ID_ALIGN_LEFT && id <= ID_ALIGN_FULL)
        AlignParagraphs(id);
    else if (id == ID_LAYOUT_STYLES)
        ApplyChosenStyle();
    else if (id == ID_LAYOUT_FONT_FAMILY)
        ApplyChosenFont();
    else if (id == ID_LAYOUT_FONT_SIZE)
        ApplyChosenFontSize();
    else if (id == ID_INSERT_TABLE)
        InsertTable();
    else if (id == ID_EDIT_PASTE)
        Paste();
    else if (id == ID_PASTE_AS_TEXT)
        PasteAsText();
    else if ((id >= ID_TEXT_COLOR && id <= ID_FILL_COLOR) || id == ID_SELECT_TEXT_COLOR ||
             id == ID_SELECT_FILL_COLOR)
        ApplyButtonColor(id);
    else
        RunSimpleCommand(id);
    return true;
}

// Stops at the first usable entry. An edit-mode-only entry outside edit mode is passed over, and
// the loop goes on looking for another entry with the same id.
void CWndLayout::RunSimpleCommand(UINT id)
{
    for (const SimpleCommand& command : SimpleCommands)
    {
        if (command.command != id || (command.editModeOnly && !IsEditing()))
            continue;
        // An Always entry is sent even when the browser reports it disabled; the others only when
        // IsCommandEnabled agrees.
        if (command.when == RunWhen::Always || m_browser.IsCommandEnabled(command.browserCommand))
            m_browser.ExecCommand(command.browserCommand, command.option);
        // Undo or redo can bring back a body whose page-style key differs from the current record,
        // so FollowPageStyle puts the matching settings back. This runs even if the command itself
        // was not sent.
        if (command.browserCommand == IDM_UNDO || command.browserCommand == IDM_REDO)
            FollowPageStyle();
        return;
    }
}

// Three cases, checked in order. A latched alignment is removed. Full justification is sent
// without a status check. Any other alignment is sent only when supported and enabled.
void CWndLayout::AlignParagraphs(UINT id)
{
    if (!IsEditing())
        return;
    // Stays 0 for an id missing from Alignments.
    UINT browserCommand = 0;
    for (const Alignment& alignment : Alignments)
    {
        if (alignment.command == id)
            browserCommand = alignment.browserCommand;
    }
    const DWORD status = m_browser.QueryStatus(browserCommand);
    if (status & OLECMDF_LATCHED)
    {
        // The selection's blocks carry this alignment themselves: the command takes it away from
        // them, and from nothing else.
        m_browser.ExecCommand(IDM_JUSTIFYNONE, 2);
    }
    else if (id == ID_ALIGN_FULL)
    {
        // Sent with option 1 whatever the status reports, unlike the other alignments.
        m_browser.ExecCommand(IDM_JUSTIFYFULL, 1);
    }
    else if ((status & SupportedAndEnabled) == SupportedAndEnabled)
    {
        // Option 0 here, unlike the 1 and 2 used for full justification and removal.
        m_browser.ExecCommand(browserCommand, 0);
    }
}

// ---- Text styles ----

void CWndLayout::ApplyStyleByTag(const QString& tag)
{
    const ndb::CNdbNewsletter* newsletter = CurrentNewsletter();
    if (!IsEditing() || !newsletter)
        return;
    // A newsletter without a style for the tag leaves the selection as it is.
    const ndb::CNdbStyle* style = newsletter->FindStyleByTag(tag);
    if (!style)
        return;
    // The style's rule name is the class given to the paragraphs. Afterwards the browser takes the
    // focus.
    ApplyTextStyle(style->GetString(ndb::StyleRuleName));
    m_browser.SetFocus();
}

void CWndLayout::ApplyChosenStyle()
{
    if (!IsEditing())
        return;
    const ndb::CNdbStyle* style = m_toolbar.GetSelectedStyle();
    // A style with an empty rule name is ignored, so no empty class is applied.
    if (style && !style->GetString(ndb::StyleRuleName).isEmpty())
        ApplyTextStyle(style->GetString(ndb::StyleRuleName));
}

// The selection's blocks become paragraphs of the style's class in one step; headings and
// paragraphs elsewhere keep what they are.
bool CWndLayout::ApplyTextStyle(const QString& className)
{
    std::unique_ptr<CHtmlDocument> document;
    if (!m_browser.GetDHtmlDocument(document))
        return false;
    // The scope spans the library call, so all changed paragraphs undo as one "Text Style" step.
    // It closes when the method returns.
    const CUndoUnitScope unit(*document, QStringLiteral("Text Style"));
    QVariant applied;
    // Succeeds only when the call went through and the library answered true.
    return CIEBrowser::CallLibrary(m_browser, QStringLiteral("setParagraphClass"), {className}, applied) &&
           applied.toBool();
}

// ---- Toolbar boxes ----

void CWndLayout::ApplyChosenFont()
{
    if (!IsEditing())
        return;
    const QString font = m_toolbar.GetSelectedFont();
    // The toolbar's font name goes to IDM_FONTNAME as the command's value.
    m_browser.ExecCommandWithValue(SupportedAndEnabled, &font, IDM_FONTNAME, 0);
}

void CWndLayout::ApplyChosenFontSize()
{
    const int points = m_toolbar.GetSelectedFontSize();
    // A negative size means nothing usable was chosen and is ignored. A chosen 12 is applied as 12
    // with the unit "pt".
    if (IsEditing() && points >= 0)
        CIEBrowser::SetFontSize(m_browser, points, QStringLiteral("pt"));
}

// ---- Insertions ----

void CWndLayout::InsertMergeField(int fieldCode, const QString& label)
{
    // The span from MergeFieldSpan goes in at the caret like any other HTML; this method does not
    // check edit mode itself.
    CIEBrowser::InsertHtml(m_browser, MergeFieldSpan(fieldCode, label));
}

// ---- Paste and colours ----

void CWndLayout::Paste()
{
    PasteContext context;
    context.newsletter = CurrentNewsletter();
    // The paste gets a way to take the document's write lock rather than the lock itself, so it
    // can lock only while it changes the newsletter.
    context.lockDocument = [this] { return m_context->WriteDocument(); };
    PasteClipboard(m_browser, context);
}

void CWndLayout::PasteAsText()
{
    PasteClipboardAsText(m_browser);
}

// Messages from any browser other than BrowserId are ignored. A nonzero plainText pastes as text
// only.
LRESULT CWndLayout::OnBrowserPaste(WPARAM id, LPARAM plainText)
{
    if (id != BrowserId)
        return 0;
    if (plainText)
        PasteAsText();
    else
        Paste();
    return 0;
}

ndb::CNdbColor CWndLayout::GetButtonColor(const CKVImageButton& button)
{
    // A non-empty alt text holds a colour description, such as a palette key, and wins over the
    // swatch.
    if (!button.GetAltText().isEmpty())
        return ndb::CNdbColor(button.GetAltText());
    const COLORREF color = button.m_swatchColor;
    // The swatch is a COLORREF with red in the low byte. For example, 0x00336699 gives red 0x99,
    // green 0x66 and blue 0x33.
    return ndb::CNdbColor(quint8(color & 0xFF), quint8((color >> 8) & 0xFF), quint8((color >> 16) & 0xFF));
}

void CWndLayout::PickButtonColor(CKVImageButton* button)
{
    ndb::CNdbNewsletter* newsletter = CurrentNewsletter();
    if (!button || !newsletter)
        return;
    // A button the toolbar had no room for was chosen from the "More" menu: the popup opens
    // where that menu's button stands.
    CWnd* opener = button;
    if (!button->IsWindowVisible() && m_toolbar.GetMoreButton())
        opener = m_toolbar.GetMoreButton();
    CRect rect;
    opener->GetWindowRect(&rect);
    CDlgFastColorPicker picker(this);
    // The popup is heard as what its button chooses: the text or the fill colour.
    const UINT select =
        button == m_toolbar.GetTextColorButton() ? ID_SELECT_TEXT_COLOR : ID_SELECT_FILL_COLOR;
    // The popup is named with the first line of the command's string, the text before the first
    // newline.
    picker.SetName(LoadAppString(select).section(u'\n', 0, 0));
    // Any result other than 1 leaves the button as it was.
    if (picker.PopupAt(1, &newsletter->Palette(), CPoint(rect.left, rect.bottom), GetButtonColor(*button),
                       &rect) != 1)
        return;
    const ndb::CNdbColor& chosen = picker.GetColor();
    // A palette colour keeps its key in the alt text, so GetButtonColor returns the palette entry.
    // The swatch only shows its resolved value.
    if (chosen.GetKind() == ndb::NdbColorPalette)
    {
        button->m_altText = chosen.GetKey();
        button->m_swatchColor = newsletter->Palette().ResolveColor(chosen).ToColorRef();
    }
    else
    {
        // Clearing the alt text makes GetButtonColor read the swatch from now on.
        button->m_altText.clear();
        button->m_swatchColor = chosen.ToColorRef();
    }
    button->Invalidate();
}

void CWndLayout::ApplyButtonColor(UINT id)
{
    if (!IsEditing())
        return;
    // ID_TEXT_COLOR and ID_SELECT_TEXT_COLOR act on the text button; every other id acts on the
    // fill button.
    const bool text = id == ID_TEXT_COLOR || id == ID_SELECT_TEXT_COLOR;
    CKVImageButton* button = text ? m_toolbar.GetTextColorButton() : m_toolbar.GetFillColorButton();
    if (!button)
        return;
    // Also a popup closed without a choice applies the button's colour.
    if (id == ID_SELECT_TEXT_COLOR || id == ID_SELECT_FILL_COLOR)
        PickButtonColor(button);
    // The colour is read back from the button after any popup, so a new choice is applied at once.
    if (text)
        ApplyTextColor(m_browser, GetButtonColor(*button));
    else
        ApplyFillColor(m_browser, GetButtonColor(*button));
}

// ---- Check marks and boxes ----

void CWndLayout::OnUpdateEditCommand(CCmdUI* cmdUI)
{
    // Outside edit mode the checks and boxes are left as they are.
    if (!IsEditing())
        return;
    for (const Alignment& checked : CheckedCommands)
    {
        if (checked.command == cmdUI->m_nID)
        {
            // Checked exactly when the browser reports the command latched at the selection, for
            // example bold inside bold text.
            cmdUI->SetCheck((m_browser.QueryStatus(checked.browserCommand) & OLECMDF_LATCHED) ? 1 : 0);
            return;
        }
    }
    // The boxes follow the caret; a menu item of the same id has nothing to show.
    if (!cmdUI->m_pOther || cmdUI->m_pOther->GetParent() != &m_toolbar)
        return;
    // The page's own report: an update that waited on the page would run inside its own wait.
    const CIEBrowser::SelectionText& text = m_browser.GetReportedSelectionText();
    switch (cmdUI->m_nID)
    {
    case ID_LAYOUT_STYLES:
        m_toolbar.ShowStyleOf(text.styleName);
        break;
    case ID_LAYOUT_FONT_FAMILY:
        m_toolbar.ShowFontName(text.fontName);
        break;
    case ID_LAYOUT_FONT_SIZE:
        m_toolbar.ShowFontSize(text.fontSize);
        break;
    default:
        break;
    }
}

// ---- Edit-mode context menu ----

void CWndLayout::ShowEditModeMenu(CMenu& menu, const CHtmlEventObj& event)
{
    // Looks for the tag starting at the clicked element. It is empty when the event has no source
    // element.
    auto enclosing = [&event](const char* tag)
    {
        const std::optional<CHtmlElement>& source = event.GetSrcElement();
        return source ? CIEBrowser::FindAncestorByTag(*source, QLatin1String(tag)) : std::nullopt;
    };
    // A group whose keep is false has all of its commands removed from the menu.
    struct ItemGroup
    {
        std::vector<UINT> commands;
        bool keep;
    };
    const bool table = enclosing("table").has_value();
    // Each group stays only when the click lies in an element of its kind. The table items depend
    // on an enclosing table.
    const ItemGroup groups[] = {
        {{ID_LINK_PROPERTIES}, enclosing("a").has_value()},
        {{ID_BOOKMARK_PROPERTIES}, enclosing("code").has_value()},
        {{ID_IMAGE_CHANGE, ID_IMAGE_CHANGE_EFFECT, ID_IMAGE_CHANGE_TEXT, ID_IMAGE_PROPERTIES,
          ID_IMAGE_EFFECT_PROPERTIES, ID_IMAGE_RESET_EFFECT},
         enclosing("img").has_value()},
        {{ID_RULE_PROPERTIES}, enclosing("hr").has_value()},
        {{ID_LIST_PROPERTIES}, enclosing("ul").has_value() || enclosing("ol").has_value()},
        {{ID_TABLE_INSERT_COLUMN, ID_TABLE_INSERT_ROW, ID_TABLE_DELETE_COLUMN, ID_TABLE_DELETE_ROW,
          ID_TABLE_MERGE_DOWN, ID_TABLE_MERGE_RIGHT, ID_TABLE_PROPERTIES, ID_TABLE_CELL_PROPERTIES},
         table},
        {{ID_BOX_PROPERTIES}, enclosing("div").has_value()},
    };
    for (const ItemGroup& group : groups)
    {
        if (group.keep)
            continue;
        for (const UINT command : group.commands)
            menu.DeleteMenu(command, MF_BYCOMMAND);
    }
    // No doubled, leading or trailing separators.
    for (int position = menu.GetMenuItemCount() - 1; position >= 1; --position)
    {
        if (menu.GetMenuItemID(position) == 0 && menu.GetMenuItemID(position - 1) == 0)
            menu.DeleteMenu(position, MF_BYPOSITION);
    }
    // Separators have item id 0. This drops a leading one, and the next test drops a trailing one.
    if (menu.GetMenuItemCount() > 0 && menu.GetMenuItemID(0) == 0)
        menu.DeleteMenu(0, MF_BYPOSITION);
    if (const int count = menu.GetMenuItemCount(); count > 0 && menu.GetMenuItemID(count - 1) == 0)
        menu.DeleteMenu(count - 1, MF_BYPOSITION);

    // With TPM_RETURNCMD the chosen id is returned instead of being sent. A dismissed menu gives
    // 0.
    const UINT command = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                             event.GetScreenX(), event.GetScreenY(), this);
    if (command == 0)
        return;
    // Merge fields run at once through RunTableCommand, not through a posted message.
    if (FindMergeField(command))
    {
        RunTableCommand(command);
        return;
    }
    // Table items need the clicked cell, so they run with the event.
    if (command >= ID_TABLE_CELL_PROPERTIES && command <= ID_TABLE_MERGE_RIGHT)
        return RunTableMenuItem(command, event);
    // The box is the div around the click. EditBoxProperties ignores anything that is not a div.
    if (command == ID_BOX_PROPERTIES)
        return EditBoxProperties(enclosing("div"));
    if (command == ID_LAYOUT_PROPERTIES)
        return EditLayoutProperties();
    if (const std::optional<CHtmlElement>& source = event.GetSrcElement();
        source && RunElementCommand(command, *source))
        return;
    // An element item whose element is gone does nothing.
    if ((command >= ID_TABLE_CELL_PROPERTIES && command <= ID_TABLE_ITEMS_LAST) ||
        (command >= ID_RULE_PROPERTIES && command <= ID_LIST_PROPERTIES) ||
        (command >= ID_IMAGE_CHANGE_EFFECT && command <= ID_IMAGE_CHANGE))
        return;
    // Posted rather than run directly, so the command runs after the menu is gone. Ids this window
    // does not handle go to the main window.
    if (GetMessageMap()->Find(WM_COMMAND, 0, command) || IsTableCommand(command))
        PostMessage(WM_COMMAND, command);
    else if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, command);
}
