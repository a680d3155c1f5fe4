// Properties of our windows and of the root are written by other clients; the X11 backend must
// read them with their format checked. Skipped when no server can be reached.
#include "platform/WindowSystem.h"
#include "platform/testing/DisplayLock.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{

using namespace VX::Platform;

struct Quiet : IWindowEvents
{
    void OnSize(const SizeEvent& e) override
    {
        if (e.kind == SizeKind::Minimized)
            ++minimized;
    }
    int minimized = 0;
};

class X11ForeignProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            GTEST_SKIP() << "no X server";
        // A test below locks the server: its connections go to the one the lock holds.
        Testing::DisplayLock::ClaimDisplays();
        for (int attempt = 0; !other && attempt < 5; ++attempt)
            if (!(other = XOpenDisplay(nullptr)))
                usleep(10000);
        if (!other)
            GTEST_SKIP() << "no X server";
        WindowStatus status = WindowStatus::Ok;
        system = WindowSystem::Open(status);
        ASSERT_NE(system, nullptr) << WindowStatusText(status);
        WindowOptions options;
        options.rect = {20, 20, 120, 80};
        ASSERT_EQ(system->CreateWindow(options, events, window), WindowStatus::Ok);
        xid = static_cast<::Window>(window->GetNativeHandle());
    }
    void TearDown() override
    {
        window.reset();
        system.reset();
        if (other)
            XCloseDisplay(other);
    }

    // Written by the other client as 8-bit items of the given type, as a careless or hostile
    // client may.
    void WriteBytes(::Window target, const char* property, Atom type, const std::string& bytes)
    {
        XChangeProperty(other, target, XInternAtom(other, property, False), type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        XSync(other, False);
    }

    std::vector<Atom> ReadAtoms(const char* property)
    {
        std::vector<Atom> atoms;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(other, xid, XInternAtom(other, property, False), 0, 64, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data)
        {
            if (format == 32)
                atoms.assign(reinterpret_cast<const Atom*>(data), reinterpret_cast<const Atom*>(data) + count);
            XFree(data);
        }
        return atoms;
    }

    Display* other = nullptr;
    std::unique_ptr<WindowSystem> system;
    Quiet events;
    std::unique_ptr<VX::Platform::Window> window;
    ::Window xid = 0;
};

// Without a window manager the backend edits _NET_WM_STATE itself: an 8-bit value found there
// must not be read as a list of longs (past the end of what the server sent) and written back.
TEST_F(X11ForeignProperties, a_state_of_the_wrong_format_is_replaced_not_read_as_atoms)
{
    WriteBytes(xid, "_NET_WM_STATE", XA_ATOM, "abc");
    window->SetTopMost(true);
    system->RunPending(); // sends what the backend wrote
    XSync(other, False);
    const std::vector<Atom> expected{XInternAtom(other, "_NET_WM_STATE_ABOVE", False)};
    EXPECT_EQ(ReadAtoms("_NET_WM_STATE"), expected);
}

TEST_F(X11ForeignProperties, a_work_area_or_window_state_of_the_wrong_format_is_ignored)
{
    // The root's properties are shared with the other tests on this server.
    Testing::DisplayLock lock;
    const ::Window root = DefaultRootWindow(other);
    WriteBytes(root, "_NET_WORKAREA", XA_CARDINAL, std::string(4, '\x10'));
    EXPECT_EQ(system->GetWorkArea(), system->GetScreenRect());
    XDeleteProperty(other, root, XInternAtom(other, "_NET_WORKAREA", False));

    // A one-byte WM_STATE saying "iconic" (3): no minimise is reported from it.
    const Atom wmState = XInternAtom(other, "WM_STATE", False);
    WriteBytes(xid, "WM_STATE", wmState, std::string(1, '\x03'));
    window->Show(ShowCommand::ShowNoActivate);
    XSync(other, False);
    system->RunPending();
    EXPECT_EQ(events.minimized, 0);
}

} // namespace
