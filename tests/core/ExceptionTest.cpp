/*
 * Pins down the exact texts of the library's exceptions, result codes and type names. An
 * exception's message joins its kind, an optional detail, the function, the source and the line
 * with " : ". The tests throw with fixed parts, catch the result by its standard or library class
 * and compare the whole string.
 */
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

namespace
{

TEST(FormatResult, writes_the_code_in_upper_case_hexadecimal)
{
    // Codes are signed but print as their unsigned 32-bit pattern without leading zeros: -1 gives
    // FFFFFFFF, while S_FALSE gives just 1.
    struct Case
    {
        VXRESULT code;
        const char* text;
    } cases[] = {
        {E_INVALIDARG, "VXRESULT = 80070057"},
        {E_FAIL, "VXRESULT = 80004005"},
        {S_FALSE, "VXRESULT = 1"},
        {S_OK, "VXRESULT = 0"},
        {-1, "VXRESULT = FFFFFFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VX::FormatResult(c.code), c.text);
}

TEST(Exception, message_joins_kind_detail_function_source_and_line)
{
    try
    {
        VX::Throw<std::runtime_error>("Null Pointer : cannot find child sendProgram1", "LDeviceView::Initialize",
                                      "UI/DeviceView", 91);
        FAIL() << "nothing thrown";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Runtime Error : Null Pointer : cannot find child sendProgram1 : "
                               "LDeviceView::Initialize : UI/DeviceView : Line 91");
        // The object thrown is both a std::runtime_error and an ExceptionBase. This casts sideways
        // from one base to the other, so a handler for the standard class can still reach
        // GetMessage.
        const auto* base = dynamic_cast<const VX::ExceptionBase*>(&e);
        ASSERT_NE(base, nullptr);
        EXPECT_STREQ(base->GetMessage(), e.what());
    }
}

TEST(Exception, message_without_detail_has_only_function_and_source)
{
    try
    {
        // An empty detail takes its separator with it, so the message has no gap between kind and
        // function.
        VX::Throw<std::logic_error>("", "VX::LGlobalSettings::GetParamValueLocal", "device/GlobalSettings.cpp", 7);
        FAIL() << "nothing thrown";
    }
    catch (const VX::Exception<std::logic_error>& e)
    {
        EXPECT_STREQ(e.GetMessage(),
                     "Logic Error : VX::LGlobalSettings::GetParamValueLocal : device/GlobalSettings.cpp : Line 7");
    }
}

TEST(Exception, the_source_is_named_relative_to_src_however_the_compiler_was_given_it)
{
    // The cut comes after the last whole folder named src, so the path with two of them keeps only
    // "device/MidiManager.cpp". Both slashes count as separators. "resrc" is no match, and a bare
    // "src" with nothing after it stays as it is.
    const struct
    {
        const char* file;
        const char* named;
    } cases[] = {
        {"src/framework/core/String.cpp", "framework/core/String.cpp"},
        {"../src/framework/core/String.cpp", "framework/core/String.cpp"},
        {"/home/me/src/kestrel/src/device/MidiManager.cpp", "device/MidiManager.cpp"},
        {"C:\\work\\src\\device\\MidiManager.cpp", "device\\MidiManager.cpp"},
        {"tests/core/ExceptionTest.cpp", "tests/core/ExceptionTest.cpp"},
        {"resrc/a.cpp", "resrc/a.cpp"},
        {"src", "src"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VX::SourcePath(c.file), c.named) << c.file;
}

// Throws with fixed parts and returns the message. Catching by E itself shows that the thrown type
// derives from the standard class; if nothing were thrown, the empty result would fail the
// caller's comparison.
template <class E>
std::string KindOf()
{
    try
    {
        VX::Throw<E>("", "f", "s", 1);
    }
    catch (const E& e)
    {
        return e.what();
    }
    return {};
}

TEST(Exception, every_kind_derives_from_its_standard_class_and_names_its_kind)
{
    EXPECT_EQ(KindOf<std::logic_error>(), "Logic Error : f : s : Line 1");
    EXPECT_EQ(KindOf<std::runtime_error>(), "Runtime Error : f : s : Line 1");
    EXPECT_EQ(KindOf<std::out_of_range>(), "Out of Range : f : s : Line 1");
    EXPECT_EQ(KindOf<std::domain_error>(), "Domain Error : f : s : Line 1");
    EXPECT_EQ(KindOf<std::invalid_argument>(), "Invalid Argument : f : s : Line 1");
}

TEST(Exception, failed_result_passes_success_codes_and_throws_on_failure)
{
    // S_FALSE is not zero but still a success code, so a check for anything other than S_OK would
    // wrongly throw here.
    EXPECT_NO_THROW(VX::ThrowIfFailed(S_FALSE, "LDeviceView::Initialize", "UI/DeviceView", 91));
    EXPECT_NO_THROW(VX::ThrowIfFailed(S_OK, "LDeviceView::Initialize", "UI/DeviceView", 91));
    try
    {
        VX::ThrowIfFailed(E_OUTOFMEMORY, "LDeviceView::Initialize", "UI/DeviceView", 91);
        FAIL() << "nothing thrown";
    }
    catch (const std::exception& e)
    {
        // The formatted code takes the place of the detail text.
        EXPECT_STREQ(e.what(), "Failed Result : VXRESULT = 8007000E : LDeviceView::Initialize : UI/DeviceView : Line 91");
        EXPECT_NE(dynamic_cast<const VX::Exception<VX::FailedResultException>*>(&e), nullptr);
    }
}

TEST(Exception, a_copy_keeps_its_own_message)
{
    // Declared outside the block so that the copy outlives the original; a message shared with the
    // original would be gone by the time it is read.
    std::unique_ptr<VX::Exception<std::runtime_error>> copy;
    {
        // This constructor takes the finished message as it stands and joins nothing.
        VX::Exception<std::runtime_error> original(std::string("Runtime Error : x : f : s : Line 3"));
        copy = std::make_unique<VX::Exception<std::runtime_error>>(original);
    }
    EXPECT_STREQ(copy->GetMessage(), "Runtime Error : x : f : s : Line 3");
}

TEST(Exception, bad_allocation_has_the_standard_text)
{
    try
    {
        VX::ThrowBadAlloc();
    }
    catch (const std::bad_alloc& e)
    {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}

} // namespace

#include "framework/core/TypeName.h"

namespace TypeNames
{
template <class A, class B>
struct Box
{
};
struct Item
{
};

// Class types get the word "class" even when declared as struct, and built-in types get none.
// Arguments are separated by a bare comma and nested templates close with ">>", but a pointer
// keeps the blank before its star.
TEST(TypeName, is_spelled_with_class_words_and_no_blanks_between_arguments)
{
    EXPECT_EQ(VX::GetTypeName<Item>(), "class TypeNames::Item");
    EXPECT_EQ((VX::GetTypeName<Box<Item, Item*>>()), "class TypeNames::Box<class TypeNames::Item,class TypeNames::Item *>");
    EXPECT_EQ((VX::GetTypeName<Box<int, Box<unsigned int, Item>>>()),
              "class TypeNames::Box<int,class TypeNames::Box<unsigned int,class TypeNames::Item>>");
    EXPECT_EQ(VX::GetTypeName<int>(), "int");
}
} // namespace TypeNames
