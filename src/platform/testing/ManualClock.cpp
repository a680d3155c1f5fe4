/*
 * Installs the clock on construction and puts the previous one back on destruction.
 */
#include "platform/testing/ManualClock.h"

namespace VX::Platform::Testing
{

ManualClock::ManualClock(std::uint64_t startMs) : m_now(startMs), m_previous(InstallClock(this))
{
}

ManualClock::~ManualClock()
{
    InstallClock(m_previous);
}

} // namespace VX::Platform::Testing
