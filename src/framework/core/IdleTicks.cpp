/*
 * Keeps two process-wide counts; ticks are wanted while either is above zero.
 */
#include "framework/core/IdleTicks.h"

#include <atomic>

namespace VX::IdleTicks
{
namespace
{
std::atomic<std::int32_t> g_idleReceivers{0};
std::atomic<std::int32_t> g_queued{0};
} // namespace

bool AreWanted()
{
    // Two separate atomic reads, not one snapshot of both counts.
    return g_idleReceivers.load() > 0 || g_queued.load() > 0;
}

void CountIdleReceivers(std::int32_t delta)
{
    g_idleReceivers.fetch_add(delta);
}

void CountQueued(std::int32_t delta)
{
    g_queued.fetch_add(delta);
}

} // namespace VX::IdleTicks
