#include "webimport/ResponsivePictures.h"

#include "ndb/NdbImageResource.h"
#include "webimport/PageStyleRules.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace
{
// The newsletter's width: a wider picture is shown smaller.
constexpr int NewsletterWidth = 600;

// One picture of a srcset: its width ("600w") or its density ("2x", 1 when it names neither).
struct SrcsetCandidate
{
    QString address;
    std::optional<int> width;
    double density{1};
};

bool IsSrcsetBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// The descriptors after a candidate's address, up to the comma that ends the candidate; a comma
// in parentheses does not.
QStringList ReadDescriptors(const QString& srcset, qsizetype& at)
{
    QStringList descriptors;
    QString current;
    bool inParentheses = false;
    for (; at < srcset.size(); ++at)
    {
        const QChar c = srcset[at];
        if (!inParentheses && (IsSrcsetBlank(c) || c == u','))
        {
            if (!current.isEmpty())
                descriptors.append(std::exchange(current, QString()));
            if (c == u',')
            {
                ++at;
                break;
            }
            continue;
        }
        if (c == u'(' || c == u')')
            inParentheses = c == u'(';
        current += c;
    }
    if (!current.isEmpty())
        descriptors.append(current);
    return descriptors;
}

// None for a candidate whose descriptors a browser does not read: it passes over it.
std::optional<SrcsetCandidate> ReadCandidate(const QString& address, const QStringList& descriptors)
{
    SrcsetCandidate candidate{address, std::nullopt, 1};
    bool hasDensity = false;
    for (const QString& descriptor : descriptors)
    {
        bool read = false;
        const QStringView number = QStringView(descriptor).chopped(1);
        if (candidate.width || hasDensity)
            return std::nullopt;
        if (descriptor.endsWith(u'w'))
            candidate.width = number.toInt(&read);
        else if (descriptor.endsWith(u'x'))
            candidate.density = number.toDouble(&read);
        hasDensity = descriptor.endsWith(u'x');
        if (!read || (candidate.width && *candidate.width <= 0) || candidate.density < 0)
            return std::nullopt;
    }
    return candidate;
}

// The candidates as a browser reads them: an address runs to the next blank, so it may hold a
// comma ("w_300,h_200/hero.png"); commas at its end end the candidate.
std::vector<SrcsetCandidate> ReadSrcset(const QString& srcset)
{
    std::vector<SrcsetCandidate> candidates;
    qsizetype at = 0;
    for (;;)
    {
        while (at < srcset.size() && (IsSrcsetBlank(srcset[at]) || srcset[at] == u','))
            ++at;
        if (at >= srcset.size())
            return candidates;
        const qsizetype start = at;
        while (at < srcset.size() && !IsSrcsetBlank(srcset[at]))
            ++at;
        QString address = srcset.mid(start, at - start);
        QStringList descriptors;
        if (address.endsWith(u','))
        {
            while (address.endsWith(u','))
                address.chop(1);
        }
        else
            descriptors = ReadDescriptors(srcset, at);
        if (const std::optional<SrcsetCandidate> candidate = ReadCandidate(address, descriptors))
            candidates.push_back(*candidate);
    }
}

// The candidate the newsletter shows: by width the widest that fits the newsletter, or the
// narrowest where none fits; by density the one for a plain screen, or the lowest. None for a
// set without a readable candidate.
std::optional<QString> ChosenAddress(const QString& markupSrcset)
{
    const std::vector<SrcsetCandidate> candidates = ReadSrcset(DecodeCharacterReferences(markupSrcset));
    if (candidates.empty())
        return std::nullopt;
    std::optional<SrcsetCandidate> fitting;
    std::optional<SrcsetCandidate> narrowest;
    for (const SrcsetCandidate& candidate : candidates)
    {
        if (!candidate.width)
            continue;
        if (*candidate.width <= NewsletterWidth && (!fitting || *candidate.width > *fitting->width))
            fitting = candidate;
        if (!narrowest || *candidate.width < *narrowest->width)
            narrowest = candidate;
    }
    if (narrowest)
        return (fitting ? fitting : narrowest)->address;
    const auto plain = std::find_if(candidates.begin(), candidates.end(),
                                    [](const SrcsetCandidate& candidate) { return candidate.density == 1; });
    if (plain != candidates.end())
        return plain->address;
    return std::min_element(candidates.begin(), candidates.end(),
                            [](const SrcsetCandidate& a, const SrcsetCandidate& b)
                            { return a.density < b.density; })
        ->address;
}

QString DecodedAttribute(const CX2Element& element, const QString& name)
{
    return DecodeCharacterReferences(element.GetAttributeValue(name)).trimmed();
}

// The first source before the image that a desktop browser takes: of no media or of media its
// window meets, of a type the program reads, with a candidate it can read.
std::optional<QString> AddressOfPictureSources(const CX2Element& picture, const CX2Element& image)
{
    for (int i = 0; i < picture.GetChildCount() && picture.GetChild(i) != &image; ++i)
    {
        const CX2Element& source = *picture.GetChild(i);
        if (!IsTagNamed(&source, QStringLiteral("source")) ||
            !MediaListHolds(DecodedAttribute(source, QStringLiteral("media"))))
            continue;
        const QString type = DecodedAttribute(source, QStringLiteral("type"));
        if (!type.isEmpty() && !ndb::IsReadPictureType(type))
            continue;
        if (std::optional<QString> address =
                ChosenAddress(source.GetAttributeValue(QStringLiteral("srcset"))))
            return address;
    }
    return std::nullopt;
}

// The address an image without a src shows, as a browser picks it: its picture's sources first,
// then its own set; else what a lazy-loading script would have set.
std::optional<QString> AddressOfUnsourcedImage(const CX2Element& image, const CX2Element& parent)
{
    if (IsTagNamed(&parent, QStringLiteral("picture")))
        if (std::optional<QString> address = AddressOfPictureSources(parent, image))
            return address;
    if (std::optional<QString> address = ChosenAddress(image.GetAttributeValue(QStringLiteral("srcset"))))
        return address;
    if (const QString lazy = DecodedAttribute(image, QStringLiteral("data-src")); !lazy.isEmpty())
        return lazy;
    return ChosenAddress(image.GetAttributeValue(QStringLiteral("data-srcset")));
}
} // namespace

void GiveSourcesToResponsivePictures(CX2Element& node)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() != CX2Element::Element)
            continue;
        if (IsTagNamed(&child, QStringLiteral("img")) &&
            DecodedAttribute(child, QStringLiteral("src")).isEmpty())
            if (const std::optional<QString> address = AddressOfUnsourcedImage(child, node))
                child.SetAttribute(QStringLiteral("src"), address->toHtmlEscaped());
        GiveSourcesToResponsivePictures(child);
    }
}
