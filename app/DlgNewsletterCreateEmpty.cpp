#include "app/DlgNewsletterCreateEmpty.h"

#include "app/NewsletterCreation.h"
#include "base/AppSettings.h"
#include "base/FileHelpers.h"
#include "base/TextHelpers.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/NewsletterCreateEmpty.h"

#include <QFileInfo>

const MessageMap* CDlgNewsletterCreateEmpty::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_NEWSLETTER_CREATE_EMPTY_CHANGE_LOCATION, &CDlgNewsletterCreateEmpty::OnChangeLocation),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgNewsletterCreateEmpty::CDlgNewsletterCreateEmpty(CWnd* parent)
    : CDialog(IDD_NEWSLETTER_CREATE_EMPTY, parent)
{
}

CDlgNewsletterCreateEmpty::~CDlgNewsletterCreateEmpty()
{
    DestroyWindow();
}

bool CDlgNewsletterCreateEmpty::Ask(CWnd* parent, QString& name, QString& folder)
{
    CDlgNewsletterCreateEmpty dialog(parent);
    if (dialog.DoModal() != IDOK)
        return false;
    name = dialog.m_name;
    folder = dialog.m_location;
    return true;
}

QString CDlgNewsletterCreateEmpty::ProposeName(const QString& folder)
{
    QString name = LoadAppString(11700);
    for (int n = 2; n <= 999 && QFileInfo::exists(folder + name + QStringLiteral(".kvnl")); ++n)
        name = FormatResourceText(LoadAppString(11701), {QString::number(n)});
    return name;
}

bool CDlgNewsletterCreateEmpty::IsUsableName(const QString& name)
{
    return !name.isEmpty() && NewsletterCreation::RefusedCharacterReason(name).isEmpty();
}

void CDlgNewsletterCreateEmpty::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_NAME, m_name);
    QString shown = m_location;
    DDX_Text(dx, IDC_LOCATION, shown);
}

bool CDlgNewsletterCreateEmpty::OnInitDialog()
{
    m_location = WithTrailingSlash(GetSettingFolder(NewsletterCreation::FolderSetting));
    m_name = ProposeName(m_location);
    return CDialog::OnInitDialog();
}

LRESULT CDlgNewsletterCreateEmpty::OnChangeLocation(WPARAM, LPARAM)
{
    UpdateData(true);
    const QString chosen = BrowseForFolder(this, LoadAppString(11702), m_location);
    if (chosen.isEmpty())
        return 0;
    m_location = chosen;
    UpdateData(false);
    return 0;
}

void CDlgNewsletterCreateEmpty::OnOK()
{
    if (!UpdateData(true))
        return;
    if (m_name.isEmpty())
    {
        AfxMessageBox(LoadAppString(NewsletterCreation::CantCreateText) + m_location, MB_ICONERROR);
        return;
    }
    const QString path = m_location + m_name + QStringLiteral(".kvnl");
    QString problem = NewsletterCreation::RefusedCharacterReason(m_name);
    if (problem.isEmpty())
        problem = CreateFileProblem(path);
    if (!problem.isEmpty())
    {
        AfxMessageBox(LoadAppString(NewsletterCreation::CantCreateText) + path + QStringLiteral("\n\n") +
                          problem,
                      MB_ICONERROR);
        return;
    }
    WriteAppSettingString(HKEY_CURRENT_USER, NewsletterCreation::FolderSetting, m_location);
    CDialog::OnOK();
}
