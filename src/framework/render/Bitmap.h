#pragma once
// Pictures of the user interface. An LBitmap holds a decoded image in straight ARGB, or shows a
// rectangle of its parent's image (a skin part is a region of an atlas). Bitmaps loaded by name
// are shared through one process-wide cache that lets a bitmap go with its last user.
// UI thread only: the cache is not locked.

#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/render/Color.h"
#include "framework/render/Colorizer.h"
#include "framework/render/Geometry.h"
#include "platform/RasterImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace VX
{

class LBitmapData;
struct PictureDecoding;

class LBitmap : public virtual LRefCountedObject
{
public:
    // No image, empty rectangle.
    LBitmap();
    // Loads: "::" and a file name is the "GDIPLUS" resource of that name ("::Btn_Off.png" is
    // BTN_OFF_PNG); any other name is a file path. A failed load leaves no image and an empty
    // rectangle. A resource image is checked here and decoded on another thread meanwhile; the
    // first look at its pixels waits for that, and finds no image when the compressed pixels
    // could not be read.
    LBitmap(const String& name, const String& key);
    ~LBitmap() override;

    // The shared bitmap for a name, its key the name upper-cased; null (nothing cached) when it
    // cannot be loaded.
    static ConstRCPtr<LBitmap> LoadNamed(const String& name);

    // Shows a rectangle of this bitmap without copying pixels; width or height not above 0
    // means all of it. The parent is always the bitmap that owns the image.
    ConstRCPtr<LBitmap> CreateSubBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const;
    // A bitmap with its own copy of this bitmap's rectangle; without an image when the
    // rectangle is not wholly inside the image.
    ConstRCPtr<LBitmap> Clone() const;
    // The image pixel at this bitmap's origin + (x, y); transparent black outside the image.
    Color GetPixel(std::int32_t x, std::int32_t y) const;
    // The locked pixels for reading; a sub-bitmap answers its parent's. Null when there is no
    // image or the rectangle is not wholly inside it.
    ConstRCPtr<LBitmapData> GetData() const;

    // Makers. Sizes not above 0 (or above the image limit) throw.
    static ConstRCPtr<LBitmap> CreateFilledBitmap(const PointT<std::int32_t>& size, const Color& color);
    // Not available: always throws.
    static ConstRCPtr<LBitmap> CreateGradientFilledBitmap(const PointT<std::int32_t>& size, const Color& color,
                                                          const Color& endColor, const PointT<float>& start,
                                                          const PointT<float>& end, bool radial);
    // A solid colouriser's colour, alpha times alphaModifier, over the whole size; a gradient
    // one throws.
    static ConstRCPtr<LBitmap> CreateColorizedBitmap(const ConstRCPtr<LColorizer>& colorizer, float alphaModifier,
                                                     const PointT<std::int32_t>& size);
    // Lays the colouriser's colour over the pixels of the bitmap's rectangle, in place, keeping
    // each pixel's alpha.
    static void ApplyColorizer(const ConstRCPtr<LBitmap>& bitmap, const ConstRCPtr<LColorizer>& colorizer,
                               float alphaModifier);
    // Not available: always throws.
    static void ApplyColorizerWithMask(const ConstRCPtr<LBitmap>& bitmap, const ConstRCPtr<LColorizer>& colorizer,
                                       float alphaModifier, const ConstRCPtr<LBitmap>& mask);
    // The content of a colourised part: a tinted clone of the content or, without content, of
    // the mask; with neither, a filled bitmap of the size. The given bitmaps are not changed.
    static ConstRCPtr<LBitmap> Colorize(const ConstRCPtr<LColorizer>& colorizer, float alphaModifier,
                                        const PointT<std::int32_t>& size, const ConstRCPtr<LBitmap>& content,
                                        const ConstRCPtr<LBitmap>& mask);

    // Drops the cache's reference when only the cache still holds the bitmap.
    VXRESULT ReleaseInternalReferences() override;

    // The rectangle of the image this bitmap shows, in the image's pixels.
    std::int32_t GetX() const { return m_x; }
    std::int32_t GetY() const { return m_y; }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    RectT<std::int32_t> GetRect() const { return {m_x, m_y, m_width, m_height}; }
    const String& GetName() const { return m_name; }
    const String& GetKey() const { return m_key; }
    const ConstRCPtr<LBitmap>& GetParent() const { return m_parent; }

    // Its own image or its parent's, to read; null when neither has one. Pixels are written
    // through an LBitmapData that may write, which counts the change.
    const Platform::RasterImage* GetImage() const;
    // True when there is an image and the rectangle lies wholly inside it; drawing code should
    // draw nothing otherwise.
    bool HasDrawableArea() const;
    // The image's address: the identity renderer caches key on; 0 without an image.
    static std::intptr_t GetHandle(const ConstRCPtr<LBitmap>& bitmap);

    // Where a renderer's picture cache last kept this bitmap: a hint the cache checks.
    std::int32_t& GetCacheHint() const { return m_cacheHint; }
    // Changes of the image's pixels in place so far: a renderer's copy made at another count is
    // stale. A sub-bitmap answers the count of its parent, whose image it shows.
    std::uint32_t GetPixelChangeCount() const { return m_parent ? m_parent->m_pixelChanges : m_pixelChanges; }

    // The named cache, for tests and diagnostics.
    static std::size_t GetNamedCacheCount();
    static bool IsNamedCached(const String& name);

private:
    friend class LBitmapData;

    // The image for a lock; GetImage's, writable.
    Platform::RasterImage* GetLockableImage() const;
    // Counted by a lock that may write, once it ends.
    void NotePixelsChanged();

    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    mutable std::int32_t m_cacheHint = -1;
    std::uint32_t m_pixelChanges = 0; // of the own image; see GetPixelChangeCount
    ConstRCPtr<LBitmap> m_parent;
    String m_name;
    String m_key;
    // Set once the decoding has been waited for.
    mutable std::unique_ptr<Platform::RasterImage> m_image;
    // The resource picture's decoding, while its pixels have not been asked for.
    mutable std::shared_ptr<PictureDecoding> m_decoding;
};

// The locked pixels of a bitmap's rectangle, 32-bit straight ARGB, for texture uploads. The
// image stays locked while this object lives; a lock that may write counts as a change of the
// bitmap's pixels when it ends.
class LBitmapData : public virtual LRefCountedObject
{
public:
    enum LockMode : std::int32_t
    {
        LockMode_Read = 1,
        LockMode_Write = 2,
        LockMode_ReadWrite = 3,
    };

    // Locks the bitmap's rectangle of its image; throws when there is no image or the
    // rectangle is not wholly inside it.
    LBitmapData(const ConstRCPtr<LBitmap>& bitmap, std::int32_t lockMode);
    ~LBitmapData() override;

    std::int32_t GetWidth() const { return m_area.width; }
    std::int32_t GetHeight() const { return m_area.height; }
    // Bytes from one row to the next.
    std::int32_t GetStride() const { return m_area.stride; }
    // The pixel (x, y) of the locked rectangle: first + y * stride + x * 4 bytes. Not checked.
    std::uint32_t* GetPixelAddress(std::int32_t x, std::int32_t y);
    const std::uint32_t* GetPixelAddress(std::int32_t x, std::int32_t y) const;

    std::int32_t GetLockMode() const { return m_lockMode; }
    const ConstRCPtr<LBitmap>& GetBitmap() const { return m_bitmap; }

private:
    ConstRCPtr<LBitmap> m_bitmap;
    Platform::RasterImage* m_image = nullptr;
    Platform::RasterImage::LockedArea m_area;
    std::int32_t m_lockMode;
};

} // namespace VX
