/*
 * Checks two things about opening files. Opening a file the program cannot use must fail with a
 * box that gives the path and then the reason, and the document already open must stay current.
 * File > Open must start in a documents folder that the program makes when it is missing. Each
 * BadFile case builds its own file under the documents folder, and the loop opens it with an OK
 * answer scripted for the box. A case whose file cannot be made here is printed and skipped.
 */
#include "ShellTestSupport.h"
#include "base/PSArchive.h"
#include "dialogs/DialogTestSupport.h"
#include "support/CaseWait.h"
#include "support/GuardedFifo.h"

#include <QStandardPaths>

#include <iostream>
#include <optional>
#include <unistd.h>

using namespace ShellTest;

namespace
{
// One unopenable file: its name under the documents folder, how to make it, and the reason the box
// must give after the path.
struct BadFile
{
    const char* name;
    // Makes the file at the path; false when the machine cannot show the case.
    std::function<bool(const QString& path)> make;
    const char* reason;
};

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    // A path that cannot be opened gives an empty array, so the cases built from these bytes would
    // then hold nothing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // False on a failed open or a short write, so a case that cannot lay down its bytes is skipped
    // rather than run.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class OpenFailure : public ShellTest::ShellProgram
{
};

// Each kind of file that does not open says why, after the path, and the document that was open
// stays open. What is no file at all is refused at once, a FIFO without anyone at its other end
// included.
TEST_F(OpenFailure, OpeningABadFileNamesTheReason)
{
    const QString good = Document("Good.kvnl");
    ASSERT_TRUE(WriteNewsletter(good, "Good"));
    const QByteArray goodBytes = Bytes(good);
    std::optional<GuardedFifo> fifo;
    const BadFile cases[] = {
        {"Missing.kvnl", [](const QString&) { return true; }, "The file does not exist."},
        {"Locked.kvnl",
         [&](const QString& path)
         {
             // The superuser reads every file: the case shows only under another account.
             return ::geteuid() != 0 && WriteBytes(path, goodBytes) &&
                    QFile::setPermissions(path, QFileDevice::WriteOwner);
         },
         "You may not read this file: its permissions do not allow it."},
        {"Notes.kvnl", [](const QString& path) { return WriteBytes(path, "Shopping list: milk, bread\n"); },
         "The file is not a Kelvora newsletter or mailing list."},
        {"Cut.kvnl",
         [&](const QString& path) { return WriteBytes(path, goodBytes.left(goodBytes.size() / 2)); },
         "The file is damaged: part of it cannot be read."},
        {"Future.kvnl",
         [](const QString& path)
         {
             const ArchiveFileHeader header{ndb::CNdbNewsletter::FileTypeTag, 2031, 0,
                                            QStringLiteral("Kelvora"),        2031, 0};
             return WriteArchiveFile(path, header, [](CPSArchive& archive) { archive.WriteInt32(7); });
         },
         "The file was made by a newer version of Kelvora. Update Kelvora to open it."},
        {"Pipe.kvnl",
         [&](const QString& path)
         {
             // The pipe lives in an optional declared outside the cases, so it still exists while
             // the program tries to open it and can be questioned after the loop.
             fifo.emplace(path);
             return fifo->IsMade();
         },
         "It is a named pipe (FIFO), not a file."},
        {"Folder.kvnl", [](const QString& path) { return QDir().mkpath(path); },
         "It is a folder, not a file."},
        {"Device.kvnl", [](const QString& path) { return QFile::link("/dev/null", path); },
         "It is a device, not a file."},
    };
    CMainWnd& window = StartProgram();
    // A good newsletter is opened first, so each failed open can be checked to leave it the
    // current document.
    ASSERT_TRUE(window.OpenNewsletter(good));
    for (const BadFile& bad : cases)
    {
        const QString path = Document(QString::fromLatin1(bad.name));
        if (!bad.make(path))
        {
            std::cout << bad.name << ": not shown on this machine (the superuser reads every file)"
                      << std::endl;
            continue;
        }
        ModalScript answers;
        // The box is modal, so its OK answer is scripted before the open that shows it.
        answers.Box(QStringLiteral("OK")).Start();
        EXPECT_FALSE(window.OpenNewsletter(path)) << bad.name;
        ASSERT_TRUE(WaitFor([&] { return answers.Finished(); })) << bad.name;
        // value(0) gives an empty string when no box came, which fails the match. For Missing.kvnl
        // the box text is "Can't open file " plus the path, a blank line, then "The file does not
        // exist."
        EXPECT_EQ(answers.boxTexts.value(0).toStdString(),
                  ("Can't open file " + path + "\n\n" + bad.reason).toStdString());
        EXPECT_EQ(m_app->GetContext()->GetCurrentDocument()->GetPath(), good) << bad.name;
    }
    // An empty optional means the Pipe case never ran its make step.
    ASSERT_TRUE(fifo);
    EXPECT_FALSE(fifo->WaitedOn()) << "the FIFO held the window up";
}

// On an account without a documents folder the folder is made, and the Open dialog starts in it.
TEST_F(OpenFailure, OpenStartsInTheDocumentsFolderMadeWhenMissing)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());
    // The folder is deleted before the program starts, so the folder checked at the end can only
    // have been made by the program.
    QDir(documents).removeRecursively();
    ASSERT_FALSE(QFileInfo::exists(documents));
    CMainWnd& window = StartProgram();
    QString shown;
    DialogTest::ModalScript script;
    // The first modal that is a file dialog has its folder recorded and is rejected, so nothing is
    // opened.
    script.Then([](QWidget* modal) { return qobject_cast<QFileDialog*>(modal) != nullptr; },
                [&](QWidget* modal)
                {
                    shown = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
                    qobject_cast<QFileDialog*>(modal)->reject();
                });
    script.Start();
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Open..."}));
    ASSERT_TRUE(WaitFor([&] { return script.Finished(); }));
    EXPECT_EQ(shown, QDir(documents).absolutePath());
    EXPECT_TRUE(QFileInfo(documents).isDir());
}
