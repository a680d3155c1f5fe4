#pragma once
// The payload of a text box's "NID_TEXTBOX_VALIDATING" and "NID_TEXTBOX_VALIDATED": listeners of
// the first may refuse the text or rewrite it; the second carries what the box took.

#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

namespace VX
{

class LTextValidationParams : public virtual LRefCountedObject
{
public:
    static RCPtr<LTextValidationParams> Create(const String& text)
    {
        return RCPtr<LTextValidationParams>(new LTextValidationParams(text));
    }

    String Text;
    String PreviousText;
    bool Accept = true;

private:
    explicit LTextValidationParams(const String& text) : Text(text), PreviousText(text) {}
};

} // namespace VX
