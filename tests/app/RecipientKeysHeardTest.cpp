// One recipient of the list reached, heard, edited and deleted with the X keyboard alone, while a
// second process reads the main window over the accessibility bus as a screen reader does.
#include "CreateDialogSupport.h"
#include "ScreenReading.h"

#include "ndb/NdbLog.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbNewsletter.h"
#include "recipients/DlgUserAdd.h"
#include "recipients/WndUsers.h"
#include "res/dialogs/UserAdd.h"
#include "support/KeysTaken.h"
#include "support/WindowManager.h"

#include <QApplication>
#include <QLineEdit>

using namespace ShellTest;

namespace
{
std::string FocusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->metaObject()->className() : "nothing";
}

class RecipientKeysHeard : public ShellProgramOnX
{
protected:
    CWndUsers& Users() { return m_window->GetNewsletterView().GetUsersWindow(); }

    QStringList Addresses() const
    {
        QStringList addresses;
        const ndb::CNdbUserList& users = m_app->GetContext()->GetCurrentNewsletter()->Users();
        for (int i = 0; i < users.GetCount(); ++i)
            addresses << users.GetUserAt(i)->GetString(ndb::UserEmail);
        return addresses;
    }

    // The program started on the newsletter file, its recipients' page opened by Ctrl+2 and Tab
    // round the page's stops until the list has the keys.
    void OpenWithTheKeysInTheList(const QString& path)
    {
        m_window = &StartProgram();
        m_window->MoveWindow(0, 0, 1100, 800);
        ASSERT_TRUE(m_window->OpenNewsletter(path));
        ASSERT_TRUE(WindowManager::TakesKeys(m_window->GetSafeHwnd()));
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+2")));
        QWidget* list = Users().GetList().GetSafeHwnd();
        ASSERT_TRUE(WaitFor([&] { return list->isVisible(); })) << "the recipients' page";
        // Tab goes round the page's stops until it reaches the list.
        const KeysTaken keys;
        for (int i = 0; i < 8 && !list->hasFocus(); ++i)
        {
            const int taken = keys.Count();
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Tab")));
            ASSERT_TRUE(WaitFor([&] { return keys.Count() > taken; }))
                << "Tab " << i + 1 << " never reached the program";
        }
        ASSERT_TRUE(list->hasFocus()) << "the keys are on " << FocusName();
    }

    // The screen reader hears an item focused that is named so.
    testing::AssertionResult HeardFocused(const QString& name, const char* artefact)
    {
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        const QString dump = QStringLiteral(KV_ARTIFACT_DIR "/") + QLatin1String(artefact);
        QStringList told;
        const bool heard = WaitInEventLoop(
            [&]
            {
                const QStringList lines =
                    ScreenReading::ReadOnce(m_window->GetSafeHwnd()->windowTitle(), dump).lines;
                const std::vector<int> chain = ScreenReading::FocusChain(lines);
                told.clear();
                for (int line : chain)
                    told << lines[line].trimmed();
                return !chain.empty() && lines[chain.back()].section(u'"', 1, 1) == name;
            });
        if (heard)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << artefact << ": heard focused:\n"
                                           << (told.isEmpty() ? "nothing" : told.join(u'\n').toStdString());
    }

    CMainWnd* m_window = nullptr;
};
} // namespace

TEST_F(RecipientKeysHeard, TheThirdRecipientIsSelectedHeardEditedAndDeletedByKeys)
{
    ASSERT_TRUE(
        WriteNewsletter(Document("Keys.kvnl"), QStringLiteral("Keys"), LetterText,
                        {"ann@example.org", "bob@example.org", "cara@example.org", "dan@example.org"}));
    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeysInTheList(Document("Keys.kvnl")));
    CKVList& list = Users().GetList();

    for (const char* key : {"Home", "Down", "Down"})
        ASSERT_TRUE(WindowManager::Key(QLatin1String(key)));
    ASSERT_TRUE(WaitFor([&] { return list.GetCurrentRow() == 2 && list.GetCheckedCount() == 1; }));
    EXPECT_TRUE(list.GetRow(2)->m_checked);
    EXPECT_TRUE(HeardFocused(QStringLiteral("cara@example.org"), "recipient-heard-third.txt"));

    // Enter edits the current recipient: its address is in the dialog's first field, and a new
    // one typed there is the recipient's once the dialog is closed with Enter.
    QString shown;
    auto edit = WhenModal<CDlgUserAdd>(
        [&](CDlgUserAdd& dialog)
        {
            ASSERT_TRUE(WindowManager::TakesKeys(dialog.GetSafeHwnd()));
            auto* field = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_EMAIL)->GetSafeHwnd());
            ASSERT_TRUE(WaitFor([&] { return field->hasFocus(); })) << "the keys are on " << FocusName();
            shown = field->text();
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+a")));
            ASSERT_TRUE(WindowManager::Type(QStringLiteral("carol@example.org")));
            ASSERT_TRUE(WaitFor([&] { return field->text() == QLatin1String("carol@example.org"); }));
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        });
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitFor([&] { return edit->Finished(); })) << "the recipient's dialog";
    EXPECT_EQ(shown, "cara@example.org");
    ASSERT_TRUE(WaitFor([&] { return Addresses().contains(QLatin1String("carol@example.org")); }));
    EXPECT_EQ(Addresses(),
              QStringList({"ann@example.org", "bob@example.org", "carol@example.org", "dan@example.org"}));
    ASSERT_TRUE(WaitFor([&] { return list.GetSafeHwnd()->hasFocus(); })) << "the keys back in the list";
    EXPECT_TRUE(HeardFocused(QStringLiteral("carol@example.org"), "recipient-heard-edited.txt"));

    // Delete asks, and Yes by its letter deletes the recipient and nobody else.
    ModalScript question;
    question
        .Then(ModalWindows::IsMessageBox,
              [](QWidget* box)
              {
                  ASSERT_TRUE(WindowManager::TakesKeys(box));
                  ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+y")));
              })
        .Start();
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("Delete")));
    ASSERT_TRUE(WaitFor([&] { return question.Finished(); })) << "the question to delete";
    ASSERT_TRUE(WaitFor([&] { return Addresses().size() == 3; }));
    EXPECT_EQ(Addresses(), QStringList({"ann@example.org", "bob@example.org", "dan@example.org"}));
    EXPECT_EQ(list.GetRowCount(), 3);
}

// After a send the list shows each recipient's status before the address: Down in the list is
// heard as the next recipient's address, with its status after it, and every row's box by what it
// marks rather than as "Disabled".
TEST_F(RecipientKeysHeard, AfterASendDownIsHeardAsTheNextAddressWithItsStatus)
{
    const QStringList addresses{"ann@example.org", "bob@example.org", "cara@example.org"};
    ASSERT_TRUE(WriteNewsletter(Document("Sent.kvnl"), QStringLiteral("Sent"), LetterText, addresses));
    {
        ndb::CNdbNewsletter sent;
        ASSERT_TRUE(sent.Load(Document("Sent.kvnl")));
        sent.Log().SetStatus(ndb::NdbSendSent, addresses[0]);
        sent.Log().SetStatus(ndb::NdbSendSent, addresses[1]);
        sent.Log().SetStatus(ndb::NdbSendFailed, addresses[2]);
        ASSERT_TRUE(sent.Save(Document("Sent.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
    }
    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeysInTheList(Document("Sent.kvnl")));
    CKVList& list = Users().GetList();
    ASSERT_EQ(list.GetRow(0)->GetCellText(2), QStringLiteral("Sent")) << "the status column shows the send";
    for (const char* key : {"Home", "Down"})
        ASSERT_TRUE(WindowManager::Key(QLatin1String(key)));
    ASSERT_TRUE(WaitFor([&] { return list.GetCurrentRow() == 1; }));
    EXPECT_TRUE(HeardFocused(QStringLiteral("bob@example.org"), "recipient-heard-after-send.txt"));
    QFile heard(QStringLiteral(KV_ARTIFACT_DIR "/recipient-heard-after-send.txt"));
    ASSERT_TRUE(heard.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(heard.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("\"bob@example.org\"")) &&
                lines.contains(QStringLiteral("description: \"Sent\"")))
        << "the status after the address";
    EXPECT_TRUE(lines.contains(QStringLiteral("\"Disabled recipient (gets no newsletter)\"")))
        << "the box named for what it marks";
    EXPECT_FALSE(lines.contains(QStringLiteral("cell \"Disabled\""))) << lines.toStdString();
}
