/*
 * Finds, downloads and installs the store's update packages. Query fetches the store's XML reply
 * and UpdateReply turns it into packages, either in the background at start-up, with OfferWhenFree
 * asking once nothing is in the way, or from the dialog itself on a thread. OnOK takes the
 * packages in list order through DownloadAndInstall. Download fetches each one on a worker, checks
 * its size and MD5 and writes it to the private download folder, then UnpackWhole puts its files
 * in place. A package that leaves a "_new" program behind starts that program and sets m_restart,
 * which stops the loop and tells the caller to end.
 */
#include "servicesui/DlgUpdate.h"

#include "base/AppSettings.h"
#include "base/INetFile.h"
#include "base/Md5Digest.h"
#include "base/TextHelpers.h"
#include "controls/DlgBackgroundWait.h"
#include "dialogs/ShowHelp.h"
#include "platform/core/AppStrings.h"
#include "platform/core/ModulePath.h"
#include "platform/ui/NestedWait.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/Update.h"
#include "services/QorxInstaller.h"
#include "services/UpdateFiles.h"
#include "services/UpdateReply.h"
#include "services/WebAddress.h"
#include "x2/X2Validator.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace
{
constexpr quint32 QueryFailedText = 10440;
constexpr quint32 NoUpdatesText = 10441;
constexpr quint32 InstallNowText = 10442;
constexpr quint32 DownloadingText = 10443;
constexpr quint32 CompleteText = 10444;
constexpr quint32 RestartText = 10445;
constexpr quint32 DamagedText = 10446;
constexpr quint32 SystemInstallText = 10447;
constexpr quint32 CheckingForUpdatesText = 10448;
constexpr quint32 LinkInPackageText = 10449;
constexpr quint32 LinkInFolderText = 10450;
constexpr quint32 FirstColumnText = 15601;
constexpr quint32 NoUpdateSourceText = 40102;
constexpr quint32 UpdateCaptionText = 40303;

// Subtracted from the list's width to size the name column; the other three columns take 40 + 60 +
// 60 = 160 of it.
constexpr int NameColumnMargin = 185;
// The delay between OfferWhenFree's attempts while a dialog or an on-top window is in the way.
constexpr int OfferRetryMs = 250;
constexpr int Kilobyte = 1024;
constexpr int Megabyte = 1024 * 1024;

// The running program's file name without its folder; it is used to find the "_new" replacement
// and to name the program on restart.
QString ProgramFileName()
{
    return QFileInfo(GetModuleFileName()).fileName();
}

// Why the package is not installed, in words about the package or the folder.
QString NotInstalledReason(const QString& name, const UpdateFiles::UnpackResult& unpacked)
{
    // Only the two link cases name the link. Installed and Damaged fall through to the generic
    // damaged text, which only names the package.
    switch (unpacked.end)
    {
    case UpdateFiles::UnpackEnd::LinkInPackage:
        return FormatResourceText(LoadAppString(LinkInPackageText), {name, unpacked.link});
    case UpdateFiles::UnpackEnd::LinkInTarget:
        return FormatResourceText(LoadAppString(LinkInFolderText), {name, unpacked.link});
    case UpdateFiles::UnpackEnd::Installed:
    case UpdateFiles::UnpackEnd::Damaged:
        break;
    }
    return FormatResourceText(LoadAppString(DamagedText), {name});
}

// A window held over all others, such as the start-up splash, would cover the question.
bool AWindowIsHeldOnTop()
{
    // Only visible windows count; a hidden on-top window does not hold the question back.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* window) {
                           return window->isVisible() &&
                                  window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                       });
}
} // namespace

const MessageMap* CDlgUpdate::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgUpdate::OnHelp),
        OnNotify(PSN_HELP, &CDlgUpdate::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

// Returns true when an update handed over to a new program, which means the caller has to end.
bool CDlgUpdate::Run(CWnd* parent)
{
    CDlgUpdate dialog(parent);
    dialog.DoModal();
    return dialog.m_restart;
}

void CDlgUpdate::CheckOnStart(CWnd* parent, CBackgroundCall& call, std::function<void()> mustEnd)
{
    // With no store set, no query is made at all.
    if (StoreAddress().isEmpty())
        return;
    // The address is built on the calling thread and only the query runs in the background. Only
    // UpdatesFound leads to a question; every other result is dropped without a message.
    call.Start<QueryAnswer>([address = QueryAddress()] { return Query(address); },
                            [parent, mustEnd = std::move(mustEnd)](QueryAnswer answer)
                            {
                                if (answer.result == UpdatesFound)
                                    OfferWhenFree(parent, std::move(answer.packages), mustEnd);
                            });
}

void CDlgUpdate::OfferWhenFree(CWnd* parent, std::vector<UpdatePackage> packages,
                               std::function<void()> mustEnd)
{
    // The parent may already be gone by the time a retry fires.
    if (!parent->IsWindow())
        return;
    // The question waits while the person is in a dialog: an update that ends the program must
    // not close the window under it, and the dialog's work comes first.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || CNestedWait::IsActive() ||
        AWindowIsHeldOnTop())
    {
        // Retried every 250 ms, with the packages and mustEnd moved into each new attempt, until
        // nothing is in the way.
        QTimer::singleShot(OfferRetryMs, parent->GetSafeHwnd(),
                           [parent, packages = std::move(packages), mustEnd = std::move(mustEnd)]
                           { OfferWhenFree(parent, packages, mustEnd); });
        return;
    }
    // Saying No drops these packages without asking again.
    if (AfxMessageBox(LoadAppString(InstallNowText), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CDlgUpdate dialog(std::move(packages), parent);
    dialog.DoModal();
    // mustEnd runs only after the dialog has closed and a new program has been started.
    if (dialog.m_restart)
        mustEnd();
}

CDlgUpdate::CDlgUpdate(CWnd* parent) : CDialog(IDD_UPDATE, parent) {}

CDlgUpdate::CDlgUpdate(std::vector<UpdatePackage> packages, CWnd* parent)
    : CDialog(IDD_UPDATE, parent), m_packages(std::move(packages))
{
}

CDlgUpdate::~CDlgUpdate()
{
    DestroyWindow();
}

QString CDlgUpdate::UpdateIdName()
{
    // The setting name carries the language, so each language keeps its own last installed package
    // id.
    return QStringLiteral("UpdateId_") + GetLanguageCode();
}

// The store's update page; empty when no store is set, and then nothing is asked.
QString CDlgUpdate::StoreAddress()
{
    const QString store = GetStoreAddress();
    return store.isEmpty() ? QString() : store + QStringLiteral("/kv/update.asp");
}

QString CDlgUpdate::QueryAddress()
{
    quint32 installed = 0;
    // installed stays 0 when the setting cannot be read. For example, language "en" with id 12
    // gives a query ending in "?lang=en&updateid=12".
    ReadAppSettingDword(HKEY_LOCAL_MACHINE, UpdateIdName(), installed);
    return StoreAddress() + QStringLiteral("?lang=") + GetLanguageCode() + QStringLiteral("&updateid=") +
           QString::number(installed);
}

CDlgUpdate::QueryAnswer CDlgUpdate::Query(const QString& address)
{
    QueryAnswer answer;
    CX2Validator reply;
    // On a failed fetch, the answer keeps its initial result and has no packages.
    if (CQorxInstaller().FetchXml(reply, address) == QorxResult::Success)
        answer.result = QueryResult(UpdateReply::Read(reply, answer.packages));
    return answer;
}

CDlgUpdate::QueryResult CDlgUpdate::QueryUpdates()
{
    // Cleared so that a new query never carries a restart flag over from an earlier run.
    m_restart = false;
    QueryAnswer answer = Query(QueryAddress());
    m_packages = std::move(answer.packages);
    return answer.result;
}

void CDlgUpdate::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_UPDATE_LIST, m_list);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
}

bool CDlgUpdate::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The packages the check at start-up found, after the person said to install them now.
    if (!m_packages.empty())
    {
        ShowList();
        return true;
    }
    // With no store set, the dialog closes at once after saying so.
    if (StoreAddress().isEmpty())
    {
        AfxMessageBox(LoadAppString(NoUpdateSourceText), MB_OK | MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return true;
    }
    // The store may take long to answer: the question goes on a thread while the dialog says so
    // and Cancel closes it.
    m_list.ShowWindow(SW_HIDE);
    if (CWnd* install = GetDlgItem(IDOK))
        install->EnableWindow(false);
    SetStatusLine(LoadAppString(CheckingForUpdatesText));
    // The answer comes back through OnQueried, which either fills the list or ends the dialog.
    m_query.Start<QueryAnswer>([address = QueryAddress()] { return Query(address); },
                               [this](QueryAnswer answer) { OnQueried(std::move(answer)); });
    return true;
}

void CDlgUpdate::OnQueried(QueryAnswer answer)
{
    m_packages = std::move(answer.packages);
    const QueryResult result = answer.result;
    SetStatusLine(QString());
    // Any other result, including UpdatesFound, shows the list.
    if (result == QueryFailed || result == QueryInvalid || result == NoUpdates)
    {
        AfxMessageBox(LoadAppString(result == NoUpdates ? NoUpdatesText : QueryFailedText),
                      MB_OK | (result == NoUpdates ? MB_ICONINFORMATION : MB_ICONERROR));
        EndDialog(IDCANCEL);
        return;
    }
    ShowList();
}

void CDlgUpdate::ShowList()
{
    m_list.ShowWindow(SW_SHOW);
    if (CWnd* install = GetDlgItem(IDOK))
        install->EnableWindow(true);
    CRect client;
    m_list.GetClientRect(&client);
    // For example, a list 500 pixels wide gives a 315-pixel name column.
    const int widths[] = {40, client.Width() - NameColumnMargin, 60, 60};
    for (int column = 0; column < 4; ++column)
        m_list.InsertColumn(column, LoadAppString(FirstColumnText + quint32(column)), LVCFMT_LEFT,
                            widths[column]);
    FillList();
    m_progress.ShowWindow(SW_HIDE);
}

QString CDlgUpdate::SizeText(int size)
{
    // Sizes below 1024 show as a bare number; KB and MB round down, so 1536 gives "1 KB" and
    // 3,000,000 gives "2 MB".
    if (size < Kilobyte)
        return QString::number(size);
    if (size < Megabyte)
        return QStringLiteral("%1 KB").arg(size / Kilobyte);
    return QStringLiteral("%1 MB").arg(size / Megabyte);
}

QString CDlgUpdate::StatusText(const UpdatePackage& package)
{
    if (package.bytesDownloaded <= 0)
        return QStringLiteral("-");
    if (package.bytesDownloaded < package.size)
        return QStringLiteral("%1%").arg(qint64(package.bytesDownloaded) * 100 / package.size);
    return QStringLiteral("Done!");
}

void CDlgUpdate::FillList()
{
    // The list is rebuilt from m_packages each time it is filled, so rows keep the same index as
    // their packages.
    m_list.DeleteAllItems();
    for (std::size_t i = 0; i < m_packages.size(); ++i)
    {
        const UpdatePackage& package = m_packages[i];
        const int row = m_list.InsertItem(int(i), QString::number(package.id));
        m_list.SetItemText(row, 1, package.name);
        m_list.SetItemText(row, 2, SizeText(package.size));
        m_list.SetItemText(row, 3, StatusText(package));
    }
}

void CDlgUpdate::SetStatusLine(const QString& text)
{
    if (CWnd* status = GetDlgItem(IDC_UPDATE_STATUS))
        status->SetWindowText(text);
}

void CDlgUpdate::OnOK()
{
    UpdateData(true);
    // A placeholder range; Download resets it to the package's size in bytes.
    m_progress.SetRange32(0, 10);
    m_progress.SetPos(0);
    m_progress.ShowWindow(SW_SHOW);
    // A hand-over to a new program sets m_restart, and the loop then stops before any later
    // package.
    for (std::size_t i = 0; i < m_packages.size() && !m_restart; ++i)
    {
        UpdatePackage& package = m_packages[i];
        m_list.SetItemState(int(i), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.UpdateWindow();
        SetStatusLine(FormatResourceText(LoadAppString(DownloadingText), {package.name}));
        // The first failure stops the run with the dialog still open; packages already installed
        // keep their recorded ids.
        if (!DownloadAndInstall(package))
        {
            m_progress.ShowWindow(SW_HIDE);
            SetStatusLine(QString());
            return;
        }
        // Written only after a package has installed fully.
        WriteAppSettingDword(HKEY_CURRENT_USER, UpdateIdName(), quint32(package.id));
        UpdateWindow();
    }
    m_progress.ShowWindow(SW_HIDE);
    SetStatusLine(QString());
    // After a hand-over, the restart message takes the place of the completion message.
    if (!m_restart)
        AfxMessageBox(LoadAppString(CompleteText), MB_OK | MB_ICONINFORMATION);
    EndDialog(IDOK);
}

bool CDlgUpdate::DownloadAndInstall(UpdatePackage& package)
{
    // Packages with files go into the system folder; the rest go into the program's own folder.
    const QString target = package.files ? GetSystemPath() : GetAppPath();
    if (!QFileInfo(target).isWritable())
    {
        AfxMessageBox(LoadAppString(SystemInstallText), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const QString folder = UpdateFiles::DownloadFolder();
    const QString download =
        folder + QStringLiteral("package_%1_%2.zip").arg(package.id).arg(GetLanguageCode());
    // A missing download folder counts as a failed download, which leads to the damaged message
    // below.
    const DownloadEnd end = folder.isEmpty() ? DownloadEnd::Failed : Download(package, download);
    // Unpacking happens only after a complete, checked download; in every other case the default
    // result, Damaged, stands.
    const UpdateFiles::UnpackResult unpacked =
        end == DownloadEnd::Done ? UpdateFiles::UnpackWhole(download, target) : UpdateFiles::UnpackResult{};
    // The zip file is removed whatever the outcome.
    QFile::remove(download);
    // An abort shows no message, because the person chose to stop.
    if (end == DownloadEnd::Aborted)
    {
        package.bytesDownloaded = 0;
        FillList();
        return false;
    }
    if (unpacked.end != UpdateFiles::UnpackEnd::Installed)
    {
        package.bytesDownloaded = 0;
        FillList();
        AfxMessageBox(NotInstalledReason(package.name, unpacked), MB_OK | MB_ICONERROR);
        return false;
    }
    // A "_new" copy of the running program next to it means the program itself has to be replaced
    // by a restart.
    if (!package.files && QFileInfo::exists(GetAppPath() + ProgramFileName() + QStringLiteral("_new")))
        HandOverToNewProgram();
    return true;
}

CDlgUpdate::DownloadEnd CDlgUpdate::Download(UpdatePackage& package, const QString& path)
{
    CWebAddress address;
    if (!CWebAddress::Crack(package.fileUrl, address))
        return DownloadEnd::Failed;
    // The progress range is in bytes, matching the positions the worker reports.
    m_progress.SetRange32(0, package.size);
    m_progress.SetPos(0);
    CDlgBackgroundWait wait(this, LoadAppString(UpdateCaptionText),
                            FormatResourceText(LoadAppString(DownloadingText), {package.name}));
    const std::optional<QByteArray> bytes = wait.Run<QByteArray>(
        [address, size = package.size](BackgroundProgress& progress)
        {
            progress.SetRange(size);
            CINetFile request;
            // A package has exactly its size: more bytes end the transfer as a failure.
            request.SetMaxBodySize(size);
            request.SetBodyProgress([&progress](qint64 received) { progress.SetPosition(received); });
            // A non-2xx status gives an empty body, which fails the size or digest check below.
            if (!request.SendRequest(address.GetHost(), address.GetPathWithQuery(), QString(),
                                     address.GetPort(), address.IsSecure()) ||
                request.GetStatusCode() < 200 || request.GetStatusCode() > 299)
                return QByteArray();
            request.ReadResponse();
            return request.GetBody();
        },
        [this, &package](const BackgroundProgress& progress)
        {
            package.bytesDownloaded = int(progress.Position());
            m_progress.SetPos(package.bytesDownloaded);
            FillList();
        });
    // An empty optional means Abort was pressed.
    if (!bytes)
        return DownloadEnd::Aborted;
    const CMd5Digest digest(bytes->constData(), int(bytes->size()));
    // Both the exact size and the MD5 in hex, compared without regard to case, must match before
    // anything is written.
    if (bytes->size() != package.size || digest.GetDigest().compare(package.md5, Qt::CaseInsensitive) != 0)
        return DownloadEnd::Failed;
    QFile file(path);
    // The saved zip is readable and writable only by its owner, and a short write counts as a
    // failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || file.write(*bytes) != bytes->size())
        return DownloadEnd::Failed;
    file.close();
    package.bytesDownloaded = package.size;
    FillList();
    // Checked after close, because writing out the data on close can still fail.
    return file.error() == QFileDevice::NoError ? DownloadEnd::Done : DownloadEnd::Failed;
}

void CDlgUpdate::HandOverToNewProgram()
{
    const QString newProgram = GetAppPath() + ProgramFileName() + QStringLiteral("_new");
    AfxMessageBox(LoadAppString(RestartText), MB_OK | MB_ICONINFORMATION);
    // Makes the new program executable by its owner before it is started.
    QFile::setPermissions(newProgram, QFile::permissions(newProgram) | QFile::ExeOwner);
    // The argument quotes the current program's file name, for example -restart:"prog".
    QProcess::startDetached(newProgram, {QStringLiteral("-restart:\"") + ProgramFileName() + u'"'});
    // Read by OnOK's loop to stop, and by Run and OfferWhenFree to end the program.
    m_restart = true;
}

LRESULT CDlgUpdate::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_UPDATE);
    return 0;
}
