/*
 * Hands out a table of GLU functions, filled from VX_GLU_LIBRARY through the FunctionTableOnce
 * helper.
 */
#include "platform/GluApi.h"

#include "platform/linux/OnDemandLibrary.h"

namespace VX::Platform
{

const GluApi* Glu()
{
    return Detail::FunctionTableOnce<GluApi>(VX_GLU_LIBRARY, [](GluApi& table, void* library) {
        return true VX_GLU_FUNCTIONS(VX_FUNCTION_TABLE_FIND);
    });
}

} // namespace VX::Platform
