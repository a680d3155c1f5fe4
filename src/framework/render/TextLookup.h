#pragma once
// Texts by string ID for what rendering shows the user (the OpenGL renderer's error boxes).
// The tables that hold them live with the skins, above rendering, so that layer fills this in.

#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

namespace VX
{

class ITextLookup : public virtual LRefCountedObject
{
public:
    // Exact, case-sensitive lookup; out is left alone when the ID is absent.
    virtual bool GetString(const String& id, String& out) const = 0;
};

} // namespace VX
