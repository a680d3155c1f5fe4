#pragma once
// A folder that refuses renames, for as long as the object lives: every rename the files layer
// makes fails with "Permission denied". Tests run as root, whom a read-only folder would not stop.

#include "platform/Files.h"

#include <cerrno>

namespace VX::Platform::Testing
{

class RenameRefusal
{
public:
    RenameRefusal() : m_previous(SetRenameCall(&Refuse)) {}
    ~RenameRefusal() { SetRenameCall(m_previous); }
    RenameRefusal(const RenameRefusal&) = delete;
    RenameRefusal& operator=(const RenameRefusal&) = delete;

private:
    static int Refuse(const char*, const char*)
    {
        errno = EACCES;
        return -1;
    }

    RenameCall m_previous;
};

} // namespace VX::Platform::Testing
