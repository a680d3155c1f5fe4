// The Kestrel II program editor.
#include "editor/Application.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

int main(int argc, char** argv)
{
    // The start builds the window's controls, looks and texts a few megabytes at a time; their
    // first pages come in at once instead of a fault each (what grows beyond comes as before).
    VX::Platform::ReserveHeap(std::size_t{8} << 20);
    VX::Platform::InstallResourceTable(VX::Platform::GetCompiledResources());
    return VX::RunEditor(argc, argv);
}
