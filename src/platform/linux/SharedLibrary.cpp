#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace VX::Platform
{

std::unique_ptr<SharedLibrary> SharedLibrary::Load(const std::string& path)
{
    // A name without a folder would make the loader search the library path: only the file
    // named is ever loaded.
    if (path.find('/') == std::string::npos)
        return nullptr;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary()
{
    ::dlclose(m_handle);
}

void* SharedLibrary::FindSymbol(const char* name) const
{
    return ::dlsym(m_handle, name);
}

std::string GetExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    std::string folder(path, static_cast<std::size_t>(length));
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

} // namespace VX::Platform
