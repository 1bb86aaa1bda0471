// Parses arbitrary bytes as a pasted fragment and cleans it up for a newsletter, twice. Images
// are "fetched" from memory: nothing is read from disk or the network, but every image and
// background path of the clean-up runs. What a clean-up leaves is elements, text and conditional
// comments only, with no script, embedded object or style, and, parsed again, nothing the content
// allow-list refuses: no element or attribute outside it, no handler, no address or CSS that runs
// or loads code.
#include "ndb/NdbNewsletter.h"
#include "tests/support/ActiveContentOracle.h"
#include "x2/ConditionalComment.h"
#include "x2/PasteCleanup.h"
#include "x2/X2Validator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// A reference of even length yields a picture, one of odd length none, so both roads are taken.
std::unique_ptr<ndb::CNdbResource> FetchFromMemory(const QString& reference, const QString&)
{
    if (reference.size() % 2 != 0)
        return nullptr;
    auto resource = std::make_unique<ndb::CNdbResource>();
    const QString fileName =
        reference.mid(reference.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(".png");
    resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(QStringLiteral("img/") + fileName));
    resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(fileName));
    resource->SetPayload(QByteArrayLiteral("\x89PNG"));
    return resource;
}

// The paste keeps elements, text and Outlook's conditional comments only (the oracle judges what
// they hold), and none of the elements it deletes with their content. A comment the content
// filter took out stays in the tree as an empty node, which writes nothing.
void CheckPasteElements(const CX2Element& parent)
{
    static const QStringList removed = {QStringLiteral("embed"),    QStringLiteral("iframe"),
                                        QStringLiteral("noscript"), QStringLiteral("object"),
                                        QStringLiteral("script"),   QStringLiteral("style")};
    for (int i = 0; i < parent.GetChildCount(); ++i)
    {
        const CX2Element& node = *parent.GetChild(i);
        if (node.GetKind() == CX2Element::Text || node.GetKind() == CX2Element::Empty ||
            (node.GetKind() == CX2Element::Comment && ReadConditionalComment(node.GetText())))
            continue;
        if (node.GetKind() != CX2Element::Element || removed.contains(node.GetName()))
            std::abort();
        CheckPasteElements(node);
    }
}

QString Clean(const QString& html, ndb::CNdbNewsletter& newsletter)
{
    CX2Validator document;
    document.ParseHtml(html);
    PasteContext context;
    context.newsletter = &newsletter;
    context.fetchImage = FetchFromMemory;
    CleanPastedHtml(QStringLiteral("file:///nowhere/"), document, context);
    CheckPasteElements(document.GetRoot());
    QString written;
    document.WriteHtml(written);
    // The allow-list as oracle, judged anew on the written text: what a browser would parse.
    if (!ActiveContentOracle::Findings(written).isEmpty())
        std::abort();
    return written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ndb::CNdbNewsletter newsletter;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Clean(Clean(text, newsletter), newsletter);
    return 0;
}
