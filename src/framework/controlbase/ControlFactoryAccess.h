#pragma once
// How the control base reaches the application's control factory: to make a child from a
// sub-control descriptor and to find a control's string table. The default goes through the
// create function kept in the descriptor and has no string tables; tests and the application
// install their own.

#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

namespace VX
{

class LControl;
class LControlDescriptor;
class LStringTable;

class IControlFactoryAccess
{
public:
    // Null when the class has no create function (the caller goes on with its siblings).
    virtual RCPtr<LControl> CreateControlFromDescriptor(LControlDescriptor& descriptor, LControl* parent) = 0;
    // The string table of a control named name under parent (null for a top-level control);
    // null when there is none.
    virtual RCPtr<LStringTable> GetStringTable(const LControl* parent, const String& name) = 0;

protected:
    ~IControlFactoryAccess() = default;
};

// The access in force; never null.
IControlFactoryAccess& GetControlFactoryAccess();
// Installs access (null: the default) and returns the previous one.
IControlFactoryAccess* SetControlFactoryAccess(IControlFactoryAccess* access);

// Installs an access for a scope.
class ScopedControlFactoryAccess
{
public:
    explicit ScopedControlFactoryAccess(IControlFactoryAccess& access) : m_previous(SetControlFactoryAccess(&access)) {}
    ~ScopedControlFactoryAccess() { SetControlFactoryAccess(m_previous); }
    ScopedControlFactoryAccess(const ScopedControlFactoryAccess&) = delete;
    ScopedControlFactoryAccess& operator=(const ScopedControlFactoryAccess&) = delete;

private:
    IControlFactoryAccess* m_previous;
};

} // namespace VX
