#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The pictures of the template library, drawn rather than copied from anywhere: the art behind
// each template's banner and its illustration, and the pictures of the gallery page.
namespace TemplatePictures
{
// The gallery page's pictures and the templates' thumbnails have this many device pixels to each
// CSS pixel of the page, so that they stay sharp on a screen at up to twice the size.
constexpr int PixelRatio = 2;
// A thumbnail's size on the gallery page, in CSS pixels.
inline const QSize ThumbnailSize(202, 254);

// Art of a kind ("harbour", "meadow", "market", "club") in the template's two colours.
QImage Banner(const QString& kind, const QColor& dark, const QColor& light, const QSize& size);
QImage Illustration(const QString& kind, const QColor& dark, const QColor& light, const QSize& size);

// The gallery page's pictures: the bar behind its top, the frame of the selected cell (enabled
// and disabled), the badge of new templates and the thumbnail of a template without its own.
QImage GalleryBar();
QImage SelectionFrame(const QColor& colour);
QImage NewBadge(const QString& text);
QImage DefaultThumbnail();
} // namespace TemplatePictures
