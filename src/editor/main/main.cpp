// The Kestrel II program editor.
#include "editor/Application.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

int main(int argc, char** argv)
{
    // About what the main window's controls, looks, texts and pictures take of the heap at 96 dpi:
    // what is not prepared comes in a page and a fault at a time while the controls are built.
    VX::Platform::PrepareHeap(14u << 20);
    VX::Platform::InstallResourceTable(VX::Platform::GetCompiledResources());
    return VX::RunEditor(argc, argv);
}
