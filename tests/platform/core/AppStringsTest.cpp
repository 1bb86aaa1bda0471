/*
 * Tests the string tables and language modules. CStringTable must read ids, tab-separated texts
 * and escapes, and report and skip bad lines. The built-in tables must parse and hold a text for
 * each message id the source code names. The module cases build real .rcc files with Qt's rcc in a
 * temporary folder, then check that LoadResourceModule and UseBuiltInResources switch what
 * LoadAppString and the language getters see, keep the current module when a load fails, and give
 * readers on other threads one language code or the other while switching.
 */
#include "platform/core/AppStrings.h"
#include "platform/core/StringTable.h"
#include "res/ResourceInit.h"
#include "support/CaseBound.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(StringTable, ReadsIdsTextsAndEscapes)
{
    // A byte-order mark, CR LF and LF ends, a blank line, a comment, an empty text, the top id
    // 65535 and a last line without a line end all occur; six ids result.
    const QByteArray text = "\xEF\xBB\xBF# comment\r\n"
                            "1\tplain\r\n"
                            "\n"
                            "2\tline\\nnext\\ttab \\\\ back\\x\n"
                            "3\ttext\twith a tab\n"
                            "4\t\n"
                            "65535\t\xC3\xA9t\xC3\xA9\n"
                            "5\ttrailing backslash\\";
    CStringTable table;
    QStringList problems;
    EXPECT_TRUE(table.Parse(text, &problems)) << problems.join("; ").toStdString();
    EXPECT_EQ(table.Text(1), "plain");
    EXPECT_EQ(table.Text(2), "line\nnext\ttab \\ back\\x");
    // Only the first tab splits id from text; later tabs belong to the text.
    EXPECT_EQ(table.Text(3), "text\twith a tab");
    EXPECT_TRUE(table.Contains(4));
    EXPECT_EQ(table.Text(4), "");
    EXPECT_EQ(table.Text(65535), QString::fromUtf16(u"\u00E9t\u00E9"));
    // A backslash at the very end has nothing to escape and is kept.
    EXPECT_EQ(table.Text(5), "trailing backslash\\");
    EXPECT_EQ(table.Size(), 6);
}

TEST(StringTable, BadLinesAndRepeatedIdsAreReportedAndSkipped)
{
    // Six lines are bad: no tab, a non-numeric id, an empty id, an id above 65535, a negative id,
    // and a second 10.
    const QByteArray text = "10\tfirst\n"
                            "no tab here\n"
                            "x1\tnot a number\n"
                            "\tno id\n"
                            "65536\ttoo big\n"
                            "-1\tnegative\n"
                            "10\tsecond\n"
                            "11\tgood\n";
    CStringTable table;
    QStringList problems;
    EXPECT_FALSE(table.Parse(text, &problems));
    EXPECT_EQ(problems.size(), 6);
    // The first text of a repeated id is the one kept; the bad lines add nothing, leaving two ids.
    EXPECT_EQ(table.Text(10), "first");
    EXPECT_EQ(table.Text(11), "good");
    EXPECT_EQ(table.Size(), 2);

    CStringTable huge;
    // Input one byte longer than MaxTableSize is refused whole, although it is only comment
    // characters, and adds nothing.
    EXPECT_FALSE(huge.Parse(QByteArray(CStringTable::MaxTableSize + 1, '#')));
    EXPECT_EQ(huge.Size(), 0);
}

TEST(AppStrings, BuiltInTablesAreWellFormed)
{
    InitKelvoraResources();
    const QDir folder(":/strings");
    const QStringList files = folder.entryList({"*.txt"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    CStringTable all;
    for (const QString& name : files)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList problems;
        EXPECT_TRUE(all.Parse(file.readAll(), &problems))
            << name.toStdString() << ": " << problems.join("; ").toStdString();
    }
}

namespace
{
CStringTable BuiltInTable()
{
    // Parse failures are ignored here; BuiltInTablesAreWellFormed reports them.
    InitKelvoraResources();
    const QDir folder(":/strings");
    CStringTable all;
    for (const QString& name : folder.entryList({"*.txt"}, QDir::Files))
    {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all.Parse(file.readAll());
    }
    return all;
}
} // namespace

// A message box or label whose id has no string shows empty. The program names its string ids
// as quint32 constants, or as other constants called ...Text, ...Question, ...Caption or
// ...Message; the background sections of the dialogs take theirs in a setup record. Each id named
// so in a folder that can reach the string tables has its text, and so has each number given to
// LoadAppString or AfxMessageBox directly.
TEST(AppStrings, EveryMessageIdTheCodeNamesHasItsText)
{
    const CStringTable table = BuiltInTable();
    // More than 100 ids shows the resources were found at all; an empty table would make every id
    // look missing.
    ASSERT_GT(table.Size(), 100);
    // Captures type, name and number of a definition such as "constexpr int SaveQuestion = 42;" at
    // the start of a line.
    const QRegularExpression constant(
        QStringLiteral("^\\s*constexpr (quint32|UINT|int|unsigned) (\\w+) = (\\d+);"),
        QRegularExpression::MultilineOption);
    // Names ending in Text, Question, Caption or Message, with an optional Id after, such as
    // SaveQuestionId.
    const QRegularExpression textName(QStringLiteral("(Text|Question|Caption|Message)(Id)?$"));
    // Captures what lies between the braces of a BackgroundBlockSetup initializer; the loop below
    // splits it at commas.
    const QRegularExpression setup(QStringLiteral("BackgroundBlockSetup \\w+\\{([^}]*)\\}"));
    const QRegularExpression literal(QStringLiteral("\\b(?:LoadAppString|AfxMessageBox)\\((\\d+)"));
    // Neither folder reaches the string tables: their 32-bit numbers are protocol values.
    const QStringList untranslated{QStringLiteral("platform/gui"), QStringLiteral("platform/net")};

    // Layers.txt lists source folders, one per line, with # comments; each listed folder is
    // searched with its subfolders.
    QFile layers(QStringLiteral(KV_SOURCE_DIR "/cmake/Layers.txt"));
    ASSERT_TRUE(layers.open(QIODevice::ReadOnly));
    QStringList missing;
    int checked = 0;
    for (const QString& line : QString::fromUtf8(layers.readAll()).split(u'\n'))
    {
        const QString folder = line.trimmed();
        if (folder.isEmpty() || folder.startsWith(u'#') || untranslated.contains(folder))
            continue;
        QDirIterator files(QStringLiteral(KV_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
        {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            const QString where = files.filePath().mid(QStringLiteral(KV_SOURCE_DIR).size() + 1);
            const auto check = [&](const QString& name, const QString& number)
            {
                ++checked;
                bool ok = false;
                // A number too big for uint fails toUInt and is listed as missing, like an id
                // without a text.
                const uint id = number.toUInt(&ok);
                if (!ok || !table.Contains(id))
                    missing.append(QStringLiteral("%1: %2 = %3").arg(where, name, number));
            };
            std::map<QString, QString> constants;
            for (const QRegularExpressionMatch& match : constant.globalMatch(source))
            {
                // Every constant is remembered whatever its name, and all of a file's constants
                // are gathered before its setup records are read, so a record can name a constant
                // defined further down.
                constants[match.captured(2)] = match.captured(3);
                // quint32 constants are checked whatever their name; other types only when named
                // like a text.
                if (match.captured(1) == QLatin1String("quint32") ||
                    textName.match(match.captured(2)).hasMatch())
                    check(match.captured(2), match.captured(3));
            }
            // Warning, error and remove question come first in the record.
            for (const QRegularExpressionMatch& match : setup.globalMatch(source))
            {
                const QStringList items = match.captured(1).split(u',');
                for (qsizetype i = 0; i < 3 && i < items.size(); ++i)
                {
                    const QString item = items[i].trimmed();
                    // An item that is no constant of this file is checked as written: a plain
                    // number passes through, and an unknown name fails toUInt and is listed.
                    check(item, constants.count(item) ? constants[item] : item);
                }
            }
            for (const QRegularExpressionMatch& match : literal.globalMatch(source))
                check(QStringLiteral("literal"), match.captured(1));
        }
    }
    // Over 200 checks shows the patterns still match how the code names its ids; otherwise a
    // changed naming habit would leave missing empty and the test passing.
    EXPECT_GT(checked, 200) << "the code names its ids as this test expects";
    EXPECT_EQ(missing, QStringList());
}

namespace
{
// Compiles a language module from string tables, as the build of a translation does.
QString BuildModule(const QTemporaryDir& dir, const QString& name, const QMap<QString, QByteArray>& tables)
{
    const QString source = dir.filePath(name);
    QDir().mkpath(source + "/strings");
    QByteArray qrc = "<RCC><qresource prefix=\"/\">\n";
    for (auto it = tables.begin(); it != tables.end(); ++it)
    {
        QFile file(source + "/strings/" + it.key());
        file.open(QIODevice::WriteOnly);
        file.write(it.value());
        qrc += "<file>strings/" + it.key().toUtf8() + "</file>\n";
    }
    qrc += "</qresource></RCC>\n";
    QFile qrcFile(source + "/module.qrc");
    qrcFile.open(QIODevice::WriteOnly);
    qrcFile.write(qrc);
    qrcFile.close();

    const QString output = dir.filePath("KelvoraRes" + name + ".rcc");
    QProcess rcc;
    rcc.setWorkingDirectory(source);
    rcc.start("/usr/lib/qt6/libexec/rcc", {"-binary", "module.qrc", "-o", output});
    // An empty path stands for failure, which callers assert against; it comes from rcc failing or
    // running past the case's bound.
    if (!rcc.waitForFinished(CaseBound::RemainingMs()) || rcc.exitCode() != 0)
        return {};
    return output;
}

class ResourceModules : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Switching back after every case keeps a loaded module out of the next case, even when an
    // assertion ended this one early.
    void TearDown() override { UseBuiltInResources(); }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(ResourceModules, BuiltInResourcesAreEnglish)
{
    EXPECT_EQ(GetLanguageCode(), "en");
    EXPECT_EQ(GetLanguageFolder(), "en/");
    EXPECT_EQ(LoadAppString(1), "");
    EXPECT_EQ(GetResourceRoot(), ":/");
}

TEST_F(ResourceModules, CurrentModuleIsSearchedBeforeTheBuiltInResources)
{
    // The German module's id 3002 holds "de", which GetLanguageCode then returns; the partial
    // module has no 3002, and the code reads "en" again after it is loaded.
    const QString german = BuildModule(m_dir, "de", {{"de.txt", "3002\tde\n100\tHallo\\nWelt\n"}});
    const QString partial =
        BuildModule(m_dir, "xx", {{"a.txt", "200\tonly here\n"}, {"b.txt", "201\tand here\n"}});
    ASSERT_FALSE(german.isEmpty());
    ASSERT_FALSE(partial.isEmpty());

    ASSERT_TRUE(LoadResourceModule(german));
    EXPECT_EQ(GetLanguageCode(), "de");
    EXPECT_EQ(GetLanguageFolder(), "de/");
    EXPECT_EQ(LoadAppString(100), "Hallo\nWelt");
    // GetResourceRoot now leads into the loaded module, whose files keep their strings/ path.
    EXPECT_TRUE(QFile::exists(GetResourceRoot() + "strings/de.txt"));

    // A module without an id leaves it to the built-in resources.
    ASSERT_TRUE(LoadResourceModule(partial));
    EXPECT_EQ(LoadAppString(200), "only here");
    EXPECT_EQ(LoadAppString(201), "and here");
    // Loading another module replaces the German one instead of adding to it, so id 100 is gone.
    EXPECT_EQ(LoadAppString(100), "");
    EXPECT_EQ(GetLanguageCode(), "en");

    UseBuiltInResources();
    EXPECT_EQ(LoadAppString(200), "");
    EXPECT_EQ(GetResourceRoot(), ":/");
    // After the switch back, the module's files no longer show under the resource root.
    EXPECT_FALSE(QFile::exists(":/strings/a.txt"));
}

TEST_F(ResourceModules, UnusableModuleLeavesTheCurrentOneInPlace)
{
    const QString german = BuildModule(m_dir, "de", {{"de.txt", "3002\tde\n"}});
    const QString empty = BuildModule(m_dir, "nostrings", {{"readme.md", "no tables"}});
    QFile garbage(m_dir.filePath("garbage.rcc"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("qres but not really");
    garbage.close();

    ASSERT_TRUE(LoadResourceModule(german));
    // A missing file, bytes that are no resource file, and a module holding no *.txt table are
    // each refused.
    EXPECT_FALSE(LoadResourceModule(m_dir.filePath("missing.rcc")));
    EXPECT_FALSE(LoadResourceModule(garbage.fileName()));
    EXPECT_FALSE(LoadResourceModule(empty));
    // None of the three refused loads replaced the German module.
    EXPECT_EQ(GetLanguageCode(), "de");
}

TEST_F(ResourceModules, LookUpsOnOtherThreadsSeeOneModuleOrTheOther)
{
    const QString german = BuildModule(m_dir, "de", {{"de.txt", "3002\tde\n"}});
    ASSERT_FALSE(german.isEmpty());
    std::atomic<bool> stop = false;
    std::atomic<int> bad = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
    {
        readers.emplace_back(
            [&]
            {
                // Each reader reads the language code again and again while the main thread
                // switches; any value but "en" or "de" counts as bad.
                while (!stop)
                {
                    const QString code = GetLanguageCode();
                    if (code != "en" && code != "de")
                        ++bad;
                }
            });
    }
    // Fifty rounds of loading and switching back give the readers many switches to run into.
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_TRUE(LoadResourceModule(german));
        UseBuiltInResources();
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad, 0);
}
