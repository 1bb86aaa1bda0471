#pragma once

#include <QString>

// A window text as it shows: an "&" marks the key of the control and is not drawn, "&&" is drawn
// as one "&".
inline QString WithoutKeyMarks(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'&' && ++i >= text.size())
            break;
        shown += text[i];
    }
    return shown;
}
