#include "editor/ToolbarLayout.h"
#include "controls/CommandIds.h"
#include "controls/ControlArtifacts.h"
#include "controls/ToolbarTestSupport.h"
#include "editor/LayoutCommandIds.h"
#include "editor/LayoutContext.h"
#include "mail/SpamFilter.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "support/ContextStandIn.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
// The program as the layout toolbar reads it; the toolbar rates nothing for spam.
class CLayoutContextStandIn : public CContextStandIn<ILayoutContext>
{
public:
    // Spam rating returns false whatever the input, so nothing the toolbar does here can depend on
    // a spam score.
    SpamFilter::CSpamFilter& GetSpamFilter() override { return m_spamFilter; }
    bool RateSpamWithTokens(const QString&, int&, SpamFilter::TokenScoreMap&) override { return false; }

private:
    SpamFilter::CSpamFilter m_spamFilter;
};

class LayoutToolbar : public ToolbarFixture
{
protected:
    // The newsletter gets its default styles before it becomes the current document, so the style
    // box has entries to list. The toolbar is created 900 wide and 56 high, the height the edit
    // mode's two rows need.
    void SetUp() override
    {
        ToolbarFixture::SetUp();
        auto newsletter = std::make_unique<ndb::CNdbNewsletter>();
        newsletter->EnsureDefaultStyles();
        context.SetCurrentDocument(std::move(newsletter));
        ASSERT_TRUE(CreateToolbar(toolbar, 900, 56));
    }
    ndb::CNdbNewsletter* Newsletter() { return context.GetCurrentNewsletter(); }
    // Switches to edit mode and lets queued events run, so the edit set is laid out and shown
    // before the test looks at it.
    void EditMode()
    {
        toolbar.SetEditMode();
        QCoreApplication::processEvents();
    }

    // Declared before the toolbar, which takes its address: members are built in declaration
    // order, so the context exists first and is destroyed last.
    CLayoutContextStandIn context;
    CToolbarLayout toolbar{&context};
};
} // namespace

TEST_F(LayoutToolbar, ViewModeShowsItsSixItemsAndEditModeItsTwoRows)
{
    // A zero id stands for a separator; view mode shows four commands, the separator and Help.
    const std::vector<UINT> viewMode = {ID_LAYOUT_EDIT, ID_EMAIL_SETTINGS, ID_TEST_SEND, ID_SEND, 0,
                                        ID_LAYOUT_HELP};
    EXPECT_EQ(ShownIds(toolbar), viewMode);
    EXPECT_EQ(toolbar.GetItems().size(), viewMode.size()) << "the edit set is made when first needed";
    // View mode is one row, 25 pixels high; edit mode below must reach 56.
    EXPECT_EQ(toolbar.CalcHeight(), 25);
    SaveControlArtifact(toolbar, "toolbar_layout_view.png");

    EditMode();
    // The three picker boxes show among the items under their own command ids, between Manage
    // Styles and Bold.
    const std::vector<UINT> editMode = {ID_LAYOUT_SAVE,      ID_LAYOUT_CANCEL,
                                        ID_INSERT_LINK,      ID_INSERT_IMAGE,
                                        ID_FORMAT_PALETTE,   ID_INSERT_TABLE,
                                        ID_INSERT_BOX,       ID_INSERT_RULE,
                                        ID_OUTDENT,          ID_INDENT,
                                        ID_ORDERED_LIST,     ID_UNORDERED_LIST,
                                        ID_TEXT_COLOR,       ID_SELECT_TEXT_COLOR,
                                        ID_FILL_COLOR,       ID_SELECT_FILL_COLOR,
                                        ID_SPAM_CHECK,       0,
                                        ID_LAYOUT_HELP,      ID_FORMAT_STYLES,
                                        ID_LAYOUT_STYLES,    ID_LAYOUT_FONT_FAMILY,
                                        ID_LAYOUT_FONT_SIZE, ID_BOLD,
                                        ID_ITALIC,           ID_ALIGN_LEFT,
                                        ID_ALIGN_CENTER,     ID_ALIGN_RIGHT,
                                        ID_ALIGN_FULL};
    EXPECT_EQ(ShownIds(toolbar), editMode);
    EXPECT_EQ(toolbar.CalcHeight(), 56);
    // The colour buttons are windows whose control ids are their command ids, so commands from
    // them carry those ids.
    EXPECT_EQ(toolbar.GetTextColorButton()->GetDlgCtrlID(), ID_TEXT_COLOR);
    EXPECT_EQ(toolbar.GetFillColorButton()->GetDlgCtrlID(), ID_FILL_COLOR);
    // The pickers sit one pixel below the top of the second row, 120, 160 and 100 wide.
    struct Case
    {
        CWnd* box;
        int width;
    };
    const Case cases[] = {
        {toolbar.GetStyleCombo(), 120}, {toolbar.GetFontCombo(), 160}, {toolbar.GetSizeCombo(), 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        // PlaceIn gives the box's rectangle relative to the toolbar, so top 33 is the second row's
        // top plus one.
        const CRect place = PlaceIn(toolbar, *c.box);
        EXPECT_EQ(place.top, 33);
        EXPECT_EQ(place.Width(), c.width);
    }
    // Gives every box a value, so the saved picture shows them filled.
    toolbar.FillStyleCombo();
    toolbar.ShowStyleOf(QStringLiteral("h1"));
    toolbar.ShowFontName(QStringLiteral("DejaVu Sans"));
    toolbar.ShowFontSize(12);
    SaveControlArtifact(toolbar, "toolbar_layout_edit.png");

    // Save or Cancel: the editor stores set 0 and shows it again.
    toolbar.m_currentSet = 0;
    // ShowCurrentSet shows the set m_currentSet names, so setting it to 0 first brings back the
    // view items.
    toolbar.ShowCurrentSet();
    EXPECT_EQ(ShownIds(toolbar), viewMode);
}

TEST_F(LayoutToolbar, ButtonsSendTheirCommandsToTheMainWindow)
{
    // Items are clicked by raw id, first in view mode and then in edit mode; the expected list
    // below names the commands that must arrive, in the same order.
    for (UINT id : {32775u, 32780u, 32781u, 32782u, 32783u})
        ClickItem(toolbar, id);
    EditMode();
    for (UINT id : {32776u, 32797u, 32815u, 32967u, 32817u, 32887u, 32786u, 32808u})
        ClickItem(toolbar, id);
    const std::vector<UINT> expected = {ID_LAYOUT_EDIT, ID_EMAIL_SETTINGS, ID_TEST_SEND,
                                        ID_SEND,        ID_LAYOUT_HELP,    ID_LAYOUT_SAVE,
                                        ID_INSERT_LINK, ID_TEXT_COLOR,     ID_SELECT_FILL_COLOR,
                                        ID_SPAM_CHECK,  ID_FORMAT_STYLES,  ID_BOLD,
                                        ID_ALIGN_FULL};
    EXPECT_EQ(mainWnd.CommandIds(), expected);
    // Every command arrives with an lParam of 0.
    for (const auto& [wParam, lParam] : mainWnd.commands)
        EXPECT_EQ(lParam, 0);
}

TEST_F(LayoutToolbar, StyleComboListsTheNewslettersStylesByDisplayName)
{
    toolbar.FillStyleCombo();
    CComboBox* box = toolbar.GetStyleCombo();
    // One entry per newsletter style; the default styles give more than one, so the order check
    // below has pairs to compare.
    ASSERT_EQ(box->GetCount(), int(Newsletter()->Styles().size()));
    ASSERT_GT(box->GetCount(), 1);
    for (int i = 0; i < box->GetCount(); ++i)
    {
        // Each entry's item data points to its CNdbStyle, which lets the shown text be checked
        // against that style's display name.
        const auto* style = reinterpret_cast<const ndb::CNdbStyle*>(box->GetItemData(i));
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(box->GetLBText(i), style->GetString(ndb::StyleDisplayName));
        if (i > 0)
        {
            // Each entry's text is at most equal to the next one's, ignoring case, so the box is
            // sorted by display name.
            EXPECT_LE(QString::compare(box->GetLBText(i - 1), box->GetLBText(i), Qt::CaseInsensitive), 0);
        }
    }
    // Filling selects no entry, so no style reads as chosen.
    EXPECT_EQ(toolbar.GetSelectedStyle(), nullptr);

    // A mailing list has no styles: the box is emptied.
    context.SetCurrentDocument(std::make_unique<ndb::CNdbMailGroup>());
    // The current document is now a mail group, and refilling must clear the entries listed
    // before.
    toolbar.FillStyleCombo();
    EXPECT_EQ(box->GetCount(), 0);
}

TEST_F(LayoutToolbar, ChoosingInAPickerSendsItsIdAndTheEditorReadsTheChoice)
{
    toolbar.FillStyleCombo();
    EditMode();
    struct Case
    {
        CComboBox* box;
        UINT id;
    };
    const Case cases[] = {{toolbar.GetStyleCombo(), ID_LAYOUT_STYLES},
                          {toolbar.GetFontCombo(), ID_LAYOUT_FONT_FAMILY},
                          {toolbar.GetSizeCombo(), ID_LAYOUT_FONT_SIZE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        ASSERT_GT(c.box->GetCount(), 0);
        mainWnd.commands.clear();
        // The click opens the list and ClosePopups shuts it again, so the following Down only
        // moves the selection. Exactly one command, with the box's id, must reach the main window.
        QTest::mouseClick(c.box->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(5, 5));
        ClosePopups();
        QTest::keyClick(c.box->GetSafeHwnd(), Qt::Key_Down);
        ASSERT_EQ(mainWnd.CommandIds(), std::vector<UINT>{c.id});
        EXPECT_EQ(mainWnd.commands[0].second, 0);
    }
    // GetSelectedStyle returns the item data of the current entry, and GetSelectedFont returns its
    // text.
    EXPECT_EQ(toolbar.GetSelectedStyle(),
              reinterpret_cast<ndb::CNdbStyle*>(
                  toolbar.GetStyleCombo()->GetItemData(toolbar.GetStyleCombo()->GetCurSel())));
    EXPECT_NE(toolbar.GetSelectedStyle(), nullptr);
    EXPECT_EQ(toolbar.GetSelectedFont(),
              toolbar.GetFontCombo()->GetLBText(toolbar.GetFontCombo()->GetCurSel()));
    EXPECT_FALSE(toolbar.GetSelectedFont().isEmpty());
    // The first size entry is "Default", which reads as 0; the next one is 6.
    EXPECT_EQ(toolbar.GetSizeCombo()->GetCurSel(), 0);
    EXPECT_EQ(toolbar.GetSelectedFontSize(), 0);
    mainWnd.commands.clear();
    // Down moves from "Default" to "6", which reads as 6 points and sends the size id again.
    QTest::keyClick(toolbar.GetSizeCombo()->GetSafeHwnd(), Qt::Key_Down);
    EXPECT_EQ(mainWnd.CommandIds(), std::vector<UINT>{ID_LAYOUT_FONT_SIZE});
    EXPECT_EQ(toolbar.GetSelectedFontSize(), 6);
}

// A size typed into the box counts once Enter confirms it; leaving the box sends nothing, and text
// that is no size reads as none.
TEST_F(LayoutToolbar, SizeBoxHoldsItsEntriesAndATypedSizeCountsOnEnter)
{
    CComboBox* box = toolbar.GetSizeCombo();
    const QStringList entries = {"Default", "6",  "7",  "8",  "9",  "10", "11", "12", "14", "16",
                                 "18",      "20", "22", "24", "26", "28", "32", "36", "48", "72"};
    // Twenty entries, "Default" and then sizes from 6 to 72; each entry's item data holds its
    // points, and "Default" holds 0.
    ASSERT_EQ(box->GetCount(), entries.size());
    for (int i = 0; i < box->GetCount(); ++i)
    {
        EXPECT_EQ(box->GetLBText(i), entries[i]);
        EXPECT_EQ(box->GetItemData(i), UINT_PTR(i == 0 ? 0 : entries[i].toInt()));
    }
    // Before edit mode the box shows the text 10 while no entry is selected.
    EXPECT_EQ(box->GetWindowText(), QStringLiteral("10"));
    EXPECT_EQ(box->GetCurSel(), -1);

    EditMode();
    box->SetCurSel(7);
    // Clicks into the box, closes its list, selects all its text with Ctrl+A and types over it,
    // without confirming.
    const auto typeIntoBox = [&](const QString& text)
    {
        QTest::mouseClick(box->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(10, 5));
        ClosePopups();
        QTest::keyClick(box->GetSafeHwnd(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box->GetSafeHwnd(), text);
    };
    typeIntoBox(QStringLiteral("13"));
    // Moving to the font box keeps the typed 13 in the box but sends no command, so the size only
    // counts once confirmed.
    QTest::mouseClick(toolbar.GetFontCombo()->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(10, 5));
    ClosePopups();
    EXPECT_TRUE(mainWnd.commands.empty());
    EXPECT_EQ(box->GetWindowText(), QStringLiteral("13"));

    // Typed text paired with the size read afterwards: 13 and 200 count as typed, "Default" reads
    // 0, and 0, 1000, a word or nothing read -1.
    const std::pair<const char*, int> typed[] = {{"13", 13},   {"Default", 0}, {"200", 200}, {"0", -1},
                                                 {"1000", -1}, {"big", -1},    {"", -1}};
    for (const auto& [text, points] : typed)
    {
        mainWnd.commands.clear();
        typeIntoBox(QLatin1String(text));
        // Return goes to the widget with the focus, the box's edit field. Each confirmation sends
        // the size id once, also for text that is no size.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(mainWnd.CommandIds(), std::vector<UINT>{ID_LAYOUT_FONT_SIZE}) << text;
        EXPECT_EQ(toolbar.GetSelectedFontSize(), points) << text;
    }
}

TEST_F(LayoutToolbar, ShowOperationsFollowTheCaret)
{
    toolbar.FillStyleCombo();
    CComboBox* styles = toolbar.GetStyleCombo();
    ndb::CNdbStyle* h1 = Newsletter()->FindStyleByTag(QStringLiteral("h1"));
    ASSERT_NE(h1, nullptr);
    // ShowStyleOf finds the style for the tag and selects its entry in the box.
    toolbar.ShowStyleOf(QStringLiteral("h1"));
    EXPECT_EQ(toolbar.GetSelectedStyle(), h1);

    // A style the box does not list yet leaves the selection as it is.
    auto late = std::make_unique<ndb::CNdbStyle>();
    ASSERT_TRUE(late->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(QStringLiteral("c1005"))));
    ASSERT_TRUE(late->SetField(ndb::StyleDisplayName, ndb::CNdbFieldValue(QStringLiteral("Late"))));
    // The new style joins the newsletter after the box was filled, so the box has no entry for it.
    Newsletter()->SetStyle(QStringLiteral("late"), std::move(late));
    toolbar.ShowStyleOf(QStringLiteral("c1005"));
    EXPECT_EQ(toolbar.GetSelectedStyle(), h1);
    // A tag without style clears it.
    toolbar.ShowStyleOf(QStringLiteral("blink"));
    EXPECT_EQ(styles->GetCurSel(), -1);

    CKVFontSelectCB* fonts = toolbar.GetFontCombo();
    ASSERT_GT(fonts->GetCount(), 0);
    const QString first = fonts->GetLBText(fonts->GetCount() - 1);
    // A lower-case name of only the last entry's first three letters still selects an entry
    // starting with those letters; a name that matches nothing clears the selection.
    toolbar.ShowFontName(first.left(3).toLower());
    EXPECT_EQ(toolbar.GetSelectedFont().left(3).toLower(), first.left(3).toLower());
    toolbar.ShowFontName(QStringLiteral("No Such Font At All"));
    EXPECT_EQ(fonts->GetCurSel(), -1);

    struct SizeCase
    {
        int size;
        const char* text;
    };
    // A listed size shows its entry's text, zero and negative sizes show "Default", and the
    // unlisted 13 is shown as its number.
    for (const SizeCase& c :
         {SizeCase{14, "14"}, SizeCase{0, "Default"}, SizeCase{-3, "Default"}, SizeCase{13, "13"}})
    {
        toolbar.ShowFontSize(c.size);
        EXPECT_EQ(toolbar.GetSizeCombo()->GetWindowText(), QString::fromLatin1(c.text));
    }
    // None of the Show calls may send a command to the main window.
    EXPECT_TRUE(mainWnd.commands.empty());
}

TEST_F(LayoutToolbar, FirstIdlePassRefreshesMarkedItemsButNotABoxInUse)
{
    EditMode();
    // The main window answers update requests with these states; as the checks below show, the
    // first value enables the item and the second checks it.
    mainWnd.states[ID_BOLD] = {false, 0};
    mainWnd.states[ID_OUTDENT] = {true, 1};
    mainWnd.states[ID_LAYOUT_EDIT] = {false, 0}; // not marked for updates
    const QImage unchecked = Grab(*Item(toolbar, ID_OUTDENT));
    // With an lParam of 3 no item is asked for an update; only the idle message with 0 that
    // follows asks.
    toolbar.SendMessage(UM_IDLE, 0, 3);
    EXPECT_TRUE(mainWnd.updates.empty());
    toolbar.SendMessage(UM_IDLE, 0, 0);
    EXPECT_FALSE(Item(toolbar, ID_BOLD)->IsWindowEnabled());
    EXPECT_NE(Grab(*Item(toolbar, ID_OUTDENT)), unchecked) << "checked shows the pressed face";
    // Only the items marked for updates are asked, in this order; the other buttons, such as
    // ID_LAYOUT_EDIT, are never asked.
    const std::vector<UINT> marked = {ID_OUTDENT,
                                      ID_INDENT,
                                      ID_ORDERED_LIST,
                                      ID_UNORDERED_LIST,
                                      ID_SELECT_TEXT_COLOR,
                                      ID_SELECT_FILL_COLOR,
                                      ID_LAYOUT_STYLES,
                                      ID_LAYOUT_FONT_FAMILY,
                                      ID_LAYOUT_FONT_SIZE,
                                      ID_BOLD,
                                      ID_ITALIC,
                                      ID_ALIGN_LEFT,
                                      ID_ALIGN_CENTER,
                                      ID_ALIGN_RIGHT,
                                      ID_ALIGN_FULL};
    EXPECT_EQ(mainWnd.updates, marked);

    // While the font box has the focus the idle pass leaves it alone; afterwards it refreshes it again.
    QTest::mouseClick(toolbar.GetFontCombo()->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(10, 5));
    ClosePopups();
    mainWnd.updates.clear();
    toolbar.SendMessage(UM_IDLE, 0, 0);
    // The id counted here is not asked for while the font box has the focus; once the size box has
    // it, it is asked once, and the id counted next is not asked.
    EXPECT_EQ(std::count(mainWnd.updates.begin(), mainWnd.updates.end(), 32893u), 0);
    QTest::mouseClick(toolbar.GetSizeCombo()->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(10, 5));
    ClosePopups();
    mainWnd.updates.clear();
    toolbar.SendMessage(UM_IDLE, 0, 0);
    EXPECT_EQ(std::count(mainWnd.updates.begin(), mainWnd.updates.end(), 32893u), 1);
    EXPECT_EQ(std::count(mainWnd.updates.begin(), mainWnd.updates.end(), 32894u), 0);
}

TEST_F(ToolbarTooltips, EveryLayoutButtonTellsItsCommand)
{
    // Built without a context; creating the toolbar and reading its tooltips need none.
    CToolbarLayout layout(nullptr);
    ASSERT_TRUE(CreateToolbar(layout, 900, 56));
    Expect(layout, {{ID_LAYOUT_EDIT, "Edit Layout"},
                    {ID_EMAIL_SETTINGS, "Email Settings"},
                    {ID_TEST_SEND, "Test Send Newsletter"},
                    {ID_SEND, "Send Newsletter"},
                    {ID_LAYOUT_HELP, "Help"}});
    // Switching to edit mode makes the edit set, whose tooltips are then checked the same way.
    layout.SetEditMode();
    Expect(layout, {{ID_LAYOUT_SAVE, "Save Layout"},
                    {ID_LAYOUT_CANCEL, "Cancel Layout"},
                    {ID_INSERT_LINK, "Insert Link"},
                    {ID_INSERT_IMAGE, "Insert Image"},
                    {ID_FORMAT_PALETTE, "Organize Color Palette"},
                    {ID_INSERT_TABLE, "Insert Table"},
                    {ID_INSERT_BOX, "Insert Box"},
                    {ID_INSERT_RULE, "Insert Horizontal Line"},
                    {ID_OUTDENT, "Outdent"},
                    {ID_INDENT, "Increase Indent"},
                    {ID_ORDERED_LIST, "Ordered List"},
                    {ID_UNORDERED_LIST, "Unordered List"},
                    {ID_TEXT_COLOR, "Use Text Color"},
                    {ID_SELECT_TEXT_COLOR, "Select Text Color"},
                    {ID_FILL_COLOR, "Use fill color"},
                    {ID_SELECT_FILL_COLOR, "Select Fill Color"},
                    {ID_SPAM_CHECK, "Content Screening"},
                    {ID_LAYOUT_HELP, "Help"},
                    {ID_FORMAT_STYLES, "Manage Styles"},
                    {ID_BOLD, "Bold"},
                    {ID_ITALIC, "Italic"},
                    {ID_ALIGN_LEFT, "Align Text Left"},
                    {ID_ALIGN_CENTER, "Align Text Center"},
                    {ID_ALIGN_RIGHT, "Align Text Right"},
                    {ID_ALIGN_FULL, "Justify"}});
}

TEST_F(ToolbarTooltips, LayoutTextButtonsShowTheirTexts)
{
    // Each case makes a fresh toolbar; the flag chooses edit mode, and the texts are those of the
    // buttons that show text.
    const TextCase cases[] = {
        {[] { return std::make_unique<CToolbarLayout>(nullptr); },
         false,
         {"Edit Layout", "Email Settings", "Test Send", "Send"}},
        {[] { return std::make_unique<CToolbarLayout>(nullptr); }, true, {"Save", "Cancel", "Spam Check"}},
    };
    for (const TextCase& c : cases)
        ExpectTexts(c);
}
