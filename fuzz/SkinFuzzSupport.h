#pragma once
// What the skin and string document fuzz targets share: inputs wrapped into a ready-made
// document, and a loader with a depth limit.

#include "framework/skin/SkinDocuments.h"

#include <string>
#include <string_view>

namespace SkinFuzz
{

// An input with an odd first byte stands, without that byte, between prefix and suffix, so that
// mutations reach deep into a document without having to build its outer elements first.
inline std::string_view Wrap(std::string_view bytes, std::string_view prefix, std::string_view suffix,
                             std::string& storage)
{
    if (bytes.empty() || !(bytes[0] & 1))
        return bytes;
    storage.append(prefix).append(bytes.substr(1)).append(suffix);
    return storage;
}

inline VX::RCPtr<VX::LSkinDocuments> NewDocuments()
{
    auto documents = VX::RCPtr<VX::LSkinDocuments>::New(VX::String(L"Product"));
    VX::XMLParseLimits limits;
    limits.maxDepth = 64;
    documents->SetParseLimits(limits);
    return documents;
}

} // namespace SkinFuzz
