#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

// The text a browser shows of HTML, read by a real HTML5 parser (python3-html5lib): the oracle for
// what our parser, and every road through it, keeps of a page.
namespace Html5Text
{
// For each page, the text nodes of its body outside style, script and title, joined, each run
// of blanks one blank. One run of the parser for all of them.
inline QStringList VisibleTexts(const QStringList& pages)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KV_SOURCE_DIR "/tests/support/html5_text.py")});
    python.write(QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
    {
        ADD_FAILURE() << "the HTML5 parser did not answer (python3-html5lib installed?): "
                      << python.readAllStandardError().toStdString();
        return QStringList(pages.size(), QString());
    }
    QStringList texts;
    for (const QJsonValue& text : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        texts << text.toString();
    return texts;
}

// A server replaces its blocks before any browser reads the page: what a browser shows of a page
// that holds them is what it shows of the page without them.
inline QString WithoutServerBlocks(const QString& html)
{
    static const QRegularExpression blocks(QStringLiteral("<%.*?%>|<\\?(php|=).*?\\?>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    return QString(html).remove(blocks);
}

// The part of a text from the marker "BEFORE" to the marker "AFTER", both included; empty when
// either is missing.
inline QString Marked(const QString& text)
{
    const qsizetype before = text.indexOf(QLatin1String("BEFORE"));
    const qsizetype after = text.lastIndexOf(QLatin1String("AFTER"));
    if (before < 0 || after < before)
        return QString();
    return text.mid(before, after + 5 - before);
}
} // namespace Html5Text
