#pragma once
// The system clipboard as the program uses it: text the program puts there or reads, a marker
// that the program owns it with an object that is not text, and a number that changes whenever
// the content changes, by this program or another. Text is UTF-8. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace VX::Platform
{

class WindowSystem;

class IClipboard
{
public:
    virtual ~IClipboard() = default;

    // The program owns the clipboard with this text until another program takes it. False when
    // the clipboard could not be taken.
    virtual bool SetText(std::string_view utf8) = 0;
    // The program owns the clipboard with no text: it holds a program object.
    virtual bool SetPrivateMarker() = 0;

    virtual std::uint32_t GetSequenceNumber() = 0;
    // The program's private marker is still what the clipboard holds.
    virtual bool HasPrivateMarker() = 0;
    // Some program offers text (it may still fail to hand it over).
    virtual bool HasText() = 0;
    // The clipboard's text; none when nobody offers text or its owner did not hand it over
    // within the clipboard's wait.
    virtual std::optional<std::string> GetText() = 0;

    // Runs on the UI thread when another program takes the clipboard from this one. Null
    // removes it.
    virtual void SetOwnershipLostHandler(std::function<void()> handler) = 0;
};

// The clipboard the framework uses; null until one is installed (the application installs the
// system's at start-up, tests an in-memory one).
std::shared_ptr<IClipboard> GetClipboard();
// Answers the one installed before.
std::shared_ptr<IClipboard> SetClipboard(std::shared_ptr<IClipboard> clipboard);

// The X server's CLIPBOARD selection, on a connection of its own served on the loop of system
// (which must outlive it). A paste waits at most waitMs for each answer of the owner. Text the
// program still owns at the end goes to the clipboard manager, when one runs, which gets
// waitMs to take it. Null when no display can be opened.
std::shared_ptr<IClipboard> CreateX11Clipboard(WindowSystem& system, int waitMs = 1000);

} // namespace VX::Platform
