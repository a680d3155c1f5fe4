#pragma once
// Libraries the program needs only for some of its work (the file portal's bus, OpenGL, ALSA) are
// not linked: the program defines the functions it uses itself, and each opens the library at its
// first call and passes the call on. The loader then no longer maps and relocates them, and the
// libraries they need, at every start.

#include <dlfcn.h>

#include <mutex>

namespace VX::Platform::Detail
{

class OnDemandLibrary
{
public:
    explicit constexpr OnDemandLibrary(const char* soname) : m_soname(soname) {}

    // The library's own function of that name; null when the library or the name is missing.
    void* Find(const char* name)
    {
        // Opened once and never closed: the functions found stay valid for the whole run.
        std::call_once(m_opened, [this] { m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL); });
        return m_handle ? ::dlsym(m_handle, name) : nullptr;
    }

private:
    const char* m_soname;
    std::once_flag m_opened;
    void* m_handle = nullptr;
};

} // namespace VX::Platform::Detail

// The body of a function of the library: calls the library's own `name` with the arguments, or
// answers `failure` when it cannot be found. The function is looked up once, at its first call.
#define VX_CALL_ON_DEMAND(library, failure, name, ...)                                                  \
    static const auto real = reinterpret_cast<decltype(&name)>((library).Find(#name));              \
    return real ? real(__VA_ARGS__) : failure
