#include "webimport/ImportElements.h"

#include "webimport/ImportDownloads.h"
#include "webimport/PagePictures.h"
#include "x2/ActiveContentFilter.h"
#include "x2/ConditionalComment.h"
#include "x2/StandInElements.h"
#include "x2/X2Attribute.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QHash>
#include <QUrl>

namespace
{
// The elements the editor knows, and the name each imported element takes.
const QHash<QString, QString>& ImportElementNames()
{
    // Built once on first use. The kept names map to themselves, h1 to h6 to "p", "b" to "strong"
    // and "i" to "em"; for a name outside it ImportedElementName gives an empty string.
    static const QHash<QString, QString> names = []
    {
        QHash<QString, QString> table;
        for (const char* kept :
             {"link", "html", "head", "meta", "title", "body",   "table", "tr",   "td", "tbody", "thead", "p",
              "div",  "ul",   "ol",   "hr",   "br",    "strong", "em",    "span", "a",  "img",   "li"})
            table.insert(QString::fromLatin1(kept), QString::fromLatin1(kept));
        for (int level = 1; level <= 6; ++level)
            table.insert(QStringLiteral("h%1").arg(level), QStringLiteral("p"));
        table.insert(QStringLiteral("b"), QStringLiteral("strong"));
        table.insert(QStringLiteral("i"), QStringLiteral("em"));
        return table;
    }();
    return names;
}

// Appends the nodes to the target as the editor's elements.
void AppendImportNodes(CX2Element::ChildList nodes, CX2Element& target)
{
    for (std::unique_ptr<CX2Element>& node : nodes)
    {
        const int kind = node->GetKind();
        // A comment stays only where ReadConditionalComment reads it as a conditional one. Any
        // other comment, and every kind but text, comment and element, is made empty, and empty
        // nodes are still appended in place.
        if (kind == CX2Element::Comment && !ReadConditionalComment(node->GetText()))
            node->SetKind(CX2Element::Empty);
        else if (kind != CX2Element::Text && kind != CX2Element::Comment && kind != CX2Element::Element)
            node->SetKind(CX2Element::Empty);
        if (node->GetKind() != CX2Element::Element)
        {
            target.AppendChild(std::move(node));
            continue;
        }
        auto found = ImportElementNames().constFind(node->GetName());
        // What the page's own style or code holds is no text of the page.
        if (found == ImportElementNames().constEnd() &&
            (node->GetName() == QLatin1String("style") || IsDangerousContentElement(node->GetName())))
        {
            node->SetKind(CX2Element::Empty);
            target.AppendChild(std::move(node));
            continue;
        }
        if (found == ImportElementNames().constEnd() && TakeStandInForm(*node))
            found = ImportElementNames().constFind(node->GetName());
        if (found == ImportElementNames().constEnd())
        {
            AppendImportNodes(node->TakeChildren(), target);
            continue;
        }
        // Only a rename has an old name to pass on: a heading becomes "p", and AddImpliedLook gets
        // "h2", say, to give it that heading's look.
        if (*found != node->GetName())
        {
            const QString oldName = node->GetName();
            node->SetName(*found);
            // The page's heading keeps the look a browser gives it and the page's own class:
            // the newsletter's heading styles are for the editor's headings.
            if (*found == QLatin1String("p"))
                AddImpliedLook(*node, oldName);
        }
        CX2Element& kept = *target.AppendChild(std::move(node));
        AppendImportNodes(kept.TakeChildren(), kept);
    }
}
} // namespace

void KeepLookOfUnknownElements(CX2Element& node)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() != CX2Element::Element)
            continue;
        const QString name = child.GetName();
        if (!IsAllowedContentElement(name) && !IsDangerousContentElement(name))
            TakeStandInForm(child);
        KeepLookOfUnknownElements(child);
    }
}

QString ImportedElementName(const QString& name)
{
    return ImportElementNames().value(name);
}

void NormalizeImportElements(CX2Element& root)
{
    AppendImportNodes(root.TakeChildren(), root);
}

void MakeLinksAbsolute(CX2Element& node, const QString& base)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() != CX2Element::Element)
            continue;
        CX2Attribute* href =
            child.GetName() == QLatin1String("a") ? child.FindAttribute(QStringLiteral("href")) : nullptr;
        const QString link = href ? DecodeCharacterReferences(href->GetValue()).trimmed() : QString();
        // A link is left alone when blank, an anchor ("#top"), a template field, or an address
        // with any scheme ("mailto:", "https:"). "//host/x" has no scheme and takes the base's.
        if (!link.isEmpty() && !link.startsWith(u'#') && !IsTemplateField(link) &&
            QUrl(link, QUrl::TolerantMode).scheme().isEmpty())
        {
            const QUrl whole = ResolveWebAddress(link, base);
            // The whole address is written only when it has a host, HTML-escaped, as the attribute
            // is read back through DecodeCharacterReferences.
            if (!whole.host().isEmpty())
                href->SetValue(whole.toString(QUrl::FullyEncoded).toHtmlEscaped());
        }
        MakeLinksAbsolute(child, base);
    }
}
