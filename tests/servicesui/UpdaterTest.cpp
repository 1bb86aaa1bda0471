// The online updater against a store and a package server on 127.0.0.1: what the store's reply
// may hold, how the list shows packages, and which downloads are installed and recorded.
#include "ServicesUiSupport.h"
#include "res/dialogs/Update.h"
#include "support/CaseWait.h"
#include "support/PhpServer.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedHttpServer.h"
#include "support/SilentPeer.h"
#include "support/WindowThreadWatch.h"

#include "base/AppSettings.h"
#include "base/Md5Digest.h"
#include "platform/ui/ListCtrl.h"
#include "services/UpdateReply.h"
#include "servicesui/DlgUpdate.h"
#include "x2/X2TransformXmlFennick.h"
#include "x2/X2Validator.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

using namespace DialogTest;
using namespace ServicesUi;

namespace
{
// Drives the update dialog against two local servers: a scripted store that returns the update
// list XML, and a PHP server that serves the zip packages built by the fixture. Each fixture test
// sets the store's reply, opens CDlgUpdate modally and lets a ModalScript click through the list,
// message boxes and wait windows as they appear. Afterwards it checks the data folder, the update
// id recorded in the registry, the requests the store received and the cache folder. The two plain
// tests check the list's size and status text and the reply reader on their own, with no server.
const QString StorePath = QStringLiteral("/kv/update.asp");

// Builds one package element; the two-argument arg calls fill %3/%4 and %6/%7 together, and the
// date defaults to six comma-separated fields, which the reader needs, since a three-field date is
// refused below.
QString PackageElement(const QString& type, int id, const QString& name, const QString& url, qint64 size,
                       const QString& md5, const QString& date = "2008,5,17,10,30,0")
{
    return QStringLiteral("<package type=\"%1\" id=\"%2\" name=\"%3\" description=\"d\" fileurl=\"%4\" "
                          "filesize=\"%5\" md5=\"%6\" date=\"%7\"/>")
        .arg(type)
        .arg(id)
        .arg(name, url)
        .arg(size)
        .arg(md5, date);
}

// Wraps package elements in the root element; the status must be exactly "ok", because the reader
// test shows "OK" is refused.
QString Reply(const QString& packages, const QString& status = "ok")
{
    return "<?xml version=\"1.0\"?><kvupdates status=\"" + status + "\">" + packages + "</kvupdates>";
}

QString Md5(const QByteArray& bytes)
{
    // The digest is a string that the tests put into the md5 attribute as is, or upper-cased to
    // show that the updater accepts either case.
    return CMd5Digest(bytes.constData(), int(bytes.size())).GetDigest();
}

CListCtrl* List(QWidget* dialog)
{
    // Null when the dialog has no list control yet; UpdatesListed relies on that to wait.
    return dynamic_cast<CListCtrl*>(CWnd::FromHandle(dialog)->GetDlgItem(IDC_UPDATE_LIST));
}

// The check run at start-up shows nothing; Check for Updates shows one box that begins with `told`.
void ExpectQuietAtStartUpAndTold(const QString& told)
{
    // Every message box is answered with OK and its text is collected in boxTexts, so later lines
    // can count how many boxes appeared.
    ModalScript answers;
    answers.EveryBox("OK").Start();
    const QStringList& boxes = answers.boxTexts;
    CBackgroundCall call;
    bool mustEnd = false;
    // The callback sets mustEnd; a quiet start-up check must never call it.
    CDlgUpdate::CheckOnStart(nullptr, call, [&mustEnd] { mustEnd = true; });
    // The start-up check runs in the background, so the boxes are counted only once the call has
    // finished.
    EXPECT_TRUE(WaitFor([&] { return !call.IsRunning(); }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_FALSE(mustEnd);

    CDlgUpdate dialog;
    // Check for Updates has nothing to list here, so the dialog ends with IDCANCEL after its
    // single box.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(boxes.size() == 1 && boxes[0].startsWith(told)) << boxes.join('|').toStdString();
}

// The Update window once the store's answer is in its list: the question runs on a thread.
bool UpdatesListed(QWidget* window)
{
    if (!Titled("Update")(window))
        return false;
    CListCtrl* list = List(window);
    return list && list->GetItemCount() > 0;
}

class Updater : public testing::Test
{
protected:
    // Each test starts from a data folder holding only templates/a.htm with "old", which later
    // checks compare against to prove nothing was overwritten.
    Updater()
    {
        // Points the cache at a temporary folder, so a test can see that the download and staging
        // left nothing behind; the destructor unsets it again.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        QDir(m_packages.path()).mkpath(".");
        // slow.php sends the requested file in 2048-byte pieces, waiting 60 ms after each, so a
        // download of about 20 KB takes several hundred milliseconds and the 10 ms poll can see
        // percentages; basename keeps the request inside the packages folder.
        WriteFile(m_packages.filePath("slow.php"),
                  "<?php $bytes = file_get_contents(__DIR__ . '/' . basename($_GET['f']));\n"
                  "header('Content-Type: application/zip');\n"
                  "header('Content-Length: ' . strlen($bytes));\n"
                  "foreach (str_split($bytes, 2048) as $part) { echo $part; flush(); usleep(60000); }\n");
        WriteFile(Data("templates/a.htm"), "old");
        // Every test asks this store unless it overwrites the setting, as the no-store and
        // silent-store tests do.
        WriteAppSettingString(HKEY_LOCAL_MACHINE, "StoreAddress", m_store.Url(""));
    }
    ~Updater() override { qunsetenv("XDG_CACHE_HOME"); }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // ASSERT here only ends this helper; the calling test goes on, but any later check of the
        // file then fails.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        // A missing file reads as "<missing>", so a comparison fails with a readable value instead
        // of an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString Data(const QString& name) const { return m_settings.Folder("data/" + name); }

    // A zip file of the entries (name, text) on the package server, and of symbolic links (name,
    // target) as a Unix packer records them; its bytes.
    QByteArray MakeZip(const QString& zipName, const QStringList& entries, const QStringList& links = {})
    {
        // The script takes the zip path, then name/text pairs up to the "--links" marker, then
        // name/target pairs; ZIP_STORED keeps the entries uncompressed, so the 20000 repeated
        // characters really make a zip big enough to arrive in many pieces.
        QStringList arguments{"-c",
                              "import sys, zipfile\n"
                              "split = sys.argv.index('--links')\n"
                              "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                              "    for i in range(2, split, 2): z.writestr(sys.argv[i], sys.argv[i + 1])\n"
                              "    for i in range(split + 1, len(sys.argv), 2):\n"
                              "        info = zipfile.ZipInfo(sys.argv[i])\n"
                              "        info.create_system = 3\n"
                              "        info.external_attr = 0o120777 << 16\n"
                              "        z.writestr(info, sys.argv[i + 1])\n",
                              m_packages.filePath(zipName)};
        arguments += entries;
        // The marker is always appended, even with no links, because the script looks it up with
        // index and fails without it.
        arguments << "--links";
        arguments += links;
        EXPECT_EQ(QProcess::execute("/usr/bin/python3", arguments), 0);
        return ReadFile(m_packages.filePath(zipName));
    }

    quint32 RecordedId() const
    {
        // Starts at 0, the value the tests expect whenever nothing should be recorded; the "_en"
        // key matches the lang=en in the store request.
        quint32 id = 0;
        ReadRegDword(HKEY_CURRENT_USER, GetAppRegistryKey(), "UpdateId_en", id);
        return id;
    }

    ScopedSettings m_settings{true};
    QTemporaryDir m_cache;
    QTemporaryDir m_packages;
    // Declared after m_packages, so the packages folder already exists when the PHP server is
    // given its path.
    PhpServer m_files{m_packages.path()};
    ScriptedHttpServer m_store;
};
} // namespace

TEST(UpdateList, SizesAndStatusesAsTheListShowsThem)
{
    EXPECT_EQ(CDlgUpdate::SizeText(1023), "1023");
    // 1024 is the first value shown in KB and 1048576 the first shown in MB; 1048575 shows "1023
    // KB" because the division truncates rather than rounds.
    EXPECT_EQ(CDlgUpdate::SizeText(1024), "1 KB");
    EXPECT_EQ(CDlgUpdate::SizeText(1048575), "1023 KB");
    EXPECT_EQ(CDlgUpdate::SizeText(1048576), "1 MB");
    EXPECT_EQ(CDlgUpdate::SizeText(5 * 1048576 + 7), "5 MB");
    struct Case
    {
        int downloaded;
        int size;
        const char* status;
    };
    // Percentages truncate: 1 of 1000 shows "0%" and 999 of 1000 shows "99%", and only a finished
    // download shows "Done!". In the last case 2147483000 × 100 is beyond a 32-bit int, so "99%"
    // is expected only if the percentage is computed in a wider type.
    for (const Case& c :
         {Case{0, 100, "-"}, Case{1, 1000, "0%"}, Case{99, 100, "99%"}, Case{999, 1000, "99%"},
          Case{100, 100, "Done!"}, Case{2147483000, 2147483600, "99%"}})
    {
        UpdatePackage package;
        package.size = c.size;
        package.bytesDownloaded = c.downloaded;
        EXPECT_EQ(CDlgUpdate::StatusText(package), c.status) << c.downloaded << "/" << c.size;
    }
}

TEST(UpdateReplyReader, ChecksEveryPackageAndStopsAfterTheFirstPatch)
{
    const QString good = PackageElement("files", 1, "A", "http://x/a.zip", 10, "m");
    struct Case
    {
        QString reply;
        int result;
        std::vector<int> ids;
    };
    // The wrapped case shows that the root element need not be the document root, and that reading
    // stops after the first patch, so D with id 4 is never read. The "Patch" case keeps package 1,
    // read before the bad element, in the vector even though the result is Invalid. The later
    // elements carry an empty md5, which the reader accepts.
    const Case cases[] = {
        {Reply(good), UpdateReply::Packages, {1}},
        {Reply(good, "OK"), UpdateReply::Invalid, {}},
        {"<other status=\"ok\"/>", UpdateReply::Invalid, {}},
        {Reply(""), UpdateReply::NoPackages, {}},
        {"<wrap>" +
             Reply(good + PackageElement("files", 2, "B", "u", 1, "") +
                   PackageElement("patch", 3, "C", "u", 1, "") +
                   PackageElement("files", 4, "D", "u", 1, "")) +
             "</wrap>",
         UpdateReply::Packages,
         {1, 2, 3}},
        {Reply(good + PackageElement("Patch", 2, "B", "u", 1, "")), UpdateReply::Invalid, {1}},
        {Reply(PackageElement("files", 0, "A", "u", 1, "")), UpdateReply::Invalid, {}},
        {Reply(PackageElement("files", 1, "", "u", 1, "")), UpdateReply::Invalid, {}},
        {Reply(PackageElement("files", 1, "A", "", 1, "")), UpdateReply::Invalid, {}},
        {Reply(PackageElement("files", 1, "A", "u", 0, "")), UpdateReply::Invalid, {}},
        {Reply(PackageElement("files", 1, "A", "u", 1, "", "2008,5,17")), UpdateReply::Invalid, {}},
        {Reply(PackageElement("files", 1, "A", "u", 1, "").replace("id=\"1\"", "id=\"1x\"")),
         UpdateReply::Invalid,
         {}},
    };
    for (const Case& c : cases)
    {
        CX2Validator reply;
        // Each reply, including the non-update root, must parse as XML, so every Invalid here
        // comes from the reader and not from the parser.
        ASSERT_TRUE(reply.Parse(c.reply, CX2TransformXmlFennick())) << c.reply.toStdString();
        std::vector<UpdatePackage> packages;
        EXPECT_EQ(UpdateReply::Read(reply, packages), c.result) << c.reply.toStdString();
        std::vector<int> ids;
        for (const UpdatePackage& package : packages)
            ids.push_back(package.id);
        EXPECT_EQ(ids, c.ids) << c.reply.toStdString();
    }
}

TEST_F(Updater, AGoodPackageIsInstalledWholeAndRecorded)
{
    // Large enough to arrive in several parts, slowly.
    const QString big(20000, QLatin1Char('x'));
    // With ZIP_STORED the zip is somewhat over 20000 bytes, so the list shows it in KB and
    // slow.php sends it in about ten pieces.
    const QByteArray zip = MakeZip(
        "good.zip", {"templates/a.htm", "new", "templates/b/c.htm", "added", "templates/big.htm", big});
    m_store.SetReply(StorePath,
                     Reply(PackageElement("files", 7, "Templates", m_files.Url("slow.php?f=good.zip"),
                                          zip.size(), Md5(zip).toUpper())));
    CDlgUpdate dialog;

    QStringList statuses;
    QTimer watch;
    // Polls the status column every 10 ms and keeps each change once, so the list of statuses
    // shows whether a percentage was ever displayed during the download.
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         QWidget* window = dialog.GetSafeHwnd();
                         CListCtrl* list = window ? List(window) : nullptr;
                         if (!list || list->GetItemCount() == 0)
                             return;
                         const QString status = list->GetItemText(0, 3);
                         if (statuses.isEmpty() || statuses.last() != status)
                             statuses.append(status);
                         if (status.endsWith('%') &&
                             !QFileInfo::exists(ArtifactPath("dialog_209_downloading.png")))
                             SaveArtifact(dialog, "dialog_209_downloading.png");
                     });
    // Removing an older screenshot first means the existence check below proves that this run
    // caught a percentage on screen.
    QFile::remove(ArtifactPath("dialog_209_downloading.png"));
    watch.start(10);

    ModalScript script;
    script
        .Then(UpdatesListed,
              [&](QWidget* window)
              {
                  CListCtrl* list = List(window);
                  ASSERT_EQ(list->GetItemCount(), 1);
                  EXPECT_EQ(list->GetItemText(0, 0), "7");
                  EXPECT_EQ(list->GetItemText(0, 1), "Templates");
                  // Expects KB because the zip lies between 1024 bytes and 1 MB; with 20500 bytes,
                  // for example, it shows "20 KB".
                  EXPECT_EQ(list->GetItemText(0, 2), QString::number(zip.size() / 1024) + " KB");
                  EXPECT_EQ(list->GetItemText(0, 3), "-");
                  Click(*CWnd::FromHandle(window), IDOK);
              })
        .ThenShowing("Update complete!", [](QWidget* box) { ClickButton(box, "OK"); });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(script.Finished());
    // A package of type "files" does not ask for a restart; the patch test expects the opposite.
    EXPECT_FALSE(dialog.m_restart);

    EXPECT_EQ(ReadFile(Data("templates/a.htm")), "new");
    EXPECT_EQ(ReadFile(Data("templates/b/c.htm")), "added");
    EXPECT_EQ(RecordedId(), 7u);
    // The first request carries updateid=0 because nothing was recorded yet; after the install the
    // next query carries 7.
    EXPECT_EQ(m_store.Requests(), QStringList{StorePath + "?lang=en&updateid=0"});
    EXPECT_TRUE(
        std::any_of(statuses.begin(), statuses.end(), [](const QString& s) { return s.endsWith('%'); }));
    EXPECT_TRUE(QFileInfo::exists(ArtifactPath("dialog_209_downloading.png")));
    // Nothing of the download or the staging is left behind.
    EXPECT_TRUE(QDir(m_cache.path() + "/kv_tests_servicesui/updates").isEmpty());
    // Only templates may remain in the data folder, so no staging or temporary folder is left
    // beside it.
    EXPECT_EQ(QDir(Data("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"templates"});

    // The next query asks for what came after.
    m_store.ClearRequests();
    EXPECT_EQ(dialog.QueryUpdates(), CDlgUpdate::UpdatesFound);
    EXPECT_EQ(m_store.Requests(), QStringList{StorePath + "?lang=en&updateid=7"});
}

TEST_F(Updater, APatchWithANewProgramHandsOverToIt)
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The new program is a shell script named after the test binary plus "_new"; when started it
    // writes its arguments to "started" in its own folder, which shows how the updater launched
    // it.
    const QByteArray zip =
        MakeZip("patch.zip", {program + "_new", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started\"\n",
                              "lang/de.rcc", "x"});
    // The md5 is given in lower case here, against the upper case used in the files test.
    m_store.SetReply(StorePath, Reply(PackageElement("patch", 12, "Kelvora 2.1", m_files.Url("patch.zip"),
                                                     zip.size(), Md5(zip))));
    CDlgUpdate dialog;
    QStringList told;
    ModalScript script;
    script.Then(UpdatesListed, [](QWidget* window) { Click(*CWnd::FromHandle(window), IDOK); })
        .Then([](QWidget* w) { return w->inherits("QMessageBox"); },
              [&](QWidget* box)
              {
                  told.append(box->property("text").toString());
                  ClickButton(box, "OK");
              });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.m_restart);
    EXPECT_EQ(told, QStringList{"Update complete! Kelvora must be restarted to complete the update."});
    EXPECT_EQ(RecordedId(), 12u);
    // Files of a patch go to the program folder, not to the data folder.
    EXPECT_EQ(ReadFile(m_settings.Folder("program/lang/de.rcc")), "x");
    const QString started = m_settings.Folder("program/started");
    // The new program runs as its own process, so the test waits until its output appears.
    EXPECT_TRUE(WaitFor([&] { return QFileInfo(started).size() > 0; }));
    EXPECT_EQ(ReadFile(started).trimmed(), "-restart:\"" + program.toUtf8() + "\"");
}

TEST_F(Updater, DamagedPackagesAreRefusedAndNotRecorded)
{
    const QByteArray zip = MakeZip("good.zip", {"templates/a.htm", "new"});
    const QByteArray escaping = MakeZip("escaping.zip", {"templates/a.htm", "new", "../escaped.htm", "x"});
    struct Case
    {
        const char* name;
        QString file;
        qint64 size;
        QString md5;
    };
    // tampered has an md5 that does not match the bytes; truncated claims 10 bytes more than the
    // server sends; oversized claims 10 bytes fewer, with the md5 of those fewer bytes, so the
    // download must not be cut off to fit; escaping holds an entry outside the data folder;
    // unreachable names a file the server lacks. All five end in the same message.
    const Case cases[] = {
        {"tampered", "good.zip", zip.size(), Md5(zip + "x")},
        {"truncated", "good.zip", zip.size() + 10, Md5(zip)},
        {"oversized", "good.zip", zip.size() - 10, Md5(zip.left(zip.size() - 10))},
        {"escaping", "escaping.zip", escaping.size(), Md5(escaping)},
        {"unreachable", "missing.zip", zip.size(), Md5(zip)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_store.SetReply(StorePath,
                         Reply(PackageElement("files", 8, c.name, m_files.Url(c.file), c.size, c.md5)));
        CDlgUpdate dialog;
        ModalScript script;
        script.Then(UpdatesListed, [](QWidget* window) { Click(*CWnd::FromHandle(window), IDOK); })
            .ThenShowing(QStringLiteral("The update \"%1\" did not arrive whole and unchanged.").arg(c.name),
                         [](QWidget* box) { ClickButton(box, "OK"); })
            .ThenAgain([&](QWidget* w) { return w == dialog.GetSafeHwnd(); },
                       [&](QWidget* window)
                       {
                           EXPECT_EQ(List(window)->GetItemText(0, 3), "-");
                           ClickButton(window, "Cancel");
                       });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(RecordedId(), 0u);
        EXPECT_EQ(ReadFile(Data("templates/a.htm")), "old");
        // Both the data folder and its parent are checked, because "../escaped.htm" from the data
        // folder could land in either.
        EXPECT_FALSE(QFileInfo::exists(Data("escaped.htm")));
        EXPECT_FALSE(QFileInfo::exists(m_settings.Folder("escaped.htm")));
        EXPECT_EQ(QDir(Data("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"templates"});
    }
}

TEST_F(Updater, AStartUpCheckStaysQuietWhenThereIsNothingToDo)
{
    struct Case
    {
        QString reply;
        QString told;
    };
    // A reply with no packages, a failed status and XML that does not parse all stay silent at
    // start-up; only the last two report a connection failure when asked directly.
    for (const Case& c : {Case{Reply(""), "No updates available."},
                          Case{Reply("", "failed"), "Can't connect to update server."},
                          Case{"<kvupdates", "Can't connect to update server."}})
    {
        m_store.SetReply(StorePath, c.reply);
        ExpectQuietAtStartUpAndTold(c.told);
    }
}

TEST_F(Updater, WithoutAStoreNothingIsAskedAndCheckForUpdatesSaysSo)
{
    // An empty address means no source at all: the store's reply is set but must never be
    // requested.
    WriteAppSettingString(HKEY_LOCAL_MACHINE, "StoreAddress", "");
    m_store.SetReply(StorePath, Reply(""));
    ExpectQuietAtStartUpAndTold("No update source is set.");
    EXPECT_TRUE(m_store.Requests().isEmpty());
}

TEST_F(Updater, APackageThatFailsHalfWayLeavesTheInstalledFilesAsTheyWere)
{
    // A file stands where the package needs a folder: the install fails after the files before it
    // went in.
    WriteFile(Data("templates/m"), "old m");
    WriteFile(Data("templates/z.htm"), "old z");
    // The entries are installed in order: a.htm and b.htm come before templates/m/f.htm, which
    // cannot be written because templates/m is a file, and z.htm comes after it. The checks then
    // expect a.htm and z.htm unchanged and b.htm absent.
    const QByteArray zip = MakeZip("half.zip", {"templates/a.htm", "new a", "templates/b.htm", "added b",
                                                "templates/m/f.htm", "new f", "templates/z.htm", "new z"});
    m_store.SetReply(
        StorePath, Reply(PackageElement("files", 9, "Half", m_files.Url("half.zip"), zip.size(), Md5(zip))));
    CDlgUpdate dialog;
    ModalScript script;
    script.Then(UpdatesListed, [](QWidget* window) { Click(*CWnd::FromHandle(window), IDOK); })
        .ThenShowing(QStringLiteral("The update \"Half\" did not arrive whole and unchanged."),
                     [](QWidget* box) { ClickButton(box, "OK"); })
        .ThenAgain([&](QWidget* w) { return w == dialog.GetSafeHwnd(); },
                   [&](QWidget* window) { ClickButton(window, "Cancel"); });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(RecordedId(), 0u);
    EXPECT_EQ(ReadFile(Data("templates/a.htm")), "old");
    EXPECT_EQ(ReadFile(Data("templates/m")), "old m");
    EXPECT_EQ(ReadFile(Data("templates/z.htm")), "old z");
    EXPECT_FALSE(QFileInfo::exists(Data("templates/b.htm")));
    EXPECT_EQ(QDir(Data("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"templates"});
}

// A package that holds a link is refused whole, and so is one whose files would go through a link
// that stands in the folder it installs into: nothing of either is written, in the folder or
// where the link leads, and the message says which link stopped it.
TEST_F(Updater, NothingIsWrittenThroughALinkAndALinkInAPackageRefusesIt)
{
    QTemporaryDir outside;
    // templates/shared links to a folder outside the data folder; the Through package writes
    // templates/shared/x.htm into it.
    ASSERT_TRUE(QFile::link(outside.path(), Data("templates/shared")));
    const QByteArray linked = MakeZip("linked.zip", {"templates/a.htm", "new", "templates/b.htm", "added"},
                                      {"templates/passwd.htm", "/etc/passwd"});
    const QByteArray through = MakeZip("through.zip", {"templates/a.htm", "new", "templates/b.htm", "added",
                                                       "templates/shared/x.htm", "out"});
    struct Case
    {
        const char* name;
        QString file;
        QByteArray zip;
        QString told;
    };
    // The Linked message names the link entry from inside the zip, and the Through message names
    // the full path of the link found on disk.
    const Case cases[] = {
        {"Linked", "linked.zip", linked,
         "The update \"Linked\" holds a link (templates/passwd.htm), and an update may bring only files and "
         "folders. Nothing of it was installed."},
        {"Through", "through.zip", through,
         QStringLiteral(
             "The update \"Through\" was not installed: %1 is a symbolic link, and Kelvora does not "
             "write through a link it did not make. Nothing of the update was written.\n\nRemove "
             "the link or put a folder in its place, then check for updates again.")
             .arg(Data("templates/shared"))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_store.SetReply(StorePath, Reply(PackageElement("files", 8, c.name, m_files.Url(c.file),
                                                         c.zip.size(), Md5(c.zip))));
        CDlgUpdate dialog;
        QString told;
        ModalScript script;
        script.Then(UpdatesListed, [](QWidget* window) { Click(*CWnd::FromHandle(window), IDOK); })
            .Then([](QWidget* w) { return w->inherits("QMessageBox"); },
                  [&told](QWidget* box)
                  {
                      told = box->property("text").toString();
                      ClickButton(box, "OK");
                  })
            .ThenAgain([&](QWidget* w) { return w == dialog.GetSafeHwnd(); },
                       [&](QWidget* window) { ClickButton(window, "Cancel"); });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(RecordedId(), 0u);
        EXPECT_EQ(ReadFile(Data("templates/a.htm")), "old");
        // Only a.htm and the link itself may be in templates, so b.htm, which comes before the
        // offending entry in both zips, was not written either.
        EXPECT_EQ(QDir(Data("templates")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"a.htm", "shared"}));
        EXPECT_EQ(QDir(Data("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"templates"});
        // The link's target folder must stay empty, so nothing was written through it.
        EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

// Check for Updates asks the store on a thread: a store that takes the connection and never
// answers leaves the window painting, and Cancel closes it while the request still waits on the
// store.
TEST_F(Updater, SilentStoreLeavesTheWindowAnsweringAndCancelClosesIt)
{
    // The silent peer accepts the connection and never replies; the dialog is pointed at it in
    // place of the scripted store.
    const SilentPeer silent;
    WriteAppSettingString(HKEY_LOCAL_MACHINE, "StoreAddress",
                          QStringLiteral("http://127.0.0.1:%1").arg(silent.Port()));
    CDlgUpdate dialog;
    // Watches whether the dialog's thread keeps answering while the peer stays silent.
    WindowThreadWatch watch(silent);
    ModalScript script;
    script.ThenTitled(
        "Update",
        [&](QWidget* window)
        {
            // While the request waits, the status text reads "Checking for updates..." and OK
            // stays disabled, since there is no list to install from yet.
            EXPECT_EQ(
                ServicesUi::Item(*CWnd::FromHandle(window), IDC_UPDATE_STATUS)->property("text").toString(),
                "Checking for updates...");
            EXPECT_FALSE(ServicesUi::Item(*CWnd::FromHandle(window), IDOK)->isEnabled());
            EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the dialog keeps answering";
            SaveArtifact(dialog, "dialog_209_checking.png");
            Click(*CWnd::FromHandle(window), IDCANCEL);
        });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Checked after DoModal returns: per the message, the connection is still held by the peer, so
    // the window closed without waiting for the store.
    EXPECT_TRUE(silent.HoldsEveryConnectionSince(watch.Begun()))
        << "the window closed only once the program had given up on the store";
    EXPECT_TRUE(script.Finished());
}

// The package comes from a server that takes the connection and never sends a byte: the download
// shows a small window over the list while the dialog keeps answering, and its Abort gives up
// while the request still waits on the server, installs nothing, records nothing and leaves the
// list to try again.
TEST_F(Updater, SilentPackageServerLeavesTheWindowAnsweringAndAbortGivesUpTheDownload)
{
    const SilentPeer silent;
    // The package URL points at the silent peer; the size and md5 are never checked because no
    // byte arrives.
    m_store.SetReply(StorePath,
                     Reply(PackageElement("files", 7, "Templates",
                                          QStringLiteral("http://127.0.0.1:%1/p.zip").arg(silent.Port()), 100,
                                          QStringLiteral("00"))));
    CDlgUpdate dialog;
    WindowThreadWatch watch(silent);
    bool closedHolding = false;
    ModalScript script;
    script.Then(UpdatesListed, [](QWidget* window) { Click(*CWnd::FromHandle(window), IDOK); })
        .Then([](QWidget* w) { return w->windowTitle() == QLatin1String("Downloading an update"); },
              [&](QWidget* wait)
              {
                  EXPECT_TRUE(ShowsText(wait, "Downloading Templates"));
                  EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the dialog keeps answering";
                  // QPointer becomes null if the wait window is deleted, so the wait below covers
                  // both a deleted and a hidden window.
                  const QPointer<QWidget> shown(wait);
                  ClickButton(wait, "Abort");
                  EXPECT_TRUE(WaitFor([&] { return !shown || !shown->isVisible(); }));
                  // Taken right after the wait window goes away, while the peer still holds the
                  // connection, so it shows that Abort did not wait for the server.
                  closedHolding = silent.HoldsEveryConnectionSince(watch.Begun());
              })
        .ThenAgain(UpdatesListed,
                   [](QWidget* window)
                   {
                       // After Abort the list is back with the status "-" and OK enabled, so the
                       // download can be tried again.
                       EXPECT_EQ(List(window)->GetItemText(0, 3), "-");
                       EXPECT_TRUE(ServicesUi::Item(*CWnd::FromHandle(window), IDOK)->isEnabled());
                       Click(*CWnd::FromHandle(window), IDCANCEL);
                   });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(closedHolding) << "the window closed only once the program had given up on the server";
    EXPECT_EQ(RecordedId(), 0u);
    EXPECT_EQ(QDir(Data("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"templates"});
}
