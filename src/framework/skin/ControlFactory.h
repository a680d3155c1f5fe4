#pragma once
// The control factory: the loaded skin and string documents, and the registry from skin class
// name to the function that creates a control of that class. Every control is made here: the
// top-level controls by name from the current skin, children and template copies from their
// descriptors. One factory serves the process; UI thread only, no locks.
//
// Controls belong to the control base above this layer. The factory passes them through
// out-parameters and reaches their operations only in the templates below, which are
// instantiated where the control class is known.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/skin/SkinDescriptors.h"
#include "framework/skin/SkinDocuments.h"
#include "framework/skin/StringTable.h"

#include <cstdint>
#include <map>

namespace VX
{

class LControl;

class LControlFactory : public LSkinDocuments
{
public:
    explicit LControlFactory(const String& applicationName);
    ~LControlFactory() override;

    // The factory of the process: set by the application at start-up, cleared when it ends. A
    // caller that may see it replaced meanwhile holds a copy.
    static const RCPtr<LControlFactory>& GetInstance();
    static void SetInstance(const RCPtr<LControlFactory>& factory);

    // ---- the class registry
    // 0; a class registered already keeps its first function.
    VXRESULT RegisterControlCreateFunction(const String& className, ControlCreateFunction function);
    // 0 and the function; throws the factory's runtime error for a class that is not registered.
    VXRESULT GetControlCreateFunction(const String& className, ControlCreateFunction& function) const;
    bool HasControlCreateFunction(const String& className) const;
    std::uint32_t GetRegisteredClassCount() const { return static_cast<std::uint32_t>(m_createFunctions.size()); }

    // ---- creating controls
    // Calls the descriptor's create function, looked up by its class once and then kept in the
    // descriptor. A class without a create function makes no control: out stays null and a
    // debug line names it.
    void CreateControlFromDescriptor(LControlDescriptor& descriptor, LControl* parent, RCPtr<LControl>& out);
    template <class C = LControl>
    RCPtr<C> CreateControlFromDescriptor(const RCPtr<LControlDescriptor>& descriptor, C* parent)
    {
        RCPtr<C> control;
        if (descriptor)
            CreateControlFromDescriptor(*descriptor, parent, control);
        return control;
    }

    // The last top-level control of the current skin with that name (case-sensitive), else the
    // descriptor added under that name, or a shared null reference.
    const RCPtr<LControlDescriptor>& FindControlDescriptor(const String& name) const;
    // A top-level control of the current skin, made visible, without parent; null when the skin
    // has no control of that name.
    void CreateTopLevelControl(const String& name, RCPtr<LControl>& out);
    // The same, attached to rootWindow.
    template <class C = LControl, class W>
    RCPtr<C> CreateControl(const String& name, W* rootWindow)
    {
        RCPtr<C> control;
        CreateTopLevelControl(name, control);
        if (control)
            control->SetRootWindow(rootWindow);
        return control;
    }
    // Lets the control apply its descriptor in the current skin; E_FAIL for a null control or
    // a name the current skin does not define.
    template <class C>
    VXRESULT ApplySkinDescriptor(C* control)
    {
        if (!control)
            return E_FAIL;
        const RCPtr<LControlDescriptor>& descriptor = FindControlDescriptor(control->GetName());
        if (!descriptor)
            return E_FAIL;
        return control->ApplyDescriptor(descriptor);
    }

    // A copy of descriptor named name (its own name when empty) with layout in place of the
    // shared one.
    RCPtr<LControlDescriptor> CloneControlDescriptor(const LControlDescriptor& descriptor,
                                                     const RCPtr<LLayoutDescriptor>& layout, const String& name) const;

    // A copy of base under name with layout, registered with the factory: FindControlDescriptor
    // finds it when the current skin has no control of that name. A later one of the same name
    // replaces it. Null for a null base.
    RCPtr<LControlDescriptor> AddNamedDescriptor(const String& name, const RCPtr<LControlDescriptor>& base,
                                                 const RCPtr<LLayoutDescriptor>& layout);
    // The font of the current skin's root: a set name, a size of 1 or more and a style other than
    // -1 are copied out. True when none was set (the caller keeps its defaults).
    bool GetSkinFont(String& name, float& size, std::int32_t& style) const;
    std::int32_t GetSkinCount() const { return static_cast<std::int32_t>(GetSkinRoots().GetCount()); }

private:
    ControlCreateFunction ResolveCreateFunction(LControlDescriptor& descriptor) const;

    std::map<String, ControlCreateFunction, OrdinalLess> m_createFunctions;
    std::map<String, RCPtr<LControlDescriptor>, OrdinalLess> m_namedDescriptors;
};

} // namespace VX
