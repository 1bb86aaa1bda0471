/*
 * Tests the image import options dialog. Each axis has three radios (original, constrain, fixed),
 * each with its own edit. OK stores the choice as six DWORD values under the user's application
 * key, and a new dialog opens on them. State encodes the checked radios and the enabled edits as a
 * short string, and StoredValues reads the six values back, with 9999 meaning never written. Each
 * test holds a ServicesTest::ScopedSettings for its whole body. The tests cover the defaults, the
 * coupling of fixed sizes, storing on OK only, stored values that are odd or come from the machine
 * key, and refusal of zero or empty limits.
 */
#include "dialogs/DlgImageImportOptions.h"
#include "DialogTestSupport.h"
#include "res/dialogs/ImageImportOptions.h"
#include "services/ServiceSettings.h"

#include "base/AppSettings.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>

using namespace DialogTest;

namespace
{
// The position in each array is the index State prints: 0 original, 1 constrain, 2 fixed.
constexpr int IdWidthRadios[] = {IDC_WIDTH_ORIGINAL, IDC_WIDTH_CONSTRAIN,
                                 IDC_IMAGE_IMPORT_OPTIONS_WIDTH_FIXED};
constexpr int IdHeightRadios[] = {IDC_HEIGHT_ORIGINAL, IDC_HEIGHT_CONSTRAIN,
                                  IDC_IMAGE_IMPORT_OPTIONS_HEIGHT_FIXED};

// The order of StoredValues. Index 1 and 4 are the constrain limits and 2 and 5 the fixed sizes,
// as the refusal cases' stored field uses.
const char* const ValueNames[] = {"ImportOptionsWidthSetting",    "ImportOptionsConstrainWidth",
                                  "ImportOptionsFixedWidth",      "ImportOptionsHeightSetting",
                                  "ImportOptionsConstrainHeight", "ImportOptionsFixedHeight"};

QWidget* ControlWidget(CDialog& dialog, int id)
{
    return Widget(dialog.GetDlgItem(id));
}

// The checked radio of each axis (0 to 2) and which of the four edits are enabled.
QString State(CDialog& dialog)
{
    QString state;
    // For example, width constrain and height original gives "1 0 E---". An axis with no checked
    // radio prints only its blank.
    for (const auto* group : {IdWidthRadios, IdHeightRadios})
    {
        for (int i = 0; i < 3; ++i)
        {
            if (qobject_cast<QAbstractButton*>(ControlWidget(dialog, group[i]))->isChecked())
                state += QString::number(i);
        }
        state += u' ';
    }
    // The four flags follow this order: constrain width, fixed width, constrain height, fixed
    // height.
    for (const int id : {IDC_CONSTRAIN_WIDTH, IDC_IMAGE_IMPORT_OPTIONS_FIXED_WIDTH, IDC_CONSTRAIN_HEIGHT,
                         IDC_IMAGE_IMPORT_OPTIONS_FIXED_HEIGHT})
        state += ControlWidget(dialog, id)->isEnabled() ? u'E' : u'-';
    return state;
}

QString EditText(CDialog& dialog, int id)
{
    return qobject_cast<QLineEdit*>(ControlWidget(dialog, id))->text();
}

QList<quint32> StoredValues()
{
    QList<quint32> values;
    for (const char* name : ValueNames)
    {
        // The start value. The tests expect 9999 back for a value that was never stored.
        quint32 value = 9999;
        ReadRegDword(HKEY_CURRENT_USER, GetAppRegistryKey(), QLatin1String(name), value);
        values << value;
    }
    return values;
}

// Runs the dialog, lets the steps act on it and ends it with the button.
INT_PTR RunDialog(CDlgImageImportOptions& dialog, const std::function<void()>& steps, int endButton)
{
    WhenModal(
        [&]
        {
            steps();
            QTest::mouseClick(ControlWidget(dialog, endButton), Qt::LeftButton);
        });
    return dialog.DoModal();
}
} // namespace

TEST(DlgImageImportOptions, OpensOnOriginalSizesWithDefaultLimitsAndStoresNothingOnCancel)
{
    const ServicesTest::ScopedSettings settings;
    CDlgImageImportOptions dialog;
    const INT_PTR result = RunDialog(
        dialog,
        [&]
        {
            EXPECT_EQ(dialog.GetSafeHwnd()->windowTitle(), QStringLiteral("Import options for images"));
            // Both axes start on the original size, with all four edits disabled.
            EXPECT_EQ(State(dialog), QStringLiteral("0 0 ----"));
            EXPECT_EQ(EditText(dialog, IDC_CONSTRAIN_WIDTH), QStringLiteral("400"));
            EXPECT_EQ(EditText(dialog, IDC_IMAGE_IMPORT_OPTIONS_FIXED_WIDTH), QStringLiteral("400"));
            EXPECT_EQ(EditText(dialog, IDC_CONSTRAIN_HEIGHT), QStringLiteral("300"));
            EXPECT_EQ(EditText(dialog, IDC_IMAGE_IMPORT_OPTIONS_FIXED_HEIGHT), QStringLiteral("300"));
            // Fixed width is chosen before Cancel, so any store would show up as a changed value.
            QTest::mouseClick(ControlWidget(dialog, IdWidthRadios[2]), Qt::LeftButton);
        },
        IDCANCEL);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(StoredValues(), QList<quint32>(6, 9999));
}

TEST(DlgImageImportOptions, FixedSizeIsChosenForBothAxesOrForNeither)
{
    const ServicesTest::ScopedSettings settings;
    struct Click
    {
        int id;
        QString state; // after the click
    };
    // Traced: fixed height also fixes width. Constrain on one axis then drops the other axis from
    // fixed to original. Leaving fixed on one axis returns both to original, but constrain on one
    // axis leaves the other where it is ("0 1").
    const Click clicks[] = {
        {IdHeightRadios[2], "2 2 -E-E"}, {IdWidthRadios[1], "1 0 E---"},  {IdHeightRadios[1], "1 1 E-E-"},
        {IdWidthRadios[2], "2 2 -E-E"},  {IdHeightRadios[0], "0 0 ----"}, {IdWidthRadios[0], "0 0 ----"},
        {IdHeightRadios[1], "0 1 --E-"},
    };
    CDlgImageImportOptions dialog;
    RunDialog(
        dialog,
        [&]
        {
            for (const Click& click : clicks)
            {
                SCOPED_TRACE(click.id);
                QTest::mouseClick(ControlWidget(dialog, click.id), Qt::LeftButton);
                EXPECT_EQ(State(dialog), click.state);
            }
        },
        IDCANCEL);
}

TEST(DlgImageImportOptions, OkStoresTheChoiceForTheUserAndTheNextDialogOffersIt)
{
    const ServicesTest::ScopedSettings settings;
    {
        CDlgImageImportOptions dialog;
        const INT_PTR result = RunDialog(
            dialog,
            [&]
            {
                QTest::mouseClick(ControlWidget(dialog, IdWidthRadios[1]), Qt::LeftButton);
                TypeOver(ControlWidget(dialog, IDC_CONSTRAIN_WIDTH), QStringLiteral("640"));
            },
            IDOK);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.m_widthSetting, CDlgImageImportOptions::ConstrainSize);
        EXPECT_EQ(dialog.m_constrainWidth, 640);
    }
    // Width constrain at 640; every other value holds its default: fixed width 400, height
    // original, height limits 300.
    EXPECT_EQ(StoredValues(), (QList<quint32>{1, 640, 400, 0, 300, 300}));
    const CDlgImageImportOptions again;
    EXPECT_EQ(again.m_widthSetting, 1);
    EXPECT_EQ(again.m_constrainWidth, 640);
    // Only the user's own values count.
    WriteRegDword(HKEY_LOCAL_MACHINE, GetAppRegistryKey(), QStringLiteral("ImportOptionsFixedWidth"), 5);
    EXPECT_EQ(CDlgImageImportOptions().m_fixedWidth, 400);
}

// A stored fixed width with the height on original opens with both axes fixed, keeping the stored
// fixed height of 120.
TEST(DlgImageImportOptions, StoredChoiceWithOneFixedAxisOpensWithBothFixed)
{
    const ServicesTest::ScopedSettings settings;
    const QString key = GetAppRegistryKey();
    WriteRegDword(HKEY_CURRENT_USER, key, QStringLiteral("ImportOptionsWidthSetting"), 2);
    WriteRegDword(HKEY_CURRENT_USER, key, QStringLiteral("ImportOptionsHeightSetting"), 0);
    WriteRegDword(HKEY_CURRENT_USER, key, QStringLiteral("ImportOptionsFixedHeight"), 120);
    CDlgImageImportOptions dialog;
    const INT_PTR result = RunDialog(
        dialog, [&] { EXPECT_EQ(State(dialog), QStringLiteral("2 2 -E-E")); }, IDOK);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_heightSetting, CDlgImageImportOptions::FixedSize);
    EXPECT_EQ(dialog.m_fixedHeight, 120);

    // A stored setting that names no choice opens on the image's own size.
    WriteRegDword(HKEY_CURRENT_USER, key, QStringLiteral("ImportOptionsHeightSetting"), 7);
    // Height 7 names no choice and opens on original. Width 1 opens on constrain.
    WriteRegDword(HKEY_CURRENT_USER, key, QStringLiteral("ImportOptionsWidthSetting"), 1);
    CDlgImageImportOptions odd;
    RunDialog(
        odd, [&] { EXPECT_EQ(State(odd), QStringLiteral("1 0 E---")); }, IDCANCEL);
}

// A limit of no pixels, or none at all, would insert pictures nobody sees: OK names what is
// wanted and the dialog stays until the field holds a size.
TEST(DlgImageImportOptions, ALimitOfNoPixelsIsRefusedWithAWord)
{
    const ServicesTest::ScopedSettings settings;
    // The same message for all five cases, matched by its start in the script below.
    const QString range = QStringLiteral("Please enter an integer between 1 and 2048.");
    const struct
    {
        int radio;
        int edit;
        const char* typed;
        QString message;
        int stored; // index among the stored values
    } cases[] = {
        {IdWidthRadios[1], IDC_CONSTRAIN_WIDTH, "0", range, 1},
        {IdWidthRadios[1], IDC_CONSTRAIN_WIDTH, "", range, 1},
        {IdHeightRadios[1], IDC_CONSTRAIN_HEIGHT, "0", range, 4},
        {IdWidthRadios[2], IDC_IMAGE_IMPORT_OPTIONS_FIXED_WIDTH, "0", range, 2},
        {IdHeightRadios[2], IDC_IMAGE_IMPORT_OPTIONS_FIXED_HEIGHT, "0", range, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CDlgImageImportOptions dialog;
        QStringList shown;
        // Three stages in order: the dialog where OK is pressed with the bad value, the message
        // box, then the dialog again with a valid 50. Finished confirms that all three ran.
        ModalScript script;
        script
            .Then([&](QWidget* w) { return w == dialog.GetSafeHwnd(); },
                  [&](QWidget*)
                  {
                      QTest::mouseClick(ControlWidget(dialog, c.radio), Qt::LeftButton);
                      TypeOver(ControlWidget(dialog, c.edit), QLatin1String(c.typed));
                      // For the empty case, Delete follows the typing so the edit ends up holding
                      // nothing.
                      if (!*c.typed)
                          QTest::keyClick(ControlWidget(dialog, c.edit), Qt::Key_Delete);
                      QTest::mouseClick(ControlWidget(dialog, IDOK), Qt::LeftButton);
                  })
            .ThenShowing(QStringLiteral("Please enter an integer"),
                         [&](QWidget* box)
                         {
                             auto* message = qobject_cast<QMessageBox*>(box);
                             shown << (message ? message->text() : QString());
                             ClickButton(box, QStringLiteral("OK"));
                         })
            .ThenAgain([&](QWidget* w) { return w == dialog.GetSafeHwnd(); },
                       [&](QWidget*)
                       {
                           // The refused OK must not have written anything.
                           EXPECT_EQ(StoredValues(), QList<quint32>(6, 9999)) << "nothing stored yet";
                           TypeOver(ControlWidget(dialog, c.edit), QStringLiteral("50"));
                           QTest::mouseClick(ControlWidget(dialog, IDOK), Qt::LeftButton);
                       });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(shown, QStringList{c.message});
        EXPECT_EQ(StoredValues().value(c.stored), 50u);
        // The settings scope spans the whole loop, so the user values are deleted here and each
        // case starts again with nothing stored.
        for (const char* name : ValueNames)
            DeleteRegValueInUser(GetAppRegistryKey(), QLatin1String(name));
    }
}
