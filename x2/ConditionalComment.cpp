#include "x2/ConditionalComment.h"

#include <QRegularExpression>

std::optional<ConditionalComment> ReadConditionalComment(const QString& text)
{
    static const QRegularExpression condition(QStringLiteral("^\\[if [a-z0-9 !()|&.]{1,60}\\]>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ending(QStringLiteral("<!\\[endif\\]$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch opened = condition.match(text);
    const QRegularExpressionMatch closed = ending.match(text);
    if (opened.hasMatch() && text.size() == opened.capturedEnd() + 2 && text.endsWith(QLatin1String("<!")))
        return ConditionalComment{text, QString(), QString()};
    if (!closed.hasMatch())
        return std::nullopt;
    if (closed.capturedStart() == 0)
        return ConditionalComment{QString(), QString(), text};
    if (!opened.hasMatch() || opened.capturedEnd() > closed.capturedStart())
        return std::nullopt;
    return ConditionalComment{opened.captured(),
                              text.mid(opened.capturedEnd(), closed.capturedStart() - opened.capturedEnd()),
                              closed.captured()};
}
