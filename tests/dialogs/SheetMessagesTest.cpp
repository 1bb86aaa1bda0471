// The style sheet and the box sheet speak in full: each box that Browse raises on the style's
// background page has its text, and the box sheet's Help asks for the page shown.
#include "StyleTestSupport.h"
#include "dialogs/BackgroundImageTools.h"
#include "dialogs/DlgStyles.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/PageHtmlBox1.h"
#include "res/dialogs/PageHtmlBox2.h"
#include "res/dialogs/PageHtmlBox3.h"
#include "res/dialogs/PageStyle3.h"
#include "support/HelpRecorder.h"

#include <QMessageBox>
#include <QScopeGuard>

using namespace StyleTest;
using namespace ndb;

namespace
{
// Compared whole with the box text, line breaks included; Browse raises it before the chooser each
// time.
const QString ImageWarning = QStringLiteral(
    "Please note that the feature of showing background images in an email\nis restricted on certain email "
    "clients (such as for example Outlook 2007).\n\nIf you choose to use this feature, the displayed result "
    "may\nvary for the recipients of this newsletter.\n\nDo you still wish to proceed?");

// Matches the style sheet window by the prefix of its title, as steps here and in ThenAgain need.
bool IsStyleSheet(QWidget* window)
{
    return window->windowTitle().startsWith(QStringLiteral("Style - "));
}

// Empty for a window that is not a QMessageBox, so a wrong window shows up as an empty entry.
QString BoxText(QWidget* box)
{
    auto* message = qobject_cast<QMessageBox*>(box);
    return message ? message->text() : QString();
}

using SheetMessages = StyledNewsletter;
} // namespace

// Browse first warns that not every mail program shows background pictures: No leaves the page
// as it was; Yes opens the file chooser, whose failure is named.
TEST_F(SheetMessages, BrowseOnTheStyleBackgroundWarnsAndNamesAFailure)
{
    int chosen = 0;
    BackgroundImageTools chooser;
    // Every call fails with 2 and leaves the resource empty, so each Yes ends in the error box.
    chooser.chooseImage = [&chosen](const QString&, std::unique_ptr<CNdbResource>&, CWnd*)
    {
        ++chosen;
        return 2;
    };
    SetBackgroundImageTools(chooser);
    // Clears the chooser on every exit from the case, including a fatal assertion.
    const auto reset = qScopeGuard([] { SetBackgroundImageTools({}); });

    CNdbStyle style;
    style.SetField(StyleDisplayName, CNdbFieldValue(QStringLiteral("Papered")));
    style.SetField(StyleRuleName, CNdbFieldValue(QStringLiteral("c9")));
    // Copy kept to prove that no field was added or removed.
    const CNdbStyle before = style;
    QStringList boxes;
    // Makes a step that records the box's text before clicking the given button, so the order of
    // boxes can be checked.
    const auto answer = [&boxes](const QString& button)
    {
        return [&boxes, button](QWidget* box)
        {
            boxes.append(BoxText(box));
            ClickButton(box, button);
        };
    };
    ModalScript script;
    script
        .Then(IsStyleSheet,
              [](QWidget* sheet)
              {
                  // Page 2 is the background page, where the Browse button is.
                  ShowPage(sheet, 2);
                  Click(sheet, IDC_BACKGROUND_BROWSE);
              })
        .ThenShowing(QStringLiteral("Please note"), answer(QStringLiteral("No")))
        .ThenAgain(IsStyleSheet, [](QWidget* sheet) { Click(sheet, IDC_BACKGROUND_BROWSE); })
        .ThenShowing(QStringLiteral("Please note"), answer(QStringLiteral("Yes")))
        .ThenShowing(QStringLiteral("An error ocurred"), answer(QStringLiteral("OK")))
        .ThenAgain(IsStyleSheet, [](QWidget* sheet) { ClickButton(sheet, QStringLiteral("OK")); });
    script.Start();
    CDlgStyles dialog(&context);
    // OK after a refused picture reports no change.
    EXPECT_FALSE(dialog.EditStyle(&style)) << "confirmed without a picture: nothing changed";
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(boxes, (QStringList{ImageWarning, ImageWarning, QStringLiteral("An error ocurred")}));
    // The first warning was answered No, so only the second Browse reached the chooser.
    EXPECT_EQ(chosen, 1) << "only Yes opens the chooser";
    EXPECT_EQ(FieldIds(style), FieldIds(before));
}

// Each page of the box sheet has its own help page.
TEST_F(SheetMessages, BoxSheetHelpAsksForThePageShown)
{
    // Main window that records the help topics asked of it; it is unset again when the case ends.
    CHelpRecorder mainWnd;
    ASSERT_TRUE(mainWnd.Create(QString(), QString(), 0, CRect(0, 0, 10, 10), nullptr, 0));
    AfxSetMainWnd(&mainWnd);
    const auto reset = qScopeGuard([] { AfxSetMainWnd(nullptr); });
    CNdbStyle record;
    for (const int page : {BoxTypeAndSizePage, BoxLayoutPage, BoxBackgroundPage})
    {
        // Each page is shown, asked for help and cancelled, so EditBox returns false and the
        // record stays empty.
        EXPECT_FALSE(EditBox(&context, record,
                             [page](QWidget* sheet)
                             {
                                 ShowPage(sheet, page);
                                 EXPECT_TRUE(ClickButton(sheet, QStringLiteral("Help")));
                                 ClickButton(sheet, QStringLiteral("Cancel"));
                             }));
    }
    // Delivers posted events, so any request posted by the Help button reaches the recorder before
    // topics is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(mainWnd.topics,
              (std::vector<WPARAM>{IDD_PAGE_HTML_BOX1, IDD_PAGE_HTML_BOX2, IDD_PAGE_HTML_BOX3}));
    EXPECT_TRUE(record.GetFields().empty());
}
