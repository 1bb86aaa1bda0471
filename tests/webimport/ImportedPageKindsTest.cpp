// An imported page written as every page kind, read as markup: what the rendered look cases see
// as a wrong colour, a wrong width on a phone or a light mail in a dark scheme is named here by the
// part of the page that lost it.
#include "support/ImportedNewsletter.h"

#include "webserver/CssWriters.h"
#include "webserver/NewsletterPage.h"
#include "webserver/NewsletterPageSource.h"
#include "webserver/PageSources.h"
#include "x2/X2Validator.h"

#include <gtest/gtest.h>

namespace
{
const QString ImportedFrom = QStringLiteral("http://127.0.0.1:9/");

// A page written right to left: a lead paragraph whose class its phone and dark rules name, a
// heading that the import makes a paragraph and a phone rule names, and two columns that differ
// once their desktop rule no longer holds. The body's look comes in by the markup given.
QString RightToLeftPage(const char* bodyLook, const char* bodyTag)
{
    return QStringLiteral(R"html(<!DOCTYPE html>
<html dir="rtl" lang="he"><head><style>
%1
.lead { font-size:17px; }
@media (min-width:480px) { .col { width:50% } }
@media (max-width:480px) { .lead { font-size:15px } h1 { font-size:25px !important } }
@media (prefers-color-scheme: dark) { .lead { color:#ffcc66 } }
</style></head>%2
<h1>Heading</h1><p class="lead">Lead</p><p>Plain</p>
<div class="col" style="width:30%">Left</div><div class="col">Right</div>
</body></html>)html")
        .arg(QLatin1String(bodyLook), QLatin1String(bodyTag));
}

// The page converted and kept as a newsletter.
ImportedNewsletter ImportAsANewsletter(const QString& page)
{
    WebPageImportResult result;
    EXPECT_TRUE(ConvertWebPage(page, ImportedFrom, result));
    return ImportedNewsletter(result);
}

// The element whose only child is the text.
const CX2Element* ElementHolding(const CX2Element& node, const QString& text)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        const CX2Element* child = node.GetChild(i);
        if (child->GetKind() != CX2Element::Element)
            continue;
        if (child->GetChildCount() == 1 && child->GetChild(0)->GetText().trimmed() == text)
            return child;
        if (const CX2Element* found = ElementHolding(*child, text))
            return found;
    }
    return nullptr;
}

QString AttributeOfHolder(const CX2Element& root, const QString& text, const char* name)
{
    const CX2Element* element = ElementHolding(root, text);
    EXPECT_TRUE(element) << text.toStdString();
    return element ? element->GetAttributeValue(QLatin1String(name)) : QString();
}

// The text of the head's style elements.
QString HeadStyleText(CX2Validator& document)
{
    QString sheet;
    QList<CX2Element*> styles;
    document.FindElementsByName(styles, QStringLiteral("style"),
                                document.GetRoot().FindElementByName(QStringLiteral("head")));
    for (const CX2Element* style : styles)
        style->AppendInnerText(sheet);
    return sheet;
}
} // namespace

// Every page kind of an imported page carries its look: the body keeps the page's direction and
// background and takes no style of the newsletter's; the head holds the page's phone rules after
// the newsletter's, with the opposite rules of the columns, marked to win where the elements carry
// what they beat (a dark colour that no element carries stays unmarked); the
// elements keep the classes those rules name (the lead paragraph's own in the mail too, the
// renamed heading's, each group of columns'); a paragraph without a class keeps the look its page
// gave it, in the mail too.
TEST(ImportedPageKinds, EveryKindCarriesThePagesLookAndTheClassesItsRulesName)
{
    const struct
    {
        const char* name;
        const char* bodyLook;
        const char* bodyTag;
        const char* background;
    } bodies[] = {
        {"the sheet's shorthand", "body { background:#1d2b3a repeat-x; color:#e8e8e8; }", "<body>",
         "background-color:#1d2b3a"},
        {"the old attributes", "", "<body bgcolor=\"#102030\" text=\"#e8e8e8\">", "background-color:#102030"},
    };
    const struct
    {
        NewsletterPageKind kind;
        const char* name;
    } kinds[] = {{Preview, "view"},
                 {Edit, "edit page"},
                 {WebView, "web view"},
                 {MailEmbedded, "mail"},
                 {MailLinked, "linked mail"}};
    for (const auto& body : bodies)
    {
        const ImportedNewsletter newsletter =
            ImportAsANewsletter(RightToLeftPage(body.bodyLook, body.bodyTag));
        // The newsletter's own rules, as the pages write them.
        const CNewsletterPageSource source(newsletter.Newsletter());
        CPageContext context;
        context.SetCurrentNewsletter(&source);
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE(testing::Message() << body.name << ", " << kind.name);
            const QString page = newsletter.Page(kind.kind);
            CX2Validator document;
            ASSERT_TRUE(document.ParseHtml(page));
            const CX2Element* bodyElement = document.GetRoot().FindElementByName(QStringLiteral("body"));
            ASSERT_TRUE(bodyElement);
            const QString bodyStyle = bodyElement->GetAttributeValue(QStringLiteral("style"));
            EXPECT_TRUE(bodyStyle.contains(QLatin1String("direction:rtl")))
                << "the body's direction: " << bodyStyle.toStdString();
            EXPECT_TRUE(bodyStyle.contains(QLatin1String(body.background)))
                << "the body's background: " << bodyStyle.toStdString();
            EXPECT_TRUE(bodyStyle.contains(QLatin1String("color:#e8e8e8")))
                << "the body's colour: " << bodyStyle.toStdString();
            EXPECT_EQ(bodyElement->GetAttributeValue(QStringLiteral("class")), QString())
                << "the newsletter's paragraph style reaches the page's body";

            const QString sheet = HeadStyleText(document);
            for (const char* rule :
                 {"@media not all and (min-width:480px) { .kv-narrow-1 { width:30% !important; } }",
                  "@media not all and (min-width:480px) { .kv-narrow-2 { width:unset !important; } }",
                  "@media (max-width:480px) { .lead { font-size:15px !important; } }",
                  "@media (max-width:480px) { p:where(.kv-h1) { font-size:25px !important; } }",
                  "@media (prefers-color-scheme: dark) { .lead { color:#ffcc66; } }"})
                EXPECT_TRUE(sheet.contains(QLatin1String(rule)))
                    << "the page's rule in the head: " << rule << "\n"
                    << sheet.toStdString();
            // After the newsletter's rules: the page's phone rule then wins over the newsletter's
            // style of the lead paragraph's class as it won over the page's own rule.
            EXPECT_LT(sheet.lastIndexOf(BuildNewsletterCss(&context).trimmed()),
                      sheet.indexOf(QLatin1String("@media (max-width:480px) { .lead")))
                << "the newsletter's rules come after the page's:\n"
                << sheet.toStdString();

            const CX2Element& root = document.GetRoot();
            const struct
            {
                const char* text;
                const char* attribute;
                const char* value;
                const char* why;
            } elements[] = {
                {"Lead", "class", "lead", "the paragraph's class, which the phone and dark rules name"},
                {"Heading", "class", "kv-h1", "the renamed heading's page name"},
                {"Left", "class", "col kv-narrow-1", "the group class of a column"},
                {"Right", "class", "col kv-narrow-2", "the group class of a column"},
                {"Plain", "style", "", "the newsletter's paragraph style reaches the page's text"},
            };
            for (const auto& element : elements)
                EXPECT_EQ(AttributeOfHolder(root, QLatin1String(element.text), element.attribute),
                          QString::fromLatin1(element.value))
                    << element.why;
        }
    }
}
