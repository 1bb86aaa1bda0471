/*
 * Shows the recipients of the current newsletter or mailing list as rows of a list, with a toolbar
 * that holds a filter field and a status line below. Each row points at a CNdbUser in the
 * document's list. Changes made to that list happen under the context's write lock. After a change
 * the affected rows are rebuilt, ApplyFilter sorts and redraws them, and NotifyDocumentChanged
 * tells the main window. A dynamic mailing list makes the page read-only. Pasted and imported
 * recipients are collected in a separate list and then merged in through CUserMerge, which reports
 * a summary.
 */
#include "recipients/WndUsers.h"

#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "controls/CommandIds.h"
#include "controls/ReasonText.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WndClass.h"
#include "recipients/ColorLabelStrip.h"
#include "recipients/DlgUserAdd.h"
#include "recipients/DlgUserImportCsvDelimiter.h"
#include "recipients/DlgUserImportFilter.h"
#include "recipients/DlgUserImportSelect.h"
#include "recipients/KVImportOutlook.h"
#include "recipients/TextRowViews.h"
#include "recipients/UserClipboard.h"
#include "recipients/UserImport.h"
#include "recipients/UserMerge.h"
#include "recipients/UsersContext.h"

#include <QFile>

#include <algorithm>
#include <set>

namespace
{
constexpr UINT RecipientsPageText = 14801;
constexpr UINT TooManyCellsText = 40103;
constexpr UINT DisabledMarkText = 15377;
constexpr UINT HelpTopic = 32942;
constexpr UINT ContextMenuId = 272;
constexpr int FrameWidth = 19;

// One column of the list: the recipient field it shows, its starting width, the string id of its
// title, and whether it is drawn as a picture.
struct ColumnSpec
{
    int code;
    int width;
    quint32 title;
    bool picture = false;
};

// The order matters to Create. The first column becomes the icon column with the colour label
// strip, the second gets the check boxes, and the status column is widened to fit its texts.
constexpr ColumnSpec Columns[] = {
    {600, 20, 15348, true}, {900, 20, 15349, true}, {800, 80, 15300},  {110, 200, 15301}, {120, 100, 15302},
    {130, 200, 15303},      {140, 200, 15304},      {150, 200, 15305}, {160, 100, 15306}, {170, 200, 15307},
    {180, 200, 15308},      {190, 200, 15309},      {200, 200, 15310}, {210, 200, 15311}, {220, 200, 15312},
    {230, 200, 15313},      {240, 200, 15314},      {250, 200, 15315}, {260, 200, 15316}, {270, 200, 15317},
    {280, 200, 15318},      {290, 200, 15319},      {300, 200, 15320}, {310, 200, 15321}, {320, 200, 15322},
    {700, 200, 15323},
};

// The send status column, keyed by a code of its own.
constexpr int StatusColumnCode = 800;

// Does nothing when there is no main window.
void SendToMainWindow(UINT message, WPARAM wParam)
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(message, wParam, 0);
}

// A recipient's address is kept in the form servers read and edited in the form people write.
void SetAddress(ndb::CNdbUser& user, QString (*form)(const QString&))
{
    ndb::CNdbFieldValue value;
    if (user.GetField(ndb::UserEmail, value))
        user.SetField(ndb::UserEmail, ndb::CNdbFieldValue(form(value.GetString())));
}

void ActivateMainWindow()
{
    if (CWnd* main = AfxGetMainWnd())
        main->BringWindowToTop();
}

// Null for a null document or for one of another kind.
ndb::CNdbMailGroup* AsMailingList(ndb::CNdbBase* document)
{
    return document && document->GetKind() == ndb::NdbKindMailGroup
               ? static_cast<ndb::CNdbMailGroup*>(document)
               : nullptr;
}

// The kind is read only when the field is present, so a list without it counts as not dynamic.
bool IsDynamicList(const ndb::CNdbMailGroup* list)
{
    return list && list->GetFields().find(ndb::MailGroupKind) != list->GetFields().end() &&
           list->GetInt(ndb::MailGroupKind) == ndb::NdbMailGroupDynamic;
}

bool AskYesNo(quint32 text)
{
    return AfxMessageBox(LoadAppString(text), MB_YESNO) == IDYES;
}

// Flags compare by their values, an absent one read as what its absence means (HTML mail and
// enabled true, blocked false); the label by its code; texts exactly.
bool SameValue(const ndb::CNdbUser& values, const ndb::CNdbUser& other, int id)
{
    if (id == ndb::UserHtmlMail || id == ndb::UserBlocked || id == ndb::UserEnabled)
    {
        const bool absentMeans = id != ndb::UserBlocked;
        return values.GetBool(id, absentMeans) == other.GetBool(id, absentMeans);
    }
    // Callers pass only ids taken from values' fields, so values has a label here; the other
    // recipient must have one as well.
    if (id == ndb::UserColorLabel)
        return other.GetFields().find(id) != other.GetFields().end() && values.GetInt(id) == other.GetInt(id);
    return values.GetString(id) == other.GetString(id);
}
} // namespace

const MessageMap* CWndUsers::GetMessageMap() const
{
    // Delete and select all each arrive under several command ids. The update handlers enable the
    // changing commands only while the page is writable, and the dynamic update command only while
    // it is read-only.
    static const MessageMapEntry entries[] = {
        OnMessage(UM_LIST_ROW_DBLCLICK, &CWndUsers::OnRowDoubleClick),
        OnMessage(UM_LIST_CONTEXT_MENU, &CWndUsers::OnContextMenu),
        OnMessage(UM_LIST_SELECTION_CHANGED, &CWndUsers::OnSelectionChanged),
        OnMessage(UM_USERS_FILTER_CHANGED, &CWndUsers::OnFilterChanged),
        OnMessage(WM_PAINT, &CWndUsers::OnPaint),
        OnMessage(WM_SIZE, &CWndUsers::OnSize),
        OnCommand(ID_RECIPIENTS_ADD, &CWndUsers::OnAddUser),
        OnCommand(ID_RECIPIENTS_PROPERTIES, &CWndUsers::OnUserProperties),
        OnCommand(ID_RECIPIENTS_DELETE, &CWndUsers::OnDeleteUsers),
        OnCommand(ID_RECIPIENTS_CONTEXT_DELETE, &CWndUsers::OnDeleteUsers),
        OnCommand(ID_RECIPIENTS_CLEAR_STATUS, &CWndUsers::OnClearSendStatus),
        OnCommand(ID_EDIT_COPY, &CWndUsers::OnCopy),
        OnCommand(ID_EDIT_CUT, &CWndUsers::OnCut),
        OnCommand(ID_EDIT_PASTE, &CWndUsers::OnPaste),
        OnCommand(ID_RECIPIENTS_IMPORT, &CWndUsers::OnImport),
        OnCommand(ID_RECIPIENTS_SELECT_ALL, &CWndUsers::OnSelectAll),
        OnCommand(ID_EDIT_SELECT_ALL, &CWndUsers::OnSelectAll),
        OnCommand(ID_SC_SELECTALL, &CWndUsers::OnSelectAll),
        OnCommand(ID_LAYOUT_HELP, &CWndUsers::OnHelp),
        OnUpdateCommand(ID_RECIPIENTS_IMPORT, &CWndUsers::OnUpdateChanging),
        OnUpdateCommand(ID_RECIPIENTS_ADD, &CWndUsers::OnUpdateChanging),
        OnUpdateCommand(ID_RECIPIENTS_PROPERTIES, &CWndUsers::OnUpdateChanging),
        OnUpdateCommand(ID_RECIPIENTS_DELETE, &CWndUsers::OnUpdateChanging),
        OnUpdateCommand(ID_MAILING_LIST_UPDATE, &CWndUsers::OnUpdateDynamicUpdate),
    };
    // Messages not in the table fall through to CWnd's map.
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CWndUsers::CWndUsers(IUsersContext* context, BYTE mailingList) : m_context(context), m_toolbar(mailingList) {}

// Deletes the rows while the window still exists.
CWndUsers::~CWndUsers()
{
    m_list.DeleteAllRows();
    DestroyWindow();
}

bool CWndUsers::Create(CWnd* parent)
{
    // Starts at one pixel square; OnSize lays out the children once the real size is known.
    if (!CWnd::Create(AfxRegisterWndClass(0), QString(), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                      CRect(0, 0, 1, 1), parent, 0))
        return false;
    m_toolbar.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP,
                     CRect(0, 0, 1, 1), this, ToolbarId);
    m_list.Create(CRect(0, 0, 1, 1), this);
    // The list shows no title of its own; assistive technology hears the page's name.
    m_list.GetSafeHwnd()->setAccessibleName(LoadAppString(RecipientsPageText));
    m_status.Create(QString(), this, StatusId, 0x000000, BackgroundColor, BackgroundColor);
    // m_columns mirrors Columns and adds the loaded title and the measured width. The list learns
    // which columns screen readers use as name and description.
    for (const ColumnSpec& spec : Columns)
    {
        const int width = spec.code == StatusColumnCode ? StatusColumnWidth(spec.width) : spec.width;
        m_columns.push_back({spec.code, width, LoadAppString(spec.title), spec.picture});
        // A screen reader hears a recipient by the address, with the send status after it.
        if (spec.code == ndb::UserEmail)
            m_list.m_nameColumn = int(m_columns.size()) - 1;
        else if (spec.code == StatusColumnCode)
            m_list.m_descriptionColumn = int(m_columns.size()) - 1;
        // If the colour label strip fails to load, the icon column is turned off (-1) rather than
        // drawing nothing.
        if (m_columns.size() == 1)
        {
            m_list.m_iconColumn = 0;
            m_list.m_iconFrameWidth = FrameWidth;
            if (!m_list.m_iconImage.LoadFromResource(ColorLabelStripId))
                m_list.m_iconColumn = -1;
        }
        else if (m_columns.size() == 2)
        {
            m_list.EnableCheckBoxes();
            m_list.m_checkName = LoadAppString(DisabledMarkText);
        }
    }
    // The list's columns are added in one pass only after m_columns is complete.
    AddColumnsToList();
    return true;
}

// Takes the widest of the least width and each status text. With least 80 and a widest status
// measuring 95, the result is 95. The pending form is measured with two digits of attempts.
int CWndUsers::StatusColumnWidth(int least)
{
    // The longest status reads whole; a reason after it goes on beyond the column, in its tooltip.
    const QString statuses[] = {LoadAppString(15326), LoadAppString(15327), LoadAppString(15345),
                                FormatResourceText(LoadAppString(15344), {QStringLiteral("99")}),
                                LoadAppString(15346)};
    int width = least;
    for (const QString& status : statuses)
        width = std::max(width, m_list.CellTextWidth(status));
    return width;
}

void CWndUsers::AddColumnsToList()
{
    for (const UserColumn& column : m_columns)
    {
        if (column.picture)
            m_list.AddPictureColumn(column.title, column.width);
        else
            m_list.AddColumn(column.title, column.width);
    }
    m_list.UpdateScrollBars(true);
}

// Prefers the current newsletter, then a mailing list document. Null for any other document, and
// callers stop on null.
ndb::CNdbUserList* CWndUsers::GetUserList() const
{
    if (ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter())
        return &newsletter->Users();
    if (ndb::CNdbMailGroup* list = AsMailingList(m_context->GetCurrentDocument()))
        return &list->Users();
    return nullptr;
}

void CWndUsers::ReloadRows()
{
    // Every row is rebuilt from the current document, and the read-only state is decided again for
    // it.
    m_list.DeleteAllRows();
    m_readOnly = IsDynamicList(AsMailingList(m_context->GetCurrentDocument()));
    if (const ndb::CNdbUserList* users = GetUserList())
    {
        m_list.m_rows.reserve(size_t(users->GetCount()));
        for (const auto& user : users->GetUsers())
            AddRow(user.get(), false);
    }
    // Clears the filter and sorts by the first column. The toolbar's filter field is emptied to
    // match.
    ApplyFilter(true);
    m_toolbar.ClearFilter();
}

// The row goes into m_list.m_rows, which owns it until DeleteAllRows or DeleteSelectedUsers
// deletes it. It shows only once ApplyFilter runs.
CKVListRow* CWndUsers::AddRow(ndb::CNdbUser* user, bool selected)
{
    auto* row = new CKVListRow;
    row->m_data = user;
    row->m_checked = selected;
    SetRowCells(*row);
    m_list.m_rows.push_back(row);
    return row;
}

// Empty texts are left out of the cell map, so a missing cell means empty.
void CWndUsers::SetRowCells(CKVListRow& row) const
{
    const QStringList cells = BuildRowCells(*static_cast<const ndb::CNdbUser*>(row.m_data));
    row.m_cells.clear();
    for (int i = 0; i < cells.size(); ++i)
    {
        if (!cells[i].isEmpty())
            row.m_cells[i] = cells[i];
    }
}

// One text per column, in the order of m_columns. The enabled column shows "1" only for a disabled
// recipient. The blocked column shows the send status. Other flags show one of two yes or no
// strings, and the address is shown in written form.
QStringList CWndUsers::BuildRowCells(const ndb::CNdbUser& user) const
{
    QStringList cells;
    for (const UserColumn& column : m_columns)
    {
        ndb::CNdbFieldValue value;
        const bool present = user.GetField(column.code, value);
        if (column.code == ndb::UserColorLabel)
            cells << (present ? QString::number(value.GetInt()) : QString());
        else if (column.code == ndb::UserEnabled)
            cells << (user.IsEnabled() ? QString() : QStringLiteral("1"));
        else if (column.code == ndb::UserBlocked)
            cells << SendStatusText(user);
        else if (!present)
            cells << QString();
        else if (value.GetType() == ndb::NdbValueBool)
            cells << LoadAppString(value.GetBool() ? 15328 : 15329);
        else if (column.code == ndb::UserEmail)
            cells << EmailAddressFromAce(value.GetString());
        else
            cells << value.GetString();
    }
    return cells;
}

// Empty for a mailing list, for an address with no log entry, and for any other status. A pending
// send with fewer than two attempts reads plainly. From two attempts on, the count is shown; 3
// attempts formats string 15344 with "3".
QString CWndUsers::SendStatusText(const ndb::CNdbUser& user) const
{
    const ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    const ndb::CNdbLogEntry* entry =
        newsletter ? newsletter->Log().FindEntry(user.GetString(ndb::UserEmail)) : nullptr;
    if (!entry)
        return {};
    QString status;
    switch (entry->GetInt(ndb::LogEntryStatus))
    {
    case ndb::NdbSendSent:
        status = LoadAppString(15326);
        break;
    case ndb::NdbSendFailed:
    case ndb::NdbSendFailedPermanently:
        status = LoadAppString(15327);
        break;
    case ndb::NdbSendPending:
        status = entry->GetAttempts() < 2
                     ? LoadAppString(15345)
                     : FormatResourceText(LoadAppString(15344), {QString::number(entry->GetAttempts())});
        break;
    case ndb::NdbSendUnknown:
        status = LoadAppString(15346);
        break;
    default:
        return {};
    }
    // Why it did not arrive, as the server or the network said it; for a message sent, what the
    // receiving server reported later (a delay).
    const QString reason = StoredReasonText(entry->GetString(ndb::LogEntryReason));
    return reason.isEmpty() ? status : LoadAppString(12135).arg(status, reason);
}

// A set of the recipients' pointers makes each row's lookup logarithmic instead of a search of the
// list.
void CWndUsers::RefreshRows(const ndb::CNdbUserList& users)
{
    std::set<const void*> members;
    for (const auto& user : users.GetUsers())
        members.insert(user.get());
    // Rows the filter hides change too: they show again when the filter does.
    for (CKVListRow* row : m_list.m_rows)
    {
        if (members.count(row->m_data) != 0)
            SetRowCells(*row);
    }
}

// With reset, the filter is cleared and the sort goes back to the first column ascending.
// Otherwise the current filter and sort are applied again to the rows as they are now.
void CWndUsers::ApplyFilter(bool reset)
{
    m_list.SetFilter(reset ? QString() : m_list.GetFilterText());
    if (reset)
        m_list.SortByColumn(0, true);
    else
        m_list.SortByColumn(m_list.GetSortColumn(), m_list.IsSortAscending());
    m_list.UpdateScrollBars(false);
    // Every change of the rows ends here, so the list is drawn again from what they hold now.
    InvalidateRows();
}

// Iterates only the rows the filter shows, so a checked row that the filter hides is not selected.
void CWndUsers::GetSelectedUsers(SelectedUsers& selected) const
{
    for (int i = 0; i < m_list.GetRowCount(); ++i)
    {
        CKVListRow* row = m_list.GetRow(i);
        if (row->m_checked)
            selected[row] = static_cast<ndb::CNdbUser*>(row->m_data);
    }
}

// The total is always shown. The visible count appears only when the filter hides rows, and the
// selected count only when rows are checked, each in singular or plural form.
void CWndUsers::UpdateStatusLine()
{
    const int total = int(m_list.m_rows.size());
    QString text = FormatCountText(total, 15331, 15804);
    const int visible = m_list.GetRowCount();
    if (visible != total)
        text += QStringLiteral("   ") + FormatCountText(visible, 15332, 15805);
    const int selected = m_list.GetCheckedCount();
    if (selected != 0)
        text += QStringLiteral("   ") + FormatCountText(selected, 15333, 15806);
    m_status.m_text = text;
    m_status.Invalidate();
}

void CWndUsers::ShowReadOnlyMessage() const
{
    AfxMessageBox(LoadAppString(15324), MB_ICONEXCLAMATION);
}

// Redraws below the header. The height is clamped at zero for a list shorter than its header.
void CWndUsers::InvalidateRows()
{
    if (QWidget* widget = m_list.GetSafeHwnd())
    {
        const CRect client = m_list.GetListClientRect();
        widget->update(0, CKVList::HeaderHeight, client.Width(),
                       std::max(client.Height() - CKVList::HeaderHeight, 0));
    }
}

void CWndUsers::NotifyDocumentChanged()
{
    SendToMainWindow(WM_COMMAND, ID_CURBASE_CHANGED);
}

// Tab switches focus between the list and the filter field and is consumed. Delete is posted, so
// it runs after the key has been handled, and the key still passes on.
bool CWndUsers::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return CWnd::PreTranslateMessage(msg);
    if (msg->wParam == VK_TAB)
    {
        if (m_list.ContainsFocus())
            m_toolbar.GetFilterField()->SetFocus();
        else
            m_list.SetFocus();
        return true;
    }
    // Delete deletes recipients only when the list has the focus, never from the Filter field.
    if (msg->wParam == VK_DELETE && m_list.ContainsFocus())
        PostMessage(WM_COMMAND, ID_RECIPIENTS_DELETE, 0);
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CWndUsers::OnRowDoubleClick(WPARAM, LPARAM)
{
    if (m_readOnly)
        ShowReadOnlyMessage();
    else
        PostMessage(WM_COMMAND, ID_RECIPIENTS_PROPERTIES, 0);
    return 0;
}

// Clearing the send status applies only to newsletters, so it is greyed out for any mailing list.
// A dynamic list also greys the items that change recipients. TPM_RETURNCMD returns the chosen
// command, which is handled here directly.
LRESULT CWndUsers::OnContextMenu(WPARAM, LPARAM point)
{
    m_list.SetFocus();
    CMenu menu;
    if (!menu.LoadMenu(ContextMenuId))
        return 0;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return 0;
    ndb::CNdbMailGroup* list = AsMailingList(m_context->GetCurrentDocument());
    constexpr UINT Greyed = MF_BYCOMMAND | MF_GRAYED | MF_DISABLED;
    if (list)
        popup->EnableMenuItem(ID_RECIPIENTS_CLEAR_STATUS, Greyed);
    if (IsDynamicList(list))
    {
        for (UINT id : {ID_RECIPIENTS_PROPERTIES, ID_EDIT_CUT, ID_EDIT_PASTE, ID_RECIPIENTS_CONTEXT_DELETE})
            popup->EnableMenuItem(id, Greyed);
    }
    const CPoint screen = MessagePoint(point);
    const UINT command = popup->TrackPopupMenu(TPM_RETURNCMD, screen.x, screen.y, this);
    switch (command)
    {
    case ID_RECIPIENTS_PROPERTIES:
        return OnUserProperties(0, 0);
    case ID_RECIPIENTS_CLEAR_STATUS:
        return OnClearSendStatus(0, 0);
    case ID_RECIPIENTS_CONTEXT_DELETE:
        return OnDeleteUsers(0, 0);
    case ID_RECIPIENTS_SELECT_ALL:
        return OnSelectAll(0, 0);
    case ID_EDIT_COPY:
        return OnCopy(0, 0);
    case ID_EDIT_CUT:
        return OnCut(0, 0);
    case ID_EDIT_PASTE:
        return OnPaste(0, 0);
    default:
        return 0;
    }
}

LRESULT CWndUsers::OnSelectionChanged(WPARAM, LPARAM)
{
    UpdateStatusLine();
    return 0;
}

LRESULT CWndUsers::OnFilterChanged(WPARAM, LPARAM text)
{
    // The lParam points at a zero-terminated UTF-16 text, which is read up to its terminator.
    m_list.SetFilter(QString::fromUtf16(reinterpret_cast<const char16_t*>(text)));
    m_list.UpdateScrollBars(false);
    UpdateWindow();
    return 0;
}

LRESULT CWndUsers::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, BackgroundColor);
    return 0;
}

LRESULT CWndUsers::OnSize(WPARAM, LPARAM size)
{
    Default();
    if (!m_list.IsWindow())
        return 0;
    const int cx = LOWORD(size);
    const int cy = HIWORD(size);
    const int h = m_toolbar.CalcHeight();
    m_toolbar.MoveWindow(0, 3, cx, h + 3);
    m_list.MoveWindow(0, h + 6, cx, cy - h - 26);
    m_status.MoveWindow(5, cy - 20, cx - 5, 20);
    ApplyFilter(false);
    return 0;
}

bool CWndUsers::EditOneUser(ndb::CNdbUser& user, ndb::CNdbUser& values, int mode) const
{
    const ndb::CNdbUserList* users = GetUserList();
    // The dialog opens again with what was entered until the user cancels, or gives an address
    // that no other recipient has and that is valid or confirmed.
    for (;;)
    {
        CDlgUserAdd dialog(mode, const_cast<CWndUsers*>(this));
        dialog.m_user = values;
        SetAddress(dialog.m_user, EmailAddressFromAce);
        if (dialog.DoModal() != IDOK)
            return false;
        values = dialog.m_user;
        // The address is compared and stored in the form servers read; the dialog showed the
        // written form.
        SetAddress(values, EmailAddressToAce);
        const QString address = values.GetString(ndb::UserEmail);
        // The recipient being edited is passed, so its own address does not count as a duplicate.
        if (users && users->FindDuplicateAddress(address, &user))
        {
            AfxMessageBox(LoadAppString(15334), MB_ICONEXCLAMATION);
            continue;
        }
        if (!IsValidEmailAddress(address) && !AskYesNo(15335))
            continue;
        return true;
    }
}

LRESULT CWndUsers::OnAddUser(WPARAM, LPARAM)
{
    if (m_readOnly)
    {
        ShowReadOnlyMessage();
        return 0;
    }
    ndb::CNdbUserList* users = GetUserList();
    if (!users)
        return 0;
    auto user = std::make_unique<ndb::CNdbUser>();
    ndb::CNdbUser values;
    // values has no id, so the id the new recipient already carries is kept when values is copied
    // over it.
    values.RemoveField(ndb::UserId);
    if (!EditOneUser(*user, values, CDlgUserAdd::ModeAdd))
        return 0;
    const QString id = user->GetString(ndb::UserId);
    *user = values;
    user->SetField(ndb::UserId, ndb::CNdbFieldValue(id));
    ndb::CNdbUser* added = user.get();
    {
        // The lock covers only the change to the document, not the row and redraw that follow.
        const auto lock = m_context->WriteDocument();
        users->AddUser(std::move(user));
    }
    AddRow(added, false);
    ApplyFilter(false);
    NotifyDocumentChanged();
    return 0;
}

LRESULT CWndUsers::OnUserProperties(WPARAM, LPARAM)
{
    if (m_readOnly)
    {
        ShowReadOnlyMessage();
        return 0;
    }
    SelectedUsers selected;
    GetSelectedUsers(selected);
    if (selected.empty())
        return 0;
    // Starts from the first selected recipient and drops every field on which any other selected
    // recipient differs, so the dialog shows only shared values. The ids to drop are collected
    // first and removed afterwards, outside the loop over the fields.
    ndb::CNdbUser values = *selected.begin()->second;
    for (const auto& [row, user] : selected)
    {
        std::vector<int> differing;
        for (const auto& [id, value] : values.GetFields())
        {
            if (!SameValue(values, *user, id))
                differing.push_back(id);
        }
        for (int id : differing)
            values.RemoveField(id);
    }
    // The id is restored after the assignment, so the edit never changes it.
    values.RemoveField(ndb::UserId);
    if (selected.size() == 1)
    {
        auto& [row, user] = *selected.begin();
        if (!EditOneUser(*user, values, CDlgUserAdd::ModeEditOne))
            return 0;
        const QString id = user->GetString(ndb::UserId);
        {
            const auto lock = m_context->WriteDocument();
            *user = values;
            user->SetField(ndb::UserId, ndb::CNdbFieldValue(id));
        }
        SetRowCells(*row);
    }
    else
    {
        CDlgUserAdd dialog(CDlgUserAdd::ModeEditSeveral, this);
        dialog.m_user = values;
        if (dialog.DoModal() != IDOK)
            return 0;
        const auto lock = m_context->WriteDocument();
        for (auto& [row, user] : selected)
        {
            // Only the fields the dialog returns are set. A colour label applied as none is
            // removed from each recipient.
            for (const auto& [id, value] : dialog.m_user.GetFields())
                user->SetField(id, value);
            if (dialog.IsColorApplied() &&
                dialog.m_user.GetFields().find(ndb::UserColorLabel) == dialog.m_user.GetFields().end())
                user->RemoveField(ndb::UserColorLabel);
            SetRowCells(*row);
        }
    }
    InvalidateRows();
    m_list.UpdateWindow();
    NotifyDocumentChanged();
    return 0;
}

bool CWndUsers::DeleteSelectedUsers(const SelectedUsers& selected)
{
    ndb::CNdbUserList* users = GetUserList();
    if (!users)
        return false;
    std::set<const ndb::CNdbUser*> doomed;
    for (const auto& [row, user] : selected)
        doomed.insert(user);
    // The keys go on from the row that takes the place of the current one.
    const int current = m_list.GetCurrentRow();
    m_list.SetCurrentRow(-1);
    {
        const auto lock = m_context->WriteDocument();
        // Rebuilding the list from the detached recipients keeps the others in their order.
        for (auto& user : users->DetachAll())
        {
            if (doomed.count(user.get()) == 0)
                users->AddUser(std::move(user));
        }
    }
    std::vector<CKVListRow*> kept;
    kept.reserve(m_list.m_rows.size());
    for (CKVListRow* row : m_list.m_rows)
    {
        if (selected.count(row) != 0)
            delete row;
        else
            kept.push_back(row);
    }
    m_list.m_rows.swap(kept);
    ApplyFilter(false);
    m_list.SetCurrentRow(std::min(current, m_list.GetRowCount() - 1));
    // True when anything was selected to delete.
    return !selected.empty();
}

// Returns false without a message when nothing is selected; with a selection on a read-only page
// it shows the message.
bool CWndUsers::GetSelectionToChange(SelectedUsers& selected)
{
    GetSelectedUsers(selected);
    if (selected.empty())
        return false;
    if (m_readOnly)
        ShowReadOnlyMessage();
    return !m_readOnly;
}

LRESULT CWndUsers::OnDeleteUsers(WPARAM, LPARAM)
{
    SelectedUsers selected;
    if (!GetSelectionToChange(selected) || !AskYesNo(selected.size() == 1 ? 15378 : 15336))
        return 0;
    DeleteSelectedUsers(selected);
    NotifyDocumentChanged();
    return 0;
}

LRESULT CWndUsers::OnClearSendStatus(WPARAM, LPARAM)
{
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    if (!newsletter)
        return 0;
    SelectedUsers selected;
    if (!GetSelectionToChange(selected) || !AskYesNo(selected.size() == 1 ? 15379 : 15337))
        return 0;
    // The record of the sends takes the clear with the newsletter's save: a clear thrown
    // away with the document mails nobody.
    std::vector<ndb::CNdbNewsletter::RecipientWord> cleared;
    // Each cleared send is named by its address.
    for (const auto& [row, user] : selected)
        cleared.push_back({.address = user->GetString(ndb::UserEmail)});
    {
        const auto lock = m_context->WriteDocument();
        newsletter->TellRecipients(cleared);
    }
    // The rows are rebuilt so that their status column reads the log again.
    for (const auto& [row, user] : selected)
        SetRowCells(*row);
    InvalidateRows();
    NotifyDocumentChanged();
    return 0;
}

void CWndUsers::CopyUsers(const SelectedUsers& selected)
{
    // The visible order, which the user sees, rather than the order of the row objects.
    ndb::CNdbUserList copies;
    // The recipients are copied; the list keeps the originals.
    for (int i = 0; i < m_list.GetRowCount(); ++i)
    {
        CKVListRow* row = m_list.GetRow(i);
        if (selected.count(row) != 0)
            copies.AddUser(std::make_unique<ndb::CNdbUser>(*static_cast<ndb::CNdbUser*>(row->m_data)));
    }
    CopyUsersToClipboard(copies);
}

LRESULT CWndUsers::OnCut(WPARAM, LPARAM)
{
    SelectedUsers selected;
    GetSelectedUsers(selected);
    if (selected.empty())
    {
        AfxMessageBox(LoadAppString(15338), MB_ICONEXCLAMATION);
        return 0;
    }
    if (!AskYesNo(15339))
        return 0;
    // Read-only is checked only after the user has confirmed.
    if (m_readOnly)
    {
        ShowReadOnlyMessage();
        return 0;
    }
    CopyUsers(selected);
    DeleteSelectedUsers(selected);
    NotifyDocumentChanged();
    return 0;
}

LRESULT CWndUsers::OnCopy(WPARAM, LPARAM)
{
    SelectedUsers selected;
    GetSelectedUsers(selected);
    if (!selected.empty())
        CopyUsers(selected);
    return 0;
}

LRESULT CWndUsers::OnPaste(WPARAM, LPARAM)
{
    if (m_readOnly)
    {
        ShowReadOnlyMessage();
        return 0;
    }
    ndb::CNdbUserList pasted;
    TextRows table;
    ImportNotes notes;
    // The clipboard gives either recipients, put into pasted, or a table of text. The delimiter is
    // asked for through the dialog when needed.
    ReadUsersFromClipboard(
        table, pasted, [this](QChar& delimiter) { return CDlgUserImportCsvDelimiter::Ask(this, delimiter); });
    // A table of one address per row becomes recipients directly; any other table goes through the
    // mapping dialog.
    if (HoldsOneAddressPerRow(table))
        MakeUsersFromAddressRows(table, pasted, notes);
    else
        CUserImport().Import(pasted, table, notes);
    // With nothing pasted and no unread lines, the merge returns without a message.
    MergeImportedUsers(pasted, notes);
    NotifyDocumentChanged();
    return 0;
}

bool CWndUsers::ImportFromDocumentFile(int source, ndb::CNdbUserList& imported)
{
    const bool newsletterFile = source == CDlgUserImportSelect::SourceNewsletter;
    const QString filter = LoadAppString(15340) + (newsletterFile ? QStringLiteral(" (*.kvnl)|*.kvnl||")
                                                                  : QStringLiteral(" (*.kvmg)|*.kvmg||"));
    CFileDialog dialog(true, QString(), GetSettingFolder(QStringLiteral("SavePath_Create")),
                       OFN_EXPLORER | OFN_ENABLESIZING, filter, this);
    if (dialog.DoModal() != IDOK)
        return false;
    // The file is loaded into a local document, and its recipients are moved into imported.
    ndb::CNdbNewsletter newsletter;
    ndb::CNdbMailGroup list;
    const bool loaded =
        newsletterFile ? newsletter.Load(dialog.GetPathName()) : list.Load(dialog.GetPathName());
    if (!loaded)
    {
        AfxMessageBox(LoadAppString(15341), MB_ICONEXCLAMATION);
        return false;
    }
    ndb::CNdbUserList& users = newsletterFile ? newsletter.Users() : list.Users();
    if (users.GetCount() == 0)
    {
        AfxMessageBox(LoadAppString(15342), MB_ICONINFORMATION);
        return false;
    }
    for (auto& user : users.DetachAll())
        imported.AddUser(std::move(user));
    return true;
}

bool CWndUsers::ImportFromTextFile(ndb::CNdbUserList& imported, ImportNotes& notes)
{
    CFileDialog dialog(true, QString(), QString(), OFN_EXPLORER | OFN_ENABLESIZING,
                       LoadAppString(15343) + QStringLiteral(" (*.csv;*.txt)|*.csv; *.txt||"), this);
    if (dialog.DoModal() != IDOK)
        return false;
    QFile file(dialog.GetPathName());
    // A file larger than the row reader's limit is refused with the same message as one that
    // cannot be opened.
    if (!file.open(QIODevice::ReadOnly) || file.size() > TextRowLimits::MaxBytes)
    {
        AfxMessageBox(LoadAppString(15341), MB_ICONEXCLAMATION);
        return false;
    }
    // The rows are kept as places in the text, not as texts: a file may have a hundred thousand.
    const QString text = DecodeImportText(file.readAll());
    QChar delimiter;
    // A cancelled delimiter choice returns true with nothing imported. The merge then returns
    // without a message.
    if (!ChooseDelimiter(
            text, [this](QChar& chosen) { return CDlgUserImportCsvDelimiter::Ask(this, chosen); }, delimiter))
        return true;
    CTextRowViews rows;
    // Read fails when the text has more cells than the reader allows.
    if (!rows.Read(text, delimiter))
    {
        AfxMessageBox(LoadAppString(TooManyCellsText), MB_ICONEXCLAMATION);
        return false;
    }
    CUserImport().Import(imported, rows, notes);
    return true;
}

LRESULT CWndUsers::OnImport(WPARAM, LPARAM)
{
    if (m_readOnly)
    {
        ShowReadOnlyMessage();
        return 0;
    }
    if (!GetUserList())
        return 0;
    CDlgUserImportSelect select(this);
    if (select.DoModal() != IDOK)
        return 0;
    ndb::CNdbUserList imported;
    ImportNotes notes;
    switch (select.m_source)
    {
    case CDlgUserImportSelect::SourceNewsletter:
    case CDlgUserImportSelect::SourceMailingList:
        if (!ImportFromDocumentFile(select.m_source, imported))
            return 0;
        break;
    case CDlgUserImportSelect::SourceAddressBook:
        // When the address book import fails, the main window is brought back to the top before
        // returning.
        if (!CKVImportOutlook(this).Import(imported, notes))
        {
            ActivateMainWindow();
            return 0;
        }
        break;
    default:
        if (!ImportFromTextFile(imported, notes))
            return 0;
        break;
    }
    MergeImportedUsers(imported, notes);
    NotifyDocumentChanged();
    return 0;
}

void CWndUsers::MergeImportedUsers(ndb::CNdbUserList& imported, const ImportNotes& notes)
{
    ndb::CNdbUserList* users = GetUserList();
    // Unread lines alone still produce a summary, even with no recipients to add.
    if (!users || (imported.GetCount() == 0 && notes.unreadLines.empty()))
        return;
    bool disable = false;
    if (imported.GetCount() != 0)
    {
        // The filter dialog is shown only when there are recipients. Cancelling it drops the whole
        // import, and the dialog gives the disable choice.
        CDlgUserImportFilter filter(imported, this);
        if (filter.DoModal() != IDOK)
            return;
        disable = filter.IsDisableChosen();
    }
    CUserMerge merge(*users, disable);
    {
        const auto lock = m_context->WriteDocument();
        merge.Merge(imported, notes);
    }
    // When anything was added, the visible checks are cleared and the new rows are checked, so the
    // selection becomes exactly the new recipients.
    if (!merge.GetAddedUsers().empty())
    {
        for (int i = 0; i < m_list.GetRowCount(); ++i)
            m_list.GetRow(i)->m_checked = false;
    }
    for (ndb::CNdbUser* user : merge.GetAddedUsers())
        AddRow(user, true);
    // Rows of list recipients that the merge disabled are rebuilt to show it.
    const std::set<const void*> updated(merge.GetUpdatedUsers().begin(), merge.GetUpdatedUsers().end());
    for (CKVListRow* row : m_list.m_rows)
    {
        if (updated.count(row->m_data) != 0)
            SetRowCells(*row);
    }
    ApplyFilter(false);
    UpdateStatusLine();
    ActivateMainWindow();
    AfxMessageBox(merge.GetSummaryText(), merge.GetSummaryIcon());
}

LRESULT CWndUsers::OnSelectAll(WPARAM, LPARAM)
{
    // Only the rows the filter shows are checked.
    for (int i = 0; i < m_list.GetRowCount(); ++i)
        m_list.GetRow(i)->m_checked = true;
    InvalidateRows();
    UpdateStatusLine();
    return 0;
}

LRESULT CWndUsers::OnHelp(WPARAM, LPARAM)
{
    SendToMainWindow(UM_SHOW_HELP, HelpTopic);
    return 0;
}

void CWndUsers::OnUpdateChanging(CCmdUI* cmdUI)
{
    cmdUI->Enable(!m_readOnly);
}

void CWndUsers::OnUpdateDynamicUpdate(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_readOnly);
}
