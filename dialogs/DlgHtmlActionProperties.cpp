/*
 * Edits a link's target: the kind (URL, bookmark, web view, unsubscribe or no link), an address
 * split into a protocol box and the rest, a bookmark chosen from m_bookmarkNames, and how to
 * unsubscribe. OnInitDialog first splits the protocol off m_address and fills the protocol box.
 * FillBookmarks may then change the kind and the address. Only after that are the members pushed
 * to the controls. UpdateControls enables controls by kind. OnOK puts the protocol back in front,
 * checks the address and turns the chosen bookmark row back into its name.
 */
#include "dialogs/DlgHtmlActionProperties.h"

#include "dialogs/LinkAddress.h"
#include "dialogs/ShowHelp.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/Button.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/HtmlActionProperties.h"

namespace
{
constexpr quint32 RefusedSchemeText = 10950;

// The protocol list's entries; the item data is the position.
const char* const Protocols[] = {"", "http://", "https://", "ftp://", "mailto:"};
// Positions in Protocols; they are also the protocol box's item data.
constexpr int NoProtocol = 0;
constexpr quint32 NoProtocolText = 10506;
constexpr int Http = 1;
} // namespace

const MessageMap* CDlgHtmlActionProperties::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(BN_CLICKED, IDC_URL, &CDlgHtmlActionProperties::OnKindClicked),
        OnControl(BN_CLICKED, IDC_BOOKMARK, &CDlgHtmlActionProperties::OnKindClicked),
        OnControl(BN_CLICKED, IDC_WEB_VIEW, &CDlgHtmlActionProperties::OnKindClicked),
        OnControl(BN_CLICKED, IDC_UNSUBSCRIBE, &CDlgHtmlActionProperties::OnKindClicked),
        OnControl(BN_CLICKED, IDC_NO_LINK, &CDlgHtmlActionProperties::OnKindClicked),
        OnControl(BN_CLICKED, IDC_BY_EMAIL, &CDlgHtmlActionProperties::OnUnsubscribeClicked),
        OnControl(BN_CLICKED, IDC_AUTOMATIC, &CDlgHtmlActionProperties::OnUnsubscribeClicked),
        OnCommand(IDC_HELP, &CDlgHtmlActionProperties::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgHtmlActionProperties::CDlgHtmlActionProperties(CWnd* parent) : CDialog(IDD_HTML_ACTION_PROPERTIES, parent)
{
}

CDlgHtmlActionProperties::~CDlgHtmlActionProperties()
{
    DestroyWindow();
}

void CDlgHtmlActionProperties::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_BOOKMARKS, m_bookmarks);
    DDX_Control(dx, IDC_PROTOCOLS, m_protocols);
    DDX_Control(dx, IDC_ACTION_ADDRESS, m_addressEdit);
    DDX_Radio(dx, IDC_URL, m_kind);
    DDX_Radio(dx, IDC_BY_EMAIL, m_unsubscribeKind);
    DDX_Text(dx, IDC_ACTION_ADDRESS, m_address);
}

bool CDlgHtmlActionProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The protocol box must be filled first, because FillBookmarks may select its no-protocol
    // entry.
    ShowProtocol();
    FillBookmarks();
    DlgItem(IDC_WEB_VIEW).EnableWindow(m_webViewAvailable);
    // The web view radio is disabled, so a web view kind falls back to No Link.
    if (!m_webViewAvailable && m_kind == KindWebView)
        m_kind = KindNoLink;
    // Pushes the adjusted members to the controls; UpdateControls then reads them back before it
    // enables controls.
    UpdateData(false);
    UpdateControls();
    // A web address is typed at once: the focus stays where UpdateControls put it.
    return m_kind != KindUrl;
}

void CDlgHtmlActionProperties::ShowProtocol()
{
    // The entry without a protocol says so, for the eye and the ear alike.
    for (int i = 0; i < int(std::size(Protocols)); ++i)
        m_protocols.SetItemData(m_protocols.AddString(i == NoProtocol ? LoadAppString(NoProtocolText)
                                                                      : QLatin1String(Protocols[i])),
                                i);
    int protocol = m_address.isEmpty() ? Http : NoProtocol;
    for (int i = Http; i < int(std::size(Protocols)); ++i)
    {
        if (m_address.startsWith(QLatin1String(Protocols[i]), Qt::CaseInsensitive))
        {
            m_address.remove(0, qsizetype(qstrlen(Protocols[i])));
            protocol = i;
        }
    }
    // An address of its own kind (relative, "#name", another scheme) is shown whole, with the
    // empty entry, so that OK gives it back as it was.
    m_protocols.SetCurSel(protocol);
}

void CDlgHtmlActionProperties::FillBookmarks()
{
    // Without bookmarks, the list and its radio are off and a bookmark kind becomes URL. A
    // bookmark name from before is then kept as a "#name" address with no protocol.
    if (m_bookmarkNames.isEmpty())
    {
        m_bookmarks.EnableWindow(false);
        DlgItem(IDC_BOOKMARK).EnableWindow(false);
        if (m_kind == KindBookmark)
            m_kind = KindUrl;
        if (m_address.isEmpty() && !m_bookmarkName.isEmpty())
        {
            m_address = u'#' + m_bookmarkName;
            m_protocols.SetCurSel(NoProtocol);
        }
        return;
    }
    int selected = 0;
    for (int i = 0; i < m_bookmarkNames.size(); ++i)
    {
        m_bookmarks.SetItemData(m_bookmarks.AddString(m_bookmarkNames.at(i)), i);
        // The names are compared without case. When no name matches, row 0 is selected.
        if (m_bookmarkNames.at(i).compare(m_bookmarkName, Qt::CaseInsensitive) == 0)
            selected = i;
    }
    m_bookmarks.SetCurSel(selected);
}

void CDlgHtmlActionProperties::UpdateControls()
{
    // Reads the radios first, so the enabling follows the kind just clicked.
    UpdateData(true);
    const bool hasBookmarks = !m_bookmarkNames.isEmpty();
    m_addressEdit.EnableWindow(m_kind == KindUrl);
    m_protocols.EnableWindow(m_kind == KindUrl);
    m_bookmarks.EnableWindow(hasBookmarks && m_kind == KindBookmark);
    DlgItem(IDC_BY_EMAIL).EnableWindow(m_kind == KindUnsubscribe);
    DlgItem(IDC_AUTOMATIC).EnableWindow(m_kind == KindUnsubscribe);
    if (m_kind == KindUrl)
        m_addressEdit.SetFocus();
}

LRESULT CDlgHtmlActionProperties::OnKindClicked(WPARAM, LPARAM)
{
    UpdateControls();
    return 0;
}

LRESULT CDlgHtmlActionProperties::OnUnsubscribeClicked(WPARAM, LPARAM)
{
    // Keeps m_unsubscribeKind in step with the radios; no control depends on it.
    UpdateData(true);
    return 0;
}

void CDlgHtmlActionProperties::OnOK()
{
    if (!UpdateData(true))
        return;
    if (m_kind == KindUrl)
    {
        // A scheme the user typed is kept as typed, without a second one in front.
        const int protocol = m_protocols.GetCurSel();
        if (protocol > NoProtocol && LinkScheme(m_address).isEmpty())
            m_address = QLatin1String(Protocols[m_protocols.GetItemData(protocol)]) + m_address;
        if (!IsAllowedLinkAddress(m_address))
        {
            AfxMessageBox(LoadAppString(RefusedSchemeText), MB_ICONEXCLAMATION);
            // The edit now shows the address with its scheme, so the next OK finds the scheme and
            // does not add it again.
            UpdateData(false);
            m_addressEdit.SetFocus();
            return;
        }
    }
    if (m_kind == KindBookmark && m_bookmarks.GetCurSel() >= 0)
        m_bookmarkName = m_bookmarkNames.value(int(m_bookmarks.GetItemData(m_bookmarks.GetCurSel())));
    EndDialog(IDOK);
}

LRESULT CDlgHtmlActionProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_HTML_ACTION_PROPERTIES);
    return 0;
}
