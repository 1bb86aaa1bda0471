#include "CreateDialogSupport.h"
#include "ProgramSend.h"
#include "ScreenPicture.h"

#include "app/DocumentLock.h"
#include "dialogs/DialogTestSupport.h"
#include "res/dialogs/MailGroupCreate.h"
#include "res/dialogs/NewsletterCreate.h"
#include "res/dialogs/NewsletterCreateEmpty.h"
#include "support/CaseWait.h"
#include "support/ProcessWait.h"

using namespace ShellTest;

// A document open here or in another program is never written over by a command that makes a
// new file under a name the person chose: the command refuses it before it asks anything.
namespace
{
enum class Command
{
    CreateEmptyNewsletter,
    CreateFromTheGallery,
    CreateMailingList,
    SaveAs,
};

enum class Holder
{
    ThisWindow,
    AnotherProgram,
};

QString RefusalText(Holder holder, const QString& path)
{
    if (holder == Holder::ThisWindow)
        return QStringLiteral("The file %1 is open in this window, so it cannot be written over.\n\nClose it "
                              "first, or choose another name.")
            .arg(path);
    return QStringLiteral("The file %1 is open in another program, by %2 (%3), so it cannot be written "
                          "over.\n\nClose it there first, or choose another name.")
        .arg(path, CDocumentLock::OwnerName(), CDocumentLock::ComputerName());
}

class OpenDocumentOverwrite : public InstalledLibraryProgram
{
protected:
    // The command from the File menu, given the name of the document at the path as a person
    // types it; the texts of the message boxes it showed, in order. After a refusal the person
    // gives up.
    QStringList Run(Command command, const QString& path)
    {
        const QString name = QFileInfo(path).completeBaseName();
        switch (command)
        {
        case Command::CreateEmptyNewsletter:
            return NameInDialog("Create Newsletter", "Create Empty &Newsletter...", name);
        case Command::CreateMailingList:
            return NameInDialog("Create Mailing List", "Create &Mailing List...", name);
        case Command::CreateFromTheGallery:
            return NameInTheGallery(name);
        case Command::SaveAs:
        {
            ModalScript answers;
            answers.File(path).Box("OK").File(QString()).Start();
            EXPECT_TRUE(ChooseMenuItem(*m_window, {"&File", "Save &As..."}));
            EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
            return answers.boxTexts;
        }
        }
        return {};
    }

    QStringList NameInDialog(const QString& title, const QString& item, const QString& name)
    {
        ModalScript answers;
        answers
            .ThenTitled(title,
                        [name](QWidget* dialog)
                        {
                            CWnd* wnd = CWnd::FromHandle(dialog);
                            DialogTest::TypeOver(wnd->GetDlgItem(IDC_NAME)->GetSafeHwnd(), name);
                            ClickButton(*wnd, IDOK);
                        })
            .Box("OK")
            .Start();
        EXPECT_TRUE(ChooseMenuItem(*m_window, {"&File", item}));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        return answers.boxTexts;
    }

    // The gallery's first template under the name; the dialog stays after the refusal, with the
    // choices on screen, and is cancelled.
    QStringList NameInTheGallery(const QString& name)
    {
        QStringList boxes;
        bool stayed = false;
        const auto driver = WhenModal<CDlgNewsletterCreate>(
            [&](CDlgNewsletterCreate& dialog)
            {
                ASSERT_TRUE(ClickElement(dialog.GetGalleryBrowser(), "fileid0_imgdiv"));
                ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItem(IDOK)->IsWindowEnabled(); }));
                DialogTest::TypeOver(dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetSafeHwnd(), name);
                ModalScript answers;
                answers.Box("OK").Start();
                ClickButton(dialog, IDOK);
                boxes = answers.boxTexts;
                stayed = dialog.GetSafeHwnd()->isVisible();
                ClickButton(dialog, IDCANCEL);
            });
        EXPECT_TRUE(ChooseMenuItem(*m_window, {"&File", "&Create Newsletter..."}));
        EXPECT_TRUE(stayed);
        return boxes;
    }

    CMainWnd* m_window = nullptr;
};
} // namespace

// Each command, on the open newsletter's or mailing list's own name and on the name of a document
// another program holds: the refusal is the first and only message, and the folder stays as it
// was, byte for byte, with the open document open and its holder's lock in place.
TEST_F(OpenDocumentOverwrite, EveryCommandRefusesAnOpenDocumentBeforeAskingAndWritesNothing)
{
    struct Case
    {
        const char* name;
        Command command;
        Holder holder;
    };
    const Case cases[] = {
        {"Create Empty Newsletter, open here", Command::CreateEmptyNewsletter, Holder::ThisWindow},
        {"Create Empty Newsletter, open elsewhere", Command::CreateEmptyNewsletter, Holder::AnotherProgram},
        {"gallery's Create, open here", Command::CreateFromTheGallery, Holder::ThisWindow},
        {"gallery's Create, open elsewhere", Command::CreateFromTheGallery, Holder::AnotherProgram},
        {"Create Mailing List, open here", Command::CreateMailingList, Holder::ThisWindow},
        {"Create Mailing List, open elsewhere", Command::CreateMailingList, Holder::AnotherProgram},
        {"Save As, open here", Command::SaveAs, Holder::ThisWindow},
        {"Save As, open elsewhere", Command::SaveAs, Holder::AnotherProgram},
    };
    m_window = &StartProgram();
    const QString other = Document("May.kvnl");
    ASSERT_TRUE(WriteNewsletter(other, "May"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_window->CloseDocument());
        const bool list = c.command == Command::CreateMailingList;
        const QString path = Document(list ? "Club.kvmg" : "June.kvnl");
        ASSERT_TRUE(list ? WriteMailingList(path, "Club", {"ann@example.org"})
                         : WriteNewsletter(path, "June"));
        CDocumentLock anotherProgram;
        if (c.holder == Holder::ThisWindow)
        {
            ASSERT_TRUE(list ? m_window->OpenMailingList(path) : m_window->OpenNewsletter(path));
        }
        else
        {
            // Save As needs an open newsletter, and the others refuse whatever is open here.
            ASSERT_TRUE(m_window->OpenNewsletter(other));
            ASSERT_TRUE(anotherProgram.Create(path));
        }
        const ndb::CNdbBase* open = m_app->GetContext()->GetCurrentDocument();
        const QByteArray before = ReadFile(path);
        const QStringList folderBefore = QDir(Document("")).entryList(QDir::Files | QDir::Hidden);

        EXPECT_EQ(Run(c.command, path), QStringList{RefusalText(c.holder, path)});
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(QDir(Document("")).entryList(QDir::Files | QDir::Hidden), folderBefore);
        EXPECT_EQ(m_app->GetContext()->GetCurrentDocument(), open);
        const CDocumentLock& holder =
            c.holder == Holder::ThisWindow ? m_window->GetDocumentLock() : anotherProgram;
        EXPECT_EQ(holder.GetLockPath(), CDocumentLock::LockPathOf(path)) << "the holder keeps its lock";
    }
}

// The open document is one file under every spelling of its path: opened through a symbolic link
// or a path through "..", it is refused as the one open in this window when a command names its
// own path, with nothing written and the lock where it was taken.
TEST_F(OpenDocumentOverwrite, ADocumentOpenedThroughALinkOrADotDotPathIsRefusedAsTheOpenOne)
{
    struct Case
    {
        const char* name;
        Command command;
        // The path the document is opened by.
        QString opened;
    };
    m_window = &StartProgram();
    const QString path = Document("June.kvnl");
    ASSERT_TRUE(WriteNewsletter(path, "June"));
    ASSERT_TRUE(QDir().mkpath(Path("elsewhere")));
    const QString link = Path("elsewhere/June link.kvnl");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(QDir().mkpath(Document("drafts")));
    const QString dotDot = Document("drafts/../June.kvnl");
    const Case cases[] = {
        {"Save As, opened through a link", Command::SaveAs, link},
        {"Save As, opened through ..", Command::SaveAs, dotDot},
        {"Create Empty Newsletter, opened through a link", Command::CreateEmptyNewsletter, link},
        {"Create Empty Newsletter, opened through ..", Command::CreateEmptyNewsletter, dotDot},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_window->CloseDocument());
        ASSERT_TRUE(m_window->OpenNewsletter(c.opened));
        ASSERT_EQ(m_window->GetDocumentLock().GetLockPath(), CDocumentLock::LockPathOf(c.opened));
        const ndb::CNdbBase* open = m_app->GetContext()->GetCurrentDocument();
        const QByteArray before = ReadFile(path);
        const QStringList folderBefore = QDir(Document("")).entryList(QDir::Files | QDir::Hidden);

        EXPECT_EQ(Run(c.command, path), QStringList{RefusalText(Holder::ThisWindow, path)});
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(QDir(Document("")).entryList(QDir::Files | QDir::Hidden), folderBefore);
        EXPECT_EQ(m_app->GetContext()->GetCurrentDocument(), open);
        EXPECT_EQ(m_window->GetDocumentLock().GetLockPath(), CDocumentLock::LockPathOf(c.opened));
    }
}

namespace
{
// The client area of the X window, as the X server draws it.
QImage PictureOfXWindow(const QString& id)
{
    return QGuiApplication::primaryScreen()->grabWindow(WId(id.toULongLong(nullptr, 0))).toImage();
}

// Whether the picture holds text: dark pixels on a light box.
bool ShowsText(const QImage& picture)
{
    return DarkPixels(picture, picture.rect()) > 100;
}

// The red of the error icon, which a question never shows.
bool ShowsErrorIcon(const QImage& picture)
{
    return PixelsNear(picture, picture.rect(), qRgb(220, 40, 40), 120) > 30;
}

class OpenNewsletterOnX : public ProgramSend::ProgramCase
{
};
} // namespace

// The program itself, on a newsletter with its page and recipients: a person chooses File > Create
// Empty Newsletter by its keys and types the open newsletter's name. The refusal is the first
// window, and after it the newsletter's file is byte for byte what it was, also once the program
// has ended (a close that asked nothing).
TEST_F(OpenNewsletterOnX, CreateEmptyNewsletterUnderItsNameIsRefusedAndItsFileStaysAsItWas)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "types on the keyboard of an X display with a window manager: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    // The program's home is "program"; new documents are proposed in its documents folder.
    const QString folder = Path("program/Documents");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/Spring.kvnl";
    ASSERT_TRUE(ProgramSend::WriteNewsletter(path, {ProgramSend::AddressOf(1), ProgramSend::AddressOf(2)},
                                             [](ndb::CNdbSender&) {}));
    const QByteArray before = ReadFile(path);
    QProcess program;
    PeerGroupGuard group;
    QString mainId;
    ASSERT_TRUE(Start(program, group, path, mainId));
    const qint64 pid = program.processId();

    ASSERT_TRUE(WindowManager::TypeInto(mainId, "alt+f"));
    ASSERT_TRUE(WindowManager::Key("n"));
    std::optional<WindowManager::Window> dialog;
    ASSERT_TRUE(
        WaitFor([&] { return (dialog = ProgramSend::WindowTitled(pid, "Create Newsletter")).has_value(); }));
    ASSERT_TRUE(WindowManager::TypeInto(dialog->id, "ctrl+a"));
    ASSERT_TRUE(WindowManager::Type("Spring"));
    ASSERT_TRUE(WindowManager::Key("Return"));

    std::optional<WindowManager::Window> box;
    ASSERT_TRUE(
        WaitFor([&] { return (box = ProgramSend::WindowTitled(pid, ProgramSend::BoxCaption)).has_value(); }));
    // The box is listed once it is mapped, which may be before it has drawn itself: until then the
    // X server shows what lies below it there, the dialog.
    QImage picture;
    const bool refusal = WaitFor(
        [&]
        {
            picture = PictureOfXWindow(box->id);
            return ShowsText(picture) && ShowsErrorIcon(picture);
        });
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    EXPECT_TRUE(picture.save(QStringLiteral(KV_ARTIFACT_DIR "/create-empty-newsletter-open-refused.png")));
    EXPECT_TRUE(refusal) << "the first window after the name is the refusal, not a question";
    EXPECT_EQ(ReadFile(path), before);

    ASSERT_TRUE(WindowManager::TypeInto(box->id, "Return"));
    ASSERT_TRUE(WaitFor([&] { return !ProgramSend::WindowTitled(pid, ProgramSend::BoxCaption); }));
    EXPECT_EQ(ReadFile(path), before);
    ASSERT_TRUE(WindowManager::Close(mainId));
    ASSERT_TRUE(WaitForEnd(program)) << "the close asked something";
    EXPECT_EQ(ReadFile(path), before);
}
