// How a pipeline renders (see GreRenderContext.h).
#include "gre/GrePipeline.h"
#include "gre/GreProject.h"

#include <QPainter>

#include <algorithm>
#include <type_traits>

namespace gre
{
static_assert(std::is_same_v<GreImageMap, CGreProject::ImageMap>,
              "renders take a project's images as they are");

bool CGrePipeline::Render(const GreImageMap* images, const CGreImage& source, CGreImage& target)
{
    CGreRenderContext context(target, source, images);
    QSize size = m_size;
    if (m_sizeMode == SizeModeLayer)
        if (const CGreLayerBase* sizeLayer = GetSizeLayer())
            size = sizeLayer->GetRotatedExtent(context);
    const QSize canvas(std::max(size.width(), 1), std::max(size.height(), 1));
    // A picture too large to draw at its size is drawn smaller as a whole, its shape kept, rather
    // than cut or squeezed along one side.
    const double scale = std::min(1.0, double(MaxRenderSide) / std::max(canvas.width(), canvas.height()));
    size = scale < 1
               ? QSize(std::max(int(canvas.width() * scale), 1), std::max(int(canvas.height() * scale), 1))
               : canvas;
    context.SetCanvas(canvas, scale);
    if (target.GetSize() != size && !target.Create(size))
        return true;

    {
        // The background replaces what a reused target held, so that a translucent background
        // gives the same picture on every render.
        QPainter painter(&target.GetBitmap());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgba(m_background.GetValue()));
    }
    context.StartPass();
    m_rootGroup.Prepare(context);
    context.StartPass();
    m_rootGroup.Composite(context);
    return true;
}
} // namespace gre
