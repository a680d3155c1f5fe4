#pragma once
// Tests that send input to the X server through XTest, or read what is on the screen, take this
// lock first: every test process of a run shares the server DISPLAY names, and its pointer and
// focus.
//
// When VX_TEST_DISPLAYS names a pool of server pairs (scripts/test starts one: "96,192" display
// names per pair, pairs apart by spaces), the first lock of a process also takes a free pair for
// the rest of the process's life and points DISPLAY and VX_HIGHDPI_DISPLAY at it, so that test
// processes side by side each drive a server of their own. Its children inherit the pair. Code
// that reads those variables or connects before it takes the lock calls ClaimDisplays first.

#include "platform/testing/ProcessLock.h"

#include <string>

namespace VX::Platform::Testing
{

class DisplayLock
{
public:
    // Blocks until no other process holds the lock for this DISPLAY.
    DisplayLock();
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

    // Takes this process's pair from the pool, waiting until one is free; does nothing without a
    // pool or once the process (or its parent) has one.
    static void ClaimDisplays();

private:
    static std::string LockName();

    ProcessLock m_lock;
};

} // namespace VX::Platform::Testing
