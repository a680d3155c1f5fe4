#pragma once
// A list of strings with searches of its own; the result of String::Split. Elements share
// their text buffers, so copies of one text hold one buffer. One thread at a time.

#include "framework/containers/Array.h"
#include "framework/core/String.h"

#include <cstdint>

namespace VX
{

template <class C, class O>
class StringArrayT : public Array<StringT<C, O>>
{
    using Text = StringT<C, O>;

public:
    using Array<Text>::Array;

    // Searches answer an index, or -1; a start at or past the count (a negative one
    // included) finds nothing.

    // The first element from start on equal to text; without case, ASCII letters fold.
    std::int32_t Find(const Text& text, bool caseSensitive = true, std::int32_t start = 0) const
    {
        return FindFrom(start, [&](const Text& element) {
            if (caseSensitive)
                return element.GetTextBuffer() == text.GetTextBuffer() || element.Equals(text.GetText());
            return element.GetText() == text.GetText() || element.EqualsNoCase(text.GetText());
        });
    }

    // The last element whose text is at textPointer: finds a text handed out from this array
    // before, without looking at characters.
    std::int32_t FindByIdentity(const C* textPointer) const
    {
        for (std::uint32_t i = this->GetCount(); i-- > 0;)
            if (this->GetAtConst(i).GetText() == textPointer)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    // The first element from start on that contains text; an empty text is in every element.
    std::int32_t FindContaining(const Text& text, bool caseSensitive = true, std::int32_t start = 0) const
    {
        if (caseSensitive)
            return FindFrom(start, [&](const Text& element) { return element.Find(text) >= 0; });
        const Text lowered = text.ToLower();
        return FindFrom(start, [&](const Text& element) { return element.ToLower().Find(lowered) >= 0; });
    }

private:
    template <class Match>
    std::int32_t FindFrom(std::int32_t start, Match match) const
    {
        const std::uint32_t count = this->GetCount();
        for (std::uint32_t i = static_cast<std::uint32_t>(start); i < count; ++i)
            if (match(this->GetAtConst(i)))
                return static_cast<std::int32_t>(i);
        return -1;
    }
};

using StringArray = StringArrayT<wchar_t, char>;

} // namespace VX
