#pragma once
// Framework exceptions. Every message reads:
//   kind : [detail : ] function : source : Line N

#include "framework/core/Result.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace VX
{

class ExceptionBase
{
public:
    virtual ~ExceptionBase() = default;
    // The full message text (the what() of the standard part of the same object).
    virtual const char* GetMessage() const;
};

class FailedResultException : public std::exception
{
public:
    explicit FailedResultException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

template <class E>
class Exception : public E, public ExceptionBase
{
public:
    explicit Exception(const std::string& message) : E(message) {}
    explicit Exception(const char* message) : E(message) {}
};

template <>
class Exception<std::bad_alloc> : public std::bad_alloc, public ExceptionBase
{
public:
    Exception() = default;
    const char* what() const noexcept override { return "bad allocation"; }
};

template <>
class Exception<FailedResultException> : public FailedResultException, public ExceptionBase
{
public:
    explicit Exception(const std::string& message) : FailedResultException(message) {}
};

// The kind text that starts the message of each exception kind.
template <class E> constexpr const char* ExceptionKindText();
template <> constexpr const char* ExceptionKindText<std::logic_error>() { return "Logic Error"; }
template <> constexpr const char* ExceptionKindText<std::runtime_error>() { return "Runtime Error"; }
template <> constexpr const char* ExceptionKindText<std::out_of_range>() { return "Out of Range"; }
template <> constexpr const char* ExceptionKindText<std::domain_error>() { return "Domain Error"; }
template <> constexpr const char* ExceptionKindText<std::invalid_argument>() { return "Invalid Argument"; }
template <> constexpr const char* ExceptionKindText<FailedResultException>() { return "Failed Result"; }

// Joins the message pattern; an empty detail is left out.
std::string FormatExceptionMessage(const char* kind, const std::string& detail, const std::string& function,
                                   const char* source, int line);

template <class E>
[[noreturn]] void Throw(const std::string& detail, const std::string& function, const char* source, int line)
{
    throw Exception<E>(FormatExceptionMessage(ExceptionKindText<E>(), detail, function, source, line));
}

// Throws the failed-result exception when code is below 0.
void ThrowIfFailed(VXRESULT code, const std::string& function, const char* source, int line);

[[noreturn]] void ThrowBadAlloc();

// The part of a source file's path after its last "src" folder ("framework/core/String.cpp"),
// however the compiler was handed the path; a path without one is returned whole.
constexpr const char* SourcePath(const char* file)
{
    const char* relative = file;
    for (const char* at = file; *at; ++at)
    {
        const bool folderStart = at == file || at[-1] == '/' || at[-1] == '\\';
        if (folderStart && at[0] == 's' && at[1] == 'r' && at[2] == 'c' && (at[3] == '/' || at[3] == '\\'))
            relative = at + 4;
    }
    return relative;
}

} // namespace VX

// Throw sites name the qualified function explicitly (it is part of the message) and the source
// file relative to the repository's src/.
#define VX_THROW(Kind, detail, function) ::VX::Throw<Kind>((detail), (function), ::VX::SourcePath(__FILE__), __LINE__)
#define VX_THROW_IF_FAILED(code, function) \
    ::VX::ThrowIfFailed((code), (function), ::VX::SourcePath(__FILE__), __LINE__)
