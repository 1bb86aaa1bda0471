#pragma once

#include "ndb/NdbNewsletter.h"
#include "x2/PasteCleanup.h"
#include "x2/X2Validator.h"

#include <QString>

#include <gtest/gtest.h>

// The layout as a paste leaves it in the editor, which stores what it shows.
inline QString PastedLayout(const QString& html)
{
    ndb::CNdbNewsletter newsletter(QStringLiteral("Paste"));
    PasteContext context;
    context.newsletter = &newsletter;
    CX2Validator document;
    EXPECT_TRUE(document.ParseHtml(html));
    EXPECT_TRUE(CleanPastedHtml(QString(), document, context));
    QString written;
    EXPECT_TRUE(document.WriteHtml(written));
    return written;
}
