// The Kestrel II program editor.
#include "editor/Application.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

int main(int argc, char** argv)
{
    // About what the main window's controls, looks and texts take of the heap.
    VX::Platform::PrepareHeap(12u << 20);
    VX::Platform::InstallResourceTable(VX::Platform::GetCompiledResources());
    return VX::RunEditor(argc, argv);
}
