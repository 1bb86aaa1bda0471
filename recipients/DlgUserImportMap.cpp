/*
 * Maps recipient fields to columns of the imported text rows, with CUserImportProfile holding the
 * mapping. The list shows one row per recipient field, each with its bound column and a sample
 * from the first row, and then one row for each column no field uses. Mappings are edited in a
 * sub-dialog on a copy of the profile and copied back only on OK, and after each change the list
 * is rebuilt. Profiles can be loaded or saved as .nprof files. OnOK refuses to close unless the
 * column bound to the e-mail field, or a sibling e-mail column, holds addresses.
 */
#include "recipients/DlgUserImportMap.h"

#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "dialogs/ShowHelp.h"
#include "ndb/NdbUser.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/WinApp.h"
#include "recipients/AddressCells.h"
#include "recipients/DlgUserImportMapField.h"
#include "recipients/ImportGuess.h"
#include "recipients/RecipientFields.h"
#include "recipients/UserImportProfile.h"
#include "res/dialogs/UserImportMap.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
const QString ProfileSetting = QStringLiteral("SavePath_UserImportProfile");
const QString Arrow = QStringLiteral("<-----");
// The arrow as a screen reader says it.
constexpr quint32 ArrowSpokenText = 12705;
constexpr quint32 NoEmailColumnText = 15350;
// Enough columns to recognise the file by; a row may have a thousand.
constexpr int NamedColumnsAtMost = 40;

QString ProfileFilter()
{
    return LoadAppString(12703) + QStringLiteral(" (*.nprof)|*.nprof||");
}

// The columns of the sample row by number and text: 1 "Vorname", 2 "Nachname", ...
QString NameColumns(const QStringList& sample)
{
    QStringList named;
    for (int column = 0; column < std::min<int>(int(sample.size()), NamedColumnsAtMost); ++column)
        named << QStringLiteral("%1 \"%2\"").arg(column + 1).arg(sample[column]);
    if (sample.size() > NamedColumnsAtMost)
        named << QStringLiteral("...");
    return named.join(QStringLiteral(", "));
}
} // namespace

QString FormatSourceColumn(int column, const QString& sample)
{
    // Shows the column one-based; for example, column 0 with sample "x" gives "1   (x)".
    return QStringLiteral("%1   (%2)").arg(column + 1).arg(sample);
}

const MessageMap* CDlgUserImportMap::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_USER_IMPORT_MAP_LOAD, &CDlgUserImportMap::OnLoadProfile),
        OnCommand(IDC_SAVE, &CDlgUserImportMap::OnSaveProfile),
        OnCommand(IDC_EDIT, &CDlgUserImportMap::OnEditMapping),
        OnCommand(IDC_CLEAR, &CDlgUserImportMap::OnClearMapping),
        OnNotify(NM_DBLCLK, &CDlgUserImportMap::OnListDoubleClick),
        OnCommand(IDC_HELP, &CDlgUserImportMap::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgUserImportMap::CDlgUserImportMap(CUserImportProfile& profile, const TextRows& rows,
                                     ndb::CNdbUserList& target, CWnd* parent)
    : CDialog(IDD_USER_IMPORT_MAP, parent), m_profile(profile), m_rows(rows), m_target(target)
{
}

CDlgUserImportMap::~CDlgUserImportMap()
{
    DestroyWindow();
}

void CDlgUserImportMap::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_USER_IMPORT_MAP_LIST, m_list);
    DDX_Check(dx, IDC_HEADER, m_header);
}

bool CDlgUserImportMap::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, LoadAppString(12700), LVCFMT_LEFT, 150);
    m_list.InsertColumn(1, LoadAppString(12701), LVCFMT_LEFT, 60);
    m_list.InsertColumn(2, LoadAppString(12702), LVCFMT_LEFT, 200);
    FillMappingList();
    return true;
}

void CDlgUserImportMap::FillMappingList()
{
    m_list.DeleteAllItems();
    // The first row serves as the sample whether or not it is a header.
    const QStringList sample = m_rows.isEmpty() ? QStringList() : m_rows.front();
    std::set<int> usedColumns;
    // A column bound to any field gets no row of its own below the field rows.
    for (const auto& [code, column] : m_profile.GetMapping())
        usedColumns.insert(column);
    for (const RecipientField& field : GetRecipientFields())
    {
        const int item = m_list.InsertItem(m_list.GetItemCount(), field.name);
        ShowArrow(item);
        const int column = m_profile.FindColumn(field.code);
        // A bound column beyond the sample's width is shown with no source.
        if (column >= 0 && column < sample.size())
            m_list.SetItemText(item, 2, FormatSourceColumn(column, sample[column]));
        m_list.SetItemData(item, UINT_PTR(field.code));
    }
    for (int column = 0; column < sample.size(); ++column)
    {
        if (usedColumns.count(column) != 0)
            continue;
        const int item = m_list.InsertItem(m_list.GetItemCount(), QString());
        ShowArrow(item);
        m_list.SetItemText(item, 2, FormatSourceColumn(column, sample[column]));
        // Item data -1 marks a column row; field rows carry their field code.
        m_list.SetItemData(item, UINT_PTR(-1));
    }
}

void CDlgUserImportMap::ShowArrow(int item)
{
    m_list.SetItemText(item, 1, Arrow);
    // Gives the arrow column a text for screen readers.
    m_list.SetItemSpokenText(item, 1, LoadAppString(ArrowSpokenText));
}

bool CDlgUserImportMap::EmailColumnHoldsAddresses() const
{
    const int bound = m_profile.FindColumn(ndb::UserEmail);
    // With no column bound to e-mail, the check fails.
    if (bound < 0)
        return false;
    std::vector<qsizetype> columns{bound};
    // In an address book of Exchange contacts the bound column may hold none: each contact's
    // address is in another of its e-mail columns.
    if (IsFirstRowHeader() && !m_rows.isEmpty())
    {
        const std::vector<qsizetype> others = OtherEmailColumns(m_rows.front(), bound);
        columns.insert(columns.end(), others.begin(), others.end());
    }
    // The header row is skipped when checking for addresses.
    const qsizetype firstRow = IsFirstRowHeader() ? 1 : 0;
    return std::any_of(columns.begin(), columns.end(),
                       [&](qsizetype column)
                       {
                           // Checks m_allRows when it is set and m_rows otherwise. It is enough
                           // that any one of the columns holds an address.
                           return m_allRows ? ColumnHoldsAddress(*m_allRows, int(column), firstRow)
                                            : ColumnHoldsAddress(m_rows, int(column), firstRow);
                       });
}

void CDlgUserImportMap::OnOK()
{
    // If data exchange fails, the dialog stays open.
    if (!UpdateData(true))
        return;
    // Without a column of addresses every row would be refused as a bad address: the person
    // learns which columns were seen and chooses the one that holds them.
    if (!EmailColumnHoldsAddresses())
    {
        const QStringList sample = m_rows.isEmpty() ? QStringList() : m_rows.front();
        AfxMessageBox(FormatResourceText(LoadAppString(NoEmailColumnText), {NameColumns(sample)}),
                      MB_ICONEXCLAMATION);
        return;
    }
    CDialog::OnOK();
}

void CDlgUserImportMap::Reselect(int index)
{
    // Rebuilding the list drops the selection, so it is set again here.
    m_list.SetSelectionMark(index);
    m_list.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

LRESULT CDlgUserImportMap::OnLoadProfile(WPARAM, LPARAM)
{
    CFileDialog dialog(true, QStringLiteral("nprof"), GetSettingFolder(ProfileSetting),
                       OFN_EXPLORER | OFN_ENABLESIZING, ProfileFilter(), this);
    if (dialog.DoModal() != IDOK)
        return 0;
    m_profile.Load(dialog.GetPathName());
    FillMappingList();
    return 0;
}

LRESULT CDlgUserImportMap::OnSaveProfile(WPARAM, LPARAM)
{
    CFileDialog dialog(false, QStringLiteral("nprof"),
                       GetSettingFolder(ProfileSetting) + LoadAppString(12704),
                       OFN_EXPLORER | OFN_ENABLESIZING, ProfileFilter(), this);
    if (dialog.DoModal() != IDOK)
        return 0;
    QString path = dialog.GetPathName();
    if (!path.endsWith(QStringLiteral(".nprof"), Qt::CaseInsensitive))
        path += QStringLiteral(".nprof");
    // Remembers the folder up to and including the last '/'. A path with no '/' stores an empty
    // string.
    WriteAppSettingString(HKEY_CURRENT_USER, ProfileSetting, path.left(path.lastIndexOf(u'/') + 1));
    m_profile.Save(path, QString());
    return 0;
}

LRESULT CDlgUserImportMap::OnEditMapping(WPARAM, LPARAM)
{
    const int index = m_list.GetSelectionMark();
    // Only rows below FieldRowCount can be edited; the trailing column rows are ignored.
    if (index < 0 || index >= FieldRowCount)
        return 0;
    // The sub-dialog works on a copy, so a cancel leaves m_profile unchanged.
    CUserImportProfile copy;
    copy.SetMapping(m_profile.GetMapping());
    CDlgUserImportMapField dialog(int(m_list.GetItemData(index)), copy, m_rows, this);
    if (dialog.DoModal() != IDOK)
        return 0;
    m_profile.SetMapping(copy.GetMapping());
    FillMappingList();
    Reselect(index);
    return 0;
}

LRESULT CDlgUserImportMap::OnClearMapping(WPARAM, LPARAM)
{
    const int index = m_list.GetSelectionMark();
    // The same guard as in editing, so column rows cannot be cleared.
    if (index < 0 || index >= FieldRowCount)
        return 0;
    m_profile.RemoveMapping(int(m_list.GetItemData(index)));
    FillMappingList();
    Reselect(index);
    return 0;
}

LRESULT CDlgUserImportMap::OnListDoubleClick(WPARAM id, LPARAM)
{
    // Double clicks from any control other than the mapping list are ignored.
    if (int(id) == IDC_USER_IMPORT_MAP_LIST)
        OnEditMapping(0, 0);
    return 0;
}

LRESULT CDlgUserImportMap::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_USER_IMPORT_MAP);
    return 0;
}
