#include "support/ActiveContentOracle.h"
#include "support/KeptContent.h"

#include "gre/FolderHttpServer.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "webimport/WebPageImport.h"
#include "x2/ActiveContentFilter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
QString ImportedPage(const QString& body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body>") + body +
           QStringLiteral("</body></html>");
}
} // namespace

// An imported page keeps what a browser reads in it: elements the editor does not know give way
// to their words, which stay where they were and outside links the author did not put around
// them; Outlook's conditional comments and VML buttons stay as the content filter leaves them.
TEST(WebPageImportKeptContent, TheBodyKeepsEveryWordAndOutlooksLayout)
{
    QStringList pages;
    for (const KeptContentCase& c : KeptContentCases)
    {
        WebPageImportResult result;
        EXPECT_TRUE(ConvertWebPage(ImportedPage(KeptContentHtml(c)), QString(), result)) << c.name;
        pages << KeptContentHtml(c) << result.body;
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    for (size_t i = 0; i < std::size(KeptContentCases); ++i)
    {
        SCOPED_TRACE(KeptContentCases[i].name);
        ASSERT_FALSE(readings[2 * i].words.isEmpty());
        ExpectKept(KeptContentCases[i], readings[2 * i], readings[2 * i + 1], pages[2 * i + 1], false);
        EXPECT_TRUE(ActiveContentOracle::Findings(pages[2 * i + 1]).isEmpty());
    }
}

// Five hybrid templates served on 127.0.0.1 and imported through the hidden browser: every word of
// the body and every conditional comment, as the content filter leaves it, is in the newsletter.
TEST(WebPageImportKeptContent, HybridTemplatesKeepEveryWordAndConditionalComment)
{
    const QDir templates(QStringLiteral(KV_SOURCE_DIR "/tests/app/data/hybrid"));
    const QStringList names = templates.entryList({QStringLiteral("*.html")});
    ASSERT_EQ(names.size(), 5);
    QTemporaryDir site;
    ASSERT_TRUE(site.isValid());
    QStringList bodies;
    for (const QString& name : names)
    {
        QFile file(templates.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bodies << QString::fromUtf8(file.readAll());
        QFile page(site.filePath(name));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(ImportedPage(bodies.last()).toUtf8());
    }
    FolderHttpServer server(site.path());
    QStringList pages;
    for (qsizetype i = 0; i < names.size(); ++i)
    {
        WebPageImportLimits limits;
        limits.loadMilliseconds = 60000; // a slow machine starting the engine
        WebPageImportResult result;
        ASSERT_EQ(ImportWebPage(nullptr, server.Url(names[i]), result, limits),
                  WebPageImportOutcome::Imported)
            << names[i].toStdString();
        pages << ImportedPage(bodies[i]) << ImportedPage(RemoveActiveContent(bodies[i]))
              << ImportedPage(result.body);
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    for (qsizetype i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i].toStdString());
        const Html5Text::Reading& original = readings[3 * i];
        const Html5Text::Reading& imported = readings[3 * i + 2];
        ASSERT_FALSE(original.words.isEmpty());
        EXPECT_EQ(imported.words, original.words) << pages[3 * i + 2].toStdString();
        QStringList filteredConditional;
        for (const QString& comment : readings[3 * i + 1].comments)
        {
            if (IsConditional(comment))
                filteredConditional << comment;
        }
        QStringList importedConditional;
        for (const QString& comment : imported.comments)
        {
            if (IsConditional(comment))
                importedConditional << comment;
        }
        EXPECT_FALSE(filteredConditional.isEmpty());
        EXPECT_EQ(importedConditional, filteredConditional);
    }
}
