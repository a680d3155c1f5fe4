#pragma once
// What the OpenGL renderer keeps in GL: images described for upload, textures of power-of-two
// size (bitmaps and glyph atlases), ranges of display lists, and polygons filled through the GLU
// tessellator. Every call needs the renderer's context to be current. UI thread only.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/render/Bitmap.h"
#include "framework/render/Polyline.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace VX
{

// Pixels for an upload: foreign (described) or owned.
struct LGLImage
{
    GLenum format = 0;
    GLenum type = 0;
    const unsigned char* data = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0; // bytes
    std::int32_t bytesPerPixel = 0;

    bool OwnsData() const { return !owned.empty() && data == owned.data(); }
    void Clear();
    void TakeOver(LGLImage& other);
    void Describe(GLenum format, GLenum type, const void* data, std::int32_t width, std::int32_t height,
                  std::int32_t stride, std::int32_t bytesPerPixel);
    // Describes bytes it keeps as its own.
    void Adopt(std::vector<unsigned char> bytes, GLenum format, GLenum type, std::int32_t width, std::int32_t height,
               std::int32_t stride, std::int32_t bytesPerPixel);
    // A 32-bit 0xAARRGGBB image becomes an owned GL_ALPHA image, rows padded to 4 bytes: a pixel
    // that is 0 as a whole stays 0, any other gives 255 minus its luminance (dark is opaque).
    void ConvertToAlpha();
    // An owned image of the new size, rows padded to 4 bytes, sampled bilinearly.
    void Rescale(std::int32_t newWidth, std::int32_t newHeight);
    // Into level 0 of the bound texture at (0, 0); with mipmaps the levels below are made by GL.
    void Upload(GLenum target, GLint internalFormat, bool mipmaps) const;

    std::vector<unsigned char> owned;
};

class LGLTexture : public virtual LRefCountedObject
{
public:
    // Flags of Upload.
    enum UploadFlags : std::int32_t
    {
        Nearest = 1,
        Repeat = 2,
        Mipmaps = 4,
    };

    static RCPtr<LGLTexture> Create();
    ~LGLTexture() override;

    // The bitmap's whole image as a texture (its 32-bit pixels as BGRA bytes).
    VXRESULT SetBitmap(const ConstRCPtr<LBitmap>& bitmap);
    // False once the pixels of the image set by SetBitmap have changed in place since.
    bool IsCurrent() const { return m_bitmap && m_bitmap->GetPixelChangeCount() == m_pixelChanges; }
    VXRESULT Upload(LGLImage& image, GLint internalFormat, std::int32_t flags, float scale);
    // Draws the source rectangle of the image (left, top, right, bottom in image pixels) into
    // the destination rectangle. A magnified source never samples outside its rectangle: its
    // edge pixels reach to the destination's edges.
    void Draw(const RectT<float>& sourceEdges, const RectT<float>& destinationEdges);
    // Frees the GL texture.
    void Destroy();

    // Power-of-two texture size for an image side: the texture sizes Upload chooses.
    static std::int32_t TextureSizeFor(std::int32_t imageSide);

    GLuint GetName() const { return m_name; }
    bool HasName() const { return m_name != kNoName; }
    std::int32_t GetTextureWidth() const { return m_textureWidth; }
    std::int32_t GetTextureHeight() const { return m_textureHeight; }
    float GetImageWidth() const { return m_imageWidth; }
    float GetImageHeight() const { return m_imageHeight; }
    const ConstRCPtr<LBitmap>& GetBitmap() const { return m_bitmap; }
    // Texture coordinates of an image point (x across, y down).
    float U(float x) const;
    float V(float y) const;

    static constexpr GLuint kNoName = static_cast<GLuint>(-1);

protected:
    LGLTexture() = default;

private:
    GLenum m_target = GL_TEXTURE_2D;
    GLuint m_name = kNoName;
    std::int32_t m_textureWidth = 0;
    std::int32_t m_textureHeight = 0;
    float m_imageWidth = 0;
    float m_imageHeight = 0;
    float m_scaledWidth = 0;
    float m_scaledHeight = 0;
    // The size of what went into the texture: the image's, or the texture's after a rescale.
    float m_uploadedWidth = 0;
    float m_uploadedHeight = 0;
    ConstRCPtr<LBitmap> m_bitmap;
    std::uint32_t m_pixelChanges = 0; // the bitmap's count when its image was uploaded
};

// A range of display lists made on first use.
class LGLDisplayList : public virtual LRefCountedObject
{
public:
    // Null for a count of 0.
    static RCPtr<LGLDisplayList> Create(std::int32_t count);
    ~LGLDisplayList() override;

    // Starts compiling list index: E_FAIL when no lists could be made.
    VXRESULT BeginList(std::int32_t index);
    VXRESULT EndList();
    // E_INVALIDARG when first + count passes the range; E_FAIL at a list GL does not know.
    VXRESULT CallLists(std::int32_t first, std::int32_t count);

    bool HasName() const { return m_name != kNoName; }
    std::int32_t GetCount() const { return m_count; }

    static constexpr GLuint kNoName = static_cast<GLuint>(-1);

protected:
    explicit LGLDisplayList(std::int32_t count) : m_count(count) {}

private:
    GLuint m_name = kNoName;
    std::int32_t m_count;
};

// Fills a polygon (one contour, odd winding) as GL triangles through the process-wide GLU
// tessellator. Where edges cross, the tessellator's new vertices are kept until the polygon ends.
class CGLPolygon
{
public:
    CGLPolygon();
    void Tessellate(const PolylineT<float>& polyline);
};

} // namespace VX
