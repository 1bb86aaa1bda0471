/*
 * A wizard property page that edits a site account's website address and FTP access. It loads the
 * fields from the account record in OnInitDialog and writes them back only when the page is left
 * with passing checks. The check uploads a test page by FTP and fetches it over HTTP from the
 * website address. If that fails, it searches the server's folders for one the site serves. A
 * probe then uploads small scripts to tell whether the server runs php or asp. All network work
 * runs on workers under wait windows: the lambdas capture copies of the fields and call static
 * helpers, so they touch nothing of the page.
 */
#include "servicesui/PageSiteAccountProperties1.h"

#include "base/INetFile.h"
#include "controls/DlgBackgroundWait.h"
#include "dialogs/ShowHelp.h"
#include "ndb/NdbSender.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/PageSiteAccountProperties1.h"
#include "services/FileSync.h"
#include "services/SiteAddress.h"
#include "servicesui/DlgFtpAdvanced.h"
#include "servicesui/SiteAccounts.h"

#include <atomic>

using namespace ndb;

namespace
{
constexpr quint32 AddressEmptyText = 10410;
constexpr quint32 NoFtpText = 10411;
constexpr quint32 CheckedText = 10412;
constexpr quint32 MismatchText = 10413;
constexpr quint32 NoListingText = 10414;
constexpr quint32 NoMatchText = 10415;
constexpr quint32 SearchTitleText = 10417;
constexpr quint32 CheckingFolderText = 10418;
constexpr quint32 CheckingSettingsText = 40301;
constexpr quint32 ProbingText = 40302;

// Text placed in the body of each test page; the folder counts as served only when the fetched
// body contains it.
const QString TestMarker = QStringLiteral("[kv test file]");
// Appended after each script's opening tag; the script runs when the response contains this text
// but not the probe's unprocessedTell.
const QString ProbeMarker = QStringLiteral("aaAAbbBBccCC4711");

// Numbers the test pages of the whole process.
std::atomic<int> testFileCounter{1};
} // namespace

const MessageMap* CPageSiteAccountProperties1::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_CHECK, &CPageSiteAccountProperties1::OnCheck),
        OnCommand(IDC_ADVANCED, &CPageSiteAccountProperties1::OnAdvanced),
        OnNotify(PSN_HELP, &CPageSiteAccountProperties1::OnNotifyHelp),
    };
    // Chained to the base page's map, so messages not listed here reach CPropertyPage.
    static const MessageMap map{CPropertyPage::GetMessageMap(), entries};
    return &map;
}

CPageSiteAccountProperties1::CPageSiteAccountProperties1(CNdbSender* account)
    : CPropertyPage(IDD_PAGE_SITE_ACCOUNT_PROPERTIES1), m_account(account)
{
}

bool CPageSiteAccountProperties1::OnInitDialog()
{
    m_websiteUrl = m_account->GetString(SenderSiteAddress);
    m_ftpServer = m_account->GetString(SenderFtpServer);
    m_ftpUser = m_account->GetString(SenderFtpUser);
    m_ftpPassword = m_account->GetString(SenderFtpPassword);
    m_ftpFolder = m_account->GetString(SenderFtpFolder);
    // Defaults used when the account lacks the field: port 21, 3 connections, passive mode, and
    // not verified.
    m_ftpPort = m_account->GetInt(SenderSiteNumber424, 21);
    m_connections = m_account->GetInt(SenderSiteNumber425, 3);
    m_passive = m_account->GetBool(SenderSiteSwitch426, true);
    m_publishFolder = m_account->GetString(SenderWebViewFolder);
    m_serverType = m_account->GetString(SenderSiteType);
    m_verified = m_account->GetBool(SenderSiteWebView, false);
    return CPropertyPage::OnInitDialog();
}

void CPageSiteAccountProperties1::DoDataExchange(CDataExchange* dx)
{
    // Only these four fields are edit controls on the page; folder, port, connections and mode
    // change only through the advanced dialog.
    DDX_TextTrimmed(dx, IDC_WEBSITE_URL, m_websiteUrl);
    DDX_TextTrimmed(dx, IDC_FTP_SERVER2, m_ftpServer);
    DDX_TextTrimmed(dx, IDC_FTP_USER, m_ftpUser);
    DDX_Text(dx, IDC_FTP_PASSWORD, m_ftpPassword);
}

bool CPageSiteAccountProperties1::OnSetActive()
{
    // As a wizard page, only Next is offered.
    if (CWnd* sheet = GetParent())
        sheet->SendMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
    // On later activations, the controls are refilled from the members, which the advanced dialog
    // or a found folder may have changed.
    if (!m_firstActivation)
        UpdateData(false);
    m_firstActivation = false;
    return CPropertyPage::OnSetActive();
}

bool CPageSiteAccountProperties1::OnKillActive()
{
    UpdateData(true);
    // Leaving is refused unless the quiet check passes and the probe gives a result; an empty
    // server type still lets the page go.
    if (!CheckPublishingSettings(true) || !ProbeServerType())
        return false;
    // An address typed without a scheme gets one from CSiteAddress::WithScheme, and the control
    // shows it before the address is stored.
    if (!m_websiteUrl.contains(QLatin1String("://")))
    {
        m_websiteUrl = CSiteAddress::WithScheme(m_websiteUrl);
        UpdateData(false);
    }
    // The account record is written only here, after every check has passed.
    StoreFields();
    return CPropertyPage::OnKillActive();
}

void CPageSiteAccountProperties1::StoreFields()
{
    m_account->SetField(SenderSiteAddress, CNdbFieldValue(m_websiteUrl));
    m_account->SetField(SenderFtpServer, CNdbFieldValue(m_ftpServer));
    m_account->SetField(SenderFtpUser, CNdbFieldValue(m_ftpUser));
    m_account->SetField(SenderFtpPassword, CNdbFieldValue(m_ftpPassword));
    m_account->SetField(SenderFtpFolder, CNdbFieldValue(m_ftpFolder));
    m_account->SetField(SenderSiteNumber424, CNdbFieldValue(NdbValueInt, m_ftpPort));
    m_account->SetField(SenderSiteNumber425, CNdbFieldValue(NdbValueInt, m_connections));
    m_account->SetField(SenderSiteSwitch426, CNdbFieldValue(NdbValueBool, m_passive));
    m_account->SetField(SenderWebViewFolder, CNdbFieldValue(m_publishFolder));
    m_account->SetField(SenderSiteType, CNdbFieldValue(m_serverType));
    m_account->SetField(SenderSiteWebView, CNdbFieldValue(NdbValueBool, m_verified));
}

bool CPageSiteAccountProperties1::OnQueryCancel()
{
    return SiteAccounts::ConfirmLeavingWizard();
}

LRESULT CPageSiteAccountProperties1::OnNotifyHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PAGE_SITE_ACCOUNT_PROPERTIES1);
    return 0;
}

LRESULT CPageSiteAccountProperties1::OnCheck(WPARAM, LPARAM)
{
    if (CheckPublishingSettings(false))
        ProbeServerType();
    return 0;
}

LRESULT CPageSiteAccountProperties1::OnAdvanced(WPARAM, LPARAM)
{
    UpdateData(true);
    CDlgFtpAdvanced dialog(this);
    dialog.m_websiteUrl = m_websiteUrl;
    dialog.m_ftpServer = m_ftpServer;
    dialog.m_ftpUser = m_ftpUser;
    dialog.m_ftpPassword = m_ftpPassword;
    dialog.m_ftpFolder = m_ftpFolder;
    dialog.m_ftpPort = m_ftpPort;
    dialog.m_connections = m_connections;
    // m_passive maps to the dialog's two connection types and back.
    dialog.m_connectionType = m_passive ? CDlgFtpAdvanced::Passive : CDlgFtpAdvanced::Active;
    if (dialog.DoModal() != IDOK)
        return 0;
    const bool passive = dialog.m_connectionType == CDlgFtpAdvanced::Passive;
    const bool same = dialog.m_websiteUrl == m_websiteUrl && dialog.m_ftpServer == m_ftpServer &&
                      dialog.m_ftpUser == m_ftpUser && dialog.m_ftpPassword == m_ftpPassword &&
                      dialog.m_ftpFolder == m_ftpFolder && dialog.m_ftpPort == m_ftpPort &&
                      dialog.m_connections == m_connections && passive == m_passive;
    // An unchanged dialog keeps m_verified as it was.
    if (same)
        return 0;
    // Any change to the access makes the earlier check void.
    m_verified = false;
    m_websiteUrl = dialog.m_websiteUrl;
    m_ftpServer = dialog.m_ftpServer;
    m_ftpUser = dialog.m_ftpUser;
    m_ftpPassword = dialog.m_ftpPassword;
    m_ftpFolder = dialog.m_ftpFolder;
    m_ftpPort = dialog.m_ftpPort;
    m_connections = dialog.m_connections;
    m_passive = passive;
    UpdateData(false);
    return 0;
}

QString CPageSiteAccountProperties1::TestedFolder() const
{
    // Backslashes become slashes, and one trailing slash is dropped; for example, "web\site\"
    // becomes "web/site".
    QString folder = m_ftpFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool CPageSiteAccountProperties1::CheckPublishingSettings(bool quiet)
{
    UpdateData(true);
    // Cleared first, so an empty address, a failure or an abort all leave the account unverified.
    m_verified = false;
    if (m_websiteUrl.isEmpty())
    {
        AfxMessageBox(LoadAppString(AddressEmptyText), MB_OK | MB_ICONEXCLAMATION);
        if (CWnd* edit = GetDlgItem(IDC_WEBSITE_URL))
            edit->SetFocus();
        return false;
    }
    enum class FirstCheck
    {
        NoFtp,
        Served,
        NotServed,
    };
    const CSiteAddress site(m_websiteUrl);
    // On the worker, the FTP login is tested first. Then the typed folder is tested against the
    // deepest path of the address.
    const std::optional<FirstCheck> first =
        WaitFor<FirstCheck>(CheckingSettingsText,
                            [ftp = Access(), folder = TestedFolder(), site](BackgroundProgress&)
                            {
                                if (!CFileSync::TestConnection(ftp.server, ftp.port, ftp.user, ftp.password))
                                    return FirstCheck::NoFtp;
                                return TestUploadFolder(ftp, folder, site, site.GetDeepestPath())
                                           ? FirstCheck::Served
                                           : FirstCheck::NotServed;
                            });
    // No result from the wait window ends the check without a message.
    if (!first)
        return false;
    if (*first == FirstCheck::NoFtp)
    {
        AfxMessageBox(LoadAppString(NoFtpText), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (*first == FirstCheck::Served)
    {
        Succeed(quiet);
        return true;
    }
    // The login works but the folder is not served there; only a yes to MismatchText starts the
    // search through the server's folders.
    if (AfxMessageBox(LoadAppString(MismatchText), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    return SearchRemoteFolder(site, quiet);
}

void CPageSiteAccountProperties1::Succeed(bool quiet)
{
    if (!quiet)
        AfxMessageBox(LoadAppString(CheckedText), MB_OK | MB_ICONINFORMATION);
    m_verified = true;
}

CPageSiteAccountProperties1::FtpAccess CPageSiteAccountProperties1::Access() const
{
    return {m_ftpServer, m_ftpPort, m_ftpUser, m_ftpPassword};
}

template <class Result>
std::optional<Result> CPageSiteAccountProperties1::WaitFor(quint32 statusText,
                                                           std::function<Result(BackgroundProgress&)> work)
{
    CDlgBackgroundWait wait(this, CDlgBackgroundWait::PleaseWaitCaption(), LoadAppString(statusText));
    return wait.Run<Result>(std::move(work));
}

bool CPageSiteAccountProperties1::SearchRemoteFolder(const CSiteAddress& site, bool quiet)
{
    const std::optional<QStringList> folders = WaitFor<QStringList>(
        CheckingSettingsText,
        [ftp = Access()](BackgroundProgress&)
        {
            // The list starts with a null name for the root, so the root is tried first. A failed
            // listing clears it, so emptiness means no listing.
            QStringList found{QString()};
            if (!CFileSync::ListRemoteTree(ftp.server, ftp.port, ftp.user, ftp.password, QString(), found, 1))
                found.clear();
            return found;
        });
    if (!folders)
        return false;
    if (folders->isEmpty())
    {
        AfxMessageBox(LoadAppString(NoListingText), MB_OK | MB_ICONERROR);
        return false;
    }
    CDlgBackgroundWait search(this, LoadAppString(SearchTitleText), LoadAppString(CheckingFolderText));
    const std::optional<QString> found =
        search.Run<QString>([ftp = Access(), site, folders = *folders,
                             checking = LoadAppString(CheckingFolderText)](BackgroundProgress& progress)
                            { return FindServedFolder(ftp, site, folders, checking, progress); });
    // Nothing found is said as such; an abort is the person's own answer.
    if (!found || found->isNull())
    {
        AfxMessageBox(LoadAppString(NoMatchText), MB_OK | MB_ICONERROR);
        return false;
    }
    // The found folder replaces the typed one; the root is the empty name.
    m_ftpFolder = *found;
    Succeed(quiet);
    return true;
}

QString CPageSiteAccountProperties1::FindServedFolder(const FtpAccess& ftp, const CSiteAddress& site,
                                                      const QStringList& folders, const QString& checking,
                                                      BackgroundProgress& progress)
{
    const QStringList& paths = site.GetUrlPaths();
    const int folderCount = int(folders.size());
    // The progress range is one step per pair of URL path and folder. With 5 folders, u = 1 and f
    // = 2, the position is 7 of 5 × the number of paths.
    progress.SetRange(qint64(folderCount) * paths.size());
    for (int u = 0; u < int(paths.size()) && !progress.IsAborted(); ++u)
    {
        for (int f = 0; f < folderCount && !progress.IsAborted(); ++f)
        {
            progress.SetPosition(qint64(folderCount) * u + f);
            progress.SetStatus(checking + u' ' + folders[f]);
            // Each URL path of the address is tried against every folder, from the first path on.
            if (!TestUploadFolder(ftp, folders[f], site, paths[u]))
                continue;
            // The first folder that serves paths[u] is extended toward the deepest path.
            const QString deepest = DeriveDeeperFolders(ftp, folders[f], u, site);
            if (!deepest.isNull())
                return deepest;
            // When the extension fails, the remaining folders are skipped for this path and the
            // next URL path is tried.
            break;
        }
    }
    return QString();
}

QString CPageSiteAccountProperties1::DeriveDeeperFolders(const FtpAccess& ftp, const QString& found, int u,
                                                         const CSiteAddress& site)
{
    const QStringList& paths = site.GetUrlPaths();
    QString candidate = found;
    for (int j = u + 1; j < int(paths.size()); ++j)
    {
        // Keeps what paths[j] adds to paths[u], dropping the separating slash when u is not 0. For
        // "shop" and "shop/news", part is "news"; with found "htdocs", the candidate is
        // "htdocs/news".
        const QString part = paths[j].mid(paths[u].size() + (u != 0 ? 1 : 0));
        candidate = found.isEmpty() ? part : found + u'/' + part;
        // A deeper folder that is not served yet is created on the server.
        if (!TestUploadFolder(ftp, candidate, site, paths[j]))
            CFileSync::CreateRemoteDirectory(ftp.server, ftp.port, ftp.user, ftp.password, candidate);
    }
    // The root folder is found as an empty name, which is not the null of nothing found.
    if (candidate.isNull())
        candidate = QLatin1String("");
    // Null unless the last candidate serves the deepest path of the address.
    return TestUploadFolder(ftp, candidate, site, site.GetDeepestPath()) ? candidate : QString();
}

bool CPageSiteAccountProperties1::TestUploadFolder(const FtpAccess& ftp, const QString& folder,
                                                   const CSiteAddress& site, const QString& urlPath)
{
    QString path = urlPath;
    // "/shop" becomes "/shop/", so the page name is appended as a path part.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // The counter gives each test page its own name, for example kv_testfile_tmp_3.htm, even
    // across pages and threads.
    const QString name = QStringLiteral("kv_testfile_tmp_%1.htm").arg(testFileCounter++);
    const QString page =
        QStringLiteral("<html><head></head><body>") + TestMarker + QStringLiteral("</body></html>");
    if (!CFileSync::UploadText(ftp.server, ftp.port, ftp.user, ftp.password, folder, name, page, 0))
        return false;
    CINetFile request;
    // Served needs a valid address, a sent request, status 200, a read response and the marker in
    // the body.
    const bool served =
        site.IsValid() &&
        request.SendRequest(site.GetHost(), path + name, QString(), site.GetPort(), site.IsSecure()) &&
        request.GetStatusCode() == 200 && request.ReadResponse() >= 0 &&
        request.GetResponseText().contains(TestMarker);
    request.Close();
    // The test page is deleted whether or not it was served.
    CFileSync::DeleteRemoteFile(ftp.server, ftp.port, ftp.user, ftp.password, folder, name);
    return served;
}

bool CPageSiteAccountProperties1::ProbeServerType()
{
    UpdateData(true);
    const std::optional<QString> type = WaitFor<QString>(
        ProbingText, [ftp = Access(), folder = TestedFolder(), website = m_websiteUrl](BackgroundProgress&)
        { return ProbeServerType(ftp, folder, CSiteAddress(website)); });
    if (type)
        m_serverType = *type;
    // True whenever the probe finished, including when neither script ran; false only when the
    // wait window gave no result.
    return type.has_value();
}

QString CPageSiteAccountProperties1::ProbeServerType(const FtpAccess& ftp, const QString& folder,
                                                     const CSiteAddress& site)
{
    QString serverHeader;
    // Both probes always run, so each uploads and removes its own script.
    const bool php =
        ProbeScript(ftp, folder, site, QStringLiteral("testtestservertype.php"),
                    QStringLiteral("<?php ?>") + ProbeMarker, QStringLiteral("php"), serverHeader);
    const bool asp = ProbeScript(ftp, folder, site, QStringLiteral("testtestservertype.asp"),
                                 QStringLiteral("<%@ language=\"javascript\"%>") + ProbeMarker,
                                 QStringLiteral("language="), serverHeader);
    // asp wins when its script ran and the server header names microsoft in any case; otherwise
    // php, then asp, then an empty string.
    if (asp && serverHeader.toLower().contains(QLatin1String("microsoft")))
        return QStringLiteral("asp");
    if (php)
        return QStringLiteral("php");
    return asp ? QStringLiteral("asp") : QString();
}

bool CPageSiteAccountProperties1::ProbeScript(const FtpAccess& ftp, const QString& folder,
                                              const CSiteAddress& site, const QString& name,
                                              const QString& source, const QString& unprocessedTell,
                                              QString& serverHeader)
{
    // The probe goes where the check found the site served, also for a folder typed with "\".
    if (!CFileSync::UploadText(ftp.server, ftp.port, ftp.user, ftp.password, folder, name, source, 0))
        return false;
    QString path = site.GetDeepestPath();
    // The script is fetched from the deepest path of the address, with a trailing slash added.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    bool runs = false;
    CINetFile request;
    if (site.IsValid() &&
        request.SendRequest(site.GetHost(), path + name, QString(), site.GetPort(), site.IsSecure()) &&
        request.GetStatusCode() == 200)
    {
        // Only the header of the first probe that got status 200 is kept.
        if (serverHeader.isEmpty())
            serverHeader = request.GetServerHeader();
        request.ReadResponse();
        const QString body = request.GetResponseText();
        // A server that sends the file as plain text returns its source, which contains
        // unprocessedTell.
        runs = body.contains(ProbeMarker) && !body.contains(unprocessedTell);
    }
    request.Close();
    // The script is removed whether or not it ran.
    CFileSync::DeleteRemoteFile(ftp.server, ftp.port, ftp.user, ftp.password, folder, name);
    return runs;
}
