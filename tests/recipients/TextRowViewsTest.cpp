/*
 * Checks that CTextRowViews, which keeps places in the text rather than copied cells, gives back
 * exactly the rows that SplitDelimitedText makes, and that it refuses a text over the row limits.
 */
#include "recipients/TextRowViews.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{
// Turns every kept row back into strings so the views can be compared with the split's rows.
TextRows RowsOf(const CTextRowViews& views)
{
    TextRows rows;
    for (qsizetype r = 0; r < views.RowCount(); ++r)
        rows.append(views.RowAt(r).ToStringList());
    return rows;
}
} // namespace

// The places kept must give back exactly the texts that the split makes, above all for cells that
// quotes change and for those that stay in place.
TEST(TextRowViews, GiveTheRowsOfTheSplit)
{
    QStringList texts = {
        "a;b;c",
        "a;b\n",
        "a\n\nb",
        "a\rb\r\nc",
        "\"x;y\";z",
        "\"say \"\"hi\"\"\"",
        "\"two\r\nlines\";3",
        "ab\"c;d",
        "\"ab\"cd;e",
        "\"open;to the end\nstill",
        ";",
        "\"\";\"\"\"\";x\n\"",
        QStringLiteral("J\u00FCrgen;\"M\u00FCller, \"\"J\"\"\";\"\u00E9\""),
    };
    // The sample files are decoded as the import does, and their commas and tabs, quoted ones
    // included, become semicolons so that one delimiter serves every text.
    for (const char* name :
         {"comma-utf8.csv", "semicolon-utf8-bom.csv", "tab-utf16le.txt", "comma-cp1252.csv"})
    {
        QFile file(QStringLiteral(KV_TEST_DATA_DIR "/text/") + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QString text = DecodeImportText(file.readAll());
        texts << QString(text).replace(u',', u';').replace(u'\t', u';');
    }
    for (const QString& text : texts)
    {
        TextRows split;
        ASSERT_TRUE(SplitDelimitedText(text, u';', split)) << text.toStdString();
        CTextRowViews views;
        ASSERT_TRUE(views.Read(text, u';')) << text.toStdString();
        EXPECT_EQ(RowsOf(views), split) << text.toStdString();
    }
}

TEST(TextRowViews, ATextBeyondTheLimitsKeepsNoRows)
{
    const QString fits = QStringLiteral("a;b");
    // MaxCellsPerRow semicolons make a second row of MaxCellsPerRow + 1 cells, one over the limit.
    const QString wide = QStringLiteral("a;b\n") + QString(TextRowLimits::MaxCellsPerRow, u';');
    CTextRowViews views;
    ASSERT_TRUE(views.Read(fits, u';'));
    // The failed read also drops the rows kept by the earlier successful read of "a;b".
    EXPECT_FALSE(views.Read(wide, u';'));
    EXPECT_EQ(views.RowCount(), 0);
}
