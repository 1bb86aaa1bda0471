/*
 * Shows the open mailing list's recipients in a panel with rounded corners, and handles the list's
 * settings and the update of a dynamic list. Commands go first to the recipient control, then to
 * the view's message map. The settings and update commands write the document under its write lock
 * and then tell the main window with ID_CURBASE_CHANGED. A dynamic list's recipients are replaced
 * only by a complete answer, fetched on a worker thread behind a wait window.
 */
#include "app/ViewMailGroup.h"

#include "app/KVContext.h"
#include "app/PanelPainting.h"
#include "controls/CommandIds.h"
#include "controls/DlgBackgroundWait.h"
#include "ndb/NdbMailGroup.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WndClass.h"
#include "recipients/DlgMailGroupSettings.h"
#include "recipients/DynamicListReply.h"
#include "services/QorxInstaller.h"
#include "x2/X2Validator.h"

namespace
{
constexpr quint32 TypeChangeQuestion = 14602;
constexpr quint32 ConnectingText = 14600;
constexpr quint32 RetrievingText = 14601;
constexpr quint32 UpdateFailedText = 14603;

bool IsDynamic(const ndb::CNdbMailGroup& list)
{
    // A list without a kind field counts as normal.
    return list.GetInt(ndb::MailGroupKind, ndb::NdbMailGroupNormal) == ndb::NdbMailGroupDynamic;
}
} // namespace

const MessageMap* CViewMailGroup::GetMessageMap() const
{
    // The update command and Refresh run the same handler.
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CViewMailGroup::OnPaint),
        OnMessage(WM_SIZE, &CViewMailGroup::OnSize),
        OnCommand(ID_MAILING_LIST_UPDATE, &CViewMailGroup::OnUpdateDynamicList),
        OnCommand(ID_REFRESH, &CViewMailGroup::OnUpdateDynamicList),
        OnCommand(ID_MAILING_LIST_SETTINGS, &CViewMailGroup::OnSettings),
    };
    static const MessageMap map{CViewBase::GetMessageMap(), entries};
    return &map;
}

CViewMailGroup::CViewMailGroup(CKVContext* context) : m_context(context), m_users(context, 1) {}

CViewMailGroup::~CViewMailGroup()
{
    DestroyWindow();
}

bool CViewMailGroup::Create(CWnd* parent, const CRect& rect)
{
    if (!CWnd::Create(AfxRegisterWndClass(0), QString(), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect,
                      parent, ViewId))
        return false;
    // The recipient control is created as a child here; OnSize places nothing until it exists.
    m_users.Create(this);
    m_corner.LoadFromResource(CornerImage);
    return true;
}

void CViewMailGroup::OnDocumentChanged()
{
    const ndb::CNdbMailGroup* list = m_context->GetOpenMailingList();
    m_users.ShowWindow(list ? SW_SHOW : SW_HIDE);
    // A list marked to update on open is updated at once, through the same command the menu sends,
    // before the rows are reloaded.
    if (list && list->GetBool(ndb::MailGroupAutoUpdate, false))
        SendMessage(WM_COMMAND, ID_MAILING_LIST_UPDATE, 0);
    m_users.ReloadRows();
    Invalidate();
}

bool CViewMailGroup::OnCmdMsg(UINT id, UINT code)
{
    // A visible recipient control gets the command first; only what it does not handle reaches the
    // view's own map.
    if (m_users.IsWindow() && m_users.IsWindowVisible() && m_users.OnCmdMsg(id, code))
        return true;
    return CViewBase::OnCmdMsg(id, code);
}

LRESULT CViewMailGroup::OnSettings(WPARAM, LPARAM)
{
    ndb::CNdbMailGroup* list = m_context->GetOpenMailingList();
    if (!list)
        return 0;
    CDlgMailGroupSettings dialog(this);
    dialog.m_connected = list->GetBool(ndb::MailGroupDynamicOn, false);
    dialog.m_user = list->GetString(ndb::MailGroupSite200);
    dialog.m_password = list->GetString(ndb::MailGroupSite210);
    dialog.m_siteId = list->GetString(ndb::MailGroupSite10);
    dialog.m_siteName = list->GetString(ndb::MailGroupSite230);
    dialog.m_siteAddress = list->GetString(ndb::MailGroupSite250);
    dialog.m_serviceAddress = list->GetString(ndb::MailGroupSite251);
    dialog.m_listId = list->GetString(ndb::MailGroupServerList270);
    dialog.m_listName = list->GetString(ndb::MailGroupServerList271);
    dialog.m_updateOnOpen = list->GetBool(ndb::MailGroupAutoUpdate, false) ? 1 : 0;
    dialog.m_listType = IsDynamic(*list) ? 1 : 0;
    // Measured on the list as it was before the dialog: only a normal list that has recipients
    // leads to the question below.
    const bool hadRecipients = !IsDynamic(*list) && list->Users().GetCount() > 0;
    if (dialog.DoModal() != IDOK)
        return 0;
    const bool dynamic = dialog.m_listType == 1;
    // Switching such a list to dynamic replaces its recipients with the update below, so the
    // change is made only after a Yes.
    if (hadRecipients && dynamic && AfxMessageBox(LoadAppString(TypeChangeQuestion), MB_YESNO) != IDYES)
        return 0;
    {
        // The write lock lasts for this block only; the update below takes the lock again itself.
        const auto lock = m_context->WriteDocument();
        list->SetField(ndb::MailGroupKind, ndb::CNdbFieldValue(ndb::NdbValueMailGroupKind, dynamic ? 1 : 0));
        list->SetField(ndb::MailGroupDynamicOn, ndb::CNdbFieldValue(ndb::NdbValueBool, dialog.m_connected));
        if (dialog.m_connected)
        {
            const std::pair<int, QString> texts[] = {
                {ndb::MailGroupSite10, dialog.m_siteId},
                {ndb::MailGroupSite230, dialog.m_siteName},
                {ndb::MailGroupSite250, dialog.m_siteAddress},
                {ndb::MailGroupSite200, dialog.m_user},
                {ndb::MailGroupSite210, dialog.m_password},
                {ndb::MailGroupSite251, dialog.m_serviceAddress},
                {ndb::MailGroupServerList270, dialog.m_listId},
                {ndb::MailGroupServerList271, dialog.m_listName},
            };
            for (const auto& [field, text] : texts)
                list->SetField(field, ndb::CNdbFieldValue(text));
            list->SetField(ndb::MailGroupAutoUpdate,
                           ndb::CNdbFieldValue(ndb::NdbValueBool, dialog.m_updateOnOpen != 0));
        }
        else
        {
            // Without a connection the four site fields are removed, while the user, password and
            // list fields are left as they are.
            for (int field :
                 {ndb::MailGroupSite10, ndb::MailGroupSite230, ndb::MailGroupSite250, ndb::MailGroupSite251})
                list->RemoveField(field);
        }
    }
    // A normal list only reloads its rows. A dynamic one is fetched at once, and a failed fetch is
    // reported while the new settings stay.
    if (!dynamic)
        m_users.ReloadRows();
    else if (!UpdateDynamicList())
        AfxMessageBox(LoadAppString(UpdateFailedText), MB_ICONEXCLAMATION);
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, ID_CURBASE_CHANGED, 0);
    return 0;
}

LRESULT CViewMailGroup::OnUpdateDynamicList(WPARAM, LPARAM)
{
    const ndb::CNdbMailGroup* list = m_context->GetOpenMailingList();
    if (!list || !IsDynamic(*list))
        return 0;
    if (UpdateDynamicList())
    {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, ID_CURBASE_CHANGED, 0);
    }
    else
    {
        AfxMessageBox(LoadAppString(UpdateFailedText), MB_ICONEXCLAMATION);
    }
    return 0;
}

bool CViewMailGroup::UpdateDynamicList()
{
    ndb::CNdbMailGroup* list = m_context->GetOpenMailingList();
    if (!list)
        return false;
    // Without a service address there is nothing to ask, and the update fails.
    const QString service = list->GetString(ndb::MailGroupSite251);
    if (service.isEmpty())
        return false;
    const QString query = BuildDynamicListQuery(service, list->GetString(ndb::MailGroupSite200),
                                                list->GetString(ndb::MailGroupSite210),
                                                list->GetString(ndb::MailGroupServerList270));
    // The site may be slow or silent: it is asked on a worker under a window whose Abort gives up
    // at once, and the list changes only with a whole answer.
    CDlgBackgroundWait wait(this, LoadAppString(ConnectingText), LoadAppString(RetrievingText));
    // The lambda holds only the query, built on this thread, so the worker never touches the
    // document.
    const std::optional<std::shared_ptr<ndb::CNdbUserList>> subscribers =
        wait.Run<std::shared_ptr<ndb::CNdbUserList>>(
            [query](BackgroundProgress&) -> std::shared_ptr<ndb::CNdbUserList>
            {
                CX2Validator reply;
                auto read = std::make_shared<ndb::CNdbUserList>();
                // A failed fetch or an unreadable reply returns null, which leaves the list
                // untouched.
                if (CQorxInstaller().FetchXml(reply, query) != QorxResult::Success ||
                    !ReadDynamicListReply(reply, *read))
                    return nullptr;
                return read;
            });
    // An empty optional (the wait was abandoned) and a null answer both leave the recipients as
    // they were.
    if (!subscribers || !*subscribers)
        return false;
    {
        const auto lock = m_context->WriteDocument();
        // Recipients are replaced as a whole under the lock: every old one is deleted, then each
        // fetched one is moved in.
        list->Users().DeleteAll();
        for (auto& user : (*subscribers)->DetachAll())
            list->Users().AddUser(std::move(user));
    }
    m_users.ReloadRows();
    return true;
}

LRESULT CViewMailGroup::OnSize(WPARAM, LPARAM)
{
    // Default processing runs first; before the recipient control exists there is nothing to
    // place.
    Default();
    if (!m_users.IsWindow())
        return 0;
    CRect client;
    GetClientRect(&client);
    // The control is inset by half a corner image. With a 16×12 corner, a=8 and b=6, so it keeps 8
    // pixels from the left and right borders, 6 from the bottom, and only the margin at the top.
    const int a = m_corner.GetWidth() / 2;
    const int b = m_corner.GetHeight() / 2;
    const CRect place(client.left + m_margins.left + a, client.top + m_margins.top,
                      client.right - m_margins.right - a, client.bottom - m_margins.bottom - b);
    m_users.MoveWindow(place.left, place.top, place.Width(), place.Height());
    return 0;
}

LRESULT CViewMailGroup::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The layer sends no WM_ERASEBKGND: the background is filled here.
    dc.FillSolidRect(client, BackgroundColor);
    // The panel is the client area less the margins. Its borders and then its four corners are
    // drawn over the filled background.
    const CRect panel(client.left + m_margins.left, client.top + m_margins.top,
                      client.right - m_margins.right, client.bottom - m_margins.bottom);
    PanelPainting::DrawBorders(dc, panel, m_corner.GetWidth() / 2, m_corner.GetHeight() / 2, FrameColor);
    for (const PanelPainting::Corner corner : {PanelPainting::TopLeft, PanelPainting::BottomLeft,
                                               PanelPainting::BottomRight, PanelPainting::TopRight})
        PanelPainting::DrawCorner(dc, m_corner, panel, corner, BackgroundColor);
    return 0;
}
