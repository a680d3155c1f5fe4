/*
 * Puts a factory in place that hands the splash code displays living only in memory, and lets a
 * test see what was drawn on them. Every Display writes to one State shared with the
 * FakeSplashDisplay, which reads it back under the State's lock. Presenting a picture signals the
 * condition variable that the waiting methods sleep on. The State is held by shared pointers, so
 * neither side has to outlive the other.
 */
#include "platform/testing/FakeSplashDisplay.h"

#include <chrono>

namespace VX::Platform::Testing
{

// Pictures pile up over all displays opened and are not cleared. The window's rectangle, class
// name and thread keep the values of the last successful CreateWindow, even after that window is
// gone.
struct FakeSplashDisplay::State
{
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    bool alpha = false;
    bool failOpen = false;
    bool failCreate = false;
    Rect workArea{0, 0, 1024, 768};
    int opens = 0;
    bool windowUp = false;
    Rect windowRect;
    std::string className;
    std::thread::id windowThread;
    std::vector<Picture> pictures;
};

namespace
{
class Display final : public ISplashDisplay
{
public:
    explicit Display(std::shared_ptr<FakeSplashDisplay::State> state) : m_state(std::move(state)) {}
    ~Display() override
    {
        {
            std::lock_guard lock(m_state->lock);
            m_state->windowUp = false;
        }
        m_state->changed.notify_all();
    }

    Rect GetWorkArea() override
    {
        std::lock_guard lock(m_state->lock);
        return m_state->workArea;
    }
    // Needs no lock: alpha is set before the factory is installed and not changed afterwards.
    bool HasAlpha() const override { return m_state->alpha; }
    bool CreateWindow(const Rect& rect, const std::string& className) override
    {
        std::lock_guard lock(m_state->lock);
        // Refuses before anything is stored, so the details of an earlier window stay as they
        // were.
        if (m_state->failCreate)
            return false;
        m_state->windowUp = true;
        m_state->windowRect = rect;
        m_state->className = className;
        m_state->windowThread = std::this_thread::get_id();
        m_width = rect.width;
        m_height = rect.height;
        return true;
    }
    bool Present(const PixelView& pixels) override
    {
        // The picture must match the window exactly: for a 400x300 window a 400x299 view is
        // refused and not recorded. Before CreateWindow the size is 0x0.
        if (pixels.width != m_width || pixels.height != m_height)
            return false;
        FakeSplashDisplay::Picture picture;
        picture.width = pixels.width;
        picture.height = pixels.height;
        // Copied row by row, so pixel (x, y) lands at y * width + x: with width 4, (1, 2) is
        // element 9. The copy is made before locking, so a test reading the State is not held up.
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                picture.pixels.push_back(pixels.At(x, y));
        {
            std::lock_guard lock(m_state->lock);
            m_state->pictures.push_back(std::move(picture));
        }
        m_state->changed.notify_all();
        return true;
    }
    // A negative timeout waits without limit. The flag keeps a Wake that came before the Wait from
    // being lost; clearing it uses up the wake, and several Wakes before one Wait count as one.
    void Wait(int timeoutMs) override
    {
        std::unique_lock lock(m_wakeLock);
        auto woken = [this] { return m_woken; };
        if (timeoutMs < 0)
            m_wake.wait(lock, woken);
        else
            m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
        m_woken = false;
    }
    void Wake() override
    {
        {
            std::lock_guard lock(m_wakeLock);
            m_woken = true;
        }
        m_wake.notify_all();
    }
    void ProcessEvents() override {}
    std::uint64_t GetWindowHandle() const override { return 0x5000; }

private:
    std::shared_ptr<FakeSplashDisplay::State> m_state;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_woken = false;
    int m_width = 0;
    int m_height = 0;
};
} // namespace

FakeSplashDisplay::FakeSplashDisplay(bool alpha) : m_state(std::make_shared<State>())
{
    m_state->alpha = alpha;
    // The factory captures the State and not this object, so a display can go on using it after
    // the fake is destroyed.
    std::shared_ptr<State> state = m_state;
    m_previous = InstallSplashDisplayFactory([state](std::string& error) -> std::unique_ptr<ISplashDisplay> {
        std::lock_guard lock(state->lock);
        // Counted before the failure check, so refused opens are included.
        ++state->opens;
        if (state->failOpen)
        {
            error = "no display (test)";
            return nullptr;
        }
        return std::make_unique<Display>(state);
    });
}

// Puts back the factory found at construction, so nested fakes must be destroyed in reverse order.
// Displays already handed out keep working.
FakeSplashDisplay::~FakeSplashDisplay()
{
    InstallSplashDisplayFactory(m_previous);
}

void FakeSplashDisplay::SetWorkArea(Rect area)
{
    std::lock_guard lock(m_state->lock);
    m_state->workArea = area;
}

// Affects later opens only; a display that is already open stays usable.
void FakeSplashDisplay::FailOpen(bool fail)
{
    std::lock_guard lock(m_state->lock);
    m_state->failOpen = fail;
}

// Read at each CreateWindow, so it also works on a display that is already open.
void FakeSplashDisplay::FailCreate(bool fail)
{
    std::lock_guard lock(m_state->lock);
    m_state->failCreate = fail;
}

std::vector<FakeSplashDisplay::Picture> FakeSplashDisplay::GetPictures() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->pictures;
}

Rect FakeSplashDisplay::GetWindowRect() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->windowRect;
}

std::string FakeSplashDisplay::GetClassName() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->className;
}

// Holds the default id, which matches no running thread, until a window has been created.
std::thread::id FakeSplashDisplay::GetWindowThread() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->windowThread;
}

int FakeSplashDisplay::GetOpenCount() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->opens;
}

bool FakeSplashDisplay::IsWindowUp() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->windowUp;
}

// Looks only at the newest picture each time it wakes, so one quickly followed by another may
// never be tested. The test function runs with the State locked and must not call this object's
// methods, which would block on the same mutex.
bool FakeSplashDisplay::WaitForPicture(const std::function<bool(const Picture&)>& test, int timeoutMs) const
{
    std::unique_lock lock(m_state->lock);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return !m_state->pictures.empty() && test(m_state->pictures.back());
    });
}

// Counts every picture since construction, including those of displays already closed.
bool FakeSplashDisplay::WaitForPictureCount(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_state->lock);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->pictures.size() >= count; });
}

} // namespace VX::Platform::Testing
