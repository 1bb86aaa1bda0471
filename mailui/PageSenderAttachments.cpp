/*
 * The Attachments page of the e-mail settings keeps an ordered list of attachment records in
 * m_attachments and shows one list row per record. Row i always shows m_attachments[i]. Add,
 * Delete and Move change the list and the vector at the same positions, and UpdateButtons enables
 * Delete, Up and Down from the selection mark. The sheet fills and takes m_attachments around the
 * dialog.
 */
#include "mailui/PageSenderAttachments.h"

#include "base/AppSettings.h"
#include "dialogs/ShowHelp.h"
#include "mailui/AttachmentFiles.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/PageSenderAttachments.h"

using namespace ndb;

namespace
{
constexpr quint32 FileNameText = 13200;
constexpr quint32 FileSizeText = 13201;
constexpr quint32 SizeFormat = 9403;
constexpr quint32 AddFailedText = 13103;
constexpr quint32 DeleteAttachmentQuestion = 13104;
// The size column gets this fixed width and the name column gets the rest of the client width.
constexpr int SizeColumnWidth = 120;

// Name of the setting that remembers the folder of the last files added.
const QString AttachmentFolderSetting = QStringLiteral("SavePath_Attachments");
} // namespace

const MessageMap* CPageSenderAttachments::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_ADD, &CPageSenderAttachments::OnAdd),
        OnCommand(IDC_DELETE, &CPageSenderAttachments::OnDelete),
        OnCommand(IDC_MOVE_UP, &CPageSenderAttachments::OnMoveUp),
        OnCommand(IDC_MOVE_DOWN, &CPageSenderAttachments::OnMoveDown),
        OnCommand(IDC_UPDATE, &CPageSenderAttachments::OnUpdate),
        OnNotify(LVN_ITEMCHANGED, &CPageSenderAttachments::OnItemChanged),
        OnNotify(PSN_HELP, &CPageSenderAttachments::OnNotifyHelp),
    };
    static const MessageMap map{CPropertyPage::GetMessageMap(), entries};
    return &map;
}

CPageSenderAttachments::CPageSenderAttachments() : CPropertyPage(IDD_PAGE_SENDER_ATTACHMENTS) {}

QString CPageSenderAttachments::SizeText(int bytes)
{
    // Sizes are shown in kilobytes plus one: 500 bytes shows 1, 1024 shows 2, and 0 shows 0.
    const int kilobytes = bytes > 0 ? bytes / 1024 + 1 : 0;
    return LoadAppString(SizeFormat).replace(QStringLiteral("%d"), QString::number(kilobytes));
}

void CPageSenderAttachments::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SENDER_ATTACHMENTS_LIST, m_list);
}

bool CPageSenderAttachments::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, LoadAppString(FileNameText), LVCFMT_LEFT, client.Width() - SizeColumnWidth);
    m_list.InsertColumn(1, LoadAppString(FileSizeText), LVCFMT_LEFT, SizeColumnWidth);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // Rows are inserted in vector order, which keeps row i matched to m_attachments[i].
    for (const auto& record : m_attachments)
        InsertRow(m_list.GetItemCount(), record.get(), false);
    UpdateButtons();
    return true;
}

void CPageSenderAttachments::InsertRow(int position, CNdbResource* record, bool select)
{
    const int row = m_list.InsertItem(position, record->GetString(ResourceFileName));
    m_list.SetItemText(row, 1, SizeText(record->GetInt(ResourceSize, 0)));
    // The item data holds the record's address. Delete and Move find records by row position
    // instead.
    m_list.SetItemData(row, UINT_PTR(record));
    if (!select)
        return;
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetSelectionMark(row);
}

void CPageSenderAttachments::UpdateButtons()
{
    const int mark = m_list.GetSelectionMark();
    const int count = m_list.GetItemCount();
    // With 3 rows, a mark of 0 disables Up and a mark of 2 disables Down. With no selection (-1),
    // all three buttons are off.
    DlgItem(IDC_DELETE).EnableWindow(mark >= 0);
    DlgItem(IDC_MOVE_UP).EnableWindow(mark > 0);
    DlgItem(IDC_MOVE_DOWN).EnableWindow(mark >= 0 && mark < count - 1);
}

LRESULT CPageSenderAttachments::OnAdd(WPARAM, LPARAM)
{
    AttachmentList added;
    switch (ChooseAttachmentFiles(this, GetSettingFolder(AttachmentFolderSetting), added))
    {
    case AttachmentChoice::Cancelled:
        return 0;
    case AttachmentChoice::Failed:
        AfxMessageBox(LoadAppString(AddFailedText), MB_OK | MB_ICONERROR);
        return 0;
    case AttachmentChoice::Added:
        break;
    }
    // Each row is inserted before its record moves into m_attachments. The address from get()
    // stays valid because moving a unique_ptr does not move the record. Only the first new row is
    // selected.
    for (size_t i = 0; i < added.size(); ++i)
    {
        InsertRow(m_list.GetItemCount(), added[i].get(), i == 0);
        m_attachments.push_back(std::move(added[i]));
    }
    if (!m_attachments.empty() && !added.empty())
    {
        // added keeps its size after its elements are moved, so this index finds the first new
        // record. A source of "C:/docs/a.pdf" stores "C:/docs/"; a source without '/' is stored
        // whole.
        const QString source = m_attachments[m_attachments.size() - added.size()]->GetString(ResourceSource);
        const qsizetype slash = source.lastIndexOf(u'/');
        WriteAppSettingString(HKEY_CURRENT_USER, AttachmentFolderSetting,
                              slash < 0 ? source : source.left(slash + 1));
    }
    UpdateButtons();
    return 0;
}

LRESULT CPageSenderAttachments::OnDelete(WPARAM, LPARAM)
{
    const int mark = m_list.GetSelectionMark();
    if (mark < 0)
        return 0;
    // The question is the loaded text, a space, the file name, and '?'.
    const QString question = LoadAppString(DeleteAttachmentQuestion) + u' ' +
                             m_attachments[size_t(mark)]->GetString(ResourceFileName) + u'?';
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    // The row and the record are removed at the same index, so later rows stay matched.
    m_list.DeleteItem(mark);
    m_attachments.erase(m_attachments.begin() + mark);
    // Clearing the mark disables Delete, Up and Down until a new row is selected.
    m_list.SetSelectionMark(-1);
    UpdateButtons();
    return 0;
}

void CPageSenderAttachments::Move(int from, int to)
{
    // Move(2, 1) removes row 2 and inserts it again, selected, at row 1. The vector entry then
    // moves the same way, so rows and records stay matched.
    CNdbResource* record = m_attachments[size_t(from)].get();
    m_list.DeleteItem(from);
    InsertRow(to, record, true);
    UpdateButtons();
    auto moved = std::move(m_attachments[size_t(from)]);
    m_attachments.erase(m_attachments.begin() + from);
    m_attachments.insert(m_attachments.begin() + to, std::move(moved));
}

LRESULT CPageSenderAttachments::OnMoveUp(WPARAM, LPARAM)
{
    const int mark = m_list.GetSelectionMark();
    if (mark > 0)
        Move(mark, mark - 1);
    return 0;
}

LRESULT CPageSenderAttachments::OnMoveDown(WPARAM, LPARAM)
{
    const int mark = m_list.GetSelectionMark();
    // The mark can go down only when it is at most count - 2, which means it is not the last row.
    if (mark >= 0 && mark <= m_list.GetItemCount() - 2)
        Move(mark, mark + 1);
    return 0;
}

LRESULT CPageSenderAttachments::OnUpdate(WPARAM, LPARAM)
{
    UpdateButtons();
    return 0;
}

LRESULT CPageSenderAttachments::OnItemChanged(WPARAM, LPARAM)
{
    // The button update is posted as a command, so it runs after the list has finished handling
    // its change.
    PostMessage(WM_COMMAND, IDC_UPDATE);
    return 0;
}

LRESULT CPageSenderAttachments::OnNotifyHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PAGE_SENDER_ATTACHMENTS);
    return 0;
}
