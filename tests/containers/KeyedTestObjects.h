/*
 * Supplies named, reference-counted tokens that tell a Tracker when they are made and destroyed,
 * so tests can count the living ones and read the order of release.
 */
#pragma once
// Counted objects that report their destruction, for the keyed-container tests.

#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

#include <string>
#include <vector>

namespace keyed_test
{

struct Tracker
{
    int live = 0;
    std::vector<std::string> destroyed; // names, in order of destruction
};

// Keeps a reference to its tracker, so the tracker must be declared before whatever holds tokens
// and outlive it.
class Token : public VX::LTaggableObject
{
public:
    Token(Tracker& tracker, std::string name) : m_tracker(tracker), m_name(std::move(name)) { ++m_tracker.live; }
    ~Token() override
    {
        --m_tracker.live;
        m_tracker.destroyed.push_back(m_name);
    }

    const std::string& Name() const { return m_name; }

    VX::String ToString() const override
    {
        VX::String text;
        for (char c : m_name)
        {
            // Going through unsigned char keeps bytes above 0x7F from turning into negative values
            // before they are widened.
            const wchar_t unit = static_cast<unsigned char>(c);
            text.Append(&unit, 1);
        }
        return text;
    }

    static VX::RCPtr<Token> Make(Tracker& tracker, std::string name)
    {
        return VX::RCPtr<Token>::New(tracker, std::move(name));
    }

private:
    Tracker& m_tracker;
    std::string m_name;
};

inline std::wstring Text(const VX::String& text)
{
    return std::wstring(text.GetBuffer(), text.GetLength());
}

} // namespace keyed_test
