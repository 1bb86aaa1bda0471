/*
 * Builds the navigation pane. On creation it makes a group panel holding two tree tabs, one per
 * folder of the context's shortcut store, and each tab has two buttons that send File-menu
 * commands to the top-level window. The trees report clicks, drag starts, drops and context menus
 * back to this view as messages. Each message carries the group's control id in wParam and a tree
 * item pointer in lParam, and each item holds its store record in m_data. A store change (a move
 * by drop or a delete) is followed by RebuildTree, which replaces every item, and then by
 * SaveStore.
 */
#include "app/ViewNav.h"

#include "app/KVContext.h"
#include "app/ShortcutStore.h"
#include "base/TextHelpers.h"
#include "controls/CommandIds.h"
#include "controls/KVTreeTabCtrl.h"
#include "ndb/NdbShortcuts.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WinApp.h"

namespace
{
// Resource string ids read through LoadAppString. The two button labels serve both groups, and
// DeleteQuestion is formatted with the record's name.
constexpr UINT CreateText = 14700;
constexpr UINT OrganizeText = 14701;
constexpr UINT DeleteQuestion = 14702;
// What the header images of the two panels read.
constexpr UINT NewslettersCaption = 14703;
constexpr UINT MailingListsCaption = 14704;

// Image indexes a tree item uses for both its images: folders get FolderImage, links of kind
// NdbKindMailGroup get MailingListImage, and everything else gets NewsletterImage.
constexpr int FolderImage = 2;
constexpr int MailingListImage = 3;
constexpr int NewsletterImage = 0;

// A null item, such as a click on empty space, yields a null record; otherwise the result is the
// record AddItem stored in m_data.
ndb::CNdbBase* RecordOf(const CKVTreeItem* item)
{
    return item ? static_cast<ndb::CNdbBase*>(item->m_data) : nullptr;
}

CKVTreeItem* ItemOf(LPARAM lParam)
{
    return reinterpret_cast<CKVTreeItem*>(lParam);
}
} // namespace

// The table is built once and chained to CViewBase's map, so messages not listed here reach the
// base handlers.
const MessageMap* CViewNav::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CViewNav::OnCreate),
        OnMessage(WM_PAINT, &CViewNav::OnPaint),
        OnMessage(WM_SIZE, &CViewNav::OnSize),
        OnMessage(UM_TREE_CLICK, &CViewNav::OnTreeClick),
        OnMessage(UM_TREE_BEGIN_DRAG, &CViewNav::OnTreeBeginDrag),
        OnMessage(UM_TREE_DRAG_OVER, &CViewNav::OnTreeDragOver),
        OnMessage(UM_TREE_DROP, &CViewNav::OnTreeDrop),
        OnMessage(UM_TREE_CONTEXT_MENU, &CViewNav::OnTreeContextMenu),
    };
    static const MessageMap map{CViewBase::GetMessageMap(), entries};
    return &map;
}

CViewNav::CViewNav(CKVContext* context) : m_context(context) {}

CViewNav::~CViewNav()
{
    DestroyWindow();
}

LRESULT CViewNav::OnCreate(WPARAM, LPARAM)
{
    // The base creation runs first; if it returns -1, the window is refused before any child is
    // made.
    if (Default() == -1)
        return -1;
    // The panel must exist first, because CreateGroup parents each tree tab to it.
    m_groupPanel.Create(this);
    CreateGroup(NewsletterGroupId, 200, 285, NewslettersCaption, ID_FILE_CREATE_NEWSLETTER, 254,
                ID_FILE_ORGANIZE_NEWSLETTERS, 249);
    CreateGroup(MailingListGroupId, 250, 283, MailingListsCaption, ID_FILE_CREATE_MAILING_LIST, 251,
                ID_FILE_ORGANIZE_MAILING_LISTS, 253);
    return 0;
}

// The tab starts 1 pixel wide at the given height; OnSize later stretches the panel. The new tab
// is listed in m_panels before it is created, and that listing is what lets FindTreeTab find it by
// id.
CKVTreeTabCtrl* CViewNav::CreateGroup(UINT id, int height, UINT headerImage, UINT caption, UINT createCommand,
                                      UINT createIcon, UINT organizeCommand, UINT organizeIcon)
{
    auto* group = new CKVTreeTabCtrl;
    m_groupPanel.m_panels.push_back(group);
    group->Create(CRect(0, 0, 1, height), id, &m_groupPanel, headerImage, LoadAppString(caption));
    // The buttons are the File menu's commands.
    CWnd* mainWnd = GetTopLevelParent();
    group->AddTabButton(createCommand, createIcon, LoadAppString(CreateText), mainWnd);
    group->AddTabButton(organizeCommand, organizeIcon, LoadAppString(OrganizeText), mainWnd);
    // Without this, the tree's click, drag and menu messages would not reach this view's handlers.
    group->GetTree().m_notifyWnd = this;
    RebuildTree(FolderOfGroup(id), group, nullptr);
    return group;
}

LRESULT CViewNav::OnPaint(WPARAM, LPARAM)
{
    // The group panel covers the view.
    CPaintDC dc(this);
    return 0;
}

LRESULT CViewNav::OnSize(WPARAM, LPARAM lParam)
{
    // WM_SIZE packs the new client width in the low word of lParam and the height in the high
    // word; the panel fills the whole client area. The move is skipped while the panel has no
    // window.
    Default();
    if (m_groupPanel.IsWindow())
    {
        m_groupPanel.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam), true);
        m_groupPanel.UpdateWindow();
    }
    return 0;
}

CKVTreeTabCtrl* CViewNav::FindTreeTab(UINT id) const
{
    // Linear search by control id; an unknown id gives null, which every handler treats as nothing
    // to do.
    for (CKVTreeTabCtrl* group : m_groupPanel.m_panels)
    {
        if (group->GetDlgCtrlID() == id)
            return group;
    }
    return nullptr;
}

ndb::CNdbFolder* CViewNav::FolderOfGroup(UINT id) const
{
    ndb::CNdbShortcuts& shortcuts = m_context->GetShortcuts();
    // Any id other than NewsletterGroupId maps to the mailing-list folder, so an unknown id still
    // yields a folder.
    return id == NewsletterGroupId ? &shortcuts.Newsletters() : &shortcuts.MailingLists();
}

void CViewNav::RebuildTree(ndb::CNdbFolder* folder, CKVTreeTabCtrl* group, const ndb::CNdbBase* select)
{
    if (!folder || !group)
        return;
    // Both pointers into the old items are cleared before DeleteChildren frees those items.
    m_dragSource = nullptr;
    CKVTreeCtrl& tree = group->GetTree();
    tree.m_root.DeleteChildren();
    tree.m_selected = nullptr;
    for (const auto& item : folder->GetItems())
        AddItem(tree.m_root, item.get());
    // The selection is found by matching m_data against select. A record that is not in this
    // folder, or a null select, leaves nothing selected.
    tree.m_selected = select ? tree.m_root.FindByData(select) : nullptr;
    if (tree.m_selected)
        tree.EnsureVisible(tree.m_selected);
    // The item count changed, so the scroll range is recomputed before the repaint.
    tree.UpdateScrollRange();
    group->Invalidate();
    tree.Invalidate();
}

// Depth-first: a folder holding two links gives one folder item with two child items, in the
// store's order.
void CViewNav::AddItem(CKVTreeItem& parent, ndb::CNdbBase* record)
{
    auto* folder = dynamic_cast<ndb::CNdbFolder*>(record);
    int image = NewsletterImage;
    if (folder)
        image = FolderImage;
    else if (auto* link = dynamic_cast<ndb::CNdbShortcutLink*>(record);
             link && link->GetInt(ndb::ShortcutLinkType) == ndb::NdbKindMailGroup)
        image = MailingListImage;
    auto* item = new CKVTreeItem(record->GetName(), folder ? 1 : 0, image, image);
    item->m_data = record;
    parent.m_children.push_back(item);
    if (!folder)
        return;
    for (const auto& child : folder->GetItems())
        AddItem(*item, child.get());
}

// Returns 1 only when a shortcut was opened. A folder toggle, an unknown group, empty space or a
// record of another kind returns 0.
LRESULT CViewNav::OnTreeClick(WPARAM groupId, LPARAM lParam)
{
    CKVTreeTabCtrl* group = FindTreeTab(UINT(groupId));
    CKVTreeItem* item = ItemOf(lParam);
    ndb::CNdbBase* record = RecordOf(item);
    if (!group || !record)
        return 0;
    if (dynamic_cast<ndb::CNdbFolder*>(record))
    {
        CKVTreeCtrl& tree = group->GetTree();
        // Opening or closing changes the visible row count, hence the new scroll range.
        item->m_expanded = !item->m_expanded;
        tree.UpdateScrollRange();
        group->Invalidate();
        tree.Invalidate();
        if (item->m_expanded && item->GetChildCount() > 0)
        {
            // As much of the opened folder as fits, and the folder itself.
            tree.EnsureVisible(item->GetChild(item->GetChildCount() - 1));
            tree.EnsureVisible(item);
        }
        return 0;
    }
    // Only shortcut links open; any other record kind is ignored.
    if (record->GetKind() != ndb::NdbKindShortcutLink)
        return 0;
    // Opening rebuilds the trees: the item is gone afterwards.
    if (CWnd* mainWnd = GetTopLevelParent())
        mainWnd->SendMessage(UM_OPEN_SHORTCUT, 0, LPARAM(record));
    return 1;
}

// The drag is only remembered here; OnTreeDrop decides whether anything moves.
LRESULT CViewNav::OnTreeBeginDrag(WPARAM, LPARAM lParam)
{
    CKVTreeItem* item = ItemOf(lParam);
    if (!item)
        return 0;
    GetSafeHwnd()->window()->setCursor(LoadCursorResource(QStringLiteral("IDC_DRAGMOVE")));
    m_dragSource = item;
    return 0;
}

LRESULT CViewNav::OnTreeDragOver(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CViewNav::OnTreeDrop(WPARAM groupId, LPARAM lParam)
{
    // The cursor is reset before any early return, so a refused drop never leaves the drag cursor
    // showing.
    GetSafeHwnd()->window()->unsetCursor();
    CKVTreeTabCtrl* group = FindTreeTab(UINT(groupId));
    // The target is null for a drop on empty space or on a non-folder. The source must be a link,
    // so dragged folders never move.
    auto* target = dynamic_cast<ndb::CNdbFolder*>(RecordOf(ItemOf(lParam)));
    auto* link = dynamic_cast<ndb::CNdbShortcutLink*>(RecordOf(m_dragSource));
    if (!group || !target || !link)
        return 0;
    ndb::CNdbFolder* folder = FolderOfGroup(UINT(groupId));
    // A shortcut moves only within the tree it was dragged from.
    ndb::CNdbFolder* parent = folder->FindParentOf(link);
    if (!parent)
        return 0;
    // The link leaves its parent and goes into the target folder; the rebuild then selects it by
    // its record.
    target->AddItem(parent->DetachItem(link));
    RebuildTree(folder, group, link);
    SaveStore();
    return 0;
}

LRESULT CViewNav::OnTreeContextMenu(WPARAM groupId, LPARAM lParam)
{
    CKVTreeTabCtrl* group = FindTreeTab(UINT(groupId));
    if (!group)
        return 0;
    CKVTreeItem* item = ItemOf(lParam);
    const CPoint point = group->GetTree().GetMenuPoint();
    CMenu menu;
    // If the menu cannot be loaded, the handler does nothing.
    if (!menu.LoadMenu(ContextMenuId) || !menu.GetSubMenu(0))
        return 0;
    CMenu* popup = menu.GetSubMenu(0);
    // On empty space only Organize stays enabled, and the two item commands are also guarded
    // below.
    if (!item)
    {
        popup->EnableMenuItem(ID_NAV_OPEN, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
        popup->EnableMenuItem(ID_NAV_DELETE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    }
    const UINT chosen =
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, this);
    if (chosen == ID_NAV_DELETE && item)
        DeleteRecord(UINT(groupId), RecordOf(item));
    else if (chosen == ID_NAV_OPEN && item)
        OnTreeClick(groupId, lParam);
    else if (chosen == ID_NAV_ORGANIZE)
        if (CWnd* mainWnd = GetTopLevelParent())
            mainWnd->PostMessage(WM_COMMAND, groupId == NewsletterGroupId ? ID_FILE_ORGANIZE_NEWSLETTERS
                                                                          : ID_FILE_ORGANIZE_MAILING_LISTS);
    return 0;
}

// A null record, or one not found under the group's folder, returns at once, before any question
// is asked.
void CViewNav::DeleteRecord(UINT groupId, const ndb::CNdbBase* record)
{
    ndb::CNdbFolder* folder = FolderOfGroup(groupId);
    ndb::CNdbFolder* parent = record ? folder->FindParentOf(record) : nullptr;
    if (!parent)
        return;
    const QString question = FormatResourceText(LoadAppString(DeleteQuestion), {record->GetName()});
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return;
    // A folder goes with everything in it.
    parent->DeleteItem(record);
    // The tree is looked up again by id, since only the id is passed in.
    RebuildTree(folder, FindTreeTab(groupId), nullptr);
    SaveStore();
}

void CViewNav::SaveStore()
{
    // Saves the whole store, both groups, through a temporary CShortcutStore.
    CShortcutStore(m_context->GetShortcuts()).Save();
}
