#include "webimport/ResponsivePictures.h"

#include "base/TextHelpers.h"
#include "ndb/NdbImageResource.h"
#include "webimport/PageStyleRules.h"
#include "x2/CssProperties.h"
#include "x2/CssWriter.h"
#include "x2/MediaQuery.h"
#include "x2/X2CssParser.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QStringList>

#include <algorithm>
#include <memory>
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

// A source a browser reads: of a type the program reads, with a candidate it can read.
std::optional<QString> AddressOfSource(const CX2Element& source)
{
    const QString type = DecodedAttribute(source, QStringLiteral("type"));
    if (!type.isEmpty() && !ndb::IsReadPictureType(type))
        return std::nullopt;
    return ChosenAddress(source.GetAttributeValue(QStringLiteral("srcset")));
}

// A source of a type for every window ("image/webp") offers the image's own picture in another
// format, which mail programs such as Outlook do not show: the image's own src is the choice.
bool IsFormatChoice(const CX2Element& source)
{
    return !DecodedAttribute(source, QStringLiteral("type")).isEmpty() &&
           DecodedAttribute(source, QStringLiteral("media")).isEmpty();
}

// The sources before the image that choose by the window: of those that choose only a format, none
// where the image has its own src.
std::vector<const CX2Element*> SourcesBefore(const CX2Element& picture, const CX2Element& image)
{
    const bool ownSource = !DecodedAttribute(image, QStringLiteral("src")).isEmpty();
    std::vector<const CX2Element*> sources;
    for (int i = 0; i < picture.GetChildCount() && picture.GetChild(i) != &image; ++i)
    {
        if (IsTagNamed(picture.GetChild(i), QStringLiteral("source")) &&
            !(ownSource && IsFormatChoice(*picture.GetChild(i))))
            sources.push_back(picture.GetChild(i));
    }
    return sources;
}

// The first source before the image that a desktop browser takes: of no media or of media its
// window meets, that it reads.
const CX2Element* DesktopSource(const std::vector<const CX2Element*>& sources)
{
    for (const CX2Element* source : sources)
    {
        if (MediaListHolds(DecodedAttribute(*source, QStringLiteral("media"))) && AddressOfSource(*source))
            return source;
    }
    return nullptr;
}

// The address an image without a src shows, as a browser picks it: its picture's sources first,
// then its own set; else what a lazy-loading script would have set.
std::optional<QString> AddressOfUnsourcedImage(const CX2Element& image, const CX2Element* desktopSource)
{
    if (desktopSource)
        return AddressOfSource(*desktopSource);
    if (std::optional<QString> address = ChosenAddress(image.GetAttributeValue(QStringLiteral("srcset"))))
        return address;
    if (const QString lazy = DecodedAttribute(image, QStringLiteral("data-src")); !lazy.isEmpty())
        return lazy;
    return ChosenAddress(image.GetAttributeValue(QStringLiteral("data-srcset")));
}

// A media list the head may carry: one whose every query reads.
bool IsReadMediaList(const CX2CssAtRule& media)
{
    return !media.media.empty() && std::all_of(media.media.begin(), media.media.end(),
                                               [](const CX2MediaQuery& query) { return query.readable; });
}

// The rule of the head that gives the class's elements the display where the media holds.
CX2StyleSheet DisplayRule(const QString& className, const CX2CssAtRule& media, const QString& display)
{
    CX2StyleSheet rule(u'.' + className);
    rule.SetEnclosingAtRules({media});
    rule.SetDeclaration({CssPropertyIdFromName(QStringLiteral("display")), display, QString(), true});
    return rule;
}

// How the image shows in the page: its own display, or an image's.
QString ShownDisplay(const CX2Element& image)
{
    CX2StyleSheet style;
    CX2CssParser().ParseDeclarations(DecodedAttribute(image, QStringLiteral("style")), style);
    for (int i = style.GetDeclarationCount() - 1; i >= 0; --i)
    {
        const CX2CssDeclaration& declaration = style.GetDeclaration(i);
        if (declaration.name == QLatin1String("display"))
        {
            const QString value = declaration.value.trimmed().toLower();
            const bool keyword =
                !value.isEmpty() && std::all_of(value.begin(), value.end(),
                                                [](QChar c) { return IsAsciiLetter(c) || c == u'-'; });
            return keyword ? value : QString();
        }
    }
    return QStringLiteral("inline");
}

// The image of a source: the page's image with the source's picture and size, hidden where no rule
// of the head shows it. An id stays the page's image's alone.
std::unique_ptr<CX2Element> ImageOfSource(const CX2Element& image, const CX2Element& source,
                                          const QString& address, const QString& classes)
{
    static const QStringList left{QStringLiteral("src"),         QStringLiteral("srcset"),
                                  QStringLiteral("sizes"),       QStringLiteral("data-src"),
                                  QStringLiteral("data-srcset"), QStringLiteral("id")};
    auto added = std::make_unique<CX2Element>(QStringLiteral("img"));
    added->SetSelfClosing(image.IsSelfClosing());
    for (int i = 0; i < image.GetAttributeCount(); ++i)
    {
        if (!left.contains(image.GetAttribute(i)->GetName()))
            added->AppendAttribute(image.GetAttribute(i)->Clone());
    }
    added->SetAttribute(QStringLiteral("src"), address.toHtmlEscaped());
    for (const QString& size : {QStringLiteral("width"), QStringLiteral("height")})
    {
        if (const CX2Attribute* given = source.FindAttribute(size))
            added->SetAttribute(size, given->GetValue());
    }
    CX2StyleSheet style;
    CX2CssParser().ParseDeclarations(added->GetAttributeValue(QStringLiteral("style")), style);
    style.SetPropertyByName(QStringLiteral("display"), QStringLiteral("none"));
    added->SetAttribute(QStringLiteral("style"), style.FormatDeclarations(true));
    const QString own = image.GetAttributeValue(QStringLiteral("class")).trimmed();
    added->SetAttribute(QStringLiteral("class"), own.isEmpty() ? classes : own + u' ' + classes);
    return added;
}

// The sources before the one the image shows whose media a desktop window does not meet, each
// an image beside the page's that the head's rules swap in where its media holds.
SwappedPicture SwapInOtherSources(CX2Element& picture, CX2Element& image,
                                  const std::vector<const CX2Element*>& sources, int& pictureNumber)
{
    SwappedPicture swapped;
    const QString display = ShownDisplay(image);
    if (display.isEmpty() || display == QLatin1String("none"))
        return swapped;
    const QString group = QStringLiteral("kv-picture-%1").arg(pictureNumber + 1);
    const CX2Element* after = &image;
    for (const CX2Element* source : sources)
    {
        const QString media = DecodedAttribute(*source, QStringLiteral("media")).simplified().toLower();
        const std::optional<QString> address = AddressOfSource(*source);
        const CX2CssAtRule mediaRule = ReadCssAtRule(QLatin1String("@media ") + media);
        if (media.isEmpty() || MediaListHolds(media) || !IsReadMediaList(mediaRule) || !address)
            continue;
        const QString shown = group + u'-' + QString::number(swapped.added.size() + 1);
        auto added = ImageOfSource(image, *source, *address, group + u' ' + shown);
        CX2Element* placed = added.get();
        picture.InsertChildAfter(std::move(added), after);
        after = placed;
        swapped.added.push_back(placed);
        // The earlier source wins where both hold: its rule comes later.
        const CX2StyleSheet hidden = DisplayRule(group, mediaRule, QStringLiteral("none"));
        const CX2StyleSheet shownThere = DisplayRule(shown, mediaRule, display);
        swapped.rules.prepend(WriteCssRules({&hidden, &shownThere}));
    }
    if (swapped.added.empty())
        return swapped;
    ++pictureNumber;
    AddClassName(image, group);
    return swapped;
}

// The image's own src as a source of the media where the desktop source's does not hold; false
// when it holds everywhere, or where one query cannot say where it does not.
bool GiveOwnSourceMedia(const CX2Element& desktopSource, const CX2Element& image, CX2Element& ownSource)
{
    const std::optional<CX2MediaQuery> elsewhere =
        NegatedMediaQuery(ReadMediaQueryList(DecodedAttribute(desktopSource, QStringLiteral("media"))));
    const std::optional<QString> written = elsewhere ? WriteMediaQueries({*elsewhere}) : std::nullopt;
    if (!written)
        return false;
    ownSource.SetAttribute(QStringLiteral("media"), written->toHtmlEscaped());
    ownSource.SetAttribute(QStringLiteral("srcset"), image.GetAttributeValue(QStringLiteral("src")));
    return true;
}

void GiveSources(CX2Element& node, std::vector<SwappedPicture>& swaps, int& pictureNumber)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() != CX2Element::Element)
            continue;
        if (IsTagNamed(&child, QStringLiteral("img")))
        {
            const bool inPicture = IsTagNamed(&node, QStringLiteral("picture"));
            std::vector<const CX2Element*> sources;
            if (inPicture)
                sources = SourcesBefore(node, child);
            const CX2Element* desktopSource = DesktopSource(sources);
            // A browser shows the source a desktop window meets, before the image's own src; that
            // shows where the source's media does not hold, as a source of its own after it.
            CX2Element ownSource(QStringLiteral("source"));
            const bool fallsBack = desktopSource &&
                                   !DecodedAttribute(child, QStringLiteral("src")).isEmpty() &&
                                   GiveOwnSourceMedia(*desktopSource, child, ownSource);
            if (DecodedAttribute(child, QStringLiteral("src")).isEmpty() || desktopSource)
            {
                if (const std::optional<QString> address = AddressOfUnsourcedImage(child, desktopSource))
                    child.SetAttribute(QStringLiteral("src"), address->toHtmlEscaped());
            }
            if (desktopSource)
                sources.erase(std::find(sources.begin(), sources.end(), desktopSource), sources.end());
            if (fallsBack)
                sources.push_back(&ownSource);
            if (!DecodedAttribute(child, QStringLiteral("src")).isEmpty() && !sources.empty())
            {
                SwappedPicture swapped = SwapInOtherSources(node, child, sources, pictureNumber);
                if (!swapped.added.empty())
                {
                    // The images just added are passed over.
                    i = node.IndexOfChild(swapped.added.back());
                    swaps.push_back(std::move(swapped));
                }
                continue;
            }
        }
        GiveSources(child, swaps, pictureNumber);
    }
}
} // namespace

std::vector<SwappedPicture> GiveSourcesToResponsivePictures(CX2Element& node)
{
    std::vector<SwappedPicture> swaps;
    int pictureNumber = 0;
    GiveSources(node, swaps, pictureNumber);
    return swaps;
}
