#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// The bytes of the picture in a format Qt writes (PNG, JPEG and the rest), as a page or a
// newsletter names pictures.
inline QByteArray EncodedPicture(const QImage& picture, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

inline QByteArray PngBytes(const QImage& picture)
{
    return EncodedPicture(picture);
}

// The bytes of a PNG picture of one colour.
inline QByteArray PngBytes(int width, int height, const QColor& color)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(color);
    return PngBytes(picture);
}
