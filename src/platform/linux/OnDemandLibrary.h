#pragma once
// Libraries the program needs only for part of its work (ALSA, the file portal's bus, GLX, GLU)
// are not linked, so the loader does not map and relocate them, and the libraries they need, at
// every start. Each is opened at its first use and the functions the program calls are looked up
// once into a table of the program's own, which callers call through. Nothing the program defines
// carries a library's name, so no call can bind to a definition other than the library's.
// The build names these libraries (src/CMakeLists.txt).

#include <dlfcn.h>

#include <optional>
#include <type_traits>

namespace VX::Platform::Detail
{

// Sets function to the library's function of that name; false when it has none.
template <class Function>
bool FindFunction(void* library, const char* name, Function*& function)
{
    function = reinterpret_cast<Function*>(::dlsym(library, name));
    return function != nullptr;
}

// Opens the library by its file name (the soname) and has find(table, library) fill a table from
// it; nothing when the library or one of the table's functions is missing. A table found keeps its
// library open for the whole run.
template <class Table, class Find>
std::optional<Table> LoadFunctionTable(const char* soname, Find find)
{
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    Table table;
    if (find(table, library))
        return table;
    ::dlclose(library);
    return std::nullopt;
}

// The table a caller site loads at its first call and keeps for the run; null when it could not be
// had. It is kept per Table and type of find, and each lambda is a type of its own, so a site
// that writes its find as a lambda has a table of its own. Two sites passing one function pointer
// type would share the first one's table, so a pointer is refused; so would two passing one
// functor class.
template <class Table, class Find>
const Table* FunctionTableOnce(const char* soname, Find find)
{
    static_assert(!std::is_pointer_v<Find>, "find must be a lambda written at the site");
    static const std::optional<Table> table = LoadFunctionTable<Table>(soname, find);
    return table ? &*table : nullptr;
}

} // namespace VX::Platform::Detail

// A table's member for the library function `name`: a pointer of exactly the type its header
// declares, named as the function.
#define VX_FUNCTION_TABLE_MEMBER(name) decltype(&::name) name = nullptr;
// For `return true FUNCTIONS(VX_FUNCTION_TABLE_FIND);` inside a find(table, library).
#define VX_FUNCTION_TABLE_FIND(name) &&::VX::Platform::Detail::FindFunction(library, #name, table.name)
