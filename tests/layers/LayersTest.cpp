/*
 * These tests check that the source tree keeps its layer order, in which each folder listed in
 * cmake/Layers.txt, bottom first, may include and link only folders at or before its own position.
 * ReadLayerOrder, ReadIncludes and ReadLinks supply the order, every quoted include with the
 * layers of its file and target, and each library's link list. The Layers cases compare these
 * against each other and against the README's folder map. The LayerGraph cases run the same
 * readers on small trees written into a temporary directory, and the TestSources cases scan the
 * tests for QtTest assertion macros.
 */
#include "LayerGraph.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace
{
// Root of the source tree, given by the KV_SOURCE_DIR macro; every path the Layers cases read is
// built from it.
const QString Root = QStringLiteral(KV_SOURCE_DIR);

QStringList Order()
{
    // A layer's position in this list is its rank, so indexOf compares two layers and gives -1 for
    // a folder in no layer.
    return ReadLayerOrder(Root + QStringLiteral("/cmake/Layers.txt"));
}

QString Where(const IncludeLine& include)
{
    // Gives text such as "high/A.cpp:1 includes low/B.h", the form each failure message lists.
    return QStringLiteral("%1:%2 includes %3").arg(include.file).arg(include.line).arg(include.target);
}

// The folders below each folder whose files it includes.
std::map<QString, QSet<QString>> IncludedFolders(const QStringList& order)
{
    std::map<QString, QSet<QString>> included;
    for (const IncludeLine& include : ReadIncludes(Root, order))
    {
        // Includes that leave every layer and those within the folder itself are skipped, so a
        // folder that includes no other layer gets no entry at all.
        if (!include.toLayer.isEmpty() && include.toLayer != include.fromLayer)
            included[include.fromLayer].insert(include.toLayer);
    }
    return included;
}

void Write(const QTemporaryDir& dir, const QString& path, const QByteArray& text)
{
    QFile file(dir.filePath(path));
    // Making the file's own folder first lets nested paths such as low/sub/D.h be written; a
    // failed ASSERT here returns from Write only, so the case records the failure and carries on.
    ASSERT_TRUE(QFileInfo(file).dir().mkpath(QStringLiteral(".")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}
// Where the sources under the folder use a QtTest assertion ("file:line macro"). Inside a gtest
// case such a macro only returns from the function when it fails: gtest never hears of it, and
// the case passes.
QStringList QtTestAssertions(const QString& folder)
{
    // The trailing "\s*\(" means only a call counts, so a word such as QVERIFYING in a comment is
    // not found; "\b" keeps names that merely end in Q out.
    static const QRegularExpression macro(
        QStringLiteral(R"(\bQ(?:VERIFY\w*|COMPARE\w*|TRY_\w+|FAIL|SKIP|EXPECT_FAIL|THROWS_\w+)\s*\()"));
    QStringList found;
    // Only .h and .cpp files in any subfolder are read, so text files holding the same words are
    // ignored.
    QDirIterator files(folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
    {
        QFile file(files.next());
        // A file that cannot be opened is skipped without a report.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i)
        {
            const QRegularExpressionMatch match = macro.match(lines[i]);
            // Each hit is recorded with its path relative to the scanned folder and a 1-based line
            // number, followed by the matched text up to and including the parenthesis.
            if (match.hasMatch())
                found.append(QStringLiteral("%1:%2 %3")
                                 .arg(QDir(folder).relativeFilePath(file.fileName()))
                                 .arg(i + 1)
                                 .arg(match.captured(0)));
        }
    }
    return found;
}
} // namespace

TEST(Layers, NoFolderIncludesOneAboveItOrOutsideTheLayers)
{
    const QStringList order = Order();
    // Confirms that the order file was read at all before the loop relies on it.
    ASSERT_TRUE(order.contains(QStringLiteral("base")) && order.contains(QStringLiteral("app")));
    QStringList wrong;
    for (const IncludeLine& include : ReadIncludes(Root, order))
    {
        // An include fails when its target lies in no layer or ranks later. With the order low,
        // low/sub, high, a file in low that includes high/A.h fails because rank 2 is above rank
        // 0, while an include within the same rank passes.
        if (include.toLayer.isEmpty() || order.indexOf(include.toLayer) > order.indexOf(include.fromLayer))
            wrong.append(Where(include));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// Every link points to a folder before its own in one order, so the link graph has no cycle; and
// a library declares what its files use, so no link hides another and none is left unused.
TEST(Layers, EachLibraryLinksExactlyTheLowerFoldersItIncludes)
{
    const QStringList order = Order();
    const std::map<QString, QStringList> links = ReadLinks(QStringLiteral(KV_LAYER_LINKS), order);
    // This map is not const because included[folder] below inserts an empty set for a folder that
    // includes no lower one.
    std::map<QString, QSet<QString>> included = IncludedFolders(order);
    for (const QString& folder : order)
    {
        SCOPED_TRACE(folder.toStdString());
        const auto declared = links.find(folder);
        // An ASSERT here ends the whole case at the first folder that has no library.
        ASSERT_NE(declared, links.end()) << "no library";
        for (const QString& linked : declared->second)
        {
            // A link to the folder itself or to a later folder fails here, which rules out cycles.
            EXPECT_LT(order.indexOf(linked), order.indexOf(folder)) << "links " << linked.toStdString();
            EXPECT_TRUE(included[folder].contains(linked))
                << "links " << linked.toStdString() << " and includes nothing of it";
        }
        // This is the converse check: every lower folder that is included must also be linked.
        for (const QString& used : std::as_const(included[folder]))
            EXPECT_TRUE(declared->second.contains(used)) << "includes " << used.toStdString() << " unlinked";
    }
}

// A folder's tests show that it works without what is built on it: its test program links the
// libraries of the folder and of folders below it only.
TEST(Layers, EachTestProgramLinksItsFolderAndLowerOnesOnly)
{
    const QStringList order = Order();
    const std::map<QString, QStringList> links = ReadLinks(QStringLiteral(KV_TEST_LINKS), order);
    for (const QString& folder : order)
    {
        SCOPED_TRACE(folder.toStdString());
        // A folder without tests/<folder>/CMakeLists.txt has no test program and is skipped.
        if (!QFileInfo::exists(Root + QStringLiteral("/tests/") + folder + QStringLiteral("/CMakeLists.txt")))
            continue;
        const auto linked = links.find(folder);
        ASSERT_NE(linked, links.end()) << "no test program";
        EXPECT_TRUE(linked->second.contains(folder)) << "the test program does not link its folder's library";
        for (const QString& library : linked->second)
            EXPECT_LE(order.indexOf(library), order.indexOf(folder)) << "links " << library.toStdString();
    }
}

// A folder's tests use nothing built on it either: a test includes the headers of its folder and
// of folders below it only (shared test support, outside the folders, is left out).
TEST(Layers, NoTestIncludesAFolderAboveItsOwn)
{
    const QStringList order = Order();
    QStringList wrong;
    // Here fromLayer is the folder below tests/. Unlike the first case, targets in no layer, such
    // as shared support headers, are allowed.
    for (const IncludeLine& include : ReadIncludes(Root + QStringLiteral("/tests"), order))
    {
        if (!include.toLayer.isEmpty() && order.indexOf(include.toLayer) > order.indexOf(include.fromLayer))
            wrong.append(QStringLiteral("tests/") + Where(include));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// The README's folder map has a row per folder, "| `folder/` | what it is | uses |", whose uses
// are the folders it links.
TEST(Layers, TheReadmeMapShowsWhatEachFolderUses)
{
    QFile readme(Root + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // Group 1 is the folder without its slash and group 2 the last cell; MultilineOption makes ^
    // and $ match at every line. For example, "| `base/` | core | - |" gives base with an empty
    // set.
    static const QRegularExpression row(QStringLiteral(R"(^\| `([^`]+)/` \|.*\| ([^|]*) \|$)"),
                                        QRegularExpression::MultilineOption);
    std::map<QString, QSet<QString>> shown;
    for (const QRegularExpressionMatch& match : row.globalMatch(QString::fromUtf8(readme.readAll())))
    {
        const QString uses = match.captured(2).trimmed();
        // A cell of "-" means the folder uses nothing; otherwise the folders are separated by ",
        // ".
        const QStringList folders = uses == u'-' ? QStringList() : uses.split(QStringLiteral(", "));
        shown[match.captured(1)] = QSet<QString>(folders.begin(), folders.end());
    }
    const QStringList order = Order();
    // Only folders that have a library are checked, so extra README rows pass.
    for (const auto& [folder, linked] : ReadLinks(QStringLiteral(KV_LAYER_LINKS), order))
    {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(shown.count(folder)) << "no row";
        EXPECT_EQ(shown[folder], QSet<QString>(linked.begin(), linked.end()));
    }
}

TEST(LayerGraph, FindsEachQuotedIncludeWhereTheCompilerDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The expected order shows that the comment line and the blank line are dropped and that
    // low/sub is a layer of its own.
    Write(dir, QStringLiteral("order.txt"), "# bottom first\nlow\nlow/sub\n\nhigh\n");
    Write(dir, QStringLiteral("low/B.h"), "#pragma once\n#include \"high/A.h\"\n");
    Write(dir, QStringLiteral("low/sub/D.h"), "#pragma once\n");
    Write(dir, QStringLiteral("high/C.h"), "#pragma once\n");
    Write(dir, QStringLiteral("high/A.cpp"),
          "#include \"low/B.h\"\n"
          "  #  include \"low/sub/D.h\"\n"
          "// #include \"low/sub/D.h\"\n"
          "#include <low/B.h>\n"
          "#include \"C.h\"\n"
          "#include \"tests/Helper.h\"\n");
    Write(dir, QStringLiteral("high/notes.txt"), "#include \"low/B.h\"\n");

    const QStringList order = ReadLayerOrder(dir.filePath(QStringLiteral("order.txt")));
    ASSERT_EQ(order, QStringList({"low", "low/sub", "high"}));
    struct Expected
    {
        const char* file;
        int line;
        const char* target;
        const char* fromLayer;
        const char* toLayer;
    };
    const Expected expected[] = {
        {"high/A.cpp", 1, "low/B.h", "high", "low"},   {"high/A.cpp", 2, "low/sub/D.h", "high", "low/sub"},
        {"high/A.cpp", 5, "high/C.h", "high", "high"}, {"high/A.cpp", 6, "tests/Helper.h", "high", ""},
        {"low/B.h", 2, "high/A.h", "low", "high"},
    };
    std::vector<IncludeLine> found = ReadIncludes(dir.path(), order);
    // Sorting by file and then line makes the comparison independent of the order in which
    // ReadIncludes walks the files.
    std::sort(found.begin(), found.end(),
              [](const IncludeLine& a, const IncludeLine& b)
              { return std::pair(a.file, a.line) < std::pair(b.file, b.line); });
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE(Where(found[i]).toStdString());
        EXPECT_EQ(found[i].file, QLatin1String(expected[i].file));
        EXPECT_EQ(found[i].line, expected[i].line);
        EXPECT_EQ(found[i].target, QLatin1String(expected[i].target));
        EXPECT_EQ(found[i].fromLayer, QLatin1String(expected[i].fromLayer));
        EXPECT_EQ(found[i].toLayer, QLatin1String(expected[i].toLayer));
    }
}

TEST(LayerGraph, LinksNameTheFoldersOfTheLayerLibrariesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Per the expected map, Qt6::Core, kv_lower and kv_test_peers drop out,
    // $<LINK_ONLY:kv_low_sub> counts as low/sub, and the repeated kv_low appears once.
    Write(dir, QStringLiteral("links.txt"),
          "low: Qt6::Core\n"
          "low/sub: kv_low;kv_lower\n"
          "high: kv_low;$<LINK_ONLY:kv_low_sub>;kv_test_peers;kv_low\n");
    const QStringList order = {"low", "low/sub", "high"};
    const std::map<QString, QStringList> links = ReadLinks(dir.filePath(QStringLiteral("links.txt")), order);
    const std::map<QString, QStringList> expected = {
        {"low", {}}, {"low/sub", {"low"}}, {"high", {"low", "low/sub"}}};
    EXPECT_EQ(links, expected);
}

// Every test program here is a gtest program: it asserts with gtest only.
TEST(TestSources, AssertWithGtestOnly)
{
    const QStringList found = QtTestAssertions(Root + QStringLiteral("/tests"));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST(TestSources, AQtTestAssertionIsFoundWhereverItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Splitting the name across literals keeps this source from matching the scan that
    // AssertWithGtestOnly runs over the tests folder.
    const QByteArray macro = QByteArray("Q") + "TRY_COMPARE";
    Write(dir, QStringLiteral("app/CaseTest.cpp"), "TEST(A, B)\n{\n    " + macro + "(x(), 1);\n}\n");
    Write(dir, QStringLiteral("support/Wait.h"), "#pragma once\n// Q" "VERIFYING is a word\nQ" "VERIFY2 (ok, \"\");\n");
    // Not a .h or .cpp file, so this is never scanned.
    Write(dir, QStringLiteral("support/notes.txt"), macro + "(x(), 1);\n");
    QStringList found = QtTestAssertions(dir.path());
    found.sort();
    EXPECT_EQ(found, QStringList({"app/CaseTest.cpp:3 " + QString::fromLatin1(macro) + "(",
                                  QStringLiteral("support/Wait.h:3 Q") + "VERIFY2 ("}));
}
