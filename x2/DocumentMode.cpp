#include "x2/DocumentMode.h"

#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace
{
// The public types of the old HTML versions and editors that browsers still show as the pages
// of their time were shown, by their beginnings in lower case.
const char* const QuirksPublicTypes[] = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
};
// Whole public types that are read in quirks mode.
const char* const QuirksPublicTypeNames[] = {"-//w3o//dtd w3 html strict 3.0//en//",
                                             "-/w3c/dtd html 4.0 transitional/en", "html"};
// HTML 4.01's transitional types are read in quirks mode only when they name no system type.
const char* const QuirksWithoutSystemType[] = {"-//w3c//dtd html 4.01 frameset//",
                                               "-//w3c//dtd html 4.01 transitional//"};
const char QuirksSystemType[] = "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd";

bool StartsWithAny(const QString& text, const auto& beginnings)
{
    return std::any_of(std::begin(beginnings), std::end(beginnings),
                       [&text](const char* beginning) { return text.startsWith(QLatin1String(beginning)); });
}

bool IsAnyOf(const QString& text, const auto& names)
{
    return std::any_of(std::begin(names), std::end(names),
                       [&text](const char* name) { return text == QLatin1String(name); });
}

// A quoted type without its quotes; none where the document type names none.
std::optional<QString> QuotedType(const QRegularExpressionMatch& match, int group)
{
    if (!match.hasCaptured(group))
        return std::nullopt;
    return match.captured(group).mid(1).chopped(1);
}

DocumentMode ModeOfDocumentType(const QString& text)
{
    // "!DOCTYPE html PUBLIC "public type" "system type"", with either type's keyword; what a
    // browser takes for a broken document type puts it in quirks mode.
    static const QRegularExpression documentType(
        QStringLiteral("^!doctype\\s*(\\S+)\\s*(?:(public|system)\\s*(\"[^\"]*\"|'[^']*')\\s*"
                       "(\"[^\"]*\"|'[^']*')?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = documentType.match(text);
    if (!match.hasMatch() || AsciiLower(match.captured(1)) != QLatin1String("html"))
        return DocumentMode::Quirks;
    const bool isPublic = AsciiLower(match.captured(2)) == QLatin1String("public");
    const QString publicType = isPublic ? AsciiLower(QuotedType(match, 3).value_or(QString())) : QString();
    const std::optional<QString> systemType = QuotedType(match, isPublic ? 4 : 3);
    const bool quirks = StartsWithAny(publicType, QuirksPublicTypes) ||
                        IsAnyOf(publicType, QuirksPublicTypeNames) ||
                        (!systemType && StartsWithAny(publicType, QuirksWithoutSystemType)) ||
                        (systemType && AsciiLower(*systemType) == QLatin1String(QuirksSystemType));
    return quirks ? DocumentMode::Quirks : DocumentMode::Standards;
}

bool IsDocumentType(const CX2Element& node)
{
    return node.GetKind() == CX2Element::Doctype &&
           AsciiLower(node.GetText().left(8)) == QLatin1String("!doctype");
}

// What a browser reads before the document type as comments: comments, an XML declaration, a
// server block and what is left of a conditional comment, and blanks.
bool StandsBeforeDocumentType(const CX2Element& node)
{
    switch (node.GetKind())
    {
    case CX2Element::Comment:
    case CX2Element::XmlDeclaration:
    case CX2Element::PhpBlock:
    case CX2Element::Doctype:
        return true;
    case CX2Element::Text:
        return node.GetText().trimmed().isEmpty();
    default:
        return false;
    }
}
} // namespace

DocumentMode DocumentModeOf(const CX2Element& root)
{
    for (int i = 0; i < root.GetChildCount(); ++i)
    {
        const CX2Element& node = *root.GetChild(i);
        if (IsDocumentType(node))
            return ModeOfDocumentType(node.GetText());
        if (!StandsBeforeDocumentType(node))
            return DocumentMode::Quirks;
    }
    return DocumentMode::Quirks;
}
