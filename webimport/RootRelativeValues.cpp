#include "webimport/RootRelativeValues.h"

#include "x2/CssReader.h"
#include "x2/X2CssParser.h"
#include "x2/X2Element.h"

#include <QRegularExpression>

#include <optional>

namespace
{
constexpr double BrowserFontPixels = 16;
// Custom properties that name each other stop resolving after this many steps.
constexpr int MaxVariableDepth = 8;

bool IsCustomProperty(const QString& name)
{
    return name.startsWith(QLatin1String("--"));
}

bool ResolveVariables(QString& value, const QHash<QString, QString>& variables, int depth)
{
    if (depth > MaxVariableDepth)
        return false;
    for (qsizetype at = value.indexOf(QLatin1String("var("), 0, Qt::CaseInsensitive); at >= 0;
         at = value.indexOf(QLatin1String("var("), at, Qt::CaseInsensitive))
    {
        // A var() the end of the value leaves open runs to it.
        qsizetype close = CssClosingParenthesis(value, at + 3);
        if (close < 0)
            close = value.size();
        const QString inside = value.mid(at + 4, close - at - 4);
        const qsizetype comma = inside.indexOf(u',');
        const QString name = (comma < 0 ? inside : inside.left(comma)).trimmed().toLower();
        QString replacement;
        if (variables.contains(name))
            replacement = variables.value(name);
        else if (comma >= 0)
            replacement = inside.mid(comma + 1).trimmed();
        else
            return false;
        if (!ResolveVariables(replacement, variables, depth + 1))
            return false;
        value.replace(at, close + 1 - at, replacement);
        at += replacement.size();
    }
    return true;
}

QString PixelsText(double pixels)
{
    return QString::number(pixels, 'g', 6) + QLatin1String("px");
}

// A font size in pixels, against the parent's; none for what is not a size.
std::optional<double> FontSizePixels(const QString& value, double parentPixels)
{
    static const QHash<QString, double> keywords{{"xx-small", 9}, {"x-small", 10}, {"small", 13},
                                                 {"medium", 16},  {"large", 18},   {"x-large", 24},
                                                 {"xx-large", 32}};
    static const QRegularExpression length(QStringLiteral("^([0-9]*\\.?[0-9]+)(px|pt|%|em|rem)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString text = value.trimmed().toLower();
    if (keywords.contains(text))
        return keywords.value(text);
    const QRegularExpressionMatch match = length.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double number = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    if (unit == QLatin1String("px"))
        return number;
    if (unit == QLatin1String("pt"))
        return number * 4 / 3;
    if (unit == QLatin1String("%"))
        return parentPixels * number / 100;
    return (unit == QLatin1String("rem") ? BrowserFontPixels : parentPixels) * number;
}

bool IsRelativeFontSize(const QString& value)
{
    static const QRegularExpression relative(QStringLiteral("^[0-9]*\\.?[0-9]+(%|em)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return relative.match(value.trimmed()).hasMatch();
}

// What a browser's style for pages of quirks mode gives a table.
void AddQuirksTableLook(CX2StyleSheet& style)
{
    static const std::pair<const char*, const char*> look[] = {
        {"font-size", "medium"},    {"font-weight", "normal"}, {"font-style", "normal"},
        {"font-variant", "normal"}, {"line-height", "normal"}, {"white-space", "normal"},
        {"text-align", "start"}};
    QString unused;
    if (style.GetPropertyValue(100, unused)) // the font shorthand sets them all
        return;
    for (const auto& [name, value] : look)
    {
        bool set = false;
        for (int i = 0; i < style.GetDeclarationCount() && !set; ++i)
            set = style.GetDeclaration(i).name == QLatin1String(name);
        if (!set)
            style.SetPropertyByName(QLatin1String(name), QLatin1String(value));
    }
}

class CRootRelativeResolver
{
public:
    explicit CRootRelativeResolver(DocumentMode mode) : m_mode(mode) {}

    void Visit(CX2Element& node, QHash<QString, QString> variables, int depth)
    {
        if (node.GetKind() == CX2Element::Element)
            ResolveElement(node, variables, depth);
        for (int i = 0; i < node.GetChildCount(); ++i)
            Visit(*node.GetChild(i), variables, node.GetKind() == CX2Element::Element ? depth + 1 : depth);
    }

    RootValues Root() const { return m_root; }

private:
    void ResolveElement(CX2Element& element, QHash<QString, QString>& variables, int depth)
    {
        const QString written = element.GetAttributeValue(QStringLiteral("style"));
        const bool isRoot = depth == 0 && element.GetName() == QLatin1String("html");
        const bool isBody = depth == 1 && element.GetName() == QLatin1String("body");
        const bool quirksTable =
            m_mode == DocumentMode::Quirks && element.GetName() == QLatin1String("table");
        if (!quirksTable && !written.contains(QLatin1String("--")) &&
            !written.contains(QLatin1String("var("), Qt::CaseInsensitive) &&
            !written.contains(QLatin1String("rem"), Qt::CaseInsensitive) && !isRoot && !isBody)
            return;
        CX2StyleSheet style;
        CX2CssParser().ParseDeclarations(written, style);
        for (int i = 0; i < style.GetDeclarationCount(); ++i)
        {
            CX2CssDeclaration declaration = style.GetDeclaration(i);
            if (IsCustomProperty(declaration.name) && ResolveVariables(declaration.value, variables, 0))
                variables.insert(declaration.name, declaration.value);
        }
        CX2StyleSheet resolved;
        for (int i = 0; i < style.GetDeclarationCount(); ++i)
        {
            CX2CssDeclaration declaration = style.GetDeclaration(i);
            if (IsCustomProperty(declaration.name) ||
                !ResolveRootRelativeValue(declaration.value, variables, m_root.fontPixels))
                continue;
            if (declaration.name == QLatin1String("font-size") &&
                (isRoot || (isBody && IsRelativeFontSize(declaration.value))))
            {
                const std::optional<double> pixels =
                    FontSizePixels(declaration.value, isRoot ? BrowserFontPixels : m_root.fontPixels);
                if (pixels)
                {
                    declaration.value = PixelsText(*pixels);
                    if (isRoot)
                        m_root.fontPixels = *pixels;
                }
            }
            resolved.SetDeclaration(declaration);
        }
        if (isRoot)
            m_root.variables = variables;
        if (quirksTable)
            AddQuirksTableLook(resolved);
        const QString text = resolved.FormatDeclarations(true);
        if (text.isEmpty())
            element.RemoveAttribute(element.FindAttribute(QStringLiteral("style")));
        else if (text != written)
            element.SetAttribute(QStringLiteral("style"), text);
    }

    const DocumentMode m_mode;
    RootValues m_root;
};
} // namespace

bool ResolveRootRelativeValue(QString& value, const QHash<QString, QString>& variables, double rootPixels)
{
    if (!ResolveVariables(value, variables, 0))
        return false;
    if (!value.contains(QLatin1String("rem"), Qt::CaseInsensitive))
        return true;
    static const QRegularExpression rem(QStringLiteral("(?<![\\w.-])(-?[0-9]*\\.?[0-9]+)rem\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString resolved;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& match : rem.globalMatch(value))
    {
        resolved += value.mid(last, match.capturedStart() - last);
        resolved += PixelsText(match.captured(1).toDouble() * rootPixels);
        last = match.capturedEnd();
    }
    value = resolved + value.mid(last);
    return true;
}

RootValues ResolveRootRelativeValues(CX2Element& root, DocumentMode mode)
{
    CRootRelativeResolver resolver(mode);
    resolver.Visit(root, {}, 0);
    return resolver.Root();
}
