/*
 * Checks that a table of functions looked up in a shared library is either complete or not given
 * at all, and that the once-only form keeps its first answer. Macro lists of function names
 * produce both the table members and the lookups, so the two cannot drift apart. The C library
 * serves as the library that is present.
 */
#include "platform/linux/OnDemandLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

// Declared for its type only: no library defines it.
extern "C" int vx_no_library_has_this(int);

namespace
{

#define VX_LIBC_FUNCTIONS(X)                                                                                           \
    X(strlen)                                                                                                          \
    X(getpid)
#define VX_LIBC_AND_A_MISSING_FUNCTION(X)                                                                              \
    VX_LIBC_FUNCTIONS(X)                                                                                               \
    X(vx_no_library_has_this)

struct LibcApi
{
    VX_LIBC_FUNCTIONS(VX_FUNCTION_TABLE_MEMBER)
};

struct IncompleteApi
{
    VX_LIBC_AND_A_MISSING_FUNCTION(VX_FUNCTION_TABLE_MEMBER)
};

TEST(OnDemandLibrary, a_table_is_found_whole_or_not_at_all)
{
    // The macro's expansion directly follows "true", so each listed function has to add its own
    // operator and term to the one returned expression.
    const auto findLibc = [](LibcApi& table, void* library) { return true VX_LIBC_FUNCTIONS(VX_FUNCTION_TABLE_FIND); };
    const auto libc = VX::Platform::Detail::LoadFunctionTable<LibcApi>("libc.so.6", findLibc);
    ASSERT_TRUE(libc.has_value());
    EXPECT_EQ(libc->strlen("four"), 4u);
    EXPECT_EQ(libc->getpid(), ::getpid());

    // A missing library, or a library without one of the functions, gives no table, so a caller
    // never holds a table with a null entry.
    EXPECT_FALSE(VX::Platform::Detail::LoadFunctionTable<LibcApi>("libvx-no-such-library.so.1", findLibc));
    const auto incomplete = VX::Platform::Detail::LoadFunctionTable<IncompleteApi>(
        "libc.so.6", [](IncompleteApi& table, void* library) {
            return true VX_LIBC_AND_A_MISSING_FUNCTION(VX_FUNCTION_TABLE_FIND);
        });
    EXPECT_FALSE(incomplete.has_value());
}

// Each lambda expression has a type of its own, so the load is wrapped in a function: calling it
// twice goes through the same site, and the test can expect the same pointer.
const LibcApi* LibcOnce()
{
    return VX::Platform::Detail::FunctionTableOnce<LibcApi>(
        "libc.so.6", [](LibcApi& table, void* library) { return true VX_LIBC_FUNCTIONS(VX_FUNCTION_TABLE_FIND); });
}

const IncompleteApi* IncompleteOnce()
{
    return VX::Platform::Detail::FunctionTableOnce<IncompleteApi>("libc.so.6", [](IncompleteApi& table, void* library) {
        return true VX_LIBC_AND_A_MISSING_FUNCTION(VX_FUNCTION_TABLE_FIND);
    });
}

TEST(OnDemandLibrary, a_site_loads_its_table_once_and_keeps_a_refusal)
{
    const LibcApi* libc = LibcOnce();
    ASSERT_NE(libc, nullptr);
    EXPECT_EQ(LibcOnce(), libc);
    EXPECT_EQ(libc->strlen("four"), 4u);
    EXPECT_EQ(IncompleteOnce(), nullptr);
    // Asked a second time, the site has to give null again, not a partly filled table.
    EXPECT_EQ(IncompleteOnce(), nullptr);
}

} // namespace
