/*
 * Remembers the variable's value on construction and puts it back on destruction, so nested scopes
 * on one name unwind correctly in reverse order.
 */
#pragma once
// An environment variable set (or, for null, removed) for a scope. For tests.

#include <cstdlib>
#include <optional>
#include <string>

namespace VX::Platform::Testing
{

class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        // Copied before the change, as setenv may invalidate the pointer. An empty optional means
        // the variable was not set, which differs from set to an empty string.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ScopedEnvironment(const char* name, const std::string& value) : ScopedEnvironment(name, value.c_str()) {}
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace VX::Platform::Testing
