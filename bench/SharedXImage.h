#pragma once
// An image of the screen's format in memory shared with the X server: the server reads or
// writes its pixels there instead of sending them down the connection.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/shm.h>

#include <cstddef>

namespace VXBench
{

class SharedXImage
{
public:
    // Not ready (Get() null) when the server shares no memory.
    SharedXImage(Display* display, int width, int height) : m_display(display)
    {
        const int screen = DefaultScreen(display);
        if (!XShmQueryExtension(display))
            return;
        m_image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                  ZPixmap, nullptr, &m_segment, unsigned(width), unsigned(height));
        if (!m_image)
            return;
        m_segment.shmid =
            shmget(IPC_PRIVATE, std::size_t(m_image->bytes_per_line) * std::size_t(m_image->height), IPC_CREAT | 0600);
        m_segment.shmaddr = m_image->data =
            m_segment.shmid < 0 ? reinterpret_cast<char*>(-1) : static_cast<char*>(shmat(m_segment.shmid, nullptr, 0));
        m_segment.readOnly = False;
        m_attached = m_segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &m_segment);
        XSync(display, False);
        // Gone once both sides have let go of it.
        if (m_segment.shmid >= 0)
            shmctl(m_segment.shmid, IPC_RMID, nullptr);
    }
    ~SharedXImage()
    {
        if (!m_image)
            return;
        XSync(m_display, False);
        if (m_attached)
            XShmDetach(m_display, &m_segment);
        if (m_segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(m_segment.shmaddr);
        m_image->data = nullptr;
        XDestroyImage(m_image);
    }
    SharedXImage(const SharedXImage&) = delete;
    SharedXImage& operator=(const SharedXImage&) = delete;

    XImage* Get() const { return m_attached ? m_image : nullptr; }

private:
    Display* m_display;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_segment{};
    bool m_attached = false;
};

} // namespace VXBench
