/*
 * Checks DocumentModeOf against a real HTML5 parser's reading of the same pages. Each case's
 * opening markup gets the same paragraph appended, and all pages are read in one Html5Text::Read
 * batch. That reference parser's answer must equal the table's mode, which confirms the table. The
 * validator's tree of the same page must then give that mode through DocumentModeOf. The rows walk
 * the doctype rules: which names and public or system identifiers give quirks, and that a doctype
 * counts only before any text or element.
 */
#include "support/Html5Text.h"

#include "x2/DocumentMode.h"
#include "x2/X2Validator.h"

#include <gtest/gtest.h>

// The document type decides the mode as a browser's parser decides it: the table holds what a
// browser does, and the HTML5 parser confirms every row.
TEST(DocumentMode, TheDocumentTypeGivesTheModeABrowserGives)
{
    // Each row gives a label printed on failure, the start of a page, and the mode a browser gives
    // it. Rows like the HTML 4.01 transitional pair differ only in whether a system identifier
    // follows the public one.
    const struct
    {
        const char* name;
        const char* start;
        DocumentMode mode;
    } cases[] = {
        {"none", "<html>", DocumentMode::Quirks},
        {"HTML5's", "<!DOCTYPE html>", DocumentMode::Standards},
        {"in lower case, without the blank", "<!doctypeHTML>", DocumentMode::Standards},
        {"another name", "<!DOCTYPE svg>", DocumentMode::Quirks},
        {"no name", "<!DOCTYPE>", DocumentMode::Quirks},
        {"XHTML strict",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
         DocumentMode::Standards},
        {"XHTML transitional, matched as standards",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
         DocumentMode::Standards},
        {"HTML 4.01 transitional without its system type",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", DocumentMode::Quirks},
        {"HTML 4.01 transitional with its system type",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
         "'http://www.w3.org/TR/html4/loose.dtd'>",
         DocumentMode::Standards},
        {"HTML 4.0 transitional in lower case",
         "<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">", DocumentMode::Quirks},
        {"HTML 3.2", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", DocumentMode::Quirks},
        {"the public type HTML", "<!DOCTYPE html PUBLIC \"HTML\">", DocumentMode::Quirks},
        {"a public type without quotes", "<!DOCTYPE html PUBLIC -//W3C//DTD XHTML 1.0 Strict//EN>",
         DocumentMode::Quirks},
        {"a system type of its own", "<!DOCTYPE html SYSTEM \"about:legacy-compat\">",
         DocumentMode::Standards},
        {"IBM's transitional system type",
         "<!DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\">",
         DocumentMode::Quirks},
        {"after a comment, an XML declaration and blanks",
         "<?xml version=\"1.0\"?>\n<!-- issue 4 -->\n <!DOCTYPE html>", DocumentMode::Standards},
        {"after text", "Hello<!DOCTYPE html>", DocumentMode::Quirks},
        {"after an element", "<p><!DOCTYPE html>", DocumentMode::Quirks},
    };
    // The paragraph after the start makes every page hold content, so "after text" and "after an
    // element" rows place the doctype behind something real.
    QStringList pages;
    for (const auto& c : cases)
        pages << QString::fromLatin1(c.start) + QStringLiteral("<p class=\"a\">x</p>");
    // One call reads every page. The size check guarantees one reading per page, so index i pairs
    // each reading with its case in the table.
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i)
    {
        const auto& c = cases[i];
        // Only the reading "quirks" maps to Quirks. Any other mode string counts as Standards.
        // This is why the XHTML transitional row, which a browser reads in limited-quirks mode,
        // expects Standards.
        const DocumentMode browsers =
            readings[i].mode == QLatin1String("quirks") ? DocumentMode::Quirks : DocumentMode::Standards;
        EXPECT_EQ(browsers, c.mode) << c.name << ": the HTML5 parser reads "
                                    << readings[i].mode.toStdString();
        CX2Validator document;
        ASSERT_TRUE(document.ParseHtml(pages[i])) << c.name;
        // DocumentModeOf works from the parsed root, so the doctype must come out of ParseHtml as
        // a node that the function can find before any content.
        EXPECT_EQ(DocumentModeOf(document.GetRoot()), c.mode) << c.name;
    }
}
