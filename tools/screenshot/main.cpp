// Pictures of the running editor for a person to judge. Runs the real editor (its application,
// its embedded skins and strings) on $DISPLAY, drives it with XTest as a user would, and writes
//   PREFIX-main.png      the main window as it opens
//   PREFIX-palette.png   pad 1's off-colour palette open
//   PREFIX-channels.png  knob 1's MIDI channel list open
//   PREFIX-menu.png      File > Send Program open
//   PREFIX-about.png     the About box (Help > About)
// into FOLDER.
//   kestrel2-screenshot FOLDER PREFIX
// A shot whose control is not in the skin's tree fails with a message naming it; the others go
// on. Where a click or a pointer opens nothing, that is reported as a fault and the control is
// opened by its own code so that the picture is still taken. The exit status is the number of
// shots that failed or met a fault. A picture is taken once two grabs half a second apart agree.
#include "editor/Application.h"
#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/ComboMenu.h"
#include "framework/controls/DropDownControl.h"
#include "framework/controls/MainMenu.h"
#include "framework/controls/PopupMenu.h"
#include "framework/core/NotificationCenter.h"
#include "framework/window/OSWindow.h"
#include "platform/Midi.h"
#include "platform/Resources.h"
#include "platform/testing/MidiLoopback.h"
#include "platform/testing/SimulatedKestrel.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Xlib last: its macros clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

using namespace VX;

// Ticks of the driving timer.
constexpr std::uint32_t kTickMs = 20;
constexpr int kSettleTicks = 25; // between two grabs that must agree
constexpr int kShotTicks = 30000 / kTickMs;

struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    Area Union(const Area& o) const
    {
        if (Empty())
            return o;
        if (o.Empty())
            return *this;
        const int left = std::min(x, o.x), top = std::min(y, o.y);
        return {left, top, std::max(x + width, o.x + o.width) - left, std::max(y + height, o.y + o.height) - top};
    }
};

std::string Join(const std::vector<const char*>& path)
{
    std::string text;
    for (const char* name : path)
        text += (text.empty() ? "" : "/") + std::string(name);
    return text;
}

String Wide(const char* text)
{
    String wide;
    wide.AssignFromNarrow(text, static_cast<std::int32_t>(std::char_traits<char>::length(text)));
    return wide;
}

std::string Narrow(const String& text)
{
    return text.ToNarrow().GetText();
}

RCPtr<LControl> Find(LApplication& application, const std::vector<const char*>& path)
{
    RCPtr<LControl> control =
        application.GetMainWindow() ? application.GetMainWindow()->GetRootWindow()->GetRootControl() : nullptr;
    for (const char* name : path)
        control = control ? control->FindChildControl(Wide(name)) : nullptr;
    return control;
}

// What one step of a shot answers.
enum class Step
{
    Next,
    Again,
    Fail,
};

class Driver
{
public:
    Driver(std::string folder, std::string prefix) : m_folder(std::move(folder)), m_prefix(std::move(prefix)) {}
    ~Driver()
    {
        if (m_x)
            XCloseDisplay(m_x);
    }

    bool Open()
    {
        m_x = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!m_x || !XTestQueryExtension(m_x, &event, &error, &major, &minor))
        {
            std::fprintf(stderr, "no X server with XTest on $DISPLAY\n");
            return false;
        }
        AddShots();
        return true;
    }

    int Failures() const { return m_failures + static_cast<int>(m_shots.size() - std::min(m_shot, m_shots.size())); }

    // On the UI thread, in whatever loop runs (a modal dialog's included).
    void Tick(LApplication& application)
    {
        if (m_finished)
            return;
        if (m_shot >= m_shots.size())
        {
            m_finished = true;
            (void)LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
            return;
        }
        Shot& shot = m_shots[m_shot];
        if (++m_ticks > kShotTicks && m_error.empty())
            m_error = "timed out";
        Step step = m_error.empty() ? shot.steps[m_step](application) : Step::Fail;
        if (step == Step::Again)
            return;
        if (step == Step::Next && ++m_step < shot.steps.size())
        {
            m_wait = 0;
            return;
        }
        for (const std::string& fault : m_faults)
            std::fprintf(stderr, "%s-%s: %s\n", m_prefix.c_str(), shot.name.c_str(), fault.c_str());
        if (step == Step::Fail)
        {
            std::fprintf(stderr, "%s-%s: %s\n", m_prefix.c_str(), shot.name.c_str(), m_error.c_str());
            Release();
        }
        if (step == Step::Fail || !m_faults.empty())
            ++m_failures;
        m_faults.clear();
        ++m_shot;
        m_step = 0;
        m_ticks = 0;
        m_wait = 0;
        m_error.clear();
        m_previous.clear();
    }

private:
    struct Shot
    {
        std::string name;
        std::vector<std::function<Step(LApplication&)>> steps;
    };

    ::Window MainXid(LApplication& application)
    {
        return static_cast<::Window>(application.GetMainWindow()->GetPlatformWindow()->GetNativeHandle());
    }

    Area WindowArea(::Window window)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_x, window, &attributes) || attributes.map_state != IsViewable)
            return {};
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    // The viewable top-level windows other than the main one, newest last.
    std::vector<::Window> OtherWindows(LApplication& application)
    {
        std::vector<::Window> found;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count))
            return found;
        const ::Window main = MainXid(application);
        for (unsigned i = 0; i < count; ++i)
            if (children[i] != main && !WindowArea(children[i]).Empty())
                found.push_back(children[i]);
        XFree(children);
        return found;
    }

    bool Grab(const Area& area, std::vector<std::uint32_t>& pixels)
    {
        XImage* image =
            XGetImage(m_x, DefaultRootWindow(m_x), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
        if (!image)
            return false;
        pixels.resize(std::size_t(area.width) * area.height);
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x)
                pixels[std::size_t(y) * area.width + x] = 0xFF000000 | (XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return true;
    }

    Area Clip(Area area)
    {
        const int screenWidth = DisplayWidth(m_x, DefaultScreen(m_x));
        const int screenHeight = DisplayHeight(m_x, DefaultScreen(m_x));
        const int right = std::min(area.x + area.width, screenWidth),
                  bottom = std::min(area.y + area.height, screenHeight);
        area.x = std::max(area.x, 0);
        area.y = std::max(area.y, 0);
        area.width = right - area.x;
        area.height = bottom - area.y;
        return area;
    }

    // Writes the area once two grabs kSettleTicks apart agree.
    Step SettleAndWrite(const Area& wanted)
    {
        if (m_wait++ % kSettleTicks != 0)
            return Step::Again;
        const Area area = Clip(wanted);
        std::vector<std::uint32_t> pixels;
        if (area.Empty() || !Grab(area, pixels))
        {
            m_error = "nothing to grab";
            return Step::Fail;
        }
        if (pixels != m_previous || area.width * area.height == 0)
        {
            m_previous = std::move(pixels);
            return Step::Again;
        }
        const std::string file = m_folder + "/" + m_prefix + "-" + m_shots[m_shot].name + ".png";
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m_previous.data()),
                                                CAIRO_FORMAT_ARGB32, area.width, area.height, area.width * 4);
        const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS)
        {
            m_error = "cannot write " + file + ": " + cairo_status_to_string(status);
            return Step::Fail;
        }
        std::printf("%s\n", file.c_str());
        std::fflush(stdout);
        return Step::Next;
    }

    void MovePointer(int x, int y)
    {
        XTestFakeMotionEvent(m_x, DefaultScreen(m_x), x, y, CurrentTime);
        XFlush(m_x);
    }

    Platform::Point Centre(LApplication& application, const RectT<double>& at)
    {
        return application.GetMainWindow()->GetPlatformWindow()->ClientToScreen(
            {static_cast<int>(at.x + at.width / 2), static_cast<int>(at.y + at.height / 2)});
    }

    void Button(bool down)
    {
        XTestFakeButtonEvent(m_x, 1, down ? True : False, CurrentTime);
        XFlush(m_x);
    }

    void Key(KeySym symbol)
    {
        const ::KeyCode code = XKeysymToKeycode(m_x, symbol);
        XTestFakeKeyEvent(m_x, code, True, CurrentTime);
        XTestFakeKeyEvent(m_x, code, False, CurrentTime);
        XFlush(m_x);
    }

    // After a failed shot: nothing stays pressed or open for the next one.
    void Release()
    {
        XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
        Key(XK_Escape);
        Key(XK_Escape);
        MovePointer(0, 0);
    }

    // ---- steps

    std::function<Step(LApplication&)> MainWindowShown()
    {
        return [this](LApplication& application) {
            if (WindowArea(MainXid(application)).Empty())
                return Step::Again;
            MovePointer(0, 0);
            return Step::Next;
        };
    }

    std::function<Step(LApplication&)> Click(std::vector<const char*> path)
    {
        return [this, path](LApplication& application) {
            const RCPtr<LControl> control = Find(application, path);
            if (!control)
            {
                m_error = "no control \"" + Join(path) + "\" in the main window's tree";
                return Step::Fail;
            }
            // as a hand clicks: the pointer arrives, the button goes down, a moment later up, and
            // the editor sees each before the next
            const Platform::Point at = Centre(application, control->GetRootRect());
            const int tick = m_wait++;
            if (tick == 0)
                MovePointer(at.x, at.y);
            else if (tick == 5)
                Button(true);
            else if (tick == 10)
            {
                Button(false);
                return Step::Next;
            }
            return Step::Again;
        };
    }

    // Waits for the named drop-down (a combo box, combo view or menu entry) to be open, or closed.
    std::function<Step(LApplication&)> DropDown(std::vector<const char*> path, bool open)
    {
        return [this, path, open](LApplication& application) {
            auto* control = dynamic_cast<LDropDownControl*>(Find(application, path).Get());
            if (!control)
            {
                m_error = "\"" + Join(path) + "\" is not a drop-down control";
                return Step::Fail;
            }
            if (control->IsDropDownOpen() == open)
                return Step::Next;
            // a click that opens nothing is a fault of the editor: reported, and the picture still
            // taken with the drop-down opened by its own code
            if (open && m_wait++ == 50 && control->ShowDropDown(true) >= 0)
                m_faults.push_back("a click on \"" + Join(path) + "\" did not open it; opened by its code instead");
            if (open && m_wait > 150)
            {
                m_error = "\"" + Join(path) + "\" does not open";
                return Step::Fail;
            }
            // cleaning up only: one that stays open on Escape is closed by its own code
            if (!open && m_wait == 25)
                (void)control->ShowDropDown(false);
            if (!open && m_wait++ > 100)
            {
                m_error = "\"" + Join(path) + "\" stays open";
                return Step::Fail;
            }
            return Step::Again;
        };
    }

    // Points at the item of the menu entry's pop-up whose caption begins with the text; with
    // submenu, waits for that item's submenu to open; else clicks it.
    std::function<Step(LApplication&)> MenuItem(std::vector<const char*> entry, const char* caption, bool submenu)
    {
        return [this, entry, caption, submenu](LApplication& application) {
            auto* combo = dynamic_cast<LComboMenu*>(Find(application, entry).Get());
            const RCPtr<LPopupMenu> popup = combo ? combo->GetPopupMenu() : nullptr;
            if (!popup)
            {
                m_error = "no menu \"" + Join(entry) + "\" with a pop-up";
                return Step::Fail;
            }
            if (m_wait > 0 && !submenu)
            {
                const int tick = m_wait++;
                if (tick == 5)
                    Button(true);
                else if (tick == 10)
                {
                    Button(false);
                    return Step::Next;
                }
                return Step::Again;
            }
            if (m_wait > 0)
            {
                if (popup->GetOpenSubmenu())
                    return Step::Next;
                if (m_wait == 50 && popup->OpenSubmenu(m_item) >= 0)
                    m_faults.push_back(std::string("pointing at \"") + caption +
                                       "\" did not open its submenu; opened by its code instead");
                if (++m_wait > 150)
                {
                    m_error = std::string("the submenu of \"") + caption + "\" does not open";
                    return Step::Fail;
                }
                return Step::Again;
            }
            for (std::uint32_t r = 0; r < popup->GetRowCount(); ++r)
            {
                const RCPtr<LListBoxItem>& row = popup->GetRow(r);
                const std::int32_t index = popup->GetItemIndexOfRow(row.Get());
                if (index < 0 || Narrow(popup->GetItemText(static_cast<std::uint32_t>(index))).rfind(caption, 0) != 0)
                    continue;
                const Platform::Point at = Centre(application, row->GetRootRect());
                MovePointer(at.x, at.y);
                m_wait = 1;
                m_item = index;
                // should the click not reach the item, the dialog step activates it as its code does
                m_fallback = [popup, index, caption, this] {
                    if (popup->ActivateItem(index) >= 0)
                        m_faults.push_back(std::string("a click on \"") + caption +
                                           "\" did nothing; activated by its code instead");
                };
                return Step::Again;
            }
            m_error = "no item \"" + std::string(caption) + "\" in the menu \"" + Join(entry) + "\"";
            return Step::Fail;
        };
    }

    std::function<Step(LApplication&)> WriteMain()
    {
        return [this](LApplication& application) {
            Area area = WindowArea(MainXid(application));
            // pop-ups of the window's own, when it has them as windows
            for (::Window other : OtherWindows(application))
                area = area.Union(WindowArea(other));
            return SettleAndWrite(area);
        };
    }

    // The newest top-level window other than the main one.
    std::function<Step(LApplication&)> WriteDialog()
    {
        return [this](LApplication& application) {
            const std::vector<::Window> others = OtherWindows(application);
            if (others.empty() && m_wait == 50 && m_fallback)
                std::exchange(m_fallback, nullptr)();
            if (others.empty())
            {
                if (m_wait++ > 250)
                {
                    m_error = "no dialog window appeared";
                    return Step::Fail;
                }
                return Step::Again;
            }
            return SettleAndWrite(WindowArea(others.back()));
        };
    }

    std::function<Step(LApplication&)> PressKey(KeySym symbol)
    {
        return [this, symbol](LApplication&) {
            Key(symbol);
            return Step::Next;
        };
    }

    // Waits for every window but the main one to go; gives up quietly after a while.
    std::function<Step(LApplication&)> DialogGone()
    {
        return [this](LApplication& application) {
            if (OtherWindows(application).empty() || m_wait++ > 100)
                return Step::Next;
            return Step::Again;
        };
    }

    void AddShots()
    {
        const std::vector<const char*> palette = {"viewDevice", "padBank1", "pad1", "offColor", "parameterControl"};
        const std::vector<const char*> channels = {"viewDevice", "knobBank1", "knob1", "midiChannel", "comboBox"};
        const std::vector<const char*> file = {"mainMenu", "File"};
        const std::vector<const char*> help = {"mainMenu", "Help"};
        m_shots.push_back({"main", {MainWindowShown(), WriteMain()}});
        m_shots.push_back({"palette",
                           {MainWindowShown(), Click(palette), DropDown(palette, true), WriteMain(),
                            PressKey(XK_Escape), DropDown(palette, false)}});
        m_shots.push_back({"channels",
                           {MainWindowShown(), Click(channels), DropDown(channels, true), WriteMain(),
                            PressKey(XK_Escape), DropDown(channels, false)}});
        m_shots.push_back({"menu",
                           {MainWindowShown(), Click(file), DropDown(file, true), MenuItem(file, "Send Program", true),
                            WriteMain(), PressKey(XK_Escape), PressKey(XK_Escape), DropDown(file, false)}});
        m_shots.push_back({"about",
                           {MainWindowShown(), Click(help), DropDown(help, true), MenuItem(help, "About", false),
                            WriteDialog(), PressKey(XK_Escape), DialogGone()}});
    }

    std::string m_folder, m_prefix;
    Display* m_x = nullptr;
    std::vector<Shot> m_shots;
    std::size_t m_shot = 0, m_step = 0;
    int m_ticks = 0, m_wait = 0, m_failures = 0;
    std::string m_error;
    std::vector<std::uint32_t> m_previous;
    std::vector<std::string> m_faults;
    std::int32_t m_item = 0;
    std::function<void()> m_fallback;
    bool m_finished = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s FOLDER PREFIX\n", argv[0]);
        return 2;
    }
    Driver driver(argv[1], argv[2]);
    if (!driver.Open())
        return 1;
    Platform::InstallResourceTable(Platform::GetCompiledResources());
    Version::SetProgramValues(LApplication::GetVersionValues());
    // as the editor does for VX_MIDI_BACKEND=loopback: a simulated controller plugged in
    Platform::Testing::RegisterMidiLoopbackBackend();
    FrameworkEntryOptions options;
    options.arguments = {"kestrel2-editor"};
    const int status = RunFrameworkApplication(
        options,
        [&driver](const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& strings, const String& commandLine,
                  Platform::WindowSystem* system) -> RCPtr<LApplicationBaseCore> {
            system->StartTimer(kTickMs, [&driver] {
                if (const RCPtr<LApplication> running = GetEditorApplication(); running && running->GetMainWindow())
                    driver.Tick(*running);
            });
            return RCPtr<LApplicationBaseCore>(LApplication::New(factory, strings, commandLine, system).Get());
        });
    if (status != 0)
        std::fprintf(stderr, "the editor ended with %d\n", status);
    return driver.Failures() + (status != 0 ? 1 : 0);
}
