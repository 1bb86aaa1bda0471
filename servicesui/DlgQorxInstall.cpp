/*
 * Installs the framework package and then the statistics and mailing-list service packages on a
 * site, each one on a worker thread behind a wait window that can be aborted. Before the first
 * package, ConfirmReplacing reads what is already installed at m_frameworkUrl and asks whether to
 * replace it. It may put back the database fields the dialog opened with. Each result goes through
 * Report, which decides whether the next package is tried and may end the dialog. ManifestPath and
 * ServiceUrl derive each package's manifest file and service page from m_serverType,
 * m_languageCode and m_frameworkUrl.
 */
#include "servicesui/DlgQorxInstall.h"

#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "controls/DlgBackgroundWait.h"
#include "dialogs/ShowHelp.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/QorxInstall.h"
#include "services/QorxInstaller.h"

#include <memory>

namespace
{
constexpr quint32 InstalledText = 10400;
constexpr quint32 NewerFrameworkText = 10401;
constexpr quint32 InvalidUrlText = 10402;
constexpr quint32 UnreachableUrlText = 10403;
constexpr quint32 UnknownErrorText = 10404;
constexpr quint32 PasswordTooShortText = 10405;
constexpr quint32 NewerServiceText = 10406;
constexpr quint32 DatabaseNotOpenedText = 10407;
constexpr quint32 TablesNotMadeText = 10408;
constexpr quint32 InstalledFrameworkText = 10430;
constexpr quint32 SameDatabaseText = 10431;
constexpr quint32 KeepDatabaseText = 10432;
constexpr quint32 OtherDatabaseText = 10433;
constexpr quint32 OtherAdministratorText = 10434;
constexpr quint32 NotKnownText = 10435;
constexpr quint32 InstallingText = 40309;

const QString FrameworkPackage = QStringLiteral("qorx_system_2_localhost");
const QString StatisticsPackage = QStringLiteral("ws_stats_newsletter");
const QString MailingListPackage = QStringLiteral("ws_mailinglist");

bool IsSqlite(const QString& server)
{
    // The comparison is case-sensitive and ignores surrounding spaces: " sqlite:site.db" counts as
    // SQLite, but "SQLite:site.db" does not.
    return server.trimmed().startsWith(QLatin1String("sqlite:"));
}

// A SQLite database is its file, whatever the name; a MySQL one its server and name.
bool IsSameDatabase(const QString& server, const QString& name, const QorxInstalledFramework& site)
{
    // Whether the name matters depends on the installed server: with "sqlite:a.db" on both sides,
    // the names "x" and "y" still count as the same database.
    return server.trimmed() == site.databaseServer.trimmed() &&
           (IsSqlite(site.databaseServer) || name.trimmed() == site.databaseName.trimmed());
}

QString DescribeDatabase(const QString& server, const QString& name)
{
    // For example, "db1" with "shop" gives "db1 / shop", while "sqlite:a.db" gives just the
    // trimmed server and drops the name.
    return IsSqlite(server) ? server.trimmed() : server.trimmed() + QStringLiteral(" / ") + name.trimmed();
}

QString Figure(int figure)
{
    // A negative count shows as the NotKnownText string instead of a number, so -1 gives that text
    // and 12 gives "12".
    return figure < 0 ? LoadAppString(NotKnownText) : QString::number(figure);
}

QString DescribeFramework(const QorxInstalledFramework& site)
{
    // The eight values are passed in this order: version, database, then the six counts from
    // newsletters to subscribers.
    return FormatResourceText(LoadAppString(InstalledFrameworkText),
                              {QString::number(site.version),
                               DescribeDatabase(site.databaseServer, site.databaseName),
                               Figure(site.newsletters), Figure(site.links), Figure(site.opens),
                               Figure(site.clicks), Figure(site.mailingLists), Figure(site.subscribers)});
}
} // namespace

const MessageMap* CDlgQorxInstall::GetMessageMap() const
{
    // Routes the Install and Help buttons to their handlers; every other message falls through to
    // CDialog's map.
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_INSTALL, &CDlgQorxInstall::OnInstall),
        OnCommand(IDC_HELP, &CDlgQorxInstall::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgQorxInstall::CDlgQorxInstall() : CDialog(IDD_QORX_INSTALL) {}

CDlgQorxInstall::~CDlgQorxInstall()
{
    DestroyWindow();
}

bool CDlgQorxInstall::OnInitDialog()
{
    // A snapshot of the database the opener set, taken before any editing. ConfirmReplacing
    // compares the installed site against it and can copy it back into the fields.
    m_openedDatabase = {m_databaseServer, m_databaseName, m_databaseUser, m_databasePassword};
    return CDialog::OnInitDialog();
}

void CDlgQorxInstall::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_DATABASE_SERVER, m_databaseServer);
    DDX_Text(dx, IDC_DATABASE_NAME, m_databaseName);
    DDX_Text(dx, IDC_DATABASE_USER, m_databaseUser);
    DDX_Text(dx, IDC_DATABASE_PASSWORD, m_databasePassword);
    DDX_Text(dx, IDC_ADMIN_USER, m_adminUser);
    DDX_Text(dx, IDC_ADMIN_PASSWORD, m_adminPassword);
    DDX_Text(dx, IDC_ADMIN_EMAIL, m_adminEmail);
    DDX_Text(dx, IDC_MAIL_SERVER, m_mailServer);
}

QString CDlgQorxInstall::ManifestPath(const QString& folder, const QString& package) const
{
    QString flavour;
    // Only "asp" and "php" have packages. With "php", package "ws_mailinglist" and language "en",
    // the result is the folder followed by "ws_mailinglist_lamp_en.xml".
    if (m_serverType == QLatin1String("asp"))
        flavour = QStringLiteral("_wisa_");
    else if (m_serverType == QLatin1String("php"))
        flavour = QStringLiteral("_lamp_");
    else
        return QString();
    return folder + package + flavour + m_languageCode + QStringLiteral(".xml");
}

QString CDlgQorxInstall::ServiceUrl(const QString& package) const
{
    QString page;
    if (m_serverType == QLatin1String("asp"))
        page = package + QStringLiteral("_services_wisa.asp");
    else if (m_serverType == QLatin1String("php"))
        page = package + QStringLiteral("_services_lamp.php");
    else
        return QString();
    // The page replaces the last path segment of m_frameworkUrl, so ".../admin/setup.php" becomes
    // ".../admin/" plus the page. A URL with no slash gives the page alone, because lastIndexOf
    // returns -1 and left(0) is empty.
    return m_frameworkUrl.left(m_frameworkUrl.lastIndexOf(QLatin1Char('/')) + 1) + page;
}

LRESULT CDlgQorxInstall::OnInstall(WPARAM, LPARAM)
{
    // Pulls the typed fields into the members before they are checked and copied into the
    // settings.
    UpdateData(true);
    // Checked here so that a short password never goes to the site; focus goes back to the field
    // so it can be retyped.
    if (m_adminPassword.size() < CQorxInstaller::MinAdminPasswordLength)
    {
        AfxMessageBox(LoadAppString(PasswordTooShortText), MB_OK | MB_ICONEXCLAMATION);
        if (CWnd* field = GetDlgItem(IDC_ADMIN_PASSWORD))
            field->SetFocus();
        return 0;
    }
    // The question comes before any settings are built; declining it, or aborting the read of the
    // site, installs nothing.
    if (!ConfirmReplacing())
        return 0;
    QorxInstallSettings settings;
    settings.databaseServerUrl = m_databaseServer;
    settings.databaseName = m_databaseName;
    settings.databaseUserName = m_databaseUser;
    settings.databasePassword = m_databasePassword;
    settings.adminUserName = m_adminUser;
    settings.adminPassword = m_adminPassword;
    settings.adminEmail = m_adminEmail;
    settings.ftpServer = m_ftpServer;
    settings.ftpPort = m_ftpPort;
    settings.ftpUserName = m_ftpUser;
    settings.ftpPassword = m_ftpPassword;
    settings.ftpRemoteDirectory = m_ftpFolder;
    // The framework's own page; the two service packages below get their own pages from
    // ServiceUrl.
    settings.serviceUrl = m_frameworkUrl;
    const QString folder = GetSystemPath() + QStringLiteral("qorx/");

    // Cleared on each press so that a failed attempt never leaves it true from an earlier press.
    m_installed = false;
    // An empty optional means the person aborted the wait, and the flow stops without a message.
    const std::optional<QorxResultCode> framework = Install(ManifestPath(folder, FrameworkPackage), settings);
    if (!framework)
        return 0;
    // Set from the framework's result alone, even when Report stops the flow here or a later
    // service fails.
    if (*framework == QorxResult::Success)
        m_installed = true;
    // A false return means either an error was shown or the dialog was ended; neither case goes on
    // to the services.
    if (!Report(*framework, Step::Framework))
        return 0;

    // The same settings are reused for each package; only serviceUrl changes between them.
    settings.serviceUrl = ServiceUrl(StatisticsPackage);
    const std::optional<QorxResultCode> statistics =
        Install(ManifestPath(folder, StatisticsPackage), settings);
    if (!statistics || !Report(*statistics, Step::Service))
        return 0;
    settings.serviceUrl = ServiceUrl(MailingListPackage);
    if (const std::optional<QorxResultCode> lists =
            Install(ManifestPath(folder, MailingListPackage), settings))
        Report(*lists, Step::LastService);
    return 0;
}

bool CDlgQorxInstall::ConfirmReplacing()
{
    // The worker may outlive an aborted wait: what it fills is its own until it ends.
    const auto found = std::make_shared<QorxInstalledFramework>();
    // Copies of the members, so the worker reads nothing that belongs to the dialog.
    const QString address = m_frameworkUrl, user = m_adminUser, password = m_adminPassword;
    const std::optional<QorxResultCode> read = CDlgBackgroundWait::RunFor<QorxResultCode>(
        this, LoadAppString(InstallingText),
        [found, address, user, password]
        { return CQorxInstaller().ReadInstalledFramework(address, user, password, *found); });
    // An aborted read counts as not confirming, so nothing is installed.
    if (!read)
        return false;
    const QorxInstalledFramework& site = *found;
    // A Refused read asks a yes-or-no question with No as the default button.
    if (*read == QorxResult::Refused)
        return AfxMessageBox(LoadAppString(OtherAdministratorText),
                             MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
    // Nothing working there: nothing to lose.
    if (*read != QorxResult::Success)
        return true;

    // The description of the installed site is built once and used by every question below.
    const QString there = DescribeFramework(site);
    // The typed database is the installed one, so the only question is whether to install over it.
    if (IsSameDatabase(m_databaseServer, m_databaseName, site))
        return AfxMessageBox(FormatResourceText(LoadAppString(SameDatabaseText), {there}),
                             MB_YESNO | MB_ICONQUESTION) == IDYES;
    const QString entered = DescribeDatabase(m_databaseServer, m_databaseName);
    // Only the database the account knows can be kept: its password is the account's.
    if (!IsSameDatabase(m_openedDatabase.server, m_openedDatabase.name, site))
        return AfxMessageBox(FormatResourceText(LoadAppString(OtherDatabaseText), {there, entered}),
                             MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
    // Yes copies the opened database back into the fields, No keeps the typed one, and Cancel or
    // closing the box stops the installation.
    switch (AfxMessageBox(FormatResourceText(LoadAppString(KeepDatabaseText), {there, entered}),
                          MB_YESNOCANCEL | MB_ICONQUESTION))
    {
    case IDYES:
        m_databaseServer = m_openedDatabase.server;
        m_databaseName = m_openedDatabase.name;
        m_databaseUser = m_openedDatabase.user;
        m_databasePassword = m_openedDatabase.password;
        // Pushes the restored values into the controls, so the person sees the database that will
        // be used.
        UpdateData(false);
        return true;
    case IDNO:
        return true;
    default:
        return false;
    }
}

std::optional<QorxResultCode> CDlgQorxInstall::Install(const QString& manifest,
                                                       const QorxInstallSettings& settings)
{
    // Copies of the manifest path and the settings go into the worker, so an aborted wait leaves
    // it nothing owned by the dialog.
    return CDlgBackgroundWait::RunFor<QorxResultCode>(
        this, LoadAppString(InstallingText),
        [manifest, settings] { return CQorxInstaller().InstallPackage(manifest, settings); });
}

bool CDlgQorxInstall::Report(QorxResultCode result, Step step)
{
    // A success on the framework or the statistics service simply lets the flow go on.
    if (result == QorxResult::Success && step != Step::LastService)
        return true;
    if (result == QorxResult::Success)
    {
        AfxMessageBox(LoadAppString(InstalledText), MB_OK | MB_ICONINFORMATION);
        // EndDialog closes the dialog, and the false return tells OnInstall that nothing follows.
        EndDialog(IDOK);
        return false;
    }
    // A newer version ends the dialog after the framework or mailing-list step; after the
    // statistics step the dialog stays open.
    if (result == QorxResult::NewerVersionInstalled)
    {
        AfxMessageBox(LoadAppString(step == Step::Framework ? NewerFrameworkText : NewerServiceText),
                      MB_OK | MB_ICONINFORMATION);
        // A newer statistics service keeps the dialog open; the mailing-list service is not tried.
        if (step != Step::Service)
            EndDialog(IDOK);
        return false;
    }
    QString text;
    // Every other code shows an error and keeps the dialog open, so the person can correct the
    // fields and press Install again.
    if (result == QorxResult::AddressNotParsable)
        text = LoadAppString(InvalidUrlText);
    else if (result == QorxResult::NoDatabaseConnection)
        text = LoadAppString(DatabaseNotOpenedText);
    else if (result == QorxResult::TablesMissing)
        text = LoadAppString(TablesNotMadeText);
    else if (result == QorxResult::AdminPasswordTooShort)
        text = LoadAppString(PasswordTooShortText);
    else if (result == QorxResult::RequestFailed || result == QorxResult::ReplyNotUsable)
        text = LoadAppString(UnreachableUrlText);
    else
        text = LoadAppString(UnknownErrorText) + (step == Step::Framework
                                                      ? QStringLiteral(" FrameworkGetStatus()")
                                                      : QStringLiteral(" FrameworkGetStatus() (Service)"));
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return false;
}

LRESULT CDlgQorxInstall::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_QORX_INSTALL);
    return 0;
}
