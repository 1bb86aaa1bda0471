#include "ShellTestSupport.h"

#include "app/DocumentLock.h"
#include "ndb/NdbFileHelpers.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "support/CaseWait.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ShellTest;

namespace
{
bool InUse(const QString& path)
{
    QString owner;
    QString computer;
    return CDocumentLock::IsInUse(path, owner, computer);
}

// While it lives, every reading of a send record waits for its stop, as a record to a million
// keeps a person waiting for seconds; a reading that cannot be stopped goes on at the case's bound.
class RecordReadingUntilStopped
{
public:
    RecordReadingUntilStopped()
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(CaseBound::RemainingMs());
        ndb::CNdbSendRecord::SetBeforeReadingForTesting(
            [deadline](const std::atomic<bool>* stop)
            {
                while (stop && !stop->load() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
    }
    ~RecordReadingUntilStopped() { ndb::CNdbSendRecord::SetBeforeReadingForTesting({}); }
    RecordReadingUntilStopped(const RecordReadingUntilStopped&) = delete;
    RecordReadingUntilStopped& operator=(const RecordReadingUntilStopped&) = delete;
};

// The wait that shows while the record is read says so; Escape stops it.
void EscapeTheRecordsReading(QWidget* wait)
{
    EXPECT_TRUE(ModalWindows::ShowsText(wait, QStringLiteral("Reading what was already sent...")));
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    wait->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/reading-the-send-record.png"));
    QTest::keyClick(wait, Qt::Key_Escape);
}

class DocumentCommands : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        m_path = Document("June.kvnl");
        ASSERT_TRUE(WriteNewsletter(m_path, "June"));
        ndb::CNdbNewsletter withRecipient;
        ASSERT_TRUE(withRecipient.Load(m_path));
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("ann@example.org")));
        withRecipient.Users().AddUser(std::move(user));
        ASSERT_TRUE(withRecipient.Save(m_path, "Kelvora", 2007, 1));
    }
    ndb::CNdbNewsletter* Open() { return m_app->GetContext()->GetCurrentNewsletter(); }
    int StatusInOpen(const QString& address)
    {
        const ndb::CNdbLogEntry* entry = Open()->Log().FindEntry(address);
        return entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
    }

    QString m_path;
};
} // namespace

TEST_F(DocumentCommands, SaveAsWritesACopyWithAnIdentityOfItsOwnAndOpensIt)
{
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(m_path));
    const QString id = Open()->GetString(ndb::NewsletterId);
    // No extension, whichever filter is chosen: a newsletter, not a template.
    const QString copy = Document("June copy");
    {
        ModalScript answers;
        answers.File(copy).Start();
        ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Save &As..."}));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
    }
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Open()->GetPath(), copy);
    EXPECT_FALSE(Open()->IsTemplate());
    EXPECT_NE(Open()->GetString(ndb::NewsletterId), id);
    EXPECT_EQ(Open()->Users().GetCount(), 1);
    const ArchiveFileHeader header = HeaderOf(copy);
    EXPECT_EQ(header.typeTag, "KVN");
    EXPECT_EQ(header.creator, "Kelvora");
    EXPECT_EQ(header.creatorMajor, 2007);
    EXPECT_EQ(header.creatorMinor, 1);
    EXPECT_TRUE(InUse(copy));
    EXPECT_FALSE(InUse(m_path)) << "the old document's lock went with it";
    EXPECT_EQ(window.GetWindowText(), "June copy - Kelvora - Talvecor");
}

TEST_F(DocumentCommands, SaveAsATemplateLeavesTheOpenDocumentAsItWas)
{
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(m_path));
    window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);
    const QString templatePath = Document("Spring.kvnlt");
    ASSERT_TRUE(WriteNewsletter(templatePath, "an older file in the way"));
    {
        // An existing file: No asks again, Yes overwrites.
        ModalScript answers;
        answers.File(templatePath).Box("No").File(templatePath).Box("Yes").Box("OK").Start();
        ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Save &As..."}));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        EXPECT_EQ(answers.boxTexts,
                  QStringList({"A file already exists with the same filename.\n\nDo you want to "
                               "overwrite the file?",
                               "A file already exists with the same filename.\n\nDo you want to "
                               "overwrite the file?",
                               "Newsletter Template saved successfully."}));
    }
    EXPECT_EQ(HeaderOf(templatePath).typeTag, "KVNLT");
    ndb::CNdbNewsletter saved;
    ndb::CNdbNewsletter::ObjectMap objects;
    ndb::CNdbNewsletter::TextMap texts;
    ASSERT_TRUE(saved.LoadTemplate(templatePath, objects, texts));
    EXPECT_TRUE(saved.IsTemplate());
    EXPECT_EQ(saved.Users().GetCount(), 0);
    ndb::CNdbFieldValue path;
    EXPECT_FALSE(saved.GetField(ndb::NewsletterPath, path));

    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Open()->GetPath(), m_path);
    EXPECT_TRUE(Open()->IsModified());
    EXPECT_FALSE(Open()->IsTemplate());
    EXPECT_TRUE(window.GetDocumentLock().IsHeld());
}

TEST_F(DocumentCommands, AFailedSaveAsKeepsTheDocumentOpenAndLocked)
{
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(m_path));
    ModalScript answers;
    answers.Box("OK").Start();
    window.SaveNewsletterAs(Document("no such folder/June.kvnl"));
    EXPECT_EQ(answers.boxTexts, QStringList{"Can't save newsletter!\n\nThe folder " +
                                            Document("no such folder") + " does not exist."});
    EXPECT_EQ(Open()->GetPath(), m_path);
    EXPECT_TRUE(InUse(m_path));
}

TEST_F(DocumentCommands, OpeningTheOpenDocumentAgainIsRefusedAsInUseByThisProgram)
{
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(m_path));
    ndb::CNdbNewsletter* before = Open();
    {
        ModalScript answers;
        answers.Box("OK").Start();
        EXPECT_FALSE(window.OpenNewsletter(m_path));
        EXPECT_EQ(answers.boxTexts,
                  QStringList{QStringLiteral("The file is already in use by %1 (%2)")
                                  .arg(CDocumentLock::OwnerName(), CDocumentLock::ComputerName())});
    }
    EXPECT_EQ(Open(), before);
    // From the navigation pane the open document's shortcut does nothing at all.
    ndb::CNdbShortcutLink link("June", m_path, 1);
    EXPECT_EQ(window.SendMessage(UM_OPEN_SHORTCUT, 0, LPARAM(&link)), 0);
    EXPECT_EQ(Open(), before);
    const QString may = Document("May.kvnl");
    ASSERT_TRUE(WriteNewsletter(may, "May"));
    ndb::CNdbShortcutLink other("May", may, 1);
    EXPECT_EQ(window.SendMessage(UM_OPEN_SHORTCUT, 0, LPARAM(&other)), 1);
    EXPECT_EQ(Open()->GetPath(), may);
}

// Open Recent on the newsletter open here shows it as it stands: no message, no reload, its
// unsaved changes kept, its window in front.
TEST_F(DocumentCommands, OpenRecentOnTheOpenNewsletterShowsIt)
{
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(m_path));
    ndb::CNdbNewsletter* before = Open();
    window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);
    const QString title = window.GetWindowText();
    ASSERT_TRUE(title.startsWith("June.kvnl* - ")) << title.toStdString();
    {
        // A message box would be unexpected, and fail the test.
        ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Open &Recent", "&1 " + m_path}));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(Open(), before);
    EXPECT_TRUE(Open()->IsModified());
    EXPECT_EQ(window.GetWindowText(), title);
    EXPECT_TRUE(window.GetDocumentLock().IsHeld());
    EXPECT_TRUE(ShownPageText(window).contains(LetterText));
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window.GetSafeHwnd(); }));
}

TEST_F(DocumentCommands, NewDocumentsAreNamedFilesOfTheirFolder)
{
    CMainWnd& window = StartProgram();
    struct Case
    {
        QString name;
        bool created;
    };
    const Case cases[] = {
        {"Autumn", true}, {"", false}, {"../Autumn", false}, {"sub/Autumn", false}, {"back\\slash", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = Document(c.name + ".kvnl");
        ShellHooks::Get().askNewNewsletter = [&](CWnd*, QString& name, QString& folder)
        {
            name = c.name;
            folder = Path("documents");
            return true;
        };
        ModalScript answers;
        if (!c.created)
            answers.Box("OK");
        answers.Start();
        window.SendMessage(WM_COMMAND, ID_FILE_CREATE_EMPTY_NEWSLETTER);
        EXPECT_TRUE(answers.Finished());
        EXPECT_EQ(QFileInfo::exists(path), c.created);
        if (c.created)
        {
            ASSERT_NE(Open(), nullptr);
            EXPECT_EQ(Open()->GetPath(), path);
            EXPECT_EQ(HeaderOf(path).creator, QString()) << "a new newsletter is written as Save writes";
        }
        else
        {
            EXPECT_EQ(answers.boxTexts, QStringList{"Can't create newsletter file:\n" + path});
        }
    }

    ShellHooks::Get().askNewMailingList = [&](CWnd*, QString& name, QString& folder)
    {
        name = "Club";
        folder = Path("documents/");
        return true;
    };
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Create &Mailing List..."}));
    ndb::CNdbMailGroup* list = m_app->GetContext()->GetOpenMailingList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetPath(), Document("Club.kvmg"));
    EXPECT_EQ(HeaderOf(Document("Club.kvmg")).creator, "Kelvora");
    EXPECT_TRUE(window.GetMailGroupView().IsWindowVisible());
}

// A send whose record lives only in this newsletter (someone in doubt, or messages handed over in
// the journal beside its file) goes on in the copy, unless the person asks for a new issue: same
// identifier, same log, so the copy's Send mails nobody twice unasked. A send that is over and clean
// leaves a new issue with an empty log.
TEST_F(DocumentCommands, SaveAsCarriesAnUnfinishedSendAndStartsANewIssueAfterAFinishedOne)
{
    const QString ann = QStringLiteral("ann@example.org");
    enum class Record
    {
        Finished,
        InDoubt,
        InTheJournal,
    };
    const struct
    {
        const char* name;
        Record record;
        // The answer to whether the copy goes on with a send that is not over; none is asked after one that
        // is.
        const char* goOn;
        bool carried;
        int annInCopy;
    } cases[] = {
        {"a finished send", Record::Finished, nullptr, false, 0},
        {"a recipient in doubt in the log", Record::InDoubt, "Yes", true, ndb::NdbSendUnknown},
        {"hand-overs in the journal", Record::InTheJournal, "Yes", true, ndb::NdbSendSent},
        {"a new issue chosen over a send in doubt", Record::InDoubt, "No", false, 0},
    };
    CMainWnd& window = StartProgram();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = Document(QStringLiteral("%1.kvnl").arg(QLatin1String(c.name)));
        ASSERT_TRUE(QFile::copy(m_path, path));
        {
            ndb::CNdbNewsletter stored;
            ASSERT_TRUE(stored.Load(path));
            if (c.record != Record::InTheJournal)
                stored.Log().SetStatus(c.record == Record::InDoubt ? ndb::NdbSendUnknown : ndb::NdbSendSent,
                                       ann);
            ASSERT_TRUE(stored.Save(path, "Kelvora", 2007, 1));
        }
        if (c.record == Record::InTheJournal)
        {
            ndb::CNdbSendJournal journal(path);
            ASSERT_TRUE(journal.Open());
            ASSERT_TRUE(journal.HandOver(ann));
            ASSERT_TRUE(journal.Append(ndb::NdbSendSent, ann, {}, false));
        }
        ASSERT_TRUE(window.OpenNewsletter(path));
        const QString id = Open()->GetString(ndb::NewsletterId);
        const QString copy = Document(QStringLiteral("%1 copy.kvnl").arg(QLatin1String(c.name)));
        {
            // The journal taken in changed the open newsletter: it is left unsaved as the copy opens.
            ModalScript answers;
            answers.File(copy);
            if (c.goOn)
                answers.Box(c.goOn);
            if (c.record == Record::InTheJournal)
                answers.Box("No");
            answers.Start();
            ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Save &As..."}));
            EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        }
        ASSERT_EQ(Open()->GetPath(), copy);
        EXPECT_EQ(Open()->GetString(ndb::NewsletterId) == id, c.carried);
        EXPECT_EQ(StatusInOpen(ann), c.annInCopy);
        ndb::CNdbNewsletter saved;
        ASSERT_TRUE(saved.Load(copy));
        const ndb::CNdbLogEntry* entry = saved.Log().FindEntry(ann);
        EXPECT_EQ(entry ? entry->GetInt(ndb::LogEntryStatus) : 0, c.annInCopy);
        EXPECT_FALSE(QFile::exists(ndb::CNdbSendJournal::PathFor(copy)));
    }
}

// Escape while Save As reads the record of the issue's sends stops it: the person is told that no
// copy was written, and none is; the newsletter stays open as it was.
TEST_F(DocumentCommands, EscapeWhileSaveAsReadsTheRecordWritesNoCopyAndSaysSo)
{
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(m_path));
    const QString copy = Document("June copy.kvnl");
    {
        const RecordReadingUntilStopped slowRecord;
        ModalScript answers;
        answers.File(copy)
            .ThenTitled(QStringLiteral("Please wait"), EscapeTheRecordsReading)
            .Box("OK")
            .Start();
        ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Save &As..."}));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        EXPECT_EQ(answers.boxTexts,
                  QStringList{"Save As was stopped while the record of this newsletter's sends "
                              "was read: no copy was written."});
    }
    EXPECT_FALSE(QFile::exists(copy));
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Open()->GetPath(), m_path);
    EXPECT_TRUE(InUse(m_path));
}

// A newsletter saved over a file of another kind would lose that file: the question names it. No
// asks for another name; Yes replaces it.
TEST_F(DocumentCommands, SaveAsOntoAFileThatIsNoNewsletterSaysSo)
{
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(m_path));
    const QString notes = Document("notes.txt");
    ASSERT_TRUE(WriteFile(notes, "Call the printer on Monday.\n"));
    const QString question = "The file " + notes +
                             " is not a Kelvora newsletter.\n\nDo you want to replace it with the "
                             "newsletter? What the file holds now is lost.";
    {
        ModalScript answers;
        answers.File(notes).Box("No").Escape().Start();
        ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Save &As..."}));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        EXPECT_EQ(answers.boxTexts, QStringList{question});
    }
    EXPECT_EQ(ReadFile(notes), "Call the printer on Monday.\n");
    EXPECT_EQ(Open()->GetPath(), m_path);
    {
        ModalScript answers;
        answers.File(notes).Box("Yes").Start();
        ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Save &As..."}));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        EXPECT_EQ(answers.boxTexts, QStringList{question});
    }
    EXPECT_EQ(HeaderOf(notes).typeTag, "KVN");
    EXPECT_EQ(Open()->GetPath(), notes);
}

// Save says which file it could not write and why.
TEST_F(DocumentCommands, AFailedSaveNamesTheFileAndTheReason)
{
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(m_path));
    window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);
    ModalScript answers;
    answers.Box("OK").Start();
    {
        const NdbTest::FileSizeLimit full(64);
        ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Save"}));
    }
    EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
    EXPECT_EQ(answers.boxTexts, QStringList{"Can't save newsletter!\n\nThe file " + m_path +
                                            " could not be written: the file is larger than this "
                                            "account may write."});
    EXPECT_TRUE(Open()->IsModified());
}

// A file that may not be changed or replaced (marked immutable) in a folder that may be written:
// Save says that the file is protected, not that its folder is.
TEST_F(DocumentCommands, SavingAProtectedFileSaysTheFileIsProtected)
{
    const auto setImmutable = [&](bool on) {
        return RunProgram(SystemProgram(QStringLiteral("chattr")), {on ? "+i" : "-i", m_path}).exitCode == 0;
    };
    if (!setImmutable(true))
        GTEST_SKIP() << "marking a file immutable needs the right to, which this account lacks";
    const auto writable = qScopeGuard([&] { setImmutable(false); });
    const QByteArray before = ReadFile(m_path);
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(m_path));
    window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);
    ModalScript answers;
    answers.Box("OK").Start();
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Save"}));
    EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
    EXPECT_EQ(answers.boxTexts, QStringList{"Can't save newsletter!\n\nThe file " + m_path +
                                            " could not be written: the file is protected: it may not be "
                                            "changed or replaced."});
    EXPECT_TRUE(Open()->IsModified());
    EXPECT_EQ(ReadFile(m_path), before);
}

// A send marked the file, and its journal is gone (a copy without it, a sync tool that skips it):
// nobody knows whom it mailed. The open says so; No leaves the file closed for the journal to be
// put back, Yes takes the send's recipients as unknown, so that Send asks before mailing them.
TEST_F(DocumentCommands, OpeningAMarkedFileWithoutItsJournalSaysSoAndAsks)
{
    ASSERT_TRUE(ndb::CNdbNewsletter::MarkSendStarted(m_path));
    ndb::CNdbNewsletter marked;
    ASSERT_TRUE(marked.Load(m_path));
    const QString question =
        QStringLiteral("A send from the newsletter %1 began on %2, but its send journal June.kvnl.journal is "
                       "not beside the file, so nobody knows whom that send mailed.\n\nIf the newsletter was "
                       "moved or copied without it, answer No, put the journal back beside the file and open "
                       "it again.\n\nOpen it now? Every recipient whom the send log does not show as mailed "
                       "or refused is then taken as \"unknown\", and Send asks before it mails any of them "
                       "again.")
            .arg(m_path, QLocale().toString(marked.UnfinishedSendStart(), QLocale::ShortFormat));
    CMainWnd& window = StartProgram();
    {
        ModalScript answers;
        answers.Box("No").Start();
        EXPECT_FALSE(window.OpenNewsletter(m_path));
        EXPECT_EQ(answers.boxTexts, QStringList{question});
    }
    EXPECT_EQ(Open(), nullptr);
    EXPECT_FALSE(InUse(m_path));
    {
        ModalScript answers;
        answers.Box("Yes").Start();
        EXPECT_TRUE(window.OpenNewsletter(m_path));
        EXPECT_EQ(answers.boxTexts, QStringList{question});
    }
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(StatusInOpen(QStringLiteral("ann@example.org")), ndb::NdbSendUnknown);
    EXPECT_TRUE(Open()->IsModified());
}

// Escape while the open of a marked file reads the record of its sends: the file opens without
// what the record says, so every recipient the unfinished send could have mailed is unknown,
// even one the record shows was never handed a message, and the person is told so.
TEST_F(DocumentCommands, EscapeWhileAMarkedFileOpensTakesItsRecipientsAsUnknownAndSaysSo)
{
    QString id;
    {
        ndb::CNdbNewsletter stored;
        ASSERT_TRUE(stored.Load(m_path));
        id = stored.GetString(ndb::NewsletterId);
    }
    ASSERT_FALSE(id.isEmpty());
    // The send of the mark opened its journal, which is lost, and mailed nobody.
    QDateTime started;
    {
        ndb::CNdbSendJournal journal(m_path, id);
        ASSERT_TRUE(journal.Open());
        started = journal.Started();
    }
    ndb::CNdbSendJournal::Remove(m_path);
    ASSERT_TRUE(ndb::CNdbNewsletter::MarkSendStarted(m_path, started));
    CMainWnd& window = StartProgram();
    {
        const RecordReadingUntilStopped slowRecord;
        ModalScript answers;
        answers.Box("Yes")
            .ThenTitled(QStringLiteral("Please wait"), EscapeTheRecordsReading)
            .Box("OK")
            .Start();
        EXPECT_TRUE(window.OpenNewsletter(m_path));
        ASSERT_EQ(answers.boxTexts.size(), 2);
        EXPECT_EQ(answers.boxTexts.back(),
                  "Reading the record of this newsletter's sends was stopped, so the newsletter was opened "
                  "without it: every recipient whom its unfinished send may have mailed is taken as "
                  "\"unknown\", and Send asks before it mails any of them again.");
    }
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(StatusInOpen(QStringLiteral("ann@example.org")), ndb::NdbSendUnknown);
}
