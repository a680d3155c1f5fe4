/*
 * Turns result codes and throw sites into message text, and throws for negative codes and failed
 * allocations.
 */
#include "framework/core/Exception.h"

#include <cstdio>
#include <typeinfo>

namespace VX
{

std::string FormatResult(VXRESULT code)
{
    char text[65];
    // Printed as unsigned, so a negative code shows its bit pattern: -1 gives FFFFFFFF.
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(code));
    return std::string("VXRESULT = ") + text;
}

const char* ExceptionBase::GetMessage() const
{
    // The standard exception is a sibling base of the same object, reached only by a cast across
    // the hierarchy; without one the text is empty.
    if (auto* standard = dynamic_cast<const std::exception*>(this))
        return standard->what();
    return "";
}

std::string FormatExceptionMessage(const char* kind, const std::string& detail, const std::string& function,
                                   const char* source, int line)
{
    std::string message = kind;
    message += " : ";
    if (!detail.empty())
    {
        message += detail;
        message += " : ";
    }
    message += function;
    message += " : ";
    message += source;
    message += " : Line ";
    message += std::to_string(line);
    return message;
}

void ThrowIfFailed(VXRESULT code, const std::string& function, const char* source, int line)
{
    // Zero and positive codes, S_FALSE among them, pass.
    if (code < 0)
        Throw<FailedResultException>(FormatResult(code), function, source, line);
}

void ThrowBadAlloc()
{
    throw Exception<std::bad_alloc>();
}

} // namespace VX
