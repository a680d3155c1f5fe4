#pragma once
// The parameter model's module tree: every module owns a block of parameter identifiers,
// answers its defaults and passes reads and writes up to the root, which keeps the values.
// Children hold a plain pointer to their parent; the parent's reference keeps them alive.
// No lock of its own: the root module serialises its entry points.

#include "framework/core/ParamValues.h"
#include "framework/core/RefCountedObject.h"

#include <cstdint>

class IRootModule;

// Identifiers that address a module itself rather than a program parameter.
inline constexpr bool IsModuleLevelParamID(std::int32_t id)
{
    return id >= -256 && id <= -129;
}

class LParameterizedModule : public virtual VX::LRefCountedObject
{
public:
    virtual void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index);
    VX::RCPtr<LParameterizedModule> GetParamModule(std::int32_t id);
    // The module that owns an identifier; null when none does.
    virtual VX::ConstRCPtr<LParameterizedModule> GetParamModuleConst(std::int32_t id) const;
    virtual VXRESULT SetParamValueLocal(const VX::ParamValue& record, const VX::Variant& value, bool local);
    virtual VX::Variant GetParamValueLocal(const VX::ParamValue& record) const;
    virtual VXRESULT SetParamValue(const VX::ParamValue& record, const VX::Variant& value, bool local);
    virtual VX::Variant GetParamValue(const VX::ParamValue& record) const;
    virtual VX::Variant GetParamValueDefault(std::int32_t id) const;
    virtual void VisitChildrenA() {}
    virtual void VisitChildrenB() {}
    virtual std::int32_t IsEnabled(std::int32_t) const { return 1; }
    virtual void ForwardToParent(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    virtual VXRESULT UpdateParamValue(const VX::ParamValue& record, const VX::Variant& value);
    virtual VX::Variant GetCachedParamValue(const VX::ParamValue& record) const;

    LParameterizedModule* GetParent() const { return m_parent; }
    std::int32_t GetFirstParamID() const { return m_firstId; }
    std::int32_t GetIndex() const { return m_index; }
    std::int32_t GetOwnParamCount() const { return m_ownParamCount; }
    // The top of the parent chain.
    const LParameterizedModule* GetTopModule() const;
    IRootModule* GetRootModuleOfTree() const;

protected:
    using VisitSlot = void (LParameterizedModule::*)();

    explicit LParameterizedModule(std::int32_t ownParamCount) : m_ownParamCount(ownParamCount) {}

    // The offset of an identifier inside this module's block, as the unsigned comparison sees it.
    std::uint32_t OffsetOf(std::int32_t id) const
    {
        return static_cast<std::uint32_t>(id) - static_cast<std::uint32_t>(m_firstId);
    }
    // The first identifier of the root module (the top of the chain).
    std::int32_t GetRootFirstParamID() const { return GetTopModule()->m_firstId; }

    // The leaves' set path: range checks, module-level identifiers, then the base operation.
    VXRESULT SetOwnParamValueLocal(const VX::ParamValue& record, const VX::Variant& value, bool local);

private:
    LParameterizedModule* m_parent = nullptr;
    std::int32_t m_ownParamCount;
    std::int32_t m_firstId = 0;
    std::int32_t m_index = 0;
};

class IGlobalSettings : public LParameterizedModule
{
protected:
    IGlobalSettings() : LParameterizedModule(1) {}
};

class IHardwarePad : public LParameterizedModule
{
protected:
    IHardwarePad() : LParameterizedModule(6) {}
};

class IHardwareKnob : public LParameterizedModule
{
protected:
    IHardwareKnob() : LParameterizedModule(4) {}
};

class IHardwarePads : public LParameterizedModule
{
public:
    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    VX::ConstRCPtr<LParameterizedModule> GetParamModuleConst(std::int32_t id) const override;
    void VisitChildrenA() override;
    void VisitChildrenB() override;

    VX::RCPtr<IHardwarePad> GetPad(std::int32_t index);
    // Null for an index outside 0-7.
    virtual VX::ConstRCPtr<IHardwarePad> GetPadConst(std::int32_t index) const = 0;

protected:
    IHardwarePads() : LParameterizedModule(3) {}

private:
    void VisitAll(VisitSlot slot);
};

class IHardwareKnobs : public LParameterizedModule
{
public:
    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    VX::ConstRCPtr<LParameterizedModule> GetParamModuleConst(std::int32_t id) const override;
    void VisitChildrenA() override;
    void VisitChildrenB() override;

    VX::RCPtr<IHardwareKnob> GetKnob(std::int32_t index);
    // Null for an index outside 0-7.
    virtual VX::ConstRCPtr<IHardwareKnob> GetKnobConst(std::int32_t index) const = 0;

protected:
    IHardwareKnobs() : LParameterizedModule(0) {}

private:
    void VisitAll(VisitSlot slot);
};

class IDevice : public LParameterizedModule
{
public:
    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    VX::ConstRCPtr<LParameterizedModule> GetParamModuleConst(std::int32_t id) const override;
    void VisitChildrenA() override;
    void VisitChildrenB() override;

    VX::RCPtr<IGlobalSettings> GetGlobalSettings();
    virtual VX::ConstRCPtr<IGlobalSettings> GetGlobalSettingsConst() const = 0;
    VX::RCPtr<IHardwarePads> GetHardwarePads();
    virtual VX::ConstRCPtr<IHardwarePads> GetHardwarePadsConst() const = 0;
    VX::RCPtr<IHardwareKnobs> GetHardwareKnobs();
    virtual VX::ConstRCPtr<IHardwareKnobs> GetHardwareKnobsConst() const = 0;

protected:
    IDevice() : LParameterizedModule(0) {}

private:
    void VisitAll(VisitSlot slot);
};
