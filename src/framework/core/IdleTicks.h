#pragma once
// Whether the window's idle tick is needed. The loop of a shown window wakes every 33 ms only
// while something wants the idle passes to keep coming as time goes by, and otherwise sleeps
// until the next event: while a receiver is registered for "NID_IDLE" with any distributor
// (the way controls ask for idle passes) or a notification waits in a queue. Any thread.

#include <cstdint>

namespace VX::IdleTicks
{

bool AreWanted();

// Kept by the notification classes. A queued notification is counted before the loop is
// woken, so that the loop finds the ticks wanted.
void CountIdleReceivers(std::int32_t delta);
void CountQueued(std::int32_t delta);

} // namespace VX::IdleTicks
