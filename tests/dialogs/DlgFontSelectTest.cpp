/*
 * Tests the font family list text and the dialog that edits it. ParseFontFamilyList splits the
 * text into names and keeps the first generic family as a code; WriteFontFamilyList does the
 * reverse. The fixture sets the dialog's m_fontList, hands over steps that act while the dialog is
 * up, and runs it modally. m_fontList serves as both input and, after OK, the written result.
 */
#include "dialogs/DlgFontSelect.h"
#include "DialogTestSupport.h"
#include "dialogs/FontFamilyList.h"
#include "res/dialogs/FontSelect.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

using namespace DialogTest;

namespace
{
class FontSelect : public ::testing::Test
{
protected:
    QListWidget* List(int id) { return qobject_cast<QListWidget*>(Widget(dialog.GetDlgItem(id))); }
    QComboBox* Generic() { return qobject_cast<QComboBox*>(Widget(dialog.GetDlgItem(IDC_GENERIC))); }
    void Click(int id) { QTest::mouseClick(Widget(dialog.GetDlgItem(id)), Qt::LeftButton); }
    // Types the name into the custom edit and presses Add.
    void AddCustom(const QString& name)
    {
        TypeOver(Widget(dialog.GetDlgItem(IDC_CUSTOM_NAME)), name);
        Click(IDC_ADD_CUSTOM);
    }
    INT_PTR Run(const QString& text, std::function<void()> steps)
    {
        // Read by the dialog when it opens, and expected to be unchanged after Cancel.
        dialog.m_fontList = text;
        WhenModal(std::move(steps));
        return dialog.DoModal();
    }

    CDlgFontSelect dialog;
};
} // namespace

TEST(FontFamilyList, ParsesNamesAndTheFirstGenericFamily)
{
    struct Case
    {
        const char* text;
        QStringList names;
        int generic;
    };
    // Names lose surrounding blanks, and a trailing comma leaves an empty name. Generic words are
    // recognised regardless of case and removed. Only the first one sets the code (serif 2 before
    // monospace). The codes seen here are sans-serif 1, serif 2 and cursive 4. A comma inside
    // quotes still splits the name.
    const Case cases[] = {
        {"", {}, 0},
        {"Arial", {"Arial"}, 0},
        {"\"Trebuchet MS\", Arial, sans-serif", {"Trebuchet MS", "Arial"}, 1},
        {"serif, Arial, monospace", {"Arial"}, 2},
        {"SANS-SERIF", {}, 1},
        {"Arial,", {"Arial", ""}, 0},
        {"\"Foo, Bar\", Baz", {"Foo", "Bar", "Baz"}, 0},
        {" Courier New ,cursive", {"Courier New"}, 4},
    };
    for (const Case& c : cases)
    {
        const FontFamilyList list = ParseFontFamilyList(QString::fromUtf8(c.text));
        EXPECT_EQ(list.names, c.names) << c.text;
        EXPECT_EQ(list.genericCode, c.generic) << c.text;
    }
}

TEST(FontFamilyList, WritesNamesQuotedWhereTheyHoldBlanksAndTheGenericLast)
{
    struct Case
    {
        QStringList names;
        int generic;
        const char* text;
    };
    // Names are trimmed, and those with blanks are quoted. A name spelling a generic family, such
    // as "Serif", is left out. The generic is written last, code 0 writes none, and 3 and 5 write
    // monospace and fantasy.
    const Case cases[] = {
        {{"Arial", "Times New Roman"}, 2, "Arial,\"Times New Roman\",serif"},
        {{}, 0, ""},
        {{}, 5, "fantasy"},
        {{"Arial", ""}, 0, "Arial,"},
        {{"Serif", "Arial"}, 0, "Arial"},
        {{" Courier New "}, 3, "\"Courier New\",monospace"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteFontFamilyList(c.names, c.generic).toStdString(), c.text);
}

// Traced: adding "  Open Sans " appends it trimmed. Up on row 2 gives Trebuchet MS, Open Sans,
// Arial, and deleting row 0 removes Trebuchet MS. "Serif" is added as a row and the blank name is
// not. Down moves the generic from sans-serif to serif. On writing, the "Serif" row is dropped.
TEST_F(FontSelect, OpensOnTheTextAndWritesTheEditedList)
{
    QStringList opened;
    QString openedGeneric;
    EXPECT_EQ(Run(QStringLiteral("\"Trebuchet MS\", Arial, sans-serif, serif"),
                  [&]
                  {
                      opened = ListRows(List(IDC_SELECTED));
                      openedGeneric = Generic()->currentText();
                      AddCustom(QStringLiteral("  Open Sans "));
                      ClickListRow(List(IDC_SELECTED), 2);
                      Click(IDC_UP);
                      ClickListRow(List(IDC_SELECTED), 0);
                      Click(IDC_DELETE);
                      AddCustom(QStringLiteral("Serif"));
                      AddCustom(QStringLiteral("   "));
                      QTest::keyClick(Generic(), Qt::Key_Down);
                      EXPECT_EQ(ListRows(List(IDC_SELECTED)), (QStringList{"Open Sans", "Arial", "Serif"}));
                      EXPECT_EQ(List(IDC_SELECTED)->currentRow(), 0);
                      Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(opened, (QStringList{"Trebuchet MS", "Arial"}));
    EXPECT_EQ(openedGeneric, QStringLiteral("sans-serif"));
    EXPECT_EQ(dialog.m_fontList, QStringLiteral("\"Open Sans\",Arial,serif"));
}

// Only the generic chosen in the list counts. Text typed into the box is not written, so serif is
// dropped as well.
TEST_F(FontSelect, AGenericFamilyTypedIntoTheBoxIsNotWritten)
{
    EXPECT_EQ(Run(QStringLiteral("Arial, serif"),
                  [&]
                  {
                      TypeOver(Generic()->lineEdit(), QStringLiteral("monospace"));
                      Click(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(dialog.m_fontList, QStringLiteral("Arial"));
}

// A double-click on an available font adds it, and Add then adds the still-selected font again, so
// the expected list holds it twice. Cancel leaves m_fontList as it was.
TEST_F(FontSelect, AnInstalledFontIsAddedByDoubleClickAndCancelKeepsTheText)
{
    QString added;
    QStringList rows;
    EXPECT_EQ(Run(QStringLiteral("Arial"),
                  [&]
                  {
                      QListWidget* available = List(IDC_AVAILABLE);
                      // Whatever fonts this machine has: the first one, if any.
                      if (available->count() > 0)
                      {
                          added = available->item(0)->text().trimmed();
                          ClickListRow(available, 0, true);
                          Click(IDC_ADD_AVAILABLE);
                      }
                      rows = ListRows(List(IDC_SELECTED));
                      SaveArtifact(dialog, QStringLiteral("dialog_203.png"));
                      Click(IDCANCEL);
                  }),
              IDCANCEL);
    const QStringList expected = added.isEmpty() ? QStringList{"Arial"} : QStringList{"Arial", added, added};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(dialog.m_fontList, QStringLiteral("Arial"));
}
