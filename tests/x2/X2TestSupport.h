#pragma once

#include "ndb/NdbNewsletter.h"
#include "support/HostileContent.h"
#include "support/QStringPrinter.h"
#include "x2/PasteCleanup.h"
#include "x2/X2Validator.h"

#include <QString>

#include <gtest/gtest.h>

// What the parser made of a text: whether it read it, and the page the writer wrote back.
struct RoundTrip
{
    bool parsed;
    QString html;
};

inline RoundTrip ParseAndWrite(const QString& text)
{
    CX2Validator document;
    const bool parsed = document.ParseHtml(text);
    QString html;
    document.WriteHtml(html);
    return {parsed, html};
}

// What a paste of the HTML inserts, for a newsletter whose pictures cannot be fetched.
inline QString PasteAndWrite(const QString& html)
{
    ndb::CNdbNewsletter newsletter;
    PasteContext context;
    context.newsletter = &newsletter;
    context.fetchImage = [](const QString&, const QString&) { return std::unique_ptr<ndb::CNdbResource>(); };
    CX2Validator document;
    EXPECT_TRUE(document.ParseHtml(html));
    CleanPastedHtml(QString(), document, context);
    QString written;
    document.WriteHtml(written);
    return written;
}

// Where the hostile cases report to: nothing listens there, and output that still names it kept
// something of a case.
inline const QString ListenerAddress = QStringLiteral("http://127.0.0.1:9");

inline QString HostileHtml(const HostileCase& hostile)
{
    return QString::fromUtf8(hostile.html).replace("{L}", ListenerAddress);
}
