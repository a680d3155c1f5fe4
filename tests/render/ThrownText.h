#pragma once
// The message of what a call throws, or "nothing thrown".

#include <exception>
#include <functional>
#include <string>

inline std::string ThrownText(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "nothing thrown";
}
