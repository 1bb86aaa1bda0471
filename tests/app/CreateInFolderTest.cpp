#include "CreateDialogSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "res/dialogs/MailGroupCreate.h"
#include "res/dialogs/NewsletterCreate.h"
#include "res/dialogs/NewsletterCreateEmpty.h"
#include "support/CaseWait.h"

#include <QStandardPaths>

using namespace ShellTest;

namespace
{
class CreateInFolder : public InstalledLibraryProgram
{
protected:
    // Picks the gallery's first template under the name and presses Create; the steps then run
    // in the dialog's loop, and the dialog is handed to them.
    void CreateFromTheGallery(const QString& name, const std::function<void(CDlgNewsletterCreate&)>& after)
    {
        bool ran = false;
        const auto driver = WhenModal<CDlgNewsletterCreate>(
            [&](CDlgNewsletterCreate& dialog)
            {
                ran = true;
                ASSERT_TRUE(ClickElement(dialog.GetGalleryBrowser(), "fileid0_imgdiv"));
                ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItem(IDOK)->IsWindowEnabled(); }));
                DialogTest::TypeOver(dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetSafeHwnd(), name);
                after(dialog);
            });
        ASSERT_TRUE(ChooseMenuItem(*m_window, {"&File", "&Create Newsletter..."}));
        EXPECT_TRUE(ran);
    }

    CMainWnd* m_window = nullptr;
};
} // namespace

// On an account without a documents folder, the first newsletter from the gallery goes into the
// documents folder, made for it.
TEST_F(CreateInFolder, WithoutADocumentsFolderTheFirstNewsletterMakesIt)
{
    DeleteRegValueInUser(GetAppRegistryKey(), "SavePath_Create");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir(documents).removeRecursively();
    m_window = &StartProgram();
    CreateFromTheGallery("Harbour News", [](CDlgNewsletterCreate& dialog) { ClickButton(dialog, IDOK); });
    const QString path = QDir(documents).filePath("Harbour News.kvnl");
    EXPECT_TRUE(QFileInfo(path).isFile());
    ASSERT_NE(m_app->GetContext()->GetCurrentDocument(), nullptr);
    EXPECT_EQ(m_app->GetContext()->GetCurrentDocument()->GetPath(), path);
}

// A folder that cannot take the file is said, with the path and why, and the dialog stays with
// the template and the name chosen.
TEST_F(CreateInFolder, AFolderThatCannotBeMadeIsNamedAndTheDialogStays)
{
    QFile blocker(Path("notafolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = Path("notafolder/letters/");
    WriteAppSettingString(HKEY_CURRENT_USER, "SavePath_Create", folder);
    m_window = &StartProgram();
    QStringList boxes;
    QString nameAfter;
    bool selectedAfter = false;
    bool stayed = false;
    CreateFromTheGallery("Harbour News",
                         [&](CDlgNewsletterCreate& dialog)
                         {
                             ModalScript answers;
                             answers.Box("OK").Start();
                             ClickButton(dialog, IDOK);
                             boxes = answers.boxTexts;
                             stayed = dialog.GetSafeHwnd()->isVisible();
                             nameAfter = dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetWindowText();
                             selectedAfter = dialog.m_selectedTemplate != nullptr;
                             ClickButton(dialog, IDCANCEL);
                         });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].toStdString(),
              ("Can't create newsletter file:\n" + folder + "Harbour News.kvnl\n\nThe folder " +
               Path("notafolder/letters") + " does not exist and cannot be made.")
                  .toStdString());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(nameAfter, "Harbour News");
    EXPECT_TRUE(selectedAfter);
    EXPECT_EQ(m_app->GetContext()->GetCurrentDocument(), nullptr);
}

// An empty newsletter is made from the File menu, beside Create Newsletter, where a person looks
// for a new document: no gallery and no catalogue are needed for it.
TEST_F(CreateInFolder, AnEmptyNewsletterFromTheFileMenu)
{
    m_window = &StartProgram();
    bool asked = false;
    DialogTest::ModalScript script;
    script.ThenTitled(QStringLiteral("Create Newsletter"),
                      [&](QWidget* dialog)
                      {
                          asked = true;
                          CWnd* wnd = CWnd::FromHandle(dialog);
                          DialogTest::TypeOver(wnd->GetDlgItem(IDC_NAME)->GetSafeHwnd(),
                                               QStringLiteral("Blank Page"));
                          ClickButton(*wnd, IDOK);
                      });
    script.Start();
    ASSERT_TRUE(ChooseMenuItem(*m_window, {"&File", "Create Empty &Newsletter..."}));
    ASSERT_TRUE(WaitFor([&] { return script.Finished(); }));
    EXPECT_TRUE(asked);
    const QString path = Document("Blank Page.kvnl");
    ASSERT_NE(m_app->GetContext()->GetCurrentNewsletter(), nullptr);
    EXPECT_EQ(m_app->GetContext()->GetCurrentDocument()->GetPath(), path);
    EXPECT_EQ(m_app->GetContext()->GetCurrentNewsletter()->GetString(ndb::NewsletterName), "Blank Page");
    EXPECT_EQ(m_app->GetContext()->GetCurrentNewsletter()->Users().GetCount(), 0);
    EXPECT_TRUE(QFileInfo(path).isFile());
}

// A long folder path is shown on one line with its middle left out, and the whole path is the
// tooltip: the line no longer reads as a whole path when it is not.
TEST_F(CreateInFolder, ALongFolderIsShownWithoutItsMiddleAndWholeAsTooltip)
{
    QString folder = Path("letters");
    for (int i = 0; i < 8; ++i)
        folder += QStringLiteral("/a rather long folder name %1").arg(i);
    folder += u'/';
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteAppSettingString(HKEY_CURRENT_USER, "SavePath_Create", folder);
    m_window = &StartProgram();
    QString tip;
    int height = 0;
    int lineHeight = 0;
    DialogTest::ModalScript script;
    script.ThenTitled(QStringLiteral("Create Mailing List"),
                      [&](QWidget* dialog)
                      {
                          auto* label = qobject_cast<QLabel*>(
                              CWnd::FromHandle(dialog)->GetDlgItem(IDC_FOLDER)->GetSafeHwnd());
                          SavePicture(*CWnd::FromHandle(dialog), "create-mailing-list-long-folder.png");
                          tip = label->toolTip();
                          height = label->height();
                          lineHeight = label->fontMetrics().height();
                          QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                      });
    script.Start();
    ASSERT_TRUE(ChooseMenuItem(*m_window, {"&File", "Create &Mailing List..."}));
    ASSERT_TRUE(WaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(tip, folder);
    EXPECT_LT(height, 2 * lineHeight) << "one line";
}
