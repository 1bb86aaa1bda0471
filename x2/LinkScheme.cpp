/*
 * Finds an address's scheme the way browsers read it and, from that scheme, whether a markup
 * value's link is a web page the tracker may redirect.
 */
#include "x2/LinkScheme.h"

#include "x2/X2TextHelpers.h"

#include <QRegularExpression>

QString LinkScheme(const QString& address)
{
    QString text = address;
    text.remove(QRegularExpression(QStringLiteral("[\\t\\n\\r]")));
    qsizetype start = 0;
    // Code points 0x20 and below (blanks and control characters) are skipped only at the front.
    while (start < text.size() && text.at(start).unicode() <= 0x20)
        ++start;
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const QRegularExpressionMatch match = scheme.match(QStringView(text).mid(start));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

bool IsTrackableLink(const QString& markupValue)
{
    const QString scheme = LinkScheme(DecodeCharacterReferences(markupValue));
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
