#include "X2TestSupport.h"

#include "support/ActiveContentOracle.h"
#include "support/KeptContent.h"

#include "x2/ActiveContentFilter.h"
#include "x2/X2Validator.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace
{
// The reading without the classes a paste gives tables, boxes and headings for the editor in
// place of the page's own.
Html5Text::Reading WithoutEditorClasses(Html5Text::Reading reading)
{
    static const QStringList editorClasses = {"sys_table", "sys_div", "h1", "h2", "h3", "h4", "h5", "h6"};
    reading.marked.removeIf(
        [](const QPair<QString, QString>& attribute)
        { return attribute.first == "class" && editorClasses.contains(attribute.second); });
    return reading;
}
} // namespace

// What real pages bring goes through parse and write unchanged as a browser reads it, and through
// the content filter and a paste with only its active content gone: every word where it was,
// links around the words the author linked and no others, no attribute changed, Outlook's
// conditional comments and VML buttons kept.
TEST(KeptContent, ParseAndWriteTheFilterAndPasteKeepWhatABrowserReads)
{
    constexpr qsizetype Roads = 4;
    QStringList pages;
    for (const KeptContentCase& c : KeptContentCases)
    {
        const QString html = KeptContentHtml(c);
        pages << html << ParseAndWrite(html).html << RemoveActiveContent(html) << PasteAndWrite(html);
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    for (size_t i = 0; i < std::size(KeptContentCases); ++i)
    {
        const KeptContentCase& c = KeptContentCases[i];
        SCOPED_TRACE(c.name);
        const Html5Text::Reading& input = readings[Roads * i];
        ASSERT_FALSE(input.words.isEmpty());
        if (QByteArray(c.name) != "VmlButtonWithScript")
            ExpectKept(c, input, readings[Roads * i + 1], pages[Roads * i + 1], true);
        for (qsizetype road = 2; road < Roads; ++road)
        {
            ExpectKept(c, input, readings[Roads * i + road], pages[Roads * i + road], false);
            EXPECT_TRUE(ActiveContentOracle::Findings(pages[Roads * i + road]).isEmpty());
        }
    }
}

// Five hybrid templates, pasted and filtered, keep every word of their body, its links and its
// attributes as a browser reads them, and Outlook's conditional comments that hold nothing to
// remove.
TEST(KeptContent, TheFilterAndPasteKeepWhatABrowserReadsOfHybridTemplates)
{
    const QDir templates(QStringLiteral(KV_TEST_DATA_DIR "/hybrid"));
    const QStringList names = templates.entryList({QStringLiteral("*.html")});
    ASSERT_EQ(names.size(), 5);
    constexpr qsizetype Roads = 3;
    QStringList pages;
    for (const QString& name : names)
    {
        QFile file(templates.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QStringLiteral("<p>BEFORE</p>") + QString::fromUtf8(file.readAll()) +
                             QStringLiteral("<p>AFTER</p>");
        pages << html << RemoveActiveContent(html) << PasteAndWrite(html);
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    const KeptContentCase wholeTemplate{"template", "", {}};
    for (qsizetype i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i].toStdString());
        ASSERT_FALSE(readings[Roads * i].words.isEmpty());
        ExpectKept(wholeTemplate, readings[Roads * i], readings[Roads * i + 1], pages[Roads * i + 1], false);
        ExpectKept(wholeTemplate, readings[Roads * i], WithoutEditorClasses(readings[Roads * i + 2]),
                   pages[Roads * i + 2], false);
    }
}
