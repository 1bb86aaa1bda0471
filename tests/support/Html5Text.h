#pragma once

#include "support/CaseBound.h"
#include "support/SystemProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

// What a browser reads of HTML, read by a real HTML5 parser (python3-html5lib): the oracle for
// what our parser, and every road through it, keeps of a page.
namespace Html5Text
{
// Attribute names (lower case, as a browser stores them) and values.
using Attributes = QList<QPair<QString, QString>>;

struct Reading
{
    // The text nodes of the body outside style, script and title, joined, each run of blanks
    // one blank.
    QString text;
    // The attributes of the elements that open between the markers "BEFORE" and "AFTER" (see
    // Marked), in document order.
    Attributes marked;
    // The texts of the body's comments, conditional ones included.
    QStringList comments;
    // The words a reader sees, in order: blocks and line breaks separate them.
    QStringList words;
    // The words inside links, in order.
    QStringList linked;
    // "no quirks", "limited quirks" or "quirks", as the page's document type gives it.
    QString mode;
    // The texts of the style elements, head and body, in document order.
    QStringList styles;
};

// One run of the parser for all the pages.
inline QList<Reading> Read(const QStringList& pages)
{
    QProcess python;
    python.start(SystemPython(), {QStringLiteral(KV_SOURCE_DIR "/tests/support/html5_text.py")});
    python.write(QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    if (!python.waitForFinished(CaseBound::RemainingMs()) || python.exitCode() != 0)
    {
        ADD_FAILURE() << "the HTML5 parser did not answer (python3-html5lib installed?): "
                      << python.readAllStandardError().toStdString();
        return QList<Reading>(pages.size());
    }
    QList<Reading> readings;
    for (const QJsonValue& value : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
    {
        const QJsonObject object = value.toObject();
        Reading reading;
        reading.text = object.value(QLatin1String("text")).toString();
        for (const QJsonValue& pair : object.value(QLatin1String("marked")).toArray())
            reading.marked.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
        for (const QJsonValue& comment : object.value(QLatin1String("comments")).toArray())
            reading.comments << comment.toString();
        for (const QJsonValue& word : object.value(QLatin1String("words")).toArray())
            reading.words << word.toString();
        for (const QJsonValue& word : object.value(QLatin1String("linked")).toArray())
            reading.linked << word.toString();
        reading.mode = object.value(QLatin1String("mode")).toString();
        for (const QJsonValue& style : object.value(QLatin1String("styles")).toArray())
            reading.styles << style.toString();
        readings << reading;
    }
    return readings;
}

// For each page, the text a browser shows of its body.
inline QStringList VisibleTexts(const QStringList& pages)
{
    QStringList texts;
    for (const Reading& reading : Read(pages))
        texts << reading.text;
    return texts;
}

// Where a road's output disagrees with its input in what the attributes say: an attribute the
// output carries under a name the input's marked elements also carry must have one of the values
// the input gives that name, as a browser reads both; a relative address that a page made
// absolute ends in the written one. A road may drop attributes and add its own, never change
// one. Empty when they agree.
inline QString AttributeDisagreement(const Attributes& input, const Attributes& output)
{
    for (const auto& [name, value] : output)
    {
        bool named = false;
        bool same = false;
        for (const auto& [inputName, inputValue] : input)
        {
            named = named || inputName == name;
            same = same ||
                   (inputName == name &&
                    (inputValue == value || (!inputValue.isEmpty() && value.endsWith(u'/' + inputValue))));
        }
        if (named && !same)
            return name + QLatin1String("=\"") + value + QLatin1String("\"");
    }
    return QString();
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
