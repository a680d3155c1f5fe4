// The Kestrel II program editor.
#include "editor/Application.h"
#include "platform/Resources.h"

int main(int argc, char** argv)
{
    VX::Platform::InstallResourceTable(VX::Platform::GetCompiledResources());
    return VX::RunEditor(argc, argv);
}
