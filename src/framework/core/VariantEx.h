#pragma once
// A typed value that describes itself as text, reads a string value as a number or a boolean,
// and keeps its heap data in a counted byte buffer that can be handed out. One owner at a time;
// a handed-out payload is shared read-only.

#include "framework/containers/Array.h"
#include "framework/containers/Buffer.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>

namespace VX
{

class VariantEx : public Variant, public IStringable
{
public:
    VariantEx() = default;
    VariantEx(const Variant& other);
    VariantEx(const VariantEx& other);
    VariantEx& operator=(const Variant& other);
    VariantEx& operator=(const VariantEx& other);
    ~VariantEx() override;

    // Strings are parsed in the C locale: leading blanks, a sign, the longest number prefix;
    // text without one gives 0. GetBool is true only for "true" in any case.
    bool GetBool() const override;
    std::int8_t GetInt8() const override;
    std::int16_t GetInt16() const override;
    std::int32_t GetInt32() const override;
    std::int64_t GetInt64() const override;
    std::uint8_t GetUInt8() const override;
    std::uint16_t GetUInt16() const override;
    std::uint32_t GetUInt32() const override;
    std::uint64_t GetUInt64() const override;
    float GetFloat() const override;
    double GetDouble() const override;

    using Variant::SetString;
    // Stored as UTF-8.
    std::int32_t SetString(const StringT<wchar_t, char>& text);
    std::int32_t SetNarrowString(const StringT<char, wchar_t>& text);

    using Variant::GetBuffer;
    // The payload of a byte buffer or string (null when it has no bytes); throws a runtime error
    // for any other kind.
    const ConstRCPtr<LIBuffer>& GetBuffer() const;

    // The elements of an array; none for an empty value, E_INVALIDARG for any other kind.
    VXRESULT GetElements(Array<VariantEx>& elements) const;

    using Variant::ReadRecord;
    VXRESULT ReadRecord(const void* record, std::uint32_t available);

    StringT<wchar_t, char> ToString() const override { return ToString(-1); }
    // depth indents the lines of an array.
    StringT<wchar_t, char> ToString(std::int32_t depth) const;
    virtual StringT<wchar_t, char> GetArrayText(std::int32_t depth) const;

protected:
    void* Alloc(std::uint32_t size) override;
    void Free(void* data) override;
    // The payload buffer is sized exactly.
    bool KeepsBlocks() const override { return false; }

private:
    bool IsText() const { return GetType() == VariantTag::String; }

    ConstRCPtr<LIBuffer> m_payload; // holds the heap data of owned kinds
};

} // namespace VX
