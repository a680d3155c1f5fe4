/*
 * Loads, shares, cuts up and tints pictures. A named load looks in the cache first; a resource
 * picture is then only checked for its size and queued for a background thread, while a file is
 * decoded at once. The first access to pixels goes through GetLockableImage, which takes over a
 * decoding not yet begun or waits for a running one. Sub-bitmaps keep offsets into the image of
 * the bitmap that owns it, and their pixel changes are counted there. Writing goes through an
 * LBitmapData lock, whose end raises that count so copies made earlier can be recognised as stale.
 */
#include "framework/render/Bitmap.h"

#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "platform/Resources.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace VX
{
namespace
{

// The source named in this file's error texts.
constexpr const char* kSource = "Utilities\\Graphics\\Bitmap";

using BitmapCache = std::map<String, ConstRCPtr<LBitmap>>;

void EmptyCache(BitmapCache& cache);

// Never destroyed, only emptied at exit, so a bitmap a user still holds then can find (and not
// find itself in) the map when it is finally released.
BitmapCache& Cache()
{
    static BitmapCache* cache = new BitmapCache;
    // Constructed after the pointer above is set, so its destructor at exit finds a valid map.
    static struct Emptier
    {
        ~Emptier() { EmptyCache(*cache); }
    } emptier;
    return *cache;
}

// Entry by entry: each bitmap leaves the map before its reference is dropped, so a release that
// reaches ReleaseInternalReferences never meets a half-destroyed map.
void EmptyCache(BitmapCache& cache)
{
    while (!cache.empty())
    {
        auto node = cache.extract(cache.begin());
        // Undoes the count LoadNamed added for the map's reference; the reference itself goes with
        // the node at the end of each turn.
        node.mapped()->AdjustInternalCount(-1);
    }
}

bool IsResourceName(const String& name)
{
    // The length is tested first, so both characters exist when they are read.
    return name.GetLength() >= 2 && name.GetText()[0] == L':' && name.GetText()[1] == L':';
}

void WriteNotLoaded(const String& name, const std::string& error)
{
    WriteDebugLine("Bitmap " + std::string(StringA(name).GetText()) + " not loaded: " + error);
}

using Decoded = std::pair<std::unique_ptr<Platform::RasterImage>, std::string>;

// On failure the image is null and the second member holds the error text.
Decoded Decode(std::span<const std::uint8_t> bytes)
{
    Decoded decoded;
    decoded.first = Platform::RasterImage::DecodePng(bytes, &decoded.second);
    return decoded;
}

} // namespace

// One resource picture, decoded by the decoding thread or by its first user, whichever takes it
// first. The bytes are copied, as a test's resource may go before that.
struct PictureDecoding
{
    // Read by Run without the lock: only the one caller that won Take gets there.
    std::vector<std::uint8_t> bytes;
    std::mutex lock;
    std::condition_variable finished;
    bool taken = false;
    bool done = false;
    Decoded result;

    // True for exactly one caller. That caller must go on to Run, or Wait would block for ever.
    bool Take()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return !std::exchange(taken, true);
    }
    // Decodes outside the lock, so a Take on the other thread returns at once instead of sitting
    // out the decoding. An exception becomes an error text: on the detached thread it would
    // otherwise end the process, and done would never be set for a waiting user.
    void Run()
    {
        Decoded decoded;
        try
        {
            decoded = Decode(bytes);
        }
        catch (const std::exception& e)
        {
            decoded.second = e.what();
        }
        const std::lock_guard<std::mutex> guard(lock);
        result = std::move(decoded);
        bytes = {};
        done = true;
        finished.notify_all();
    }
    // Moves the result out, so it can be called usefully only once; GetLockableImage drops its
    // decoding right after.
    Decoded Wait()
    {
        std::unique_lock<std::mutex> guard(lock);
        // The condition covers both a decoding that finished before the wait began and a spurious
        // wake-up.
        finished.wait(guard, [this] { return done; });
        return std::move(result);
    }
};

namespace
{

// The pictures of the skin are decoded one after another on one thread while the start-up goes
// on; the thread ends when none is left. One thread rather than one each: every thread costs
// its start, its stack and an allocator arena of its own.
class PictureDecoder
{
public:
    static PictureDecoder& Get()
    {
        // Never destroyed: a thread still decoding at exit may use it.
        static PictureDecoder* decoder = new PictureDecoder;
        return *decoder;
    }

    // Queues a picture and starts the thread if none is running. Work clears m_running under the
    // same lock in which it finds the queue empty, so a picture added here is either seen by the
    // running thread or starts a new one.
    void Add(const std::shared_ptr<PictureDecoding>& picture)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back(picture);
        if (m_running)
            return;
        try
        {
            // The new thread blocks on m_lock until Add returns, so it cannot see m_running before
            // it is set. If the start throws, m_running stays false and the next Add tries again.
            std::thread([this] { Work(); }).detach();
            m_running = true;
        }
        catch (const std::system_error&)
        {
            // Without a thread each picture is decoded by its first user.
            m_queue.clear();
        }
    }

private:
    void Work()
    {
        for (;;)
        {
            // This reference keeps the decoding, with its mutex, alive through Run even when the
            // bitmap is released meanwhile.
            std::shared_ptr<PictureDecoding> picture;
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                if (m_queue.empty())
                {
                    m_running = false;
                    return;
                }
                picture = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // False when the first user has already taken the picture; it is then skipped.
            if (picture->Take())
                picture->Run();
        }
    }

    std::mutex m_lock;
    std::deque<std::shared_ptr<PictureDecoding>> m_queue;
    bool m_running = false;
};

// Blends one channel: weight is the share of the new colour, and color is already multiplied by
// it. Value 200 with weight 0.25 and color 0.25 gives 200 / 255 * 0.75 + 0.25 = 0.838, times 255
// plus 0.5 is 214.25, cut to 214.
std::uint32_t TintChannel(std::uint32_t value, float weight, float color)
{
    const float tinted = (static_cast<float>(value) / 255.0f * (1.0f - weight) + color) * 255.0f + 0.5f;
    // An alpha modifier above 1 can push the sum past either end of a byte.
    return static_cast<std::uint32_t>(std::clamp(tinted, 0.0f, 255.0f));
}

} // namespace

LBitmap::LBitmap() = default;

// Both kinds of source return early on success; each failure falls through to the one debug line
// at the end and leaves the size at 0 x 0.
LBitmap::LBitmap(const String& name, const String& key) : m_name(name), m_key(key)
{
    std::string error;
    if (IsResourceName(name))
    {
        // Leaves out the leading "::".
        const StringA resourceName(name.MidToEnd(2));
        const Platform::ResourceBytes bytes =
            Platform::FindResource(Platform::kImageResourceType, resourceName.GetText());
        int width = 0;
        int height = 0;
        if (!bytes.found)
            error = "no image resource " + Platform::MakeResourceName(resourceName.GetText());
        else if (Platform::RasterImage::CheckPng(bytes.Span(), width, height, &error))
        {
            m_decoding = std::make_shared<PictureDecoding>();
            m_decoding->bytes.assign(bytes.Span().begin(), bytes.Span().end());
            PictureDecoder::Get().Add(m_decoding);
            // The size is known before the pixels are. It stays as it is if the decoding fails
            // later, so a size above 0 does not prove that there is an image.
            m_width = width;
            m_height = height;
            return;
        }
    }
    else if ((m_image = Platform::RasterImage::DecodePngFile(StringA(name).GetText(), &error)))
    {
        m_width = m_image->Width();
        m_height = m_image->Height();
        return;
    }
    WriteNotLoaded(name, error);
}

LBitmap::~LBitmap() = default;

// The upper-cased key makes spellings that differ only in case share one bitmap, which keeps the
// name it was first loaded by.
ConstRCPtr<LBitmap> LBitmap::LoadNamed(const String& name)
{
    const String key = name.ToUpper();
    BitmapCache& cache = Cache();
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    ConstRCPtr<LBitmap> bitmap(new LBitmap(name, key));
    // A pending decoding counts as loaded. Such a bitmap is cached even if its pixels turn out to
    // be unreadable later.
    if (!bitmap->m_image && !bitmap->m_decoding && !bitmap->m_parent)
        return nullptr;
    cache.emplace(key, bitmap);
    // Marks the map's reference as an internal one. EmptyCache and ReleaseInternalReferences each
    // take this count back when they remove the entry.
    bitmap->AdjustInternalCount(1);
    return bitmap;
}

// Bitmaps without a name, such as sub-bitmaps, clones and filled ones, skip the cache and go
// straight to the base class.
VXRESULT LBitmap::ReleaseInternalReferences()
{
    if (!m_name.IsEmpty())
    {
        BitmapCache& cache = Cache();
        const auto found = cache.find(m_key);
        // The entry may belong to another bitmap: the public constructor accepts a key without
        // entering the map. Only the bitmap's own entry may be removed.
        if (found != cache.end() && found->second.Get() == this)
        {
            // Emptied before the entry goes, so a further call does not search the map again. The
            // key stays and names the picture in a later decoding error.
            m_name.Empty();
            auto node = cache.extract(found);
            AdjustInternalCount(-1);
            // The node's reference goes here; the caller still holds one.
        }
    }
    return LRefCountedObject::ReleaseInternalReferences();
}

const Platform::RasterImage* LBitmap::GetImage() const
{
    return GetLockableImage();
}

// Settles a pending decoding, then answers the own image or else the parent's. It is const because
// readers come through here too; the members it changes are mutable. It can block while the other
// thread finishes this picture.
Platform::RasterImage* LBitmap::GetLockableImage() const
{
    if (m_decoding)
    {
        // Taken from the queue when its turn has not come yet: the caller needs it now.
        if (m_decoding->Take())
            m_decoding->Run();
        Decoded decoded = m_decoding->Wait();
        // Later calls then skip the decoding, and a failure is reported just once.
        m_decoding.reset();
        m_image = std::move(decoded.first);
        if (!m_image)
            WriteNotLoaded(m_name.IsEmpty() ? m_key : m_name, decoded.second);
    }
    if (m_image)
        return m_image.get();
    return m_parent ? m_parent->GetLockableImage() : nullptr;
}

// Looks at the image itself, so it may wait for a pending decoding.
bool LBitmap::HasDrawableArea() const
{
    const Platform::RasterImage* image = GetImage();
    return image && image->ContainsArea(m_x, m_y, m_width, m_height);
}

// A sub-bitmap gives the same handle as its parent, since both show one image; the rectangle has
// to tell them apart.
std::intptr_t LBitmap::GetHandle(const ConstRCPtr<LBitmap>& bitmap)
{
    return bitmap ? reinterpret_cast<std::intptr_t>(bitmap->GetImage()) : 0;
}

// Offsets are relative to this bitmap and stored relative to the image. From a part at (10, 20),
// asking for (3, 4) gives (13, 24). The rectangle is not checked against the image here;
// HasDrawableArea does that when it is used.
ConstRCPtr<LBitmap> LBitmap::CreateSubBitmap(std::int32_t x, std::int32_t y, std::int32_t width,
                                             std::int32_t height) const
{
    // One size not above 0 is enough to drop the whole request, the offset included.
    if (width <= 0 || height <= 0)
    {
        x = 0;
        y = 0;
        width = m_width;
        height = m_height;
    }
    RCPtr<LBitmap> sub = RCPtr<LBitmap>::New();
    // Saturated: a rectangle pushed past the 32-bit range is then outside every image.
    sub->m_x = SaturateToInteger(static_cast<std::int64_t>(m_x) + x);
    sub->m_y = SaturateToInteger(static_cast<std::int64_t>(m_y) + y);
    sub->m_width = width;
    sub->m_height = height;
    // Linking to the owner rather than to another sub-bitmap keeps the chain one step deep. The
    // reference also keeps the image alive, which requires this bitmap to be reference-counted
    // itself.
    sub->m_parent = m_parent ? m_parent : ConstRCPtr<LBitmap>(const_cast<LBitmap*>(this));
    return sub;
}

// The copy has no parent and starts at (0, 0), whatever the offset of the source. Its size stays 0
// x 0 when no pixels were copied.
ConstRCPtr<LBitmap> LBitmap::Clone() const
{
    RCPtr<LBitmap> copy = RCPtr<LBitmap>::New();
    if (const Platform::RasterImage* image = GetImage())
        copy->m_image = image->CloneArea(m_x, m_y, m_width, m_height);
    if (copy->m_image)
    {
        copy->m_width = m_width;
        copy->m_height = m_height;
    }
    return copy;
}

// The limit is the image, not this bitmap's rectangle: on a sub-bitmap, a position beyond its
// width can read a neighbouring part of the atlas.
Color LBitmap::GetPixel(std::int32_t x, std::int32_t y) const
{
    const Platform::RasterImage* image = GetImage();
    std::uint32_t argb = 0;
    if (!image || !image->GetPixel(SaturateToInteger(static_cast<std::int64_t>(m_x) + x),
                                   SaturateToInteger(static_cast<std::int64_t>(m_y) + y), argb))
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    return Color::FromARGB(argb);
}

ConstRCPtr<LBitmapData> LBitmap::GetData() const
{
    // The parent's lock covers its whole rectangle, so a caller finds this part by adding GetX and
    // GetY.
    if (m_parent)
        return m_parent->GetData();
    // Tested first because the LBitmapData constructor throws where this method answers null.
    if (!HasDrawableArea())
        return nullptr;
    return RCPtr<LBitmapData>::New(ConstRCPtr<LBitmap>(const_cast<LBitmap*>(this)), LBitmapData::LockMode_Read);
}

ConstRCPtr<LBitmap> LBitmap::CreateFilledBitmap(const PointT<std::int32_t>& size, const Color& color)
{
    std::unique_ptr<Platform::RasterImage> image;
    if (size.x > 0 && size.y > 0)
        image = Platform::RasterImage::Create(size.x, size.y, color.ToARGB());
    // Reached with no image both for a size not above 0 and when the image could not be created.
    if (!image)
        Throw<std::runtime_error>("", "VX::LBitmap::CreateFilledBitmap", kSource, 327);
    RCPtr<LBitmap> bitmap = RCPtr<LBitmap>::New();
    bitmap->m_image = std::move(image);
    bitmap->m_width = size.x;
    bitmap->m_height = size.y;
    return bitmap;
}

ConstRCPtr<LBitmap> LBitmap::CreateGradientFilledBitmap(const PointT<std::int32_t>&, const Color&, const Color&,
                                                        const PointT<float>&, const PointT<float>&, bool)
{
    Throw<std::domain_error>("", "VX::LBitmap::CreateGradientFilledBitmap", kSource, 362);
}

ConstRCPtr<LBitmap> LBitmap::CreateColorizedBitmap(const ConstRCPtr<LColorizer>& colorizer, float alphaModifier,
                                                   const PointT<std::int32_t>& size)
{
    if (size.x <= 0 || size.y <= 0 || !colorizer)
        Throw<std::runtime_error>("", "VX::LBitmap::CreateColorizedBitmap", kSource, 298);
    // Gradients end in the exception of CreateGradientFilledBitmap.
    if (colorizer->IsGradient())
        return CreateGradientFilledBitmap(size, colorizer->GetColor(), colorizer->GetEndColor(),
                                          {colorizer->GetStartX(), colorizer->GetStartY()},
                                          {colorizer->GetEndX(), colorizer->GetEndY()},
                                          colorizer->GetColorType() == LColorizer::ColorType_RadialGradient);
    Color color = colorizer->GetColor();
    // Only alpha is scaled: 0.8 with a modifier of 0.5 fills with 0.4.
    color.alpha *= alphaModifier;
    return CreateFilledBitmap(size, color);
}

void LBitmap::ApplyColorizer(const ConstRCPtr<LBitmap>& bitmap, const ConstRCPtr<LColorizer>& colorizer,
                             float alphaModifier)
{
    if (!bitmap || !colorizer)
        Throw<std::runtime_error>("", "VX::LBitmap::ApplyColorizer", kSource, 374);
    if (colorizer->IsGradient())
    {
        // Throws for every gradient: runtime_error when the bitmap's size is not above 0,
        // otherwise domain_error.
        CreateColorizedBitmap(colorizer, alphaModifier, {bitmap->m_width, bitmap->m_height});
        return;
    }
    const Color& color = colorizer->GetColor();
    // The colour is multiplied by the weight once here, not for each pixel. Alpha 0.5 with a
    // modifier of 0.5 gives weight 0.25, so a red of 1.0 adds 0.25.
    const float weight = color.alpha * alphaModifier;
    const float red = color.red * weight;
    const float green = color.green * weight;
    const float blue = color.blue * weight;

    if (!bitmap->HasDrawableArea())
        Throw<std::runtime_error>("", "VX::LBitmap::ApplyColorizer", kSource, 398);
    // Through a lock that writes, so the renderers' copies of these pixels go stale.
    const RCPtr<LBitmapData> data(new LBitmapData(bitmap, LBitmapData::LockMode_ReadWrite));
    for (std::int32_t y = 0; y < data->GetHeight(); ++y)
    {
        // Each row's address is asked for anew, because the rows of a part of an atlas do not
        // follow each other directly in memory.
        std::uint32_t* row = data->GetPixelAddress(0, y);
        for (std::int32_t x = 0; x < data->GetWidth(); ++x)
        {
            const std::uint32_t pixel = row[x];
            // The top byte, alpha, passes through unchanged. With weight 0.25 and pure red,
            // 0x80C80000 becomes 0x80D60000.
            row[x] = (pixel & 0xFF000000u) | TintChannel((pixel >> 16) & 0xFF, weight, red) << 16 |
                     TintChannel((pixel >> 8) & 0xFF, weight, green) << 8 | TintChannel(pixel & 0xFF, weight, blue);
        }
    }
}

// Counted on the owner of the image, so a change through one part is seen by every sub-bitmap
// sharing that image.
void LBitmap::NotePixelsChanged()
{
    ++(m_parent ? m_parent->m_pixelChanges : m_pixelChanges);
}

void LBitmap::ApplyColorizerWithMask(const ConstRCPtr<LBitmap>&, const ConstRCPtr<LColorizer>&, float,
                                     const ConstRCPtr<LBitmap>&)
{
    Throw<std::domain_error>("", "VX::LBitmap::ApplyColorizer", kSource, 444);
}

ConstRCPtr<LBitmap> LBitmap::Colorize(const ConstRCPtr<LColorizer>& colorizer, float alphaModifier,
                                      const PointT<std::int32_t>& size, const ConstRCPtr<LBitmap>& content,
                                      const ConstRCPtr<LBitmap>& mask)
{
    // Content together with a mask ends in the exception of ApplyColorizerWithMask.
    if (content && mask)
    {
        ApplyColorizerWithMask(content, colorizer, alphaModifier, mask);
        return nullptr;
    }
    if (content || mask)
    {
        // The clone keeps shared bitmaps untouched, and size plays no part here. A source whose
        // rectangle is not inside its image gives a clone without pixels, for which ApplyColorizer
        // throws.
        ConstRCPtr<LBitmap> tinted = (content ? content : mask)->Clone();
        ApplyColorizer(tinted, colorizer, alphaModifier);
        return tinted;
    }
    return CreateColorizedBitmap(colorizer, alphaModifier, size);
}

std::size_t LBitmap::GetNamedCacheCount()
{
    return Cache().size();
}

// Finds a name in any case, as LoadNamed does, but loads nothing.
bool LBitmap::IsNamedCached(const String& name)
{
    return Cache().count(name.ToUpper()) != 0;
}

// ---- LBitmapData

LBitmapData::LBitmapData(const ConstRCPtr<LBitmap>& bitmap, std::int32_t lockMode)
    : m_bitmap(bitmap), m_lockMode(lockMode)
{
    Platform::RasterImage* image = bitmap ? bitmap->GetLockableImage() : nullptr;
    // The mode is not passed to the image: reading and writing take the same lock and differ only
    // in what the destructor counts. When this throws, the destructor does not run, so a lock
    // never taken is not released.
    if (!image || !image->Lock(bitmap->GetX(), bitmap->GetY(), bitmap->GetWidth(), bitmap->GetHeight(), m_area))
        VX_THROW(std::runtime_error, "The bitmap has no image at its rectangle", "VX::LBitmapData::LBitmapData");
    m_image = image;
}

// m_bitmap still holds its reference here, so the image outlives the unlocking. The change is
// counted whenever the mode includes writing, whether or not a pixel was altered.
LBitmapData::~LBitmapData()
{
    m_image->Unlock();
    if (m_lockMode & LockMode_Write)
        m_bitmap->NotePixelsChanged();
}

// Works in bytes because the stride is given in bytes, and widens before multiplying so large
// images do not overflow 32 bits. With a stride of 4096, pixel (3, 2) lies 2 * 4096 + 3 * 4 = 8204
// bytes after the first.
std::uint32_t* LBitmapData::GetPixelAddress(std::int32_t x, std::int32_t y)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(m_area.first) +
                                            static_cast<std::ptrdiff_t>(y) * m_area.stride +
                                            static_cast<std::ptrdiff_t>(x) * 4);
}

const std::uint32_t* LBitmapData::GetPixelAddress(std::int32_t x, std::int32_t y) const
{
    return const_cast<LBitmapData*>(this)->GetPixelAddress(x, y);
}

} // namespace VX
