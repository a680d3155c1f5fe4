#pragma once
// The control whose descriptor is being applied for the first time. It is placed from nothing
// right after its font is set, so setting the font does not lay it out first. Its creator
// holds it, and its parent, for the whole application, so that meanwhile it needs no reference
// of its own on either. UI thread only.

namespace VX
{
class LControl;
}

namespace VX::detail
{

inline const LControl* g_firstApplication = nullptr;

// Marks control as in its first application for the life of the scope.
class FirstApplicationScope
{
public:
    explicit FirstApplicationScope(const LControl& control) : m_outer(g_firstApplication)
    {
        g_firstApplication = &control;
    }
    ~FirstApplicationScope() { g_firstApplication = m_outer; }
    FirstApplicationScope(const FirstApplicationScope&) = delete;
    FirstApplicationScope& operator=(const FirstApplicationScope&) = delete;

private:
    const LControl* m_outer;
};

} // namespace VX::detail
