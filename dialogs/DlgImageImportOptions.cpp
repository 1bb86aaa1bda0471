/*
 * Holds the user's image import sizing: for each axis a choice of original, constrained or fixed
 * size plus the constrain and fixed limits, kept as six DWORD values under the application's key
 * in HKEY_CURRENT_USER. The constructor reads the stored values through a table of member
 * pointers, OnInitDialog and the click handlers keep the two fixed choices paired, and OnOK checks
 * only the limits of the chosen modes before writing all six values back.
 */
#include "dialogs/DlgImageImportOptions.h"

#include "base/AppSettings.h"
#include "dialogs/ShowHelp.h"
#include "res/dialogs/ImageImportOptions.h"

namespace
{
constexpr int MaximumSize = 2048;
constexpr int EditCharacters = 4;

struct StoredValue
{
    const char* name;
    // Pointer to the int member that the named registry value loads into and saves from.
    int CDlgImageImportOptions::*member;
};

constexpr StoredValue StoredValues[] = {
    {"ImportOptionsWidthSetting", &CDlgImageImportOptions::m_widthSetting},
    {"ImportOptionsConstrainWidth", &CDlgImageImportOptions::m_constrainWidth},
    {"ImportOptionsFixedWidth", &CDlgImageImportOptions::m_fixedWidth},
    {"ImportOptionsHeightSetting", &CDlgImageImportOptions::m_heightSetting},
    {"ImportOptionsConstrainHeight", &CDlgImageImportOptions::m_constrainHeight},
    {"ImportOptionsFixedHeight", &CDlgImageImportOptions::m_fixedHeight},
};
} // namespace

const MessageMap* CDlgImageImportOptions::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_WIDTH_ORIGINAL, &CDlgImageImportOptions::OnWidthClicked),
        OnCommand(IDC_WIDTH_CONSTRAIN, &CDlgImageImportOptions::OnWidthClicked),
        OnCommand(IDC_IMAGE_IMPORT_OPTIONS_WIDTH_FIXED, &CDlgImageImportOptions::OnWidthClicked),
        OnCommand(IDC_HEIGHT_ORIGINAL, &CDlgImageImportOptions::OnHeightClicked),
        OnCommand(IDC_HEIGHT_CONSTRAIN, &CDlgImageImportOptions::OnHeightClicked),
        OnCommand(IDC_IMAGE_IMPORT_OPTIONS_HEIGHT_FIXED, &CDlgImageImportOptions::OnHeightClicked),
        OnCommand(IDC_HELP, &CDlgImageImportOptions::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

// The choice belongs to the user: the machine's settings are never asked.
CDlgImageImportOptions::CDlgImageImportOptions(CWnd* parent) : CDialog(IDD_IMAGE_IMPORT_OPTIONS, parent)
{
    // A value that cannot be read leaves the member as it was.
    for (const StoredValue& stored : StoredValues)
    {
        quint32 value = 0;
        if (ReadRegDword(HKEY_CURRENT_USER, GetAppRegistryKey(), QLatin1String(stored.name), value))
            this->*stored.member = int(value);
    }
    // A setting that names no choice would leave its group without a checked button.
    for (int* setting : {&m_widthSetting, &m_heightSetting})
    {
        if (*setting < OriginalSize || *setting > FixedSize)
            *setting = OriginalSize;
    }
}

CDlgImageImportOptions::~CDlgImageImportOptions()
{
    DestroyWindow();
}

void CDlgImageImportOptions::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_CONSTRAIN_WIDTH, m_constrainWidthEdit);
    DDX_Control(dx, IDC_IMAGE_IMPORT_OPTIONS_FIXED_WIDTH, m_fixedWidthEdit);
    DDX_Control(dx, IDC_CONSTRAIN_HEIGHT, m_constrainHeightEdit);
    DDX_Control(dx, IDC_IMAGE_IMPORT_OPTIONS_FIXED_HEIGHT, m_fixedHeightEdit);
    DDX_Radio(dx, IDC_WIDTH_ORIGINAL, m_widthSetting);
    DDX_Radio(dx, IDC_HEIGHT_ORIGINAL, m_heightSetting);
    DDX_TextInteger(dx, IDC_CONSTRAIN_WIDTH, m_constrainWidth);
    DDX_TextInteger(dx, IDC_IMAGE_IMPORT_OPTIONS_FIXED_WIDTH, m_fixedWidth);
    DDX_TextInteger(dx, IDC_CONSTRAIN_HEIGHT, m_constrainHeight);
    DDX_TextInteger(dx, IDC_IMAGE_IMPORT_OPTIONS_FIXED_HEIGHT, m_fixedHeight);
}

bool CDlgImageImportOptions::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CNumberEditCtrl* edit :
         {&m_constrainWidthEdit, &m_fixedWidthEdit, &m_constrainHeightEdit, &m_fixedHeightEdit})
    {
        // Each limit edit takes at most four characters and spins from 1 to 2048.
        edit->SetLimitText(EditCharacters);
        edit->SetupSpin(1, MaximumSize);
    }
    // A stored choice with one fixed axis opens as both fixed.
    if ((m_widthSetting == FixedSize) != (m_heightSetting == FixedSize))
        m_widthSetting = m_heightSetting = FixedSize;
    // Settings reach the radios only after the pairing above, so the controls never open with one
    // fixed axis.
    UpdateData(false);
    EnableEdits();
    return true;
}

void CDlgImageImportOptions::EnableEdits()
{
    m_constrainWidthEdit.EnableWindow(m_widthSetting == ConstrainSize);
    // Each limit edit is enabled only while its own mode is chosen.
    m_fixedWidthEdit.EnableWindow(m_widthSetting == FixedSize);
    m_constrainHeightEdit.EnableWindow(m_heightSetting == ConstrainSize);
    m_fixedHeightEdit.EnableWindow(m_heightSetting == FixedSize);
}

LRESULT CDlgImageImportOptions::OnWidthClicked(WPARAM, LPARAM)
{
    UpdateData(true);
    // Fixed size is all or nothing: fixing width fixes height, and moving width off fixed while
    // height is fixed sends height back to original.
    if (m_widthSetting == FixedSize)
        m_heightSetting = FixedSize;
    else if (m_heightSetting == FixedSize)
        m_heightSetting = OriginalSize;
    // The changed partner choice is written back to its radios before enabling is refreshed.
    UpdateData(false);
    EnableEdits();
    return 0;
}

LRESULT CDlgImageImportOptions::OnHeightClicked(WPARAM, LPARAM)
{
    UpdateData(true);
    // Mirror of OnWidthClicked with the axes swapped.
    if (m_heightSetting == FixedSize)
        m_widthSetting = FixedSize;
    else if (m_widthSetting == FixedSize)
        m_widthSetting = OriginalSize;
    UpdateData(false);
    EnableEdits();
    return 0;
}

void CDlgImageImportOptions::OnOK()
{
    // A failed exchange stops here, before any limit is checked.
    if (!UpdateData(true))
        return;
    // A limit of 0 would make every picture 0 pixels wide or high, there but invisible. Only the
    // fields of the chosen modes count: the others keep whatever they hold for another time.
    CDataExchange dx(this, true);
    const struct
    {
        bool used;
        int id;
        int value;
    } limits[] = {
        {m_widthSetting == ConstrainSize, IDC_CONSTRAIN_WIDTH, m_constrainWidth},
        {m_widthSetting == FixedSize, IDC_IMAGE_IMPORT_OPTIONS_FIXED_WIDTH, m_fixedWidth},
        {m_heightSetting == ConstrainSize, IDC_CONSTRAIN_HEIGHT, m_constrainHeight},
        {m_heightSetting == FixedSize, IDC_IMAGE_IMPORT_OPTIONS_FIXED_HEIGHT, m_fixedHeight},
    };
    for (const auto& limit : limits)
    {
        if (limit.used)
            DDV_MinMaxInt(&dx, limit.id, limit.value, 1, MaximumSize);
    }
    // Any failed check keeps the dialog open and writes nothing to the registry.
    if (dx.m_failed)
        return;
    // All six values are written, unused limits included, so they are there next time.
    for (const StoredValue& stored : StoredValues)
        WriteRegDword(HKEY_CURRENT_USER, GetAppRegistryKey(), QLatin1String(stored.name),
                      quint32(this->*stored.member));
    EndDialog(IDOK);
}

LRESULT CDlgImageImportOptions::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_IMAGE_IMPORT_OPTIONS);
    return 0;
}
