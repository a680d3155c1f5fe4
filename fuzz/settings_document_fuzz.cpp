// Settings documents are read from the user's folder: any text must be either refused or read
// into a tree whose written form reads back and writes the same again.

#include "framework/application/XNode.h"
#include "platform/DebugOutput.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Refused documents write a debug line each; the fuzzer has no use for them.
class SilentDebugOutput final : public VX::Platform::IDebugOutput
{
public:
    void WriteToDebugger(std::string_view) override {}
    void AttachConsole() override {}
    void WriteToConsole(std::string_view) override {}
    std::string ResolveIPv4(const std::string&) override { return {}; }
    std::string GetHostName() override { return {}; }
    std::unique_ptr<VX::Platform::IDatagramSocket> OpenDatagramSocket(const std::string&, std::uint16_t) override
    {
        return nullptr;
    }
};

std::string Write(const VX::XNode& root)
{
    VX::XNode::OutputString output;
    if (root.WriteTo(output, VX::XNode::WriteFrame) != 0)
        std::abort();
    return output.GetText();
}

std::unique_ptr<VX::XNode> Load(const std::string& text)
{
    return VX::XNode::LoadFromText(text.c_str(), text.size(), "fuzz.plist");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (VX::Platform::SetDebugOutput(std::make_shared<SilentDebugOutput>()), true);
    (void)silenced;
    // A terminated copy: a length of 0 reads up to the terminator.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::unique_ptr<VX::XNode> root = Load(text);
    if (!root)
        return 0;
    // The first writing drops what the format cannot carry (untyped nodes, array keys); from
    // then on the document stays the same.
    const std::unique_ptr<VX::XNode> once = Load(Write(*root));
    if (!once)
        std::abort();
    const std::string written = Write(*once);
    const std::unique_ptr<VX::XNode> twice = Load(written);
    if (!twice || Write(*twice) != written)
        std::abort();
    return 0;
}
