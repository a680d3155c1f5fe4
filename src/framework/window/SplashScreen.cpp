/*
 * Shows a start-up picture with a progress bar from a thread of its own. Start hands a copy of the
 * stored pixels to ThreadMain and waits for SignalStarted; ThreadMain opens the display,
 * premultiplies the picture, creates the window and loops over messages and animation ticks until
 * the quit message. The setters only queue messages through Post, so the bar's state belongs to
 * the splash thread and needs no lock. m_lock guards the queue, the start flags and m_display.
 * SetImage has to come before Start, since the thread gives up at once without pixels.
 */
#include "framework/window/SplashScreen.h"

#include "framework/render/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/SplashWindow.h"

#include <algorithm>
#include <limits>

namespace VX
{

namespace
{
// Guards g_timing, which all splash screens share. Start copies it out, so a later SetTiming does
// not reach a thread already running.
std::mutex g_timingLock;
SplashScreen::Timing g_timing;

constexpr std::uint32_t kBarFrame = 0xFFBCBCBC;
constexpr std::uint32_t kBarBack = 0xFFE6E6E6;
constexpr std::uint32_t kBarFill = 0xFF06B025;

// What the splash thread shows: the picture, and the bar once it was asked for.
struct SplashState
{
    std::vector<std::uint32_t> picture; // premultiplied, opaque over black without alpha
    std::int32_t width = 0;
    std::int32_t height = 0;
    // False until the first bar message, so a splash that gets none shows the bare picture.
    bool barMade = false;
    std::int32_t position = 0;
    std::uint32_t barColor = kBarFill;
    // The animation: its step and the steps left, a tick every stepMs while running.
    bool animating = false;
    // Change of position per tick, negative when the bar runs backwards.
    std::int32_t step = 0;
    std::int32_t stepsLeft = 0;
    // Tick count in milliseconds at which the next step is due; read only while animating.
    std::uint64_t nextTick = 0;

    // Called for each bar message but acts once, so a colour change does not reset a bar under
    // way.
    void MakeBar()
    {
        if (barMade)
            return;
        barMade = true;
        position = 0;
    }

    // Clips to the frame, so a small picture gets no writes outside its buffer: with a height of
    // 10 the bar starts at y -10 and only rows 0 to 5 are painted. A width or height of zero or
    // less paints nothing.
    void FillRect(std::vector<std::uint32_t>& frame, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint32_t color) const
    {
        const std::int32_t left = std::max(x, 0);
        const std::int32_t top = std::max(y, 0);
        const std::int32_t right = std::min(x + w, width);
        const std::int32_t bottom = std::min(y + h, height);
        for (std::int32_t row = top; row < bottom; ++row)
            for (std::int32_t column = left; column < right; ++column)
                frame[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] =
                    color;
    }

    // The bar sits at the bottom: a 25th of the width in from each side, 16 high, 20 from the
    // bottom edge.
    std::vector<std::uint32_t> Compose() const
    {
        // Painting on a copy keeps the picture bare, so a bar that moves back leaves no trace.
        std::vector<std::uint32_t> frame = picture;
        if (!barMade)
            return frame;
        // A picture 500 wide gives an inset of 20 and a bar 460 wide.
        const std::int32_t inset = width / 25;
        const std::int32_t x = inset;
        const std::int32_t y = height - 20;
        const std::int32_t w = width - 2 * inset;
        const std::int32_t h = 16;
        // The order matters: the background covers all but a one-pixel border of the frame colour,
        // and the fill then covers part of the background.
        FillRect(frame, x, y, w, h, kBarFrame);
        FillRect(frame, x + 1, y + 1, w - 2, h - 2, kBarBack);
        // At position 50 a bar 460 wide fills 229 of its 458 inner pixels. The maximum with 0
        // keeps a very narrow picture from giving a negative width.
        const std::int32_t filled = static_cast<std::int32_t>(std::int64_t(std::max(w - 2, 0)) * position / 100);
        FillRect(frame, x + 1, y + 1, filled, h - 2, barColor);
        return frame;
    }
};

void Debug(const char* text)
{
    Platform::GetDebugOutput()->WriteToDebugger(text);
}
} // namespace

// The swap hands back the previous timing, so a caller can restore it.
SplashScreen::Timing SplashScreen::SetTiming(Timing timing)
{
    std::lock_guard lock(g_timingLock);
    std::swap(g_timing, timing);
    return timing;
}

SplashScreen::SplashScreen() = default;

SplashScreen::~SplashScreen()
{
    Stop();
}

// An image refused here leaves m_hasImage false, so a later call can still supply one.
void SplashScreen::SetImage(const ConstRCPtr<LBitmap>& image)
{
    if (m_hasImage || !image)
        return;
    const ConstRCPtr<LBitmapData> data = image->GetData();
    if (!data)
        return;
    const std::int32_t width = data->GetWidth();
    const std::int32_t height = data->GetHeight();
    if (width <= 0 || height <= 0)
        return;
    m_image.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
    {
        // The address is asked for row by row, so the bitmap's rows need not be contiguous;
        // m_image is packed without gaps.
        const std::uint32_t* row = data->GetPixelAddress(0, y);
        std::copy(row, row + width, m_image.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    m_imageWidth = width;
    m_imageHeight = height;
    m_hasImage = true;
}

bool SplashScreen::Start()
{
    if (m_thread.joinable())
        return false;
    Timing timing;
    {
        std::lock_guard lock(g_timingLock);
        timing = g_timing;
    }
    {
        // Reset before the thread exists, or an m_startedSet left from an earlier run would end
        // the wait below at once.
        std::lock_guard lock(m_lock);
        m_startedSet = false;
        m_startedOk = false;
        m_accepting = true;
        m_messages.clear();
    }
    std::vector<std::uint32_t> image = m_hasImage ? m_image : std::vector<std::uint32_t>();
    m_thread = std::thread([this, image = std::move(image), w = m_imageWidth, h = m_imageHeight,
                            step = timing.stepMs]() mutable { ThreadMain(std::move(image), w, h, step); });

    // The predicate also covers a signal given before the wait begins, and spurious wake-ups.
    std::unique_lock lock(m_lock);
    const bool signalled = m_startedSignal.wait_for(lock, std::chrono::milliseconds(timing.startWaitMs),
                                                    [this] { return m_startedSet; });
    // A timeout and a thread that gave up both count as failure. The thread is not joined here, so
    // it stays joinable and Stop must run before another Start can succeed.
    if (!signalled || !m_startedOk)
    {
        lock.unlock();
        Debug("Error starting SplashThread\n");
        return false;
    }
    return true;
}

void SplashScreen::Post(std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    std::lock_guard lock(m_lock);
    if (!m_accepting)
        return;
    m_messages.push_back({id, wParam, lParam});
    // Woken under the lock: ThreadMain clears m_display under the same lock before it destroys the
    // display, so the pointer cannot dangle here.
    if (m_display)
        m_display->Wake();
}

void SplashScreen::SetProgress(std::int32_t position)
{
    Post(kSetProgress, static_cast<std::uintptr_t>(position), 0);
}

void SplashScreen::AnimateProgress(std::int32_t from, std::int32_t to, std::int32_t seconds)
{
    // Two signed 16-bit halves, to above from: 10 to 80 gives 0x0050000A.
    const std::uint32_t packed = (static_cast<std::uint32_t>(to) << 16) | (static_cast<std::uint32_t>(from) & 0xFFFF);
    Post(kAnimateProgress, packed, seconds);
}

void SplashScreen::SetBarColor(std::uint32_t colorRef)
{
    Post(kSetBarColor, 0, static_cast<std::intptr_t>(colorRef));
}

void SplashScreen::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_lock);
        // Pushed directly and followed by closing the queue under the same lock, so no message can
        // come after the quit.
        m_messages.push_back({kQuit, 0, 0});
        m_accepting = false;
        if (m_display)
            m_display->Wake();
    }
    // The thread ends at the quit, or has ended already; nothing it uses goes before it.
    m_thread.join();
    // A thread that gave up early never reads its queue, so the leftovers, the quit included, are
    // dropped here.
    std::lock_guard lock(m_lock);
    m_messages.clear();
}

// The first call wins, so the guard's false at the end of ThreadMain changes nothing after a
// successful start.
void SplashScreen::SignalStarted(bool ok)
{
    {
        std::lock_guard lock(m_lock);
        if (m_startedSet)
            return;
        m_startedSet = true;
        m_startedOk = ok;
    }
    m_startedSignal.notify_all();
}

void SplashScreen::ThreadMain(std::vector<std::uint32_t> image, std::int32_t width, std::int32_t height, int stepMs)
{
    // Start hears from every way out, so it never waits out its time for a thread that gave up.
    struct Guard
    {
        SplashScreen& self;
        ~Guard() { self.SignalStarted(false); }
    } guard{*this};

    if (image.empty())
        return;
    std::string error;
    std::unique_ptr<Platform::ISplashDisplay> display = Platform::OpenSplashDisplay(error);
    if (!display)
    {
        Debug("Unable to register class SplashWnd\n");
        return;
    }

    SplashState state;
    state.width = width;
    state.height = height;
    const bool alpha = display->HasAlpha();
    state.picture.resize(image.size());
    // Without alpha the top byte is forced to full; premultiplying has already blended the colour
    // over black. Half-transparent white 0x80FFFFFF becomes 0x80808080, then 0xFF808080.
    const std::uint32_t opaque = alpha ? 0 : 0xFF000000u;
    for (std::size_t i = 0; i < image.size(); ++i)
        state.picture[i] = Platform::PremultiplyPixel(image[i]) | opaque;

    const Platform::Rect work = display->GetWorkArea();
    // Centred in the work area with 64-bit sums: from 0 to 1920, a picture 400 wide starts at 760.
    const Platform::Rect rect{static_cast<std::int32_t>((std::int64_t(work.x) + work.Right() - width) / 2),
                              static_cast<std::int32_t>((std::int64_t(work.y) + work.Bottom() - height) / 2), width,
                              height};
    if (!display->CreateWindow(rect, "SplashWnd"))
    {
        Debug("Unable to create SplashWnd\n");
        return;
    }
    auto present = [&] {
        const std::vector<std::uint32_t> frame = state.Compose();
        const Platform::PixelView view{reinterpret_cast<const std::uint8_t*>(frame.data()), width, height, width * 4};
        if (!display->Present(view))
            Debug("Unable to UpdateLayeredWindow\n");
    };
    // Presented before the start is signalled, so the first frame has been handed over when Start
    // returns true.
    present();
    {
        std::lock_guard lock(m_lock);
        m_display = display.get();
    }
    // Stored before the signal, so the handle can be read as soon as Start succeeds.
    m_windowHandle.store(display->GetWindowHandle());
    SignalStarted(true);

    bool running = true;
    while (running)
    {
        int timeout = -1;
        if (state.animating)
        {
            const std::uint64_t now = Platform::GetTickCount64();
            // An overdue tick gives 0; the cap keeps the difference within an int.
            timeout = state.nextTick > now ? static_cast<int>(std::min<std::uint64_t>(state.nextTick - now, 60000)) : 0;
        }
        display->Wait(timeout);
        display->ProcessEvents();

        // Taking the whole queue at once keeps the lock short: painting never holds up a thread
        // that posts.
        std::deque<Message> messages;
        {
            std::lock_guard lock(m_lock);
            messages.swap(m_messages);
        }
        bool changed = false;
        for (const Message& message : messages)
        {
            switch (message.id)
            {
            case kQuit:
                running = false;
                break;
            case kSetProgress:
                // A set position ends an animation under way.
                state.animating = false;
                state.MakeBar();
                // The cast back to 32 bits restores the sign, so -5 is clamped to 0 and not to
                // 100.
                state.position = std::clamp(static_cast<std::int32_t>(message.wParam), 0, 100);
                changed = true;
                break;
            case kAnimateProgress:
            {
                // Going through int16_t restores the sign of each half: 0xFFFF becomes -1.
                const std::int32_t from = static_cast<std::int16_t>(message.wParam & 0xFFFF);
                const std::int32_t to = static_cast<std::int16_t>((message.wParam >> 16) & 0xFFFF);
                // Saturated: an absurd length must not wrap round into a short animation.
                const std::int64_t wanted = static_cast<std::int64_t>(static_cast<std::int32_t>(message.lParam)) * 4;
                const auto steps = static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(wanted, 0, std::numeric_limits<std::int32_t>::max()));
                state.MakeBar();
                state.position = std::clamp(from, 0, 100);
                state.animating = steps > 0;
                // From 0 to 100 in 5 seconds is 20 steps of 5. A length of zero or less gives no
                // steps: the bar stands at from, and the division is skipped.
                state.step = steps > 0 ? (to - from) / steps : 0;
                state.stepsLeft = steps;
                state.nextTick = Platform::GetTickCount64() + static_cast<std::uint64_t>(std::max(stepMs, 1));
                changed = true;
                break;
            }
            case kSetBarColor:
            {
                state.MakeBar();
                const auto colorRef = static_cast<std::uint32_t>(message.lParam);
                // Swaps red and blue: 0x00112233 becomes 0xFF332211. The default is tested first,
                // as the conversion would turn it into black.
                state.barColor = colorRef == kDefaultBarColor
                                     ? kBarFill
                                     : 0xFF000000u | ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
                changed = true;
                break;
            }
            default:
                break;
            }
            if (!running)
                break;
        }
        // A quit skips the rest of the batch and the repaint.
        if (!running)
            break;

        if (state.animating && Platform::GetTickCount64() >= state.nextTick)
        {
            state.position = std::clamp(state.position + state.step, 0, 100);
            if (--state.stepsLeft < 1)
                state.animating = false;
            // Counted from the due time, not from now, so late wake-ups do not add up; overdue
            // steps follow one per pass.
            state.nextTick += static_cast<std::uint64_t>(std::max(stepMs, 1));
            changed = true;
        }
        // One repaint serves the whole batch and the tick.
        if (changed)
            present();
    }

    {
        std::lock_guard lock(m_lock);
        m_display = nullptr;
    }
    m_windowHandle.store(0);
    display.reset();
}

} // namespace VX
