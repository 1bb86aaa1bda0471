// Small things of the layout editor a user notices: a new box is where the writing goes on.
#include "EditorSession.h"

using namespace ShellTest;

namespace
{
class InsertBox : public EditorSession
{
protected:
    CWndLayout& OpenLetter()
    {
        ndb::CNdbNewsletter letter(QStringLiteral("June"));
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        letter.Layout().SetField(
            ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Harbour news</p><p>Closing words</p>")));
        EXPECT_TRUE(letter.Save(Document("June.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
        return EditNewsletter(Document("June.kvnl"), QStringLiteral("Closing words"));
    }
};
} // namespace

// Insert Box puts the caret into the new box, where the writing goes on.
TEST_F(InsertBox, PutsTheCaretIntoTheNewBox)
{
    OpenLetter();
    ChangeSelection(Browser(),
                    QStringLiteral("getSelection().collapse(document.querySelector('p').firstChild, 7)"));
    DialogTest::ModalScript insert;
    insert.ThenTitled(QStringLiteral("Box Properties"),
                      [](QWidget* sheet) { DialogTest::ClickButton(sheet, QStringLiteral("OK")); });
    UseMenuItem({"&Insert", "Box..."}, insert);
    ASSERT_TRUE(Body().contains("sys_div")) << Body().toStdString();
    EXPECT_TRUE(Run(QStringLiteral("(function () { const s = getSelection(); return s.isCollapsed &&"
                                   " document.querySelector('div.sys_div').contains(s.anchorNode); })()"))
                    .toBool())
        << Body().toStdString();
}
