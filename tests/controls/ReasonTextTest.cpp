/*
 * Checks how failure reasons for a send are put into words, both from a Reason value and from its
 * stored form, with the built-in strings and with a language module loaded from a scoped resource
 * module. It also checks FileErrorText, which words a file error from its error number and, for
 * access errors, from the path's folder.
 */
#include "controls/ReasonText.h"
#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>

namespace
{
using Kind = Reason::Kind;

// One reason with the words expected in the built-in language and in the language module given by
// OtherWords.
struct WordedReason
{
    Reason reason;
    const char* english;
    const char* other;
};

// The same reasons in the built-in words and in those of a language module: the server's own
// reply and words kept from an older file stand as they are, everything else, a system error
// included, comes from the string tables.
const WordedReason Cases[] = {
    {{.kind = Kind::ServerReply, .reply = 550, .text = "550 5.1.1 no such user"},
     "550 5.1.1 no such user",
     "Antwort: 550 5.1.1 no such user"},
    {{.kind = Kind::Silent, .waitedMs = 130400, .stage = Reason::Stage::Greeting},
     "the server did not greet in 130 seconds",
     "der Server grüßte nicht binnen 130 Sekunden"},
    {{.kind = Kind::Silent, .waitedMs = 900, .stage = Reason::Stage::EndOfMessage},
     "the server did not answer the end of the message in 1 second",
     "der Server beantwortete das Ende der Nachricht nicht binnen 1 Sekunde"},
    {{.kind = Kind::Unreachable, .errorNumber = EHOSTUNREACH},
     "the server could not be reached (no route to the server)",
     "der Server war nicht erreichbar (kein Weg zum Server)"},
    {{.kind = Kind::ConnectionFailed, .errorNumber = 9999},
     "the connection failed (system error 9999)",
     "die Verbindung scheiterte (Systemfehler 9999)"},
    {{.kind = Kind::IPv6Only, .host = "mx.example.org", .domain = "example.org"},
     "its mail server mx.example.org has only an IPv6 address, which Kelvora cannot reach",
     "sein Mailserver mx.example.org hat nur eine IPv6-Adresse, die Kelvora nicht erreicht"},
    {{.kind = Kind::NoMailServer, .domain = "example.org"},
     "the domain example.org has no mail server (DNS says so)",
     "die Domain example.org hat keinen Mailserver (sagt das DNS)"},
    {{.kind = Kind::FtpTimedOut, .waitedMs = 2000},
     "the FTP server did not answer in 2 seconds",
     "der FTP-Server antwortete nicht binnen 2 Sekunden"},
    {{.kind = Kind::Stopped, .host = "mx.example.org", .stage = Reason::Stage::Greeting},
     "the mail server mx.example.org had not greeted when the send stopped",
     "der Mailserver mx.example.org hatte nicht gegrüßt, als der Versand endete"},
    {{.kind = Kind::Text, .text = "the server refused the connection"},
     "the server refused the connection",
     "the server refused the connection"},
};

// A string table with one entry per line: a numeric id, a tab, then the text with %1 where the
// detail goes. Waits are worded in whole seconds through the one-second and %1-seconds entries, to
// the nearest second. 130400 ms gives 130, and 900 ms gives 1, so the singular form is used.
const char OtherWords[] = "12400\tAntwort: %1\n"
                          "12409\tder Server grüßte nicht binnen %1\n"
                          "12411\tder Server beantwortete das Ende der Nachricht nicht binnen %1\n"
                          "12408\tder Server war nicht erreichbar (%1)\n"
                          "12406\tdie Verbindung scheiterte (%1)\n"
                          "12423\tsein Mailserver %1 hat nur eine IPv6-Adresse, die Kelvora nicht erreicht\n"
                          "12422\tdie Domain %1 hat keinen Mailserver (sagt das DNS)\n"
                          "12427\tder FTP-Server antwortete nicht binnen %1\n"
                          "12432\t1 Sekunde\n"
                          "12433\t%1 Sekunden\n"
                          "12440\tSystemfehler %1\n"
                          "12442\tkein Weg zum Server\n"
                          "12455\tder Mailserver %1 hatte nicht gegrüßt, als der Versand endete\n";

TEST(ReasonText, ReasonsAreWordedThroughTheStringTablesOfTheLanguage)
{
    for (const WordedReason& c : Cases)
    {
        // With no module loaded the built-in words come out, and the stored form of each reason is
        // worded the same.
        EXPECT_EQ(ReasonText(c.reason), QString::fromUtf8(c.english));
        EXPECT_EQ(StoredReasonText(c.reason.ToStored()), QString::fromUtf8(c.english));
    }
    ScopedResourceModule module;
    // After loading, the same reasons come out in the module's words. A Text reason passes through
    // unchanged.
    module.AddFile(QStringLiteral("strings/reasons.txt"), QByteArray(OtherWords));
    ASSERT_TRUE(module.Load());
    for (const WordedReason& c : Cases)
    {
        EXPECT_EQ(ReasonText(c.reason), QString::fromUtf8(c.other));
        // A reason the send log kept before the language changed reads in the new language.
        EXPECT_EQ(StoredReasonText(c.reason.ToStored()), QString::fromUtf8(c.other));
    }
    // A default Reason has nothing to word and gives an empty text.
    EXPECT_TRUE(ReasonText(Reason()).isEmpty());
}

// A refusal in a folder that may be written comes from the file itself: an immutable file, a
// read-only one written in place. Only one in a folder that may not be written is the folder's.
TEST(FileErrorText, ARefusalNamesTheFileOrItsFolder)
{
    const QTemporaryDir folder;
    const QString inWritableFolder = folder.filePath(QStringLiteral("June.kvnl"));
    const QString protectedFile = QStringLiteral("the file is protected: it may not be changed or replaced");
    const QString folderRefused = QStringLiteral("you may not write in its folder");
    // Each error and path with the words expected. EPERM always means the file is protected.
    // EACCES means the same for a path in an existing writable folder, but names the folder when
    // the folder does not exist or no path is given. ENOSPC is the full disk.
    const struct
    {
        int error;
        QString path;
        QString words;
    } cases[] = {
        {EPERM, inWritableFolder, protectedFile},
        {EPERM, QString(), protectedFile},
        {EACCES, inWritableFolder, protectedFile},
        {EACCES, QStringLiteral("/no such folder/June.kvnl"), folderRefused},
        {EACCES, QString(), folderRefused},
        {ENOSPC, inWritableFolder, QStringLiteral("the disk is full")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileErrorText(c.error, c.path), c.words) << c.error << ' ' << c.path.toStdString();
    // A journal reason joins its path and the file error, worded from its error number and path,
    // into one sentence.
    EXPECT_EQ(
        ReasonText(
            {.kind = Kind::JournalNotWritten, .text = inWritableFolder + ".journal", .errorNumber = EACCES}),
        QStringLiteral("the send journal %1.journal could not be written: %2")
            .arg(inWritableFolder, protectedFile));
}
} // namespace
