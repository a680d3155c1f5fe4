/*
 * Turns skin descriptors into controls by way of a map from class name to create function. A
 * request by name goes to FindControlDescriptor, which searches the current skin and then the
 * named copies. The descriptor it finds goes to ResolveCreateFunction, which stores the function
 * in the descriptor before it is called. A class has to be registered before a control of it can
 * be made. The factory of the process sits in one slot that both static accessors share.
 */
#include "framework/skin/ControlFactory.h"
#include "framework/core/StringConversion.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"

#include <stdexcept>

namespace VX
{

namespace
{

RCPtr<LControlFactory>& Instance()
{
    // Built on the first call, so the slot is ready however early another static object asks for
    // it.
    static RCPtr<LControlFactory> instance;
    return instance;
}


} // namespace

LControlFactory::LControlFactory(const String& applicationName) : LSkinDocuments(applicationName) {}

LControlFactory::~LControlFactory() = default;

const RCPtr<LControlFactory>& LControlFactory::GetInstance()
{
    return Instance();
}

void LControlFactory::SetInstance(const RCPtr<LControlFactory>& factory)
{
    // The slot gives up its reference to the previous factory, which ends here unless someone else
    // holds one. References handed out by GetInstance refer to the slot and now show the new
    // factory.
    Instance() = factory;
}

VXRESULT LControlFactory::RegisterControlCreateFunction(const String& className, ControlCreateFunction function)
{
    m_createFunctions.emplace(className, function);
    return S_OK;
}

VXRESULT LControlFactory::GetControlCreateFunction(const String& className, ControlCreateFunction& function) const
{
    const auto found = m_createFunctions.find(className);
    if (found == m_createFunctions.end() || !found->second)
        // The message names the place the framework has always given for this error.
        Throw<std::runtime_error>("", "VX::LControlFactory::GetControlCreateFunction", "ControlBase\\ControlFactory", 51);
    function = found->second;
    return S_OK;
}

bool LControlFactory::HasControlCreateFunction(const String& className) const
{
    const auto found = m_createFunctions.find(className);
    // A null function can be registered, so an entry in the map is not enough.
    return found != m_createFunctions.end() && found->second;
}

ControlCreateFunction LControlFactory::ResolveCreateFunction(LControlDescriptor& descriptor) const
{
    if (!descriptor.GetCreateFunction())
    {
        // A skin naming a class nobody registered loses that control, not the program.
        if (!HasControlCreateFunction(descriptor.GetClass()))
        {
            // Nothing is stored in the descriptor on this path. The next attempt looks the class
            // up again, and succeeds if it has been registered meanwhile.
            WriteDebugLine("No create function for the skin class \"" + ToUtf8(descriptor.GetClass()) +
                           "\" of the control \"" + ToUtf8(descriptor.GetName()) + "\": skipped");
            return nullptr;
        }
        ControlCreateFunction function = nullptr;
        // The check above keeps this call from throwing for an unknown class.
        GetControlCreateFunction(descriptor.GetClass(), function);
        descriptor.SetCreateFunction(function);
    }
    return descriptor.GetCreateFunction();
}

void LControlFactory::CreateControlFromDescriptor(LControlDescriptor& descriptor, LControl* parent,
                                                  RCPtr<LControl>& out)
{
    const ControlCreateFunction function = ResolveCreateFunction(descriptor);
    if (function)
        function(out, parent, descriptor);
}

const RCPtr<LControlDescriptor>& LControlFactory::FindControlDescriptor(const String& name) const
{
    // The result is a reference, so "not found" needs an object that outlives the call.
    static const RCPtr<LControlDescriptor> none;
    if (const RCPtr<LControlDescriptor> root = GetCurrentSkinRoot())
    {
        const auto& controls = root->GetSubControls();
        // Runs backwards so that the last duplicate wins: with 3 controls, i is 2, 1, 0. The test
        // reads i before the decrement, so an empty list ends the loop at once although i is
        // unsigned.
        for (std::uint32_t i = controls.GetCount(); i-- > 0;)
        {
            const RCPtr<LControlDescriptor>& descriptor = controls.GetAtConst(i);
            if (descriptor && descriptor->GetName() == name)
                return descriptor;
        }
    }
    const auto named = m_namedDescriptors.find(name);
    return named != m_namedDescriptors.end() ? named->second : none;
}

RCPtr<LControlDescriptor> LControlFactory::AddNamedDescriptor(const String& name,
                                                              const RCPtr<LControlDescriptor>& base,
                                                              const RCPtr<LLayoutDescriptor>& layout)
{
    if (!base)
        return RCPtr<LControlDescriptor>();
    RCPtr<LControlDescriptor> copy = CloneControlDescriptor(*base, layout, name);
    m_namedDescriptors[name] = copy;
    return copy;
}

void LControlFactory::CreateTopLevelControl(const String& name, RCPtr<LControl>& out)
{
    const RCPtr<LControlDescriptor> descriptor = FindControlDescriptor(name);
    if (!descriptor)
        return;
    // Set before the create function runs, so that it sees the flag. This is the descriptor's own
    // layout, not a copy, so the flag stays set afterwards.
    if (descriptor->GetLayout())
        descriptor->GetLayout()->IsVisible = true;
    CreateControlFromDescriptor(*descriptor, nullptr, out);
}

RCPtr<LControlDescriptor> LControlFactory::CloneControlDescriptor(const LControlDescriptor& descriptor,
                                                                  const RCPtr<LLayoutDescriptor>& layout,
                                                                  const String& name) const
{
    RCPtr<LControlDescriptor> copy = descriptor.Clone(name);
    copy->SetLayout(layout);
    return copy;
}

bool LControlFactory::GetSkinFont(String& name, float& size, std::int32_t& style) const
{
    const RCPtr<LControlDescriptor> root = GetCurrentSkinRoot();
    const LSkinDescriptor* skin = root ? root->GetSkinDescriptor().Get() : nullptr;
    if (!skin)
        return true;
    // Each setting is judged on its own: an empty name, size 9 and style -1 write only the size
    // and return false.
    bool nothingSet = true;
    if (!skin->FontName.IsEmpty())
    {
        name = skin->FontName;
        nothingSet = false;
    }
    if (skin->FontSize >= 1.0f)
    {
        size = skin->FontSize;
        nothingSet = false;
    }
    if (skin->FontStyle != -1)
    {
        style = skin->FontStyle;
        nothingSet = false;
    }
    return nothingSet;
}

} // namespace VX
