/*
 * Drives the modal email settings sheet through ModalScript steps, each matched to the window that
 * appears: the sheet, a file dialog or a message box. After Run returns, each test checks the
 * newsletter. Some save it and load it again, to prove the edits reached the file. The cases cover
 * OK and Cancel, moving and deleting attachments, and copying sender settings from another file.
 * One case holds the document's read lock on another thread, to show that OK writes only after the
 * reader is done.
 */
#include "EmailSettingsSupport.h"
#include "TreeListSupport.h"

#include "base/AppSettings.h"
#include "mailui/EmailSettingsSheet.h"
#include "platform/ui/ListCtrl.h"
#include "res/dialogs/PageSenderAttachments.h"
#include "res/dialogs/PageSenderGeneral.h"
#include "res/dialogs/PageSenderPlainText.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <future>
#include <thread>

using namespace ndb;
using namespace EmailSettingsTest;
using DialogTest::ClickButton;
using DialogTest::ModalScript;
using DialogTest::SaveArtifact;
using ServicesUi::Click;
using ServicesUi::Item;
using ServicesUi::Type;

namespace
{
// Tab positions for ClickTab, which asserts that the sheet really switched to that index.
constexpr int PlainTextIndex = 2;
constexpr int AttachmentsIndex = 3;

// The payload holds exactly size bytes, matching the ResourceSize field it records.
std::unique_ptr<CNdbResource> Attachment(const QString& name, int size)
{
    auto resource = std::make_unique<CNdbResource>();
    resource->SetPayload(QByteArray(size, 'x'));
    resource->SetField(ResourceFileName, CNdbFieldValue(name));
    resource->SetField(ResourceSize, CNdbFieldValue(NdbValueInt, size));
    return resource;
}

// Attachment file names in their stored order, so a reordering can be checked on the newsletter
// itself.
QStringList AttachmentNames(const CNdbNewsletter& newsletter)
{
    QStringList names;
    for (const auto& attachment : newsletter.Layout().Attachments())
        names << attachment->GetString(ResourceFileName);
    return names;
}

// A failed open is recorded as a test failure, but the path is still returned for the file dialog.
QString WriteFile(const QTemporaryDir& dir, const QString& name, int size)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'y'));
    return file.fileName();
}

QTreeWidget* AttachmentList(CPageSenderAttachments& page)
{
    return TreeList(page, IDC_SENDER_ATTACHMENTS_LIST);
}

// "name|size" for each attachment.
QStringList AttachmentRows(CPageSenderAttachments& page)
{
    return Rows(AttachmentList(page), 2);
}

// Which of Delete, Move Up and Move Down are enabled, once the posted update has run.
QString Buttons(CPageSenderAttachments& page)
{
    QCoreApplication::processEvents();
    QString states;
    for (const int id : {IDC_DELETE, IDC_MOVE_UP, IDC_MOVE_DOWN})
        states += Item(page, id)->isEnabled() ? u'1' : u'0';
    return states;
}

// Every test starts with the newsletter "Spring news" and the attachment a.txt of 1023 bytes,
// which the page shows as "1 KB".
class EmailSettingsSheetTest : public EmailSettingsFixture
{
protected:
    EmailSettingsSheetTest()
    {
        m_newsletter.SetField(NewsletterName, CNdbFieldValue(QStringLiteral("Spring news")));
        m_newsletter.Layout().Attachments().push_back(Attachment(QStringLiteral("a.txt"), 1023));
    }
};
} // namespace

TEST(EmailSettingsAttachments, SizeColumnCountsStartedKilobytes)
{
    // The positive cases fit whole kilobytes plus one: 1024 gives 1+1 = 2 KB, and 5000 gives 4+1 =
    // 5 KB. Zero and negative sizes give 0 KB.
    const std::pair<int, const char*> cases[] = {
        {0, "0 KB"}, {-5, "0 KB"}, {1, "1 KB"}, {1023, "1 KB"}, {1024, "2 KB"}, {5000, "5 KB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(CPageSenderAttachments::SizeText(bytes), QString::fromLatin1(text)) << bytes;
}

TEST_F(EmailSettingsSheetTest, OkWritesEveryPageIntoTheNewsletterThatReopensWithIt)
{
    // b.bin has 1024 bytes and should show as "2 KB"; the empty c.txt should show as "0 KB".
    const QString b = WriteFile(m_dir, QStringLiteral("b.bin"), 1024);
    const QString c = WriteFile(m_dir, QStringLiteral("c.txt"), 0);
    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script
        .Then(IsSheet(sheet),
              [&](QWidget*)
              {
                  CPageSenderGeneral& general = sheet.General();
                  // The subject field is loaded from NewsletterName.
                  EXPECT_EQ(qobject_cast<QLineEdit*>(Item(general, IDC_SUBJECT))->text(), "Spring news");
                  auto* combo = qobject_cast<QComboBox*>(Item(general, IDC_IMPORTANCE));
                  EXPECT_EQ(combo->currentText(), "Normal");
                  // The < > & characters check that the subject comes back from the saved file as
                  // typed.
                  Type(general, IDC_SUBJECT, QStringLiteral("Summer <news> & more"));
                  combo->setFocus();
                  // One step down from Normal; the reloaded newsletter reads that choice back as
                  // the integer 1.
                  QTest::keyClick(combo, Qt::Key_Down);
                  Type(general, IDC_FROM_ADDRESS, QStringLiteral("editor@example.com"));
                  Type(general, IDC_FROM_NAME, QStringLiteral("The Editor"));
                  Type(general, IDC_ORGANIZATION, QStringLiteral("Example Ltd"));
                  Type(general, IDC_REPLY_TO, QStringLiteral("reply@example.com"));
                  SaveArtifact(sheet.Sheet(), QStringLiteral("email-settings-general.png"));

                  ClickTab(sheet.Sheet(), PlainTextIndex);
                  QWidget* text = Item(sheet.PlainText(), IDC_SENDER_PLAIN_TEXT_TEXT);
                  text->setFocus();
                  QTest::keyClicks(text, QStringLiteral("Line one"));
                  // Return splits the text, and the layout stores it as "Line one\nLine two".
                  QTest::keyClick(text, Qt::Key_Return);
                  QTest::keyClicks(text, QStringLiteral("Line two"));
                  SaveArtifact(sheet.Sheet(), QStringLiteral("email-settings-plain-text.png"));

                  ClickTab(sheet.Sheet(), AttachmentsIndex);
                  EXPECT_EQ(AttachmentRows(sheet.Attachments()), QStringList{"a.txt|1 KB"});
                  // Add opens the file dialog that the next step of the script answers.
                  Click(sheet.Attachments(), IDC_ADD);
              })
        .Then(IsFileDialog,
              [&](QWidget* w) {
                  ChooseFiles(w, {b, c});
              })
        .ThenAgain(
            IsSheet(sheet),
            [&](QWidget*)
            {
                CPageSenderAttachments& page = sheet.Attachments();
                EXPECT_EQ(AttachmentRows(page), (QStringList{"a.txt|1 KB", "b.bin|2 KB", "c.txt|0 KB"}));
                // The first added row is b.bin in the middle, so all three buttons are enabled.
                // Move Up then puts it first, which disables Move Up and gives "101".
                EXPECT_EQ(Buttons(page), "111") << "the first added row is selected";
                Click(page, IDC_MOVE_UP);
                EXPECT_EQ(AttachmentRows(page), (QStringList{"b.bin|2 KB", "a.txt|1 KB", "c.txt|0 KB"}));
                EXPECT_EQ(Buttons(page), "101");
                SaveArtifact(sheet.Sheet(), QStringLiteral("email-settings-attachments.png"));
                // OK closes the sheet and writes every page into the newsletter, so the checks
                // below run after Run returns.
                Click(sheet.Sheet(), IDOK);
            });
    script.Start();

    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::GeneralPage));
    EXPECT_TRUE(script.Finished());
    QString folder;
    // The folder of the chosen files is remembered with a trailing slash.
    EXPECT_TRUE(ReadAppSettingString(HKEY_CURRENT_USER, QStringLiteral("SavePath_Attachments"), folder));
    EXPECT_EQ(folder, m_dir.path() + u'/');

    const QString path = m_dir.filePath(QStringLiteral("letter.kvnl"));
    // Saving and loading again shows that the edits reached the file, not only the object in
    // memory.
    SaveNewsletter(m_newsletter, path);
    CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    EXPECT_EQ(reopened.GetString(NewsletterName), "Summer <news> & more");
    CNdbFieldValue importance;
    ASSERT_TRUE(reopened.GetField(NewsletterImportance, importance));
    EXPECT_EQ(importance.GetType(), NdbValueIntCode);
    EXPECT_EQ(importance.GetInt(), 1);
    const CNdbSender& sender = reopened.Sender();
    EXPECT_EQ(sender.GetString(SenderFromAddress), "editor@example.com");
    EXPECT_EQ(sender.GetString(SenderFromName), "The Editor");
    EXPECT_EQ(sender.GetString(SenderOrganization), "Example Ltd");
    EXPECT_EQ(sender.GetString(SenderReplyTo), "reply@example.com");
    EXPECT_EQ(reopened.Layout().GetString(LayoutPlainText), "Line one\nLine two");
    EXPECT_EQ(AttachmentNames(reopened), (QStringList{"b.bin", "a.txt", "c.txt"}));
    // The first attachment is now b.bin: its payload is read from the chosen file, and its source
    // path is kept.
    EXPECT_EQ(reopened.Layout().Attachments()[0]->GetPayload().size(), 1024);
    EXPECT_EQ(reopened.Layout().Attachments()[0]->GetString(ResourceSource), b);
}

// The local server's threads read the newsletter while the sheet is open: OK waits until a reader
// is done before it writes anything, as every other writer of the document does.
TEST_F(EmailSettingsSheetTest, OkWritesOnlyOnceTheReadersOfTheDocumentAreDone)
{
    // Set once the reader thread holds the shared lock, so the sheet opens only while a reader is
    // present.
    std::promise<void> holding;
    struct Seen
    {
        bool writerCame{false};
        QString subject;
        QString fromAddress;
    } seen;
    std::thread reader(
        [&]
        {
            // The shared lock stays held until this thread ends. The writer's WriteDocument flags
            // its arrival before it blocks on the exclusive lock.
            const auto lock = m_context.ReadDocument();
            holding.set_value();
            // Bounded so that a sheet which never takes the lock fails the check below instead of
            // hanging.
            seen.writerCame = m_context.WaitForWriter(std::chrono::seconds(20));
            // Still under the read lock, so these must be the values from before OK.
            seen.subject = m_newsletter.GetString(NewsletterName);
            seen.fromAddress = m_newsletter.Sender().GetString(SenderFromAddress);
        });
    holding.get_future().wait();
    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script.Then(IsSheet(sheet),
                [&](QWidget*)
                {
                    Type(sheet.General(), IDC_SUBJECT, QStringLiteral("Summer news"));
                    Type(sheet.General(), IDC_FROM_ADDRESS, QStringLiteral("editor@example.com"));
                    Click(sheet.Sheet(), IDOK);
                });
    script.Start();
    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::GeneralPage));
    // Run returns only after the write, and the write can only happen once this reader has let go
    // of its lock.
    reader.join();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(seen.writerCame) << "OK took the document's lock";
    EXPECT_EQ(seen.subject, "Spring news") << "nothing was written while the reader held the lock";
    // The fixture never sets a from address, so the reader sees empty text.
    EXPECT_EQ(seen.fromAddress, "");
    EXPECT_EQ(m_newsletter.GetString(NewsletterName), "Summer news");
    EXPECT_EQ(m_newsletter.Sender().GetString(SenderFromAddress), "editor@example.com");
}

TEST_F(EmailSettingsSheetTest, CancelLeavesTheSavedNewsletterByteIdentical)
{
    // 3000 bytes shows as 2+1 = 3 KB.
    m_newsletter.Layout().Attachments().push_back(Attachment(QStringLiteral("b.bin"), 3000));
    m_newsletter.Sender().SetField(SenderFromAddress, CNdbFieldValue(QStringLiteral("old@example.com")));
    const QString before = m_dir.filePath(QStringLiteral("before.kvnl"));
    SaveNewsletter(m_newsletter, before);
    CNdbNewsletter opened;
    // Comparing with a save of the loaded copy keeps any difference caused by the load and save
    // round trip out of the check.
    ASSERT_TRUE(opened.Load(before));
    const QString reference = m_dir.filePath(QStringLiteral("reference.kvnl"));
    SaveNewsletter(opened, reference);
    // The sheet edits opened, so the context must point at that newsletter and not at
    // m_newsletter.
    FakeContext context(&opened);
    EmailSettingsSheet sheet(context, opened);
    ModalScript script;
    script.Then(IsSheet(sheet),
                [&](QWidget*)
                {
                    Type(sheet.General(), IDC_SUBJECT, QStringLiteral("Changed"));
                    Type(sheet.General(), IDC_FROM_ADDRESS, QStringLiteral("new@example.com"));
                    ClickTab(sheet.Sheet(), AttachmentsIndex);
                    // a.txt is selected and moved below b.bin, a change that Cancel must discard.
                    ClickRow(AttachmentList(sheet.Attachments()), 0);
                    Click(sheet.Attachments(), IDC_MOVE_DOWN);
                    EXPECT_EQ(AttachmentRows(sheet.Attachments()), (QStringList{"b.bin|3 KB", "a.txt|1 KB"}));
                    Click(sheet.Sheet(), IDCANCEL);
                });
    script.Start();

    // Run returns false when the sheet is cancelled.
    EXPECT_FALSE(sheet.Run(EmailSettingsSheet::GeneralPage));
    EXPECT_TRUE(script.Finished());
    const QString after = m_dir.filePath(QStringLiteral("after.kvnl"));
    SaveNewsletter(opened, after);
    // Equal bytes mean that neither the typed fields nor the new attachment order reached the
    // newsletter.
    EXPECT_EQ(FileBytes(after), FileBytes(reference));
    EXPECT_EQ(AttachmentNames(opened), (QStringList{"a.txt", "b.bin"}));
}

TEST_F(EmailSettingsSheetTest, AttachmentButtonsFollowTheSelectionAndDeleteAsks)
{
    // One byte still shows as "1 KB".
    m_newsletter.Layout().Attachments().push_back(Attachment(QStringLiteral("b.bin"), 1));
    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script
        .Then(IsSheet(sheet),
              [&](QWidget*)
              {
                  ClickTab(sheet.Sheet(), AttachmentsIndex);
                  CPageSenderAttachments& page = sheet.Attachments();
                  EXPECT_EQ(Buttons(page), "000") << "nothing selected";
                  ClickRow(AttachmentList(page), 1);
                  // The last row can be deleted or moved up, but not moved down.
                  EXPECT_EQ(Buttons(page), "110") << "the last row";
                  Click(page, IDC_MOVE_UP);
                  EXPECT_EQ(Buttons(page), "101") << "the first row";
                  EXPECT_EQ(AttachmentRows(page), (QStringList{"b.bin|1 KB", "a.txt|1 KB"}));
                  // Delete asks first, in a message box that names the attachment.
                  Click(page, IDC_DELETE);
              })
        .ThenShowing(QStringLiteral("Do you want to delete attachment b.bin?"),
                     [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); })
        .ThenAgain(IsSheet(sheet),
                   [&](QWidget*)
                   {
                       CPageSenderAttachments& page = sheet.Attachments();
                       EXPECT_EQ(AttachmentRows(page), QStringList{"a.txt|1 KB"});
                       // The selection is gone after a delete, so every button is disabled again.
                       EXPECT_EQ(Buttons(page), "000") << "no row selected after a delete";
                       ClickRow(AttachmentList(page), 0);
                       EXPECT_EQ(Buttons(page), "100") << "a single attachment cannot move";
                       Click(sheet.Sheet(), IDOK);
                   });
    script.Start();

    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::GeneralPage));
    EXPECT_TRUE(script.Finished());
    // The delete reaches the newsletter only through OK.
    EXPECT_EQ(AttachmentNames(m_newsletter), QStringList{"a.txt"});
}

TEST_F(EmailSettingsSheetTest, CopySettingsTakesOnlyTheSenderAddressesOfTheChosenFile)
{
    // The source has a name, sender addresses and a relay server, but only its sender address
    // fields are expected to arrive.
    CNdbNewsletter source;
    source.SetField(NewsletterName, CNdbFieldValue(QStringLiteral("Autumn issue")));
    source.Sender().SetField(SenderFromAddress, CNdbFieldValue(QStringLiteral("autumn@example.com")));
    source.Sender().SetField(SenderFromName, CNdbFieldValue(QStringLiteral("Autumn Desk")));
    source.Sender().SetField(SenderOrganization, CNdbFieldValue(QStringLiteral("Leaves Ltd")));
    source.Sender().SetField(SenderRelayServer, CNdbFieldValue(QStringLiteral("other.example")));
    const QString fixture = m_dir.filePath(QStringLiteral("autumn.kvnl"));
    SaveNewsletter(source, fixture);
    // Forty bytes of filler are not a loadable newsletter, so the first copy attempt ends with an
    // error and the sheet stays open.
    const QString broken = WriteFile(m_dir, QStringLiteral("broken.kvnl"), 40);
    // The reply-to text must be replaced by the source's absent value, and the relay server must
    // be left alone.
    m_newsletter.Sender().SetField(SenderReplyTo, CNdbFieldValue(QStringLiteral("old@example.com")));
    m_newsletter.Sender().SetField(SenderRelayServer, CNdbFieldValue(QStringLiteral("relay.example")));

    EmailSettingsSheet sheet(m_context, m_newsletter);
    // The question names the source newsletter by its NewsletterName.
    const QString question = QStringLiteral("Are you sure you wish to import the settings from Autumn issue? "
                                            "The current settings will be overwritten.");
    // Adds the three modal steps of a successful copy: choose the file, confirm with Yes, then
    // close the success message.
    const auto copyOnce = [&](ModalScript& script)
    {
        script.Then(IsFileDialog, [&](QWidget* w) { ChooseFiles(w, {fixture}); })
            .ThenShowing(question, [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); })
            .ThenShowing(QStringLiteral("Settings imported successfully"),
                         [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
    };
    ModalScript script;
    script
        .Then(IsSheet(sheet),
              [&](QWidget*)
              {
                  // Typed before the copy; the subject is not one of the copied fields, so this
                  // text must survive.
                  Type(sheet.General(), IDC_SUBJECT, QStringLiteral("Typed subject"));
                  Click(sheet.General(), IDC_COPY_SETTINGS);
              })
        .Then(IsFileDialog, [&](QWidget* w) { ChooseFiles(w, {broken}); })
        .ThenShowing(QStringLiteral("The file could not be opened."),
                     [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); })
        .ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.General(), IDC_COPY_SETTINGS); });
    copyOnce(script);
    script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.General(), IDC_COPY_SETTINGS); });
    // A second copy over the first must leave the same result.
    copyOnce(script);
    script.ThenAgain(IsSheet(sheet),
                     [&](QWidget*)
                     {
                         CPageSenderGeneral& general = sheet.General();
                         auto* combo = qobject_cast<QComboBox*>(Item(general, IDC_IMPORTANCE));
                         // Still three importance entries after two copies, so copying does not
                         // add entries again.
                         EXPECT_EQ(combo->count(), 3);
                         EXPECT_EQ(qobject_cast<QLineEdit*>(Item(general, IDC_SUBJECT))->text(),
                                   "Typed subject");
                         // The copied reply-to is empty because the source has none.
                         EXPECT_EQ(qobject_cast<QLineEdit*>(Item(general, IDC_REPLY_TO))->text(), "");
                         Click(sheet.Sheet(), IDOK);
                     });
    script.Start();

    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::GeneralPage));
    EXPECT_TRUE(script.Finished());
    const CNdbSender& sender = m_newsletter.Sender();
    EXPECT_EQ(sender.GetString(SenderFromAddress), "autumn@example.com");
    EXPECT_EQ(sender.GetString(SenderFromName), "Autumn Desk");
    EXPECT_EQ(sender.GetString(SenderOrganization), "Leaves Ltd");
    CNdbFieldValue replyTo;
    EXPECT_TRUE(sender.GetField(SenderReplyTo, replyTo)) << "an absent address is copied as empty text";
    EXPECT_EQ(sender.GetString(SenderReplyTo), "");
    EXPECT_EQ(sender.GetString(SenderRelayServer), "relay.example") << "the delivery is not the page's";
    EXPECT_EQ(m_newsletter.GetString(NewsletterName), "Typed subject");
    QString folder;
    // The folder of the imported file is remembered under a key separate from the attachments
    // folder.
    EXPECT_TRUE(ReadAppSettingString(HKEY_CURRENT_USER, QStringLiteral("SavePath_ImportSender"), folder));
    EXPECT_EQ(folder, m_dir.path() + u'/');
}

TEST(EmailSettings, DoNothingWithoutAnOpenNewsletter)
{
    FakeContext context(nullptr);
    // With no current newsletter the sheet is not run, and the result is false.
    EXPECT_FALSE(RunEmailSettings(context, EmailSettingsSheet::GeneralPage));
}
