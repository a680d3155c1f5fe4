#include "platform/GluApi.h"

#include "platform/linux/OnDemandLibrary.h"

namespace VX::Platform
{

const GluApi* Glu()
{
    static const std::optional<GluApi> table =
        Detail::LoadFunctionTable<GluApi>(VX_GLU_LIBRARY, [](GluApi& table, void* library) {
            return true VX_GLU_FUNCTIONS(VX_FUNCTION_TABLE_FIND);
        });
    return table ? &*table : nullptr;
}

} // namespace VX::Platform
