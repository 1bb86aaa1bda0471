/*
 * Runs the dialog that asks for the name and folder of a new mail group file. Ask shows it modally
 * and copies out m_name and m_folder only when it closes with IDOK. OnInitDialog fills both from
 * the stored folder setting and a proposed free name, OnChangeLocation lets the user pick another
 * folder, and OnOK stores the folder for next time.
 */
#include "recipients/DlgMailGroupCreate.h"

#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "dialogs/ShowHelp.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/FileDialog.h"
#include "res/dialogs/MailGroupCreate.h"

#include <QFileInfo>

namespace
{
const QString FolderSetting = QStringLiteral("SavePath_Create");

} // namespace

const MessageMap* CDlgMailGroupCreate::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_NEWSLETTER_CREATE_EMPTY_CHANGE_LOCATION, &CDlgMailGroupCreate::OnChangeLocation),
        OnCommand(IDC_HELP, &CDlgMailGroupCreate::OnHelp),
    };
    // The map chains to CDialog's, so commands not listed here go on to the base dialog.
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgMailGroupCreate::CDlgMailGroupCreate(CWnd* parent) : CDialog(IDD_MAIL_GROUP_CREATE, parent) {}

CDlgMailGroupCreate::~CDlgMailGroupCreate()
{
    DestroyWindow();
}

bool CDlgMailGroupCreate::Ask(CWnd* parent, QString& name, QString& folder)
{
    CDlgMailGroupCreate dialog(parent);
    if (dialog.DoModal() != IDOK)
        return false;
    name = dialog.m_name;
    folder = dialog.m_folder;
    return true;
}

QString CDlgMailGroupCreate::ProposeName(const QString& folder)
{
    QString name = LoadAppString(11300);
    // While a ".kvmg" file of the current name exists in the folder, moves on to the numbered name
    // for n from 2 up to 999. The folder must end in a separator, which OnInitDialog ensures.
    for (int n = 2; n <= 999; ++n)
    {
        if (!QFileInfo::exists(folder + name + QStringLiteral(".kvmg")))
            break;
        name = FormatResourceText(LoadAppString(11301), {QString::number(n)});
    }
    return name;
}

void CDlgMailGroupCreate::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_NAME, m_name);
    // The folder goes through a copy: the field only shows it, and reading the controls back never
    // changes m_folder, which only the browse button sets.
    QString shown = m_folder;
    DDX_Text(dx, IDC_FOLDER, shown);
}

bool CDlgMailGroupCreate::OnInitDialog()
{
    m_folder = WithTrailingSlash(GetSettingFolder(FolderSetting));
    m_name = ProposeName(m_folder);
    return CDialog::OnInitDialog();
}

LRESULT CDlgMailGroupCreate::OnChangeLocation(WPARAM, LPARAM)
{
    // Reads the controls first so the name typed so far survives UpdateData(false), which rewrites
    // the fields from the members.
    UpdateData(true);
    const QString chosen = BrowseForFolder(this, LoadAppString(11302), m_folder);
    // An empty result means nothing was chosen, so the folder stays as it was.
    if (chosen.isEmpty())
        return 0;
    m_folder = chosen;
    UpdateData(false);
    return 0;
}

void CDlgMailGroupCreate::OnOK()
{
    WriteAppSettingString(HKEY_CURRENT_USER, FolderSetting, m_folder);
    CDialog::OnOK();
}

LRESULT CDlgMailGroupCreate::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_MAIL_GROUP_CREATE);
    return 0;
}
