/*
 * Checks that Edit Layout works at several stages of loading a newsletter, by key or by menu, each
 * time on a freshly started program. The fixture keeps the catalogue off the network and sends
 * Edit Layout. Each Stage has a name, a choice of key or menu, and a reach step that runs once the
 * program has started. For every stage the loop writes a new document, starts the program, reaches
 * the stage and sends Edit Layout. It then checks the editing mode, typing and Undo, and cancels
 * the edit and clears the modified flag before stopping.
 */
#include "ShellTestSupport.h"
#include "app/NewsletterCreation.h"
#include "editor/WndLayout.h"
#include "services/ConceptTemplateFile.h"
#include "services/ConceptTemplateFolder.h"
#include "support/CaseWait.h"
#include "support/PageScript.h"

#include <functional>

using namespace ShellTest;

namespace
{
class EditLayoutStages : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        // No catalogue from the network: the shipped one.
        WriteAppSettingString(HKEY_LOCAL_MACHINE, "StoreAddress", "http://127.0.0.1:9/");
    }

    // Edit Layout as a person sends it: its key or its menu item.
    void SendEditLayout(CMainWnd& window, bool byMenu)
    {
        // An ASSERT that fails in this void helper returns only from the helper, so the test body
        // goes on to the wait that follows.
        if (byMenu)
            ASSERT_TRUE(ChooseMenuItem(window, {"&Edit", "&Newsletter", "&Email", "&Edit"}));
        else
            PressKey(window, Qt::Key_E, Qt::ControlModifier);
    }
};

struct Stage
{
    const char* name;
    bool byMenu;
    // Brings the program to the stage; Edit Layout follows at once.
    std::function<void(CMainWnd&, const QString& document)> reach;
};
} // namespace

// Edit Layout at every stage of a page load ends in a page that takes typing with its Undo.
TEST_F(EditLayoutStages, EditLayoutAtEveryStageOfALoadGivesAnEditablePage)
{
    const auto open = [](CMainWnd& window, const QString& document)
    { ASSERT_TRUE(window.OpenNewsletter(document)); };
    const Stage stages[] = {
        {"right after open", false, open},
        {"right after open, by the menu", true, open},
        {"after Refresh", false,
         [open](CMainWnd& window, const QString& document)
         {
             open(window, document);
             // Refresh runs only once the opened page shows text, so it reloads a page that has
             // finished loading.
             ASSERT_FALSE(ShownPageText(window).isEmpty());
             window.GetNewsletterView().GetLayout().Refresh();
         }},
        {"right after Create from the gallery", false,
         [this](CMainWnd& window, const QString&)
         {
             // This hook stands in for the gallery's choice. It takes the catalogue entry with
             // this id only when that entry is a file, and it returns whether an entry was chosen.
             ShellHooks::Get().chooseNewsletterStart =
                 [this](CWnd*, CConceptTemplateFolder& catalogue, bool, NewsletterStart& start)
             {
                 CConceptTemplateBase* entry = catalogue.FindById("KV_BUSINESS_HARBOUR");
                 start.selectedTemplate =
                     entry && entry->IsFile() ? static_cast<CConceptTemplateFile*>(entry) : nullptr;
                 start.projectName = "Gallery";
                 start.location = Path("documents/");
                 return start.selectedTemplate != nullptr;
             };
             ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Create Newsletter..."}));
             // Creation counts as done once the context has a current newsletter.
             ASSERT_TRUE(WaitFor([&] { return m_app->GetContext()->GetCurrentNewsletter(); }));
         }},
    };
    for (const Stage& stage : stages)
    {
        SCOPED_TRACE(stage.name);
        const QString document = Document(QStringLiteral("Stage.kvnl"));
        // The previous stage's file is removed, so WriteNewsletter writes a new document.
        QFile::remove(document);
        ASSERT_TRUE(WriteNewsletter(document, "Stage"));
        CMainWnd& window = StartProgram();
        window.MoveWindow(0, 0, 1024, 700);
        CWndLayout& layout = window.GetNewsletterView().GetLayout();
        CIEBrowser& browser = layout.GetBrowser();
        ModalScript messages;
        // Every message box is answered with OK and its text is kept in boxTexts.
        messages.EveryBox("OK").Start();
        stage.reach(window, document);
        SendEditLayout(window, stage.byMenu);
        // The wait also ends when a message box appears, so a failed Edit Layout shows up at once
        // and the next line prints the box texts.
        ASSERT_TRUE(WaitFor([&] { return layout.IsEditing() || !messages.boxTexts.isEmpty(); }));
        ASSERT_TRUE(layout.IsEditing()) << messages.boxTexts.join('\n').toStdString();
        EXPECT_EQ(layout.GetToolbar().m_currentSet, 1);
        EXPECT_TRUE(RunInPage(browser, "document.body.isContentEditable").toBool());
        EXPECT_TRUE(messages.boxTexts.isEmpty());
        // Keys are sent to the focus proxy of the browser widget, the widget that receives typing
        // into the page.
        QWidget* page = browser.GetSafeHwnd()->focusProxy();
        // The point lies 2 pixels inside the left edge of the first element in the body, at half
        // its height. For example, left 10, top 20 and height 30 give (12, 35).
        const QVariantList point =
            RunInPage(browser,
                      "(function () { const r = document.querySelector('body *').getBoundingClientRect();"
                      " return [Math.round(r.left + 2), Math.round(r.top + r.height / 2)]; })()")
                .toList();
        // Typing follows once the page has taken the click and has the focus, as a person sees the caret.
        ClickAndAwaitReports(browser, QPoint(point.value(0).toInt(), point.value(1).toInt()));
        EXPECT_TRUE(WaitFor([&] { return RunInPage(browser, "document.hasFocus()").toBool(); }));
        QTest::keyClicks(page, "Qz");
        EXPECT_TRUE(WaitFor(
            [&] { return RunInPage(browser, "document.body.textContent").toString().contains("Qz"); }))
            << "the page takes typing";
        // Ctrl+Z is pressed only after the browser reports Undo as enabled.
        EXPECT_TRUE(WaitFor([&] { return browser.IsCommandEnabled(IDM_UNDO); }));
        PressKey(window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitFor(
            [&] { return !RunInPage(browser, "document.body.textContent").toString().contains("Qz"); }))
            << "Undo takes the typing away";
        // Editing is cancelled and the modified flag cleared before StopProgram, so every stage
        // ends the same way.
        layout.CancelEdit();
        if (ndb::CNdbNewsletter* newsletter = m_app->GetContext()->GetCurrentNewsletter())
            newsletter->SetModified(false);
        StopProgram();
    }
}
