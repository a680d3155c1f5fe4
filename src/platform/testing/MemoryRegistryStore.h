#pragma once
// A registry store held in memory, for tests. Any thread.

#include "platform/RegistryStore.h"

#include <memory>

namespace VX::Platform::Testing
{

std::shared_ptr<IRegistryStore> CreateMemoryRegistryStore();

} // namespace VX::Platform::Testing
