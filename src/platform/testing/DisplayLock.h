#pragma once
// Tests that send input to the X server through XTest, or read what is on the screen, take this
// lock first: every test process of a run shares one server, and its pointer and focus.

#include <string>

namespace VX::Platform::Testing
{

class DisplayLock
{
public:
    // Blocks until no other process holds the lock for this DISPLAY.
    DisplayLock();
    ~DisplayLock();
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace VX::Platform::Testing
