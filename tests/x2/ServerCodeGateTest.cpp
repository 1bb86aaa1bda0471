#include "x2/ServerCodeGate.h"

#include "support/Html5Text.h"
#include "support/ServerCodeContent.h"

#include <gtest/gtest.h>

namespace
{
// Where a written page may hold a case's code: the forms the page writer writes.
struct WrittenPlace
{
    const char* name;
    const char* page;
    // An attribute's value: a browser reads it before and after alike. The writer writes its
    // double quotes as references.
    bool value;
};

const WrittenPlace WrittenPlaces[] = {
    {"attribute", "<p>BEFORE</p><p title=\"{}\">t</p><p>AFTER</p>", true},
    {"comment", "<p>BEFORE</p><!--{}--><p>AFTER</p>", false},
    {"style element", "<style type=\"text/css\">p { content:\"{}\" }</style><p>BEFORE</p><p>AFTER</p>",
     false},
    {"title", "<title>{}</title><p>BEFORE</p><p>AFTER</p>", false},
    {"unquoted start tag", "<p>BEFORE</p>{}<p>AFTER</p>", false},
};

QString Placed(const WrittenPlace& place, QString code)
{
    if (place.value)
        code.replace(u'"', QLatin1String("&quot;"));
    return QString::fromUtf8(place.page).replace(QStringLiteral("{}"), code);
}

// Every server's syntax, wherever the writer may have put it, is written so that none of them
// reads it, while a browser reads each attribute's value as before.
TEST(ServerCodeGate, EveryServerSyntaxIsWrittenAsTextInEveryPlace)
{
    QStringList originals;
    QStringList passed;
    for (const WrittenPlace& place : WrittenPlaces)
        for (const ServerCodeCase& c : ServerCodeCases)
        {
            const QString page = Placed(place, QString::fromUtf8(c.code));
            QString written = page;
            ASSERT_TRUE(CServerCodeGate().Pass(written)) << c.name << " in " << place.name;
            EXPECT_EQ(ServerCodeOracle::Findings(written), QStringList())
                << c.name << " in " << place.name << ": " << written.toStdString();
            EXPECT_EQ(CServerCodeGate::FindServerCode(written), -1) << c.name << " in " << place.name;
            if (place.value)
            {
                originals << page;
                passed << written;
            }
        }
    const QList<Html5Text::Reading> before = Html5Text::Read(originals);
    const QList<Html5Text::Reading> after = Html5Text::Read(passed);
    ASSERT_EQ(before.size(), after.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].marked, before[i].marked) << passed[i].toStdString();
}

// Text that holds no "<" (which the writer always writes as a reference there) reads alike too.
TEST(ServerCodeGate, TextIsReadAsItWasWritten)
{
    const QStringList texts{QStringLiteral("Price ${amount} and #{bean.x} today"),
                            QStringLiteral("Set runat = Server or RUNAT='server' and language=php")};
    QStringList originals;
    QStringList passed;
    for (const QString& text : texts)
    {
        const QString page = QStringLiteral("<p>") + text + QStringLiteral("</p>");
        QString written = page;
        ASSERT_TRUE(CServerCodeGate().Pass(written));
        EXPECT_EQ(ServerCodeOracle::Findings(written), QStringList()) << written.toStdString();
        originals << page;
        passed << written;
    }
    const QList<Html5Text::Reading> before = Html5Text::Read(originals);
    const QList<Html5Text::Reading> after = Html5Text::Read(passed);
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].text, before[i].text) << passed[i].toStdString();
}

// The program's own code passes as it was handed over, wherever it stands; what stands around
// it does not.
TEST(ServerCodeGate, OwnCodeStaysAndOnlyIt)
{
    CServerCodeGate gate;
    const QString prologue = QStringLiteral("<?php function qv($s) { return ''; } ?>\r\n");
    const QString field = QStringLiteral("<?php print(htmlspecialchars(qv(\"fc_110\"))); ?>");
    QString page = gate.Own(prologue) + QStringLiteral("<p>Dear ") + gate.Own(field) +
                   QStringLiteral(" <?php echo 'RAN'; ?></p><a href=\"v.php?u=") +
                   gate.Own(QStringLiteral("<?php print(qv('u')); ?>")) + QStringLiteral("\">x</a>");
    ASSERT_TRUE(gate.Pass(page));
    EXPECT_TRUE(page.startsWith(prologue)) << page.toStdString();
    EXPECT_TRUE(
        page.contains(QStringLiteral("<p>Dear ") + field + QStringLiteral(" &#60;?php echo 'RAN'; ?>")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"v.php?u=<?php print(qv('u')); ?>\"")))
        << page.toStdString();
    // Another gate's stand-ins are text like any other.
    CServerCodeGate other;
    QString foreign =
        QStringLiteral("<p>") + other.Own(QStringLiteral("<?php x(); ?>")) + QStringLiteral("</p>");
    const QString before = foreign;
    ASSERT_TRUE(gate.Pass(foreign));
    EXPECT_EQ(foreign, before);
}

// A style sheet reads an escape where markup reads a reference.
TEST(ServerCodeGate, StyleSheetsTakeEscapes)
{
    QString page =
        QStringLiteral("<style>p { content:\"<!--#exec cmd='id' -->\" }</style><p title=\"<%\">x</p>");
    ASSERT_TRUE(CServerCodeGate().Pass(page));
    EXPECT_EQ(page, QStringLiteral("<style>p { content:\"\\3c !--#exec cmd='id' -->\" }</style>"
                                   "<p title=\"&#60;%\">x</p>"));
}

// Inside a tag, outside its values, nothing stands for a character: the page is refused as it
// stands.
TEST(ServerCodeGate, SyntaxWhereNoReferenceIsReadRefusesThePage)
{
    for (const char* html : {"<p ${x}=\"1\">t</p>", "<p #{y}>t</p>"})
    {
        QString page = QString::fromUtf8(html);
        EXPECT_FALSE(CServerCodeGate().Pass(page)) << html;
        EXPECT_EQ(page, QString::fromUtf8(html));
    }
}
} // namespace
