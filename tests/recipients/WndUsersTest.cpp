/*
 * Tests of the recipients window, driven as a user would drive it: through its messages and
 * commands, keys and mouse clicks, and scripted answers to its dialogs. Each test fills a fake
 * context with a newsletter or a mailing list and builds the window over it with MakeWindow,
 * passing kind 0 for a newsletter and 1 for a mailing list. It then acts and reads the result back
 * through Column, the status line and app.messages. A dialog the window opens is handled by a
 * ModalScript: its steps are set with ThenTitled, it is started before the command that opens the
 * dialog, and it is checked as finished once that command has returned. Answers to questions are
 * queued in app.answers before the action that asks them.
 */
#include "RecipientsTestSupport.h"
#include "base/TextHelpers.h"
#include "controls/CommandIds.h"
#include "platform/core/AppStrings.h"
#include "recipients/RecipientFields.h"
#include "res/dialogs/UserAdd.h"
#include "support/CaseWait.h"

#include <QClipboard>
#include <QCollator>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>

#include <array>

using namespace DialogTest;

namespace
{
// Column indices of the recipients list as the tests read it. EmailHeader sums the widths of the
// columns before EmailColumn to find that header, so these must follow the list's order of
// columns.
constexpr int StatusColumn = 2;
constexpr int EmailColumn = 3;
constexpr int FirstNameColumn = 5;
constexpr int HtmlColumn = 25;

QWidget* FilterField(CWndUsers& window)
{
    return window.GetToolbar().GetFilterField()->GetSafeHwnd();
}

QWidget* EmailHeader(CWndUsers& window)
{
    // The header is found by position, not by name. The widths of columns 0 to 2 give the left
    // edge of the email column, and the point 20 pixels into it and halfway down the header row
    // picks the child widget there. With widths of 40, 30 and 120, say, the point is (210,
    // HeaderHeight / 2).
    int left = 0;
    for (int c = 0; c < EmailColumn; ++c)
        left += window.GetList().GetColumnWidth(c);
    // childAt gives null when no child lies at that point, which is why every caller asserts on
    // the result before clicking.
    return window.GetList().GetSafeHwnd()->childAt(QPoint(left + 20, CKVList::HeaderHeight / 2));
}

// Types over the field's text key by key; a letter beyond ASCII comes as the text of a key with no
// key code, as an input method gives it.
void TypeOverInAnyScript(QWidget* field, const QString& text)
{
    // Emptying the field first makes the key clicks replace its old text rather than add to it.
    TypeOver(field, QString());
    for (const QChar c : text)
    {
        // Characters below 128 go through keyClick as ordinary keys. Any other, such as the ü of a
        // domain, is sent as the text of a Qt::Key_unknown event, since no key code stands for it.
        if (c.unicode() < 128)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Pending events are handled before returning, so the caller reads the list after the filter
    // has acted on the last key.
    QCoreApplication::processEvents();
}

void ClickButtonWhenShown(QWidget* window, const QString& caption)
{
    // This uses EXPECT rather than ASSERT because the helper runs inside script steps, where an
    // ASSERT would only leave the step. The failure is recorded together with the caption that was
    // not found.
    EXPECT_TRUE(ClickButton(window, caption)) << caption.toStdString();
}
} // namespace

using WndUsers = UsersWindowFixture;

TEST_F(WndUsers, CellsShowSendStatusFlagsAndLabels)
{
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    const char* addresses[] = {"sent@x.com",   "failed@x.com", "once@x.com",
                               "thrice@x.com", "maybe@x.com",  "new@x.com"};
    for (const char* address : addresses)
        newsletter.Users().AddUser(MakeUser(QString::fromLatin1(address)));
    newsletter.Log().SetStatus(10, QStringLiteral("sent@x.com"));
    newsletter.Log().SetStatus(30, QStringLiteral("failed@x.com"));
    newsletter.Log().SetReason(QStringLiteral("failed@x.com"), QStringLiteral("550 no such user"));
    newsletter.Log().SetStatus(50, QStringLiteral("maybe@x.com"));
    newsletter.Log().SetStatus(40, QStringLiteral("once@x.com"));
    newsletter.Log().CountAttempt(QStringLiteral("once@x.com"));
    newsletter.Log().SetStatus(40, QStringLiteral("thrice@x.com"));
    for (int i = 0; i < 3; ++i)
        newsletter.Log().CountAttempt(QStringLiteral("thrice@x.com"));
    // The last recipient gets an explicit false HTML flag, is disabled and carries label 5.
    // BuildRowCells is asked for its cells directly, apart from the order of the rows.
    ndb::CNdbUser& last = *newsletter.Users().GetUserAt(5);
    last.SetField(ndb::UserHtmlMail, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
    last.SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
    last.SetField(ndb::UserColorLabel, ndb::CNdbFieldValue(ndb::NdbValueColorLabel, 5));

    CWndUsers& window = MakeWindow(context, 0);
    const QStringList cells = window.BuildRowCells(last);
    EXPECT_EQ(cells[0], QStringLiteral("5"));
    EXPECT_EQ(cells[1], QStringLiteral("1"));
    // Only a flag that is set shows in the HTML column: false reads No, and the first recipient,
    // who has no HTML field, gets an empty cell.
    EXPECT_EQ(cells[HtmlColumn], QStringLiteral("No"));
    EXPECT_EQ(window.BuildRowCells(*newsletter.Users().GetUserAt(0))[HtmlColumn], QString());
    // Reloaded rows stand in the order of the label column: unlabelled first.
    EXPECT_EQ(Column(window, EmailColumn).back(), QStringLiteral("new@x.com"));
    EXPECT_EQ(Column(window, StatusColumn), QStringList({"Sent", "Failed: 550 no such user", "Pending",
                                                         "Pending (3 attempts)", "Unknown", ""}));
    // The column shows the longest status whole; a reason goes on beyond it.
    for (const QString status : {QStringLiteral("Pending (3 attempts)"), QStringLiteral("Unknown")})
        EXPECT_GE(window.GetList().GetColumnWidth(StatusColumn),
                  QFontMetrics(window.GetList().CellFont()).horizontalAdvance(status))
            << status.toStdString();
    SaveArtifact(window, QStringLiteral("recipients-list-window.png"));
}

TEST_F(WndUsers, MailingListHasNoStatusAndDynamicListIsReadOnly)
{
    FakeUsersContext context;
    // With true the mailing list is one the window must treat as read-only. Its one recipient is
    // the one counted at the end.
    OpenMailingList(context, true).Users().AddUser(MakeUser(QStringLiteral("a@x.com")));
    CWndUsers& window = MakeWindow(context, 1);
    EXPECT_TRUE(window.IsReadOnly());
    EXPECT_EQ(Column(window, StatusColumn), QStringList({""}));

    // Double-click, select all, delete and cut are each tried on the read-only list. The single
    // yes is queued just before the cut. The four messages, in this order, and the count of one at
    // the end show that none of these actions took the recipient out.
    window.SendMessage(CWndUsers::UM_LIST_ROW_DBLCLICK, 0, 0);
    Command(window, ID_RECIPIENTS_SELECT_ALL);
    Command(window, ID_RECIPIENTS_DELETE);
    app.answers = {IDYES};
    Command(window, ID_EDIT_CUT);
    EXPECT_EQ(app.messages, QStringList({LoadAppString(15324), LoadAppString(15324), LoadAppString(15339),
                                         LoadAppString(15324)}));
    // context.document holds the list under a base type, so it is cast back to read its users.
    EXPECT_EQ(static_cast<ndb::CNdbMailGroup*>(context.document.get())->Users().GetCount(), 1);
}

TEST_F(WndUsers, FilterTypedIntoTheFieldAndStatusLine)
{
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    newsletter.Users().AddUser(MakeUser(QStringLiteral("ann@x.com"), QStringLiteral("Ann")));
    newsletter.Users().AddUser(MakeUser(QStringLiteral("bob@x.com"), QStringLiteral("Bob")));
    newsletter.Users().AddUser(MakeUser(QStringLiteral("cid@x.com"), QStringLiteral("Cid")));
    newsletter.Users().AddUser(MakeUser(QStringLiteral("dan@x.com"), QStringLiteral("dan")));
    newsletter.Users().AddUser(MakeUser(QStringLiteral("user05@x.com"), QStringLiteral("Eve")));
    // Bob, the second recipient, is the only disabled one.
    newsletter.Users().GetUserAt(1)->SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
    CWndUsers& window = MakeWindow(context, 0);
    window.GetSafeHwnd()->activateWindow();

    // No address or first name here holds a 1, so bob's row matches through some other cell of
    // his.
    TypeOver(FilterField(window), QStringLiteral("1"));
    EXPECT_EQ(Column(window, EmailColumn), QStringList({"bob@x.com"}));
    TypeOver(FilterField(window), QStringLiteral("USER05"));
    EXPECT_EQ(Column(window, EmailColumn), QStringList({"user05@x.com"})) << "letter case does not count";
    // The filter text must lie within a cell, not the other way round. Dan's row holds "dan" but
    // not "Danny", so nothing is shown.
    TypeOver(FilterField(window), QStringLiteral("Danny"));
    EXPECT_TRUE(Column(window, EmailColumn).isEmpty());
    TypeOver(FilterField(window), QStringLiteral("n@"));
    EXPECT_EQ(Column(window, EmailColumn), QStringList({"ann@x.com", "dan@x.com"}));

    // m_checked is set behind the window's back, so the selection-changed message has to follow
    // before the status line counts it. The row index is that of the visible list, here dan.
    window.GetList().GetRow(1)->m_checked = true;
    window.SendMessage(CWndUsers::UM_LIST_SELECTION_CHANGED, 0, 0);
    EXPECT_EQ(window.GetStatusText(), QStringLiteral("5 recipients   2 visible   1 selected"));
    // Select all takes only the two rows the filter leaves; the total stays at five.
    Command(window, ID_RECIPIENTS_SELECT_ALL);
    EXPECT_EQ(window.GetStatusText(), QStringLiteral("5 recipients   2 visible   2 selected"));
}

TEST_F(WndUsers, HeaderClicksSortAndReverse)
{
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    for (const char* name : {"b@x.com", "c@x.com", "a@x.com"})
        newsletter.Users().AddUser(MakeUser(QString::fromLatin1(name)));
    CWndUsers& window = MakeWindow(context, 0);
    // Rows start in the order they were added (b, c, a), so the first click must actually sort
    // them.
    QWidget* header = EmailHeader(window);
    ASSERT_TRUE(header);
    // The click lands 20 pixels into the header widget that EmailHeader found, in that widget's
    // own coordinates.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(Column(window, EmailColumn), QStringList({"a@x.com", "b@x.com", "c@x.com"}));
    // A second click on the same header reverses the order.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(Column(window, EmailColumn), QStringList({"c@x.com", "b@x.com", "a@x.com"}));
}

TEST_F(WndUsers, CopyInANewsletterPasteIntoAMailingListKeepsEveryField)
{
    FakeUsersContext newsletterContext;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(newsletterContext);
    auto user = MakeUser(QStringLiteral("full@x.com"));
    // Every field whose code lies between 110 and 700, both excluded, is filled with its own name
    // followed by a semicolon and a quoted x. Text holding a separator and quotes then has to come
    // through the copy whole.
    for (const RecipientField& field : GetRecipientFields())
    {
        if (field.code > 110 && field.code < 700)
            user->SetField(field.code, ndb::CNdbFieldValue(field.name + QStringLiteral(";\"x\"")));
    }
    // A label, a set blocked flag and a false HTML flag are added, so values of other types are
    // compared too.
    user->SetField(ndb::UserColorLabel, ndb::CNdbFieldValue(ndb::NdbValueColorLabel, 3));
    user->SetField(ndb::UserBlocked, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    user->SetField(ndb::UserHtmlMail, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
    // A copy is kept before the user is moved into the list, because the pointer is empty
    // afterwards. The pasted user is compared with this copy field by field.
    const ndb::CNdbUser original = *user;
    newsletter.Users().AddUser(std::move(user));
    newsletter.Users().AddUser(MakeUser(QStringLiteral("other@x.com")));
    CWndUsers& from = MakeWindow(newsletterContext, 0);
    // Rows stand in label order: the labelled recipient comes last.
    ASSERT_EQ(Column(from, EmailColumn), QStringList({"other@x.com", "full@x.com"}));
    from.GetList().GetRow(1)->m_checked = true;
    Command(from, ID_EDIT_COPY);

    FakeUsersContext listContext;
    ndb::CNdbMailGroup& list = OpenMailingList(listContext);
    CWndUsers& to = MakeWindow(listContext, 1);
    // Pasting opens the Select Recipients dialog, and the script imports what the dialog offers.
    ModalScript script;
    script.ThenTitled(QStringLiteral("Select Recipients"),
                      [](QWidget* w) { ClickButtonWhenShown(w, QStringLiteral("Import Selected")); });
    script.Start();
    Command(to, ID_EDIT_PASTE);
    EXPECT_TRUE(script.Finished());
    ASSERT_EQ(list.Users().GetCount(), 1);
    const ndb::CNdbUser& pasted = *list.Users().GetUserAt(0);
    // Each field of the original must exist in the pasted user with the same type, string and
    // number. A field the paste drops fails the ASSERT, reported with its id.
    for (const auto& [id, value] : original.GetFields())
    {
        ndb::CNdbFieldValue got;
        ASSERT_TRUE(pasted.GetField(id, got)) << id;
        EXPECT_EQ(got.GetType(), value.GetType()) << id;
        EXPECT_EQ(got.GetString(), value.GetString()) << id;
        EXPECT_EQ(got.GetInt(), value.GetInt()) << id;
    }
    // The summary's first figure counts the one recipient added.
    EXPECT_EQ(app.messages.back(), ImportSummary(1, 0, 0));
    EXPECT_EQ(Column(to, EmailColumn), QStringList({"full@x.com"}));
    // The pasted row is left checked in the target window.
    EXPECT_TRUE(to.GetList().GetRow(0)->m_checked);
    // The fake main window must have recorded command 32889 during the paste.
    EXPECT_NE(std::find(main.commands.begin(), main.commands.end(), 32889u), main.commands.end());
}

TEST_F(WndUsers, PastedSingleAddressAddsThatRecipient)
{
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    // The known address is stored in mixed case, and the second paste below gives it in lower
    // case.
    newsletter.Users().AddUser(MakeUser(QStringLiteral("Known@X.com")));
    CWndUsers& window = MakeWindow(context, 0);
    for (const char* text : {"new@x.com", "known@x.com"})
    {
        // Each paste takes plain text from the clipboard, and each round builds and starts its own
        // script for its one dialog.
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        ModalScript script;
        script.ThenTitled(QStringLiteral("Select Recipients"),
                          [](QWidget* w) { ClickButtonWhenShown(w, QStringLiteral("Import Selected")); });
        script.Start();
        Command(window, ID_EDIT_PASTE);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(newsletter.Users().GetCount(), 2);
    EXPECT_EQ(app.messages.back(), ImportSummary(0, 1, 0));
}

// Lines copied from a mail program, each an address written with a name in one of its forms:
// each gives its address and name, a line with two addresses its first, and the summary names
// the line that holds none.
TEST_F(WndUsers, PastedLinesWithNamesGiveAddressAndNameAndTheSummaryNamesTheLinesNotRead)
{
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    CWndUsers& window = MakeWindow(context, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("Ann Lee <ann@example.org>\r\n"
                                                         "\"Lee, Bob\" <bob@example.org>\r\n"
                                                         "carl@example.org (Carl Diaz)\r\n"
                                                         "see below:\r\n"
                                                         "Dana Eve (dana@example.org)\r\n"
                                                         "erin@example.org; frank@example.org\r\n"));
    ModalScript script;
    script.ThenTitled(QStringLiteral("Select Recipients"),
                      [](QWidget* w) { ClickButtonWhenShown(w, QStringLiteral("Import Selected")); });
    script.Start();
    Command(window, ID_EDIT_PASTE);
    ASSERT_TRUE(script.Finished()) << app.messages.join("|").toStdString();

    // Traced from the lines: "Ann Lee" gives first name Ann and last name Lee. "Lee, Bob" is
    // written last name first and gives Bob and Lee. A name in brackets after or before an address
    // is read too. Erin's line holds two addresses; only erin's is taken, with no name, so frank
    // is not added.
    const std::array<const char*, 3> people[] = {
        {"ann@example.org", "Ann", "Lee"},    {"bob@example.org", "Bob", "Lee"},
        {"carl@example.org", "Carl", "Diaz"}, {"dana@example.org", "Dana", "Eve"},
        {"erin@example.org", "", ""},
    };
    ASSERT_EQ(newsletter.Users().GetCount(), int(std::size(people)));
    for (const auto& [address, first, last] : people)
    {
        // Each address is looked up among the newsletter's users; null means it was not added.
        const ndb::CNdbUser* user =
            newsletter.Users().FindDuplicateAddress(QString::fromLatin1(address), nullptr);
        ASSERT_NE(user, nullptr) << address;
        EXPECT_EQ(user->GetString(ndb::UserFirstName).toStdString(), first) << address;
        EXPECT_EQ(user->GetString(ndb::UserLastName).toStdString(), last) << address;
    }
    EXPECT_EQ(app.messages.back().toStdString(),
              (ImportSummary(5, 0, 0) + "\n\n" + FormatResourceText(LoadAppString(15356), {"1"}) + "\n\n" +
               FormatResourceText(LoadAppString(15357), {"Line 4: see below:"}))
                  .toStdString());

    // A column of which no line holds an address: no recipient to pick, and the summary says why.
    auto table = std::make_unique<QMimeData>();
    table->setHtml(QStringLiteral("<table><tr><td>Ann Lee</td></tr><tr><td>n/a</td></tr></table>"));
    // The clipboard takes ownership of the mime data given to setMimeData, so the pointer is
    // released to it.
    QGuiApplication::clipboard()->setMimeData(table.release());
    // Messages are cleared so that the check below sees only this paste's.
    app.messages.clear();
    // No script is started: with no address found, the selection dialog is not expected to open,
    // and the summary comes at once.
    Command(window, ID_EDIT_PASTE);
    // Both lines are named in the summary, numbered from 1, with a count of 2.
    EXPECT_EQ(app.messages,
              QStringList{ImportSummary(0, 0, 0) + "\n\n" +
                          FormatResourceText(LoadAppString(15352), {"2", "Line 1: Ann Lee\nLine 2: n/a"})});
    // The count stays at the five from the first paste.
    EXPECT_EQ(newsletter.Users().GetCount(), int(std::size(people)));
}

TEST_F(WndUsers, HundredThousandRecipientsFilterAndSortByRealEvents)
{
    constexpr int Count = 100000;
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    QStringList expected;
    for (int i = 0; i < Count; ++i)
    {
        // 7919 and 100000 share no factor, so i * 7919 % Count runs through every key from 0 to
        // 99999 exactly once, in a scrambled order. The largest product, about 7.9e8, stays within
        // int.
        const int key = (i * 7919) % Count;
        const QString address = QStringLiteral("p%1@x.com").arg(key);
        auto user = MakeUser(address);
        // key % 97 runs from 0 to 96, so no city is named City 42 followed by more digits. The
        // filter text can therefore only match the 1031 cities of keys 42, 139, 236 and so on.
        user->SetField(ndb::UserCity, ndb::CNdbFieldValue(QStringLiteral("City %1").arg(key % 97)));
        if (key % 97 == 42)
            expected << address;
        newsletter.Users().AddUser(std::move(user));
    }
    CWndUsers& window = MakeWindow(context, 0);
    window.GetSafeHwnd()->activateWindow();
    TypeOver(FilterField(window), QStringLiteral("City 42"));
    QStringList shown = Column(window, EmailColumn);
    // Before a header click the list's order is not checked, only how many rows it shows.
    EXPECT_EQ(shown.size(), expected.size());

    QWidget* header = EmailHeader(window);
    ASSERT_TRUE(header);
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 5));
    QCollator collator;
    // The expected order comes from a QCollator in the default locale, and the window's sort must
    // agree with it on all 1031 addresses.
    std::stable_sort(expected.begin(), expected.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    EXPECT_EQ(Column(window, EmailColumn), expected);
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 5));
    // The second click must give exactly the reverse.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Column(window, EmailColumn), expected);
    // "100000 recipient" is the first 16 characters of the status line. The total still counts
    // every recipient while the filter shows only 1031.
    EXPECT_EQ(window.GetStatusText().left(16), QStringLiteral("100000 recipient"));
}

TEST_F(WndUsers, AddRefusesAKnownAddressInOtherCaseAndReopens)
{
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    newsletter.Users().AddUser(MakeUser(QStringLiteral("Ann@X.com")));
    CWndUsers& window = MakeWindow(context, 0);
    ModalScript script;
    script
        .ThenTitled(QStringLiteral("Add recipient"),
                    [](QWidget* w)
                    {
                        // The first dialog is given the stored address in lower case and
                        // confirmed.
                        TypeOver(CWnd::FromHandle(w)->GetDlgItem(IDC_EMAIL)->GetSafeHwnd(),
                                 QStringLiteral("ann@x.com"));
                        ClickButtonWhenShown(w, QStringLiteral("OK"));
                    })
        .ThenTitled(QStringLiteral("Add recipient"),
                    [](QWidget* w)
                    {
                        // After the refusal the dialog opens again with the refused text still in
                        // the field, and this second step types over it.
                        EXPECT_EQ(CWnd::FromHandle(w)->GetDlgItem(IDC_EMAIL)->GetWindowText(),
                                  QStringLiteral("ann@x.com"));
                        TypeOver(CWnd::FromHandle(w)->GetDlgItem(IDC_EMAIL)->GetSafeHwnd(),
                                 QStringLiteral("bob@x.com"));
                        ClickButtonWhenShown(w, QStringLiteral("OK"));
                    });
    script.Start();
    Command(window, ID_RECIPIENTS_ADD);
    EXPECT_TRUE(script.Finished());
    // The refusal is the only message.
    EXPECT_EQ(app.messages, QStringList({LoadAppString(15334)}));
    ASSERT_EQ(newsletter.Users().GetCount(), 2);
    EXPECT_EQ(newsletter.Users().GetUserAt(1)->GetString(ndb::UserEmail), QStringLiteral("bob@x.com"));
    // Adding gives the new recipient an id of its own.
    EXPECT_FALSE(newsletter.Users().GetUserAt(1)->GetString(ndb::UserId).isEmpty());
    // The existing address keeps the case it was stored in.
    EXPECT_EQ(Column(window, EmailColumn), QStringList({"Ann@X.com", "bob@x.com"}));
}

// An address whose domain is written in another script is kept in the ASCII form that servers
// read, and shown, found, typed and edited as people write it.
TEST_F(WndUsers, AUnicodeDomainIsShownAndEditedAsWrittenAndKeptInAsciiForm)
{
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    // The first address is stored in its ASCII form with the xn-- prefix, and the list shows it
    // decoded.
    newsletter.Users().AddUser(MakeUser(QStringLiteral("anna@xn--bcher-kva.example")));
    newsletter.Users().AddUser(MakeUser(QStringLiteral("bob@x.com")));
    CWndUsers& window = MakeWindow(context, 0);
    window.GetSafeHwnd()->activateWindow();
    EXPECT_EQ(Column(window, EmailColumn), QStringList({"anna@bücher.example", "bob@x.com"}));
    // The filter is matched against the shown form, so the typed ü finds the decoded domain.
    TypeOverInAnyScript(FilterField(window), QStringLiteral("bücher"));
    EXPECT_EQ(Column(window, EmailColumn), QStringList({"anna@bücher.example"}));
    // The field is emptied and then given a real Backspace key, after which both rows must come
    // back.
    TypeOver(FilterField(window), QString());
    QTest::keyClick(FilterField(window), Qt::Key_Backspace);
    EXPECT_EQ(Column(window, EmailColumn).size(), 2);

    // Each step captures its address by value. The step runs later, when the dialog opens, by
    // which time the argument at the call site is gone.
    const auto typeAddress = [](const QString& address)
    {
        return [address](QWidget* w)
        {
            TypeOverInAnyScript(CWnd::FromHandle(w)->GetDlgItem(IDC_EMAIL)->GetSafeHwnd(), address);
            ClickButtonWhenShown(w, QStringLiteral("OK"));
        };
    };
    ModalScript adding;
    adding.ThenTitled(QStringLiteral("Add recipient"), typeAddress(QStringLiteral("max@müller.example")));
    adding.Start();
    Command(window, ID_RECIPIENTS_ADD);
    ASSERT_TRUE(adding.Finished());
    // No message at all: a domain in another script is taken as valid.
    EXPECT_TRUE(app.messages.isEmpty()) << "a domain in another script is a valid one";
    ASSERT_EQ(newsletter.Users().GetCount(), 3);
    // The new address is stored in the ASCII form, the same form in which the first was given.
    EXPECT_EQ(newsletter.Users().GetUserAt(2)->GetString(ndb::UserEmail),
              QStringLiteral("max@xn--mller-kva.example"));

    ModalScript again;
    // The same address with the domain in capitals is refused as a known one. The dialog reopens,
    // and the second step cancels it.
    again.ThenTitled(QStringLiteral("Add recipient"), typeAddress(QStringLiteral("max@MÜLLER.example")))
        .ThenTitled(QStringLiteral("Add recipient"),
                    [](QWidget* w) { ClickButtonWhenShown(w, QStringLiteral("Cancel")); });
    again.Start();
    Command(window, ID_RECIPIENTS_ADD);
    ASSERT_TRUE(again.Finished());
    EXPECT_EQ(app.messages, QStringList({LoadAppString(15334)})) << "the same address in either form";
    // The count is still three.
    EXPECT_EQ(newsletter.Users().GetCount(), 3);

    QString shown;
    ModalScript editing;
    editing.ThenTitled(QStringLiteral("Edit recipient information"),
                       [&shown](QWidget* w)
                       {
                           shown = CWnd::FromHandle(w)->GetDlgItem(IDC_EMAIL)->GetWindowText();
                           ClickButtonWhenShown(w, QStringLiteral("OK"));
                       });
    editing.Start();
    window.GetList().GetRow(0)->m_checked = true;
    Command(window, ID_RECIPIENTS_PROPERTIES);
    ASSERT_TRUE(editing.Finished());
    // The edit dialog shows the decoded form, and confirming it unchanged must leave the ASCII
    // form stored.
    EXPECT_EQ(shown, QStringLiteral("anna@bücher.example"));
    EXPECT_EQ(newsletter.Users().GetUserAt(0)->GetString(ndb::UserEmail),
              QStringLiteral("anna@xn--bcher-kva.example"));
    EXPECT_EQ(Column(window, EmailColumn),
              QStringList({"anna@bücher.example", "bob@x.com", "max@müller.example"}));
}

TEST_F(WndUsers, EditingSeveralComparesAbsentFlagsByTheirMeaning)
{
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    newsletter.Users().AddUser(MakeUser(QStringLiteral("a@x.com"), QStringLiteral("Ann")));
    newsletter.Users().AddUser(MakeUser(QStringLiteral("b@x.com"), QStringLiteral("Bob")));
    // The first recipient has both flags set, HTML false and enabled true; the second has neither,
    // so its flags are absent.
    newsletter.Users().GetUserAt(0)->SetField(ndb::UserHtmlMail, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
    newsletter.Users().GetUserAt(0)->SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    CWndUsers& window = MakeWindow(context, 0);
    Command(window, ID_RECIPIENTS_SELECT_ALL);
    ModalScript script;
    script.ThenTitled(QStringLiteral("Edit multiple recipient information"),
                      [](QWidget* w)
                      {
                          CWnd* dialog = CWnd::FromHandle(w);
                          // The first names differ: the field is empty; the HTML flags differ (absent is
                          // true); the enabled flags agree (absent is true).
                          EXPECT_EQ(dialog->GetDlgItem(IDC_FIRST)->GetWindowText(), QString());
                          EXPECT_EQ(dialog->GetDlgItem(IDC_HTML_MAIL)->GetWindowText(),
                                    QStringLiteral("Yes"));
                          // Only the last name is typed, and it is the one field the edit must
                          // write to both recipients.
                          TypeOver(dialog->GetDlgItem(IDC_LAST)->GetSafeHwnd(), QStringLiteral("Same"));
                          ClickButtonWhenShown(w, QStringLiteral("OK"));
                      });
    script.Start();
    Command(window, ID_RECIPIENTS_PROPERTIES);
    EXPECT_TRUE(script.Finished());
    for (const auto& user : newsletter.Users().GetUsers())
        EXPECT_EQ(user->GetString(ndb::UserLastName), QStringLiteral("Same"));
    // Fields left empty because they differed keep each recipient's own value.
    EXPECT_EQ(newsletter.Users().GetUserAt(0)->GetString(ndb::UserFirstName), QStringLiteral("Ann"));
    EXPECT_EQ(newsletter.Users().GetUserAt(1)->GetString(ndb::UserFirstName), QStringLiteral("Bob"));
    // The HTML flags differed and were not touched. The first recipient keeps its false, and the
    // second still has no HTML field at all rather than a written default.
    EXPECT_FALSE(newsletter.Users().GetUserAt(0)->GetBool(ndb::UserHtmlMail, true));
    EXPECT_EQ(newsletter.Users().GetUserAt(1)->GetFields().find(ndb::UserHtmlMail),
              newsletter.Users().GetUserAt(1)->GetFields().end());
}

TEST_F(WndUsers, DeleteKeyAsksAndTabMovesToTheFilter)
{
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    newsletter.Users().AddUser(MakeUser(QStringLiteral("a@x.com")));
    newsletter.Users().AddUser(MakeUser(QStringLiteral("b@x.com")));
    CWndUsers& window = MakeWindow(context, 0);
    QWidget* list = window.GetList().GetSafeHwnd();
    list->activateWindow();
    // Focus is set again on each try until it holds, however long the activation takes.
    ASSERT_TRUE(WaitFor(
        [list]
        {
            list->setFocus();
            return list->hasFocus();
        }));
    // Tab moves from the list to the filter field and back.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_TRUE(FilterField(window)->hasFocus());
    QTest::keyClick(FilterField(window), Qt::Key_Tab);
    EXPECT_TRUE(list->hasFocus());

    window.GetList().GetRow(1)->m_checked = true;
    app.answers = {IDYES};
    QTest::keyClick(list, Qt::Key_Delete);
    // The message may come after keyClick returns, so the test waits for it.
    EXPECT_TRUE(WaitFor([&app = app] { return !app.messages.isEmpty(); }));
    EXPECT_EQ(app.messages, QStringList({"Are you sure you wish to delete the selected recipient?"}))
        << "one recipient is spoken of as one";
    ASSERT_EQ(newsletter.Users().GetCount(), 1);
    EXPECT_EQ(newsletter.Users().GetUserAt(0)->GetString(ndb::UserEmail), QStringLiteral("a@x.com"));
    EXPECT_EQ(Column(window, EmailColumn), QStringList({"a@x.com"}));
}
