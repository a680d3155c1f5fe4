#pragma once
// Loading a shared library at run time and finding its exported functions.

#include <memory>
#include <string>

namespace VX::Platform
{

class SharedLibrary
{
public:
    // Null when the file does not exist or cannot be loaded, and for a name without a folder.
    static std::unique_ptr<SharedLibrary> Load(const std::string& path);

    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Null when the library does not export the name.
    void* FindSymbol(const char* name) const;

private:
    explicit SharedLibrary(void* handle) : m_handle(handle) {}
    void* m_handle;
};

// The folder of the running program, ending in "/"; empty when it cannot be found.
std::string GetExecutableFolder();

} // namespace VX::Platform
