#include "support/XmlWellFormedness.h"
#include "x2/X2TestSupport.h"
#include "x2/X2Validator.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Real-world pages (tables, inline styles, comments, scripts, PHP and ASP blocks, entities,
// malformed nesting) are parsed and written back; the written bytes are compared with the
// page as downstream code expects it. A failing case leaves its output in the artifact folder.
namespace
{
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString ArtifactPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR "/x2"));
    return QStringLiteral(KV_ARTIFACT_DIR "/x2/") + name;
}

void WriteArtifact(const QString& name, const QByteArray& bytes)
{
    QFile file(ArtifactPath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray WrittenPage(const QByteArray& page)
{
    const RoundTrip written = ParseAndWrite(QString::fromUtf8(page));
    EXPECT_TRUE(written.parsed);
    return written.html.toUtf8();
}

class NewsletterPage : public testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P(NewsletterPage, IsWrittenBackByteForByteAndStable)
{
    const QString name = QString::fromLatin1(GetParam());
    const QByteArray page = ReadFile(QStringLiteral(KV_TEST_DATA_DIR "/") + name);
    const QByteArray written = WrittenPage(page);
    const QByteArray expected = ReadFile(QStringLiteral(KV_TEST_DATA_DIR "/written/") + name);
    if (written != expected)
        WriteArtifact(name, written);
    EXPECT_EQ(written.toStdString(), expected.toStdString());
    // What the writer produced reads back into the same page.
    EXPECT_EQ(WrittenPage(written).toStdString(), written.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, NewsletterPage,
                         testing::Values("autumn-newsletter.html", "malformed-newsletter.html", "webview.php",
                                         "webview.asp"),
                         [](const testing::TestParamInfo<const char*>& info)
                         {
                             std::string name = info.param;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(NewsletterPageXml, WrittenPagesAreWellFormed)
{
    for (const char* name : {"autumn-newsletter.html", "malformed-newsletter.html"})
    {
        const QByteArray written =
            WrittenPage(ReadFile(QStringLiteral(KV_TEST_DATA_DIR "/") + QString::fromLatin1(name)));
        const QString artifact = QString::fromLatin1(name) + QStringLiteral(".xml");
        WriteArtifact(artifact, written);
        EXPECT_EQ(WellFormednessErrors(ArtifactPath(artifact)), QStringList()) << name;
    }
}

TEST(NewsletterPageXml, CheckerRejectsWhatTheWriterMustNotProduce)
{
    // The raw page, before our parser and writer, is not well-formed: the check has teeth.
    const QString raw = QStringLiteral(KV_TEST_DATA_DIR "/malformed-newsletter.html");
    EXPECT_NE(WellFormednessErrors(raw), QStringList());
}
