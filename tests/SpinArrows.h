#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// The pixels of a spinner's arrow colour in the part of its picture.
inline int SpinArrowPixels(const QImage& picture, const QRect& part)
{
    int count = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            count += picture.pixelColor(x, y) == QColor(0x2E, 0x4A, 0x66) ? 1 : 0;
    return count;
}
