/*
 * Turns pixels into OpenGL textures and draws them, compiles display lists and fills polygons. An
 * LGLImage carries borrowed or owned pixels; LGLTexture::Upload picks a power-of-two size,
 * rescales or converts a copy of the image where needed, and records the sizes from which U and V
 * compute the coordinates that Draw uses. LGLDisplayList reserves its names on the first
 * BeginList, and CallLists replays what was compiled between BeginList and EndList. CGLPolygon
 * feeds points to one GLU tessellator shared by the process, whose callbacks issue the GL
 * vertices.
 */
#include "framework/render/opengl/GLTexture.h"

#include "framework/render/opengl/GLApi.h"
#include "platform/GluApi.h"
#include "platform/RasterImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#ifndef GL_GENERATE_MIPMAP
// Some platform gl.h headers stop at OpenGL 1.1, which has neither this name nor the BGRA one.
#define GL_GENERATE_MIPMAP 0x8191
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace VX
{

using detail::DrainGLErrors;
using detail::GL;

// Images ---------------------------------------------------------------------------------------

void LGLImage::Clear()
{
    *this = LGLImage();
}

// Moves the pixels without leaving two images on one buffer: borrowed pixels pass on as a pointer,
// owned ones with their vector, and other ends up empty.
void LGLImage::TakeOver(LGLImage& other)
{
    // Without this test the final Clear would wipe the image itself.
    if (&other == this)
        return;
    const bool owns = other.OwnsData();
    *this = other;
    if (owns)
    {
        // The assignment above copied the bytes but left data pointing into other's buffer. Taking
        // that buffer over and pointing data at it again makes OwnsData true here.
        owned = std::move(other.owned);
        data = owned.data();
    }
    other.Clear();
}

// Borrows newData, so the caller must keep those pixels alive as long as the image is used. Clear
// runs first and frees owned bytes, so newData must not point into this image's own buffer.
void LGLImage::Describe(GLenum newFormat, GLenum newType, const void* newData, std::int32_t newWidth,
                        std::int32_t newHeight, std::int32_t newStride, std::int32_t newBytesPerPixel)
{
    Clear();
    format = newFormat;
    type = newType;
    data = static_cast<const unsigned char*>(newData);
    width = newWidth;
    height = newHeight;
    stride = newStride;
    bytesPerPixel = newBytesPerPixel;
}

// The arguments are values, so a caller may pass this image's own fields even though Describe
// resets them first. data is set last, once the vector has its final place.
void LGLImage::Adopt(std::vector<unsigned char> bytes, GLenum newFormat, GLenum newType, std::int32_t newWidth,
                     std::int32_t newHeight, std::int32_t newStride, std::int32_t newBytesPerPixel)
{
    Describe(newFormat, newType, nullptr, newWidth, newHeight, newStride, newBytesPerPixel);
    owned = std::move(bytes);
    data = owned.data();
}

// Works only on 4-byte pixels and leaves other images as they are. The result is built in a
// separate vector because Adopt releases the source, which may be this image's own buffer.
void LGLImage::ConvertToAlpha()
{
    if (bytesPerPixel != 4 || !data)
        return;
    // Rounds up to a multiple of 4: a width of 5 gives rows of 8 bytes.
    const std::int32_t rowBytes = (width + 3) & ~3;
    std::vector<unsigned char> alpha(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height), 0);
    for (std::int32_t y = 0; y < height; ++y)
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::int32_t x = 0; x < width; ++x)
        {
            const std::uint32_t p = row[x];
            // The vector starts zeroed, so skipping the pixel leaves it fully transparent; opaque
            // black, 0xFF000000, is not 0 and gets 255.
            if (p == 0)
                continue;
            // Green, red and blue are weighted in that order. Opaque red, 0xFFFF0000, gives 76.5,
            // cut to 76, so its alpha is 179. The pixel's own alpha byte has no part in the sum.
            const double luminance =
                0.59 * ((p >> 8) & 0xFF) + 0.3 * ((p >> 16) & 0xFF) + 0.11 * (p & 0xFF);
            alpha[static_cast<std::size_t>(y) * rowBytes + x] = static_cast<unsigned char>(255 - static_cast<int>(luminance));
        }
    }
    Adopt(std::move(alpha), GL_ALPHA, GL_UNSIGNED_BYTE, width, height, rowBytes, 1);
}

// Interpolates each byte of a pixel on its own, so it suits formats with one byte per channel.
// Empty images and sizes below 1 leave the image unchanged.
void LGLImage::Rescale(std::int32_t newWidth, std::int32_t newHeight)
{
    if (!data || newWidth <= 0 || newHeight <= 0 || width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return;
    const std::int32_t rowBytes = (newWidth * bytesPerPixel + 3) & ~3;
    std::vector<unsigned char> out(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(newHeight), 0);
    // Source pixels per new pixel on each axis: 4 pixels scaled to 2 give 2.0.
    const double sx = static_cast<double>(width) / newWidth, sy = static_cast<double>(height) / newHeight;
    for (std::int32_t y = 0; y < newHeight; ++y)
    {
        // Maps pixel centres onto pixel centres. With 4 rows scaled to 2, row 0 lands at 0.5 * 2 -
        // 0.5 = 0.5, halfway between source rows 0 and 1. The clamp matters when enlarging: 2 rows
        // to 4 would start at -0.25.
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, height - 1.0);
        const auto y0 = static_cast<std::int32_t>(fy);
        // On the last row both neighbours are the same row, so nothing past the image is read.
        const std::int32_t y1 = std::min(y0 + 1, height - 1);
        const double wy = fy - y0;
        for (std::int32_t x = 0; x < newWidth; ++x)
        {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, width - 1.0);
            const auto x0 = static_cast<std::int32_t>(fx);
            const std::int32_t x1 = std::min(x0 + 1, width - 1);
            const double wx = fx - x0;
            for (std::int32_t c = 0; c < bytesPerPixel; ++c)
            {
                auto at = [&](std::int32_t px, std::int32_t py) {
                    return static_cast<double>(data[static_cast<std::ptrdiff_t>(py) * stride + px * bytesPerPixel + c]);
                };
                const double top = at(x0, y0) * (1 - wx) + at(x1, y0) * wx;
                const double bottom = at(x0, y1) * (1 - wx) + at(x1, y1) * wx;
                // The weights add up to 1, so the rounded value stays within 0 to 255.
                out[static_cast<std::size_t>(y) * rowBytes + x * bytesPerPixel + c] =
                    static_cast<unsigned char>(std::lround(top * (1 - wy) + bottom * wy));
            }
        }
    }
    Adopt(std::move(out), format, type, newWidth, newHeight, rowBytes, bytesPerPixel);
}

// The texture must be bound and its level 0 already allocated at least as large as the image. GL
// copies the pixels before the call returns, so borrowed data may go away afterwards.
void LGLImage::Upload(GLenum target, GLint, bool mipmaps) const
{
    auto& gl = GL();
    if (!data || width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return;
    // GL counts the row length in pixels, not bytes: a stride of 12 with 4-byte pixels gives 3.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
    // Whole pixels per row need no more than byte alignment.
    std::int32_t alignment = 1;
    // Bytes left over after whole pixels are covered by GL's rounding of each row. A stride of 8
    // with 3-byte pixels gives 2 pixels, 6 bytes, and 2 left over; the loop stops at 4, and 6
    // rounded up to a multiple of 4 is 8 again.
    while (alignment <= stride % bytesPerPixel)
        alignment *= 2;
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // Has to be set before the pixels go in, because GL builds the smaller levels when level 0
    // changes.
    if (mipmaps)
        gl.glTexParameteri(target, GL_GENERATE_MIPMAP, GL_TRUE);
    gl.glTexSubImage2D(target, 0, 0, 0, width, height, format, type, data);
    // Unpack settings belong to the context, not the texture, and would skew later uploads that do
    // not set them.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    DrainGLErrors();
}

// Textures -------------------------------------------------------------------------------------

RCPtr<LGLTexture> LGLTexture::Create()
{
    return RCPtr<LGLTexture>(new LGLTexture);
}

LGLTexture::~LGLTexture()
{
    Destroy();
}

// Can be called repeatedly, and the destructor relies on it. With the texture size at 0, U and V
// answer 0 until the next Upload.
void LGLTexture::Destroy()
{
    auto& gl = GL();
    if (m_name != kNoName && gl.glIsTexture && gl.glIsTexture(m_name))
        gl.glDeleteTextures(1, &m_name);
    m_name = kNoName;
    m_textureWidth = m_textureHeight = 0;
    m_bitmap = nullptr;
}

// Smallest power of two not below side, at most 16384: 100 gives 128 and 128 stays 128. The last
// line matters only for sides below 1, where p is 1 and the answer becomes 0.
std::int32_t LGLTexture::TextureSizeFor(std::int32_t side)
{
    std::int32_t p = 1;
    while (p < side && p < 16384)
        p *= 2;
    return side < p - p / 2 ? p / 2 : p;
}

// A null bitmap or one without an image is refused before anything changes. Otherwise the texture
// holds on to the bitmap and notes its change count, which IsCurrent compares later.
VXRESULT LGLTexture::SetBitmap(const ConstRCPtr<LBitmap>& bitmap)
{
    const Platform::RasterImage* image = bitmap ? bitmap->GetImage() : nullptr;
    if (!image)
        return E_INVALIDARG;
    m_bitmap = bitmap;
    m_pixelChanges = bitmap->GetPixelChangeCount();
    LGLImage described;
    described.Describe(GL_BGRA_EXT, GL_UNSIGNED_BYTE, image->Row(0), image->Width(), image->Height(),
                       image->Stride(), 4);
    // No flags and a scale of 1: linear filtering, clamped edges, no mipmaps.
    return Upload(described, GL_RGBA8, 0, 1.0f);
}

// Leaves the caller's image untouched, as rescaling and alpha conversion happen in a local copy.
// The texture stays bound afterwards.
VXRESULT LGLTexture::Upload(LGLImage& image, GLint internalFormat, std::int32_t flags, float scale)
{
    auto& gl = GL();
    if (!gl.IsLoaded())
        return E_FAIL;
    // An existing name is reused, so uploading again replaces the contents; a name GL no longer
    // knows is replaced by a new one.
    if (m_name == kNoName || !gl.glIsTexture(m_name))
    {
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        m_name = name;
    }
    gl.glBindTexture(m_target, m_name);

    const bool toAlpha = internalFormat == 0x803C || internalFormat == 0x803B; // GL_ALPHA8, GL_ALPHA4
    const GLenum format = toAlpha ? GL_ALPHA : image.format;
    const GLenum type = toAlpha ? GL_UNSIGNED_BYTE : image.type;

    m_imageWidth = static_cast<float>(image.width);
    m_imageHeight = static_cast<float>(image.height);
    // A scale of 0 or less counts as 1, which avoids a division by zero.
    m_scaledWidth = m_imageWidth / (scale > 0 ? scale : 1.0f);
    m_scaledHeight = m_imageHeight / (scale > 0 ? scale : 1.0f);
    std::int32_t width = TextureSizeFor(image.width), height = TextureSizeFor(image.height);

    const bool nearest = flags & Nearest, mipmaps = flags & Mipmaps, repeat = flags & Repeat;
    gl.glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER,
                       nearest ? (mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST)
                               : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    gl.glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    // GL_CLAMP would blend the border colour into the outermost texels under linear filtering.
    gl.glTexParameteri(m_target, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(m_target, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);

    // Smaller until the GL can hold it.
    std::int32_t reduction = 1;
    for (;;)
    {
        // The proxy target checks whether such a texture would fit without allocating it; on
        // refusal GL reports a width of 0. If 8192 by 4096 is refused, 4096 by 2048 is tried next,
        // with reduction at 2. The loop gives up once a side is down to 1.
        gl.glTexImage2D(GL_PROXY_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
        GLint got = 0;
        gl.glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &got);
        const bool failed = DrainGLErrors() != 0 || got != width;
        if (!failed || width <= 1 || height <= 1)
            break;
        width /= 2;
        height /= 2;
        reduction *= 2;
    }
    m_textureWidth = width;
    m_textureHeight = height;
    // Allocates storage only. The pixels follow through glTexSubImage2D, so an image smaller than
    // the texture fills just the corner at (0, 0).
    gl.glTexImage2D(m_target, 0, internalFormat, width, height, 0, format, type, nullptr);
    DrainGLErrors();

    LGLImage rescaled;
    LGLImage* source = &image;
    // A reduced texture is too small for the original pixels. A repeated one wraps at the
    // texture's edge, not the image's: 100 pixels in 128 texels would leave a gap of 28 in each
    // repeat, so the image is stretched to fill it.
    if ((reduction > 1 || repeat) && (width != image.width || height != image.height))
    {
        rescaled.Describe(image.format, image.type, image.data, image.width, image.height, image.stride,
                          image.bytesPerPixel);
        rescaled.Rescale(width, height);
        source = &rescaled;
    }
    if (toAlpha && source->bytesPerPixel == 4)
    {
        if (source == &image)
        {
            // Borrowed again so that ConvertToAlpha replaces the local description and not the
            // caller's image.
            rescaled.Describe(image.format, image.type, image.data, image.width, image.height, image.stride, 4);
            source = &rescaled;
        }
        source->ConvertToAlpha();
    }
    // Read from source, not image, because after a rescale the pixels cover the whole texture.
    m_uploadedWidth = static_cast<float>(source->width);
    m_uploadedHeight = static_cast<float>(source->height);
    source->Upload(m_target, internalFormat, mipmaps);
    return 0;
}

// Share of the image times the share of the texture it covers. An image 100 wide in 128 texels
// puts x = 50 at 0.5 * 100 / 128 = 0.390625; after a rescale the second factor is 1.
float LGLTexture::U(float x) const
{
    return m_imageWidth > 0 && m_textureWidth > 0 ? (x / m_imageWidth) * (m_uploadedWidth / m_textureWidth) : 0.0f;
}

// Image row 0 is uploaded first and sits at v = 0, so y running down needs no flip.
float LGLTexture::V(float y) const
{
    return m_imageHeight > 0 && m_textureHeight > 0 ? (y / m_imageHeight) * (m_uploadedHeight / m_textureHeight)
                                                    : 0.0f;
}

namespace
{

// A stretch of source [s0, s1] over destination [d0, d1] along one axis.
struct Span
{
    float d0, d1, s0, s1;
};

// Where the stretch magnifies, linear filtering of the outermost half texel would reach past
// the source rectangle into its neighbours in the atlas (or the texture's unused border).
// Those strips take the edge texel's centre instead, as if the rectangle's edges were
// repeated outward; the middle keeps the same mapping. Answers the number of spans.
int ClampedSpans(float s0, float s1, float d0, float d1, float halfTexel, Span (&out)[3])
{
    const float source = s1 - s0, destination = d1 - d0;
    // Written as negations so that NaN, like an empty or reversed source, also takes the plain
    // mapping.
    if (!(source > 0) || !(destination > source))
    {
        out[0] = {d0, d1, s0, s1};
        return 1;
    }
    // With one texel or less there is no middle part, and the two strips would cross; the centre
    // colour fills everything.
    if (source <= 2 * halfTexel)
    {
        const float centre = (s0 + s1) / 2;
        out[0] = {d0, d1, centre, centre};
        return 1;
    }
    // Half a texel measured in the destination. Source 0 to 4 over 0 to 40 with a half texel of
    // 0.5 gives 5: the strips cover 0 to 5 and 35 to 40, and the middle maps 0.5 to 3.5 onto 5 to
    // 35, still 10 to 1.
    const float strip = halfTexel * destination / source;
    out[0] = {d0, d0 + strip, s0 + halfTexel, s0 + halfTexel};
    out[1] = {d0 + strip, d1 - strip, s0 + halfTexel, s1 - halfTexel};
    out[2] = {d1 - strip, d1, s1 - halfTexel, s1 - halfTexel};
    return 3;
}

} // namespace

// Draws up to nine quads, columns crossed with rows. Colour, blending and transforms are those the
// caller has set; texturing is switched off again at the end.
void LGLTexture::Draw(const RectT<float>& s, const RectT<float>& d)
{
    auto& gl = GL();
    if (m_name == kNoName || !gl.IsLoaded())
        return;
    // Edges: x = left, y = top, width = right, height = bottom. Half a texel of what was
    // uploaded, in image pixels (more than half a pixel where the image was reduced to fit).
    const float halfX = m_uploadedWidth > 0 ? 0.5f * m_imageWidth / m_uploadedWidth : 0.5f;
    const float halfY = m_uploadedHeight > 0 ? 0.5f * m_imageHeight / m_uploadedHeight : 0.5f;
    Span columns[3], rows[3];
    const int columnCount = ClampedSpans(s.x, s.width, d.x, d.width, halfX, columns);
    const int rowCount = ClampedSpans(s.y, s.height, d.y, d.height, halfY, rows);
    gl.glEnable(m_target);
    gl.glBindTexture(m_target, m_name);
    gl.glBegin(GL_QUADS);
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c)
        {
            const Span& x = columns[c];
            const Span& y = rows[r];
            gl.glTexCoord2f(U(x.s0), V(y.s0));
            gl.glVertex2f(x.d0, y.d0);
            gl.glTexCoord2f(U(x.s0), V(y.s1));
            gl.glVertex2f(x.d0, y.d1);
            gl.glTexCoord2f(U(x.s1), V(y.s1));
            gl.glVertex2f(x.d1, y.d1);
            gl.glTexCoord2f(U(x.s1), V(y.s0));
            gl.glVertex2f(x.d1, y.d0);
        }
    gl.glEnd();
    gl.glDisable(m_target);
}

// Display lists --------------------------------------------------------------------------------

RCPtr<LGLDisplayList> LGLDisplayList::Create(std::int32_t count)
{
    return count > 0 ? RCPtr<LGLDisplayList>(new LGLDisplayList(count)) : RCPtr<LGLDisplayList>();
}

// The names are consecutive, so one call frees the whole range.
LGLDisplayList::~LGLDisplayList()
{
    auto& gl = GL();
    if (m_name != kNoName && gl.IsLoaded() && gl.glIsList(m_name))
    {
        gl.glDeleteLists(m_name, m_count);
        DrainGLErrors();
    }
    m_name = kNoName;
}

// The first call reserves names for the whole range, so list index is m_name + index. A failed
// reservation leaves kNoName, and the next call tries again.
VXRESULT LGLDisplayList::BeginList(std::int32_t index)
{
    auto& gl = GL();
    if (!gl.IsLoaded() || index < 0 || index >= m_count)
        return E_FAIL;
    if (m_name == kNoName)
    {
        const GLuint made = gl.glGenLists(m_count);
        DrainGLErrors();
        m_name = made == 0 ? kNoName : made;
    }
    // A list name stays unknown to glIsList until something was compiled into it.
    if (m_name == kNoName)
        return E_FAIL;
    // GL_COMPILE only records; nothing is drawn until CallLists. GL cannot nest lists, so EndList
    // must come before the next BeginList.
    gl.glNewList(m_name + static_cast<GLuint>(index), GL_COMPILE);
    DrainGLErrors();
    return 0;
}

// Call it only after a BeginList that returned 0; it checks that names exist, not that a list is
// open.
VXRESULT LGLDisplayList::EndList()
{
    auto& gl = GL();
    if (m_name == kNoName || !gl.IsLoaded())
        return E_FAIL;
    gl.glEndList();
    DrainGLErrors();
    return 0;
}

// Runs the lists in order and stops at the first one GL does not know, with the earlier ones
// already drawn. A count of 0 succeeds and draws nothing.
VXRESULT LGLDisplayList::CallLists(std::int32_t first, std::int32_t count)
{
    auto& gl = GL();
    if (m_name == kNoName || !gl.IsLoaded())
        return E_FAIL;
    // With 4 lists, first 2 and count 2 is the last pair that fits; first 3 and count 2 is
    // refused.
    if (first < 0 || count < 0 || first + count > m_count)
        return E_INVALIDARG;
    for (std::int32_t i = first; i < first + count; ++i)
    {
        const GLuint list = m_name + static_cast<GLuint>(i);
        if (!gl.glIsList(list))
            return E_FAIL;
        gl.glCallList(list);
        DrainGLErrors();
    }
    return 0;
}

// Polygons -------------------------------------------------------------------------------------

namespace
{

struct Tessellator
{
    const Platform::GluApi* glu = nullptr; // set with tess
    GLUtesselator* tess = nullptr;
    // Three doubles per point, kept between polygons and only ever grown.
    std::vector<GLdouble> vertices;
    // Vertices made where edges cross; a deque keeps their addresses while it grows.
    std::deque<std::array<GLdouble, 3>> combined;
};

Tessellator& TheTessellator()
{
    // Never deleted, so no destructor runs at process exit, when GLU or the context may be gone.
    static auto* tessellator = new Tessellator;
    return *tessellator;
}

// GLU calls this and the other callbacks from inside gluTessEndPolygon, so Tessellate must not run
// between glBegin and glEnd.
void GLAPIENTRY TessBegin(GLenum mode)
{
    GL().glBegin(mode);
}

// Receives the data pointer given to gluTessVertex, or the one TessCombine made.
void GLAPIENTRY TessVertex(const GLdouble* vertex)
{
    GL().glVertex3dv(vertex);
}

void GLAPIENTRY TessEnd()
{
    GL().glEnd();
}

void GLAPIENTRY TessCombine(const GLdouble coordinates[3], void*[4], const GLfloat[4], void** out)
{
    // GLU's coordinates are valid only during the callback, so they are copied to a place that
    // lasts until the vertex is emitted. The weights are ignored because vertices carry nothing
    // but a position.
    auto& made = TheTessellator().combined.emplace_back();
    made = {coordinates[0], coordinates[1], coordinates[2]};
    *out = made.data();
}

} // namespace

// Sets up the shared tessellator once. If GLU or the object is unavailable, tess stays null,
// Tessellate does nothing, and the next CGLPolygon tries again.
CGLPolygon::CGLPolygon()
{
    Tessellator& t = TheTessellator();
    if (t.tess)
        return;
    const Platform::GluApi* glu = Platform::Glu();
    t.tess = glu ? glu->gluNewTess() : nullptr;
    if (!t.tess)
        return;
    t.glu = glu;
    // The points all lie in z = 0, so giving the normal spares GLU from working out the plane.
    glu->gluTessNormal(t.tess, 0, 0, 1);
    glu->gluTessProperty(t.tess, GLU_TESS_TOLERANCE, 1);
    glu->gluTessCallback(t.tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&TessBegin));
    glu->gluTessCallback(t.tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&TessVertex));
    glu->gluTessCallback(t.tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&TessEnd));
    // Without it a polygon whose edges cross is not filled at all.
    glu->gluTessCallback(t.tess, GLU_TESS_COMBINE, reinterpret_cast<_GLUfuncptr>(&TessCombine));
}

// The outline is closed by GLU, so the first point need not be repeated. Fewer than three points
// enclose no area and are ignored.
void CGLPolygon::Tessellate(const PolylineT<float>& polyline)
{
    Tessellator& t = TheTessellator();
    const auto& points = polyline.GetPoints();
    if (!t.tess || points.size() < 3 || !GL().IsLoaded())
        return;
    // Grown before the loop because GLU keeps pointers into it; a reallocation halfway would leave
    // them dangling.
    if (t.vertices.size() < points.size() * 3)
        t.vertices.resize(points.size() * 3, 0.0);
    t.glu->gluTessProperty(t.tess, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    t.glu->gluTessBeginPolygon(t.tess, nullptr);
    t.glu->gluTessBeginContour(t.tess);
    for (std::size_t j = 0; j < points.size(); ++j)
    {
        GLdouble* v = &t.vertices[3 * j];
        v[0] = points[j].x;
        v[1] = points[j].y;
        v[2] = 0;
        // v is passed twice: as the position, and as the data handed back to TessVertex later.
        t.glu->gluTessVertex(t.tess, v, v);
    }
    t.glu->gluTessEndContour(t.tess);
    // The triangles are emitted here, so vertices and combined must stay intact until it returns;
    // only then can combined be emptied.
    t.glu->gluTessEndPolygon(t.tess);
    t.combined.clear();
}

} // namespace VX
