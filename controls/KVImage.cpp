#include "controls/KVImage.h"

#include "platform/core/AppStrings.h"
#include "platform/ui/ResourceModule.h"

#include <QHash>
#include <QMutex>

namespace
{
// A picture of the resources: whether the module has it, and the picture, null when it cannot be
// decoded.
struct ResourcePicture
{
    bool found = false;
    QImage image;
};

ResourcePicture DecodeResourcePicture(UINT id)
{
    ResourcePicture picture;
    QByteArray bytes;
    // A BITMAP wins over a PNG of the same id, even one that cannot be read.
    if (ResourceModule::Exists(QStringLiteral("BITMAP"), id))
    {
        picture.found = true;
        ResourceModule::Load(QStringLiteral("BITMAP"), id, &bytes);
    }
    else
        picture.found = ResourceModule::Load(QStringLiteral("PNG"), id, &bytes) && !bytes.isEmpty();
    const Gdiplus::Bitmap bitmap(bytes);
    if (picture.found && bitmap.GetLastStatus() == Gdiplus::Ok)
        picture.image = bitmap.Image();
    return picture;
}

// Toolbars and lists draw the same small pictures on many buttons and rows: each is decoded once
// per resource module and shared. Large pictures (the splash, banners) are shown once and not kept.
ResourcePicture ResourcePictureOf(UINT id)
{
    constexpr qsizetype MaxKeptBytes = 64 * 1024;
    static QMutex mutex;
    static QHash<QString, ResourcePicture> kept;
    const QString key = GetResourceRoot() + QString::number(id);
    QMutexLocker locker(&mutex);
    if (const auto found = kept.constFind(key); found != kept.cend())
        return *found;
    locker.unlock();
    ResourcePicture picture = DecodeResourcePicture(id);
    locker.relock();
    if (picture.image.sizeInBytes() <= MaxKeptBytes)
        kept.insert(key, picture);
    return picture;
}
} // namespace

CKVImage::~CKVImage() = default;

bool CKVImage::LoadFromResource(UINT id)
{
    m_bitmap.reset();
    const ResourcePicture picture = ResourcePictureOf(id);
    if (!picture.found)
        return false;
    if (!picture.image.isNull())
        m_bitmap = std::make_unique<Gdiplus::Bitmap>(picture.image);
    return true;
}

bool CKVImage::CreateBlank(int width, int height)
{
    m_bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
    if (m_bitmap->GetLastStatus() == Gdiplus::OutOfMemory)
    {
        m_bitmap.reset();
        return false;
    }
    return true;
}

bool CKVImage::HasImage() const
{
    return m_bitmap && m_bitmap->GetWidth() > 0 && m_bitmap->GetHeight() > 0;
}

int CKVImage::GetWidth() const
{
    return m_bitmap ? int(m_bitmap->GetWidth()) : 0;
}

int CKVImage::GetHeight() const
{
    return m_bitmap ? int(m_bitmap->GetHeight()) : 0;
}

void CKVImage::Draw(Gdiplus::Graphics& graphics, int x, int y) const
{
    if (m_bitmap)
        graphics.DrawImage(m_bitmap.get(), x, y);
}

void CKVImage::DrawStretched(Gdiplus::Graphics& graphics, const CRect& destination, const CRect& source) const
{
    if (!m_bitmap)
        return;
    using Gdiplus::REAL;
    const Gdiplus::RectF target(REAL(destination.left), REAL(destination.top), REAL(destination.Width()),
                                REAL(destination.Height()));
    graphics.DrawImage(m_bitmap.get(), target, REAL(source.left), REAL(source.top), REAL(source.Width()),
                       REAL(source.Height()), Gdiplus::UnitPixel);
}

void CKVImage::DrawWithRepeatedLastColumn(Gdiplus::Graphics& graphics, int x, int y, int totalWidth) const
{
    if (!m_bitmap)
        return;
    Draw(graphics, x, y);
    const int w = GetWidth();
    const int h = GetHeight();
    for (int c = w; c < totalWidth; ++c)
        DrawStretched(graphics, CRect(x + c, y, x + c + 1, y + h), CRect(w - 1, 0, w, h));
}
