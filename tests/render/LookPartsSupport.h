#pragma once
// Look parts for the look and control tests: solid colours, 10 x 10 images, docking entries, and
// the button look the look tests draw.

#include "framework/render/Look.h"
#include "framework/render/LookDescriptors.h"

#include <cstdint>

namespace LookParts
{

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

inline VX::RCPtr<VX::LColorizer> Colour(const VX::String& name, std::uint32_t argb)
{
    return VX::RCPtr<VX::LColorizer>::New(name, 0, VX::Color::FromARGB(argb), VX::Color(), 0.0f, 0.0f, 0.0f, 0.0f);
}

inline VX::RCPtr<VX::LVisualPartDescriptor> ColourPart(const VX::String& name, std::uint32_t argb, int width,
                                                       int height)
{
    return VX::RCPtr<VX::LVisualPartDescriptor>::New(name, VX::BitmapReference{}, 0, Colour(name, argb), width,
                                                     height, 1.0f, VX::BitmapReference{});
}

inline VX::RCPtr<VX::LVisualPartDescriptor> ImagePart(const wchar_t* name, const wchar_t* path, int resize)
{
    return VX::RCPtr<VX::LVisualPartDescriptor>::New(VX::String(name),
                                                     VX::BitmapReference{VX::String(path), 0, 0, 10, 10}, resize,
                                                     nullptr, 10, 10, 1.0f, VX::BitmapReference{});
}

// flags: 1 left, 2 top, 4 right, 8 bottom given.
inline VX::RCPtr<VX::LDockedPart> Docked(const VX::RCPtr<VX::LVisualPartDescriptor>& part, int flags, int left,
                                         int top, int right, int bottom, int width = 0, int height = 0)
{
    VX::DockedPartEntry entry;
    entry.DockFlags = flags;
    entry.OffsetLeft = left;
    entry.OffsetTop = top;
    entry.OffsetRight = right;
    entry.OffsetBottom = bottom;
    entry.Width = width;
    entry.HasWidth = width > 0;
    entry.Height = height;
    entry.HasHeight = height > 0;
    return VX::RCPtr<VX::LDockedPart>::New(part, entry);
}

// A transparent strip docked right, a left border, a top border, a centred cap, a tiled client
// inside a 1-pixel margin and a centred label in black, 4 pixels in from the sides and 2 from
// top and bottom.
inline VX::RCPtr<VX::LLookDescriptor> ButtonLook(const wchar_t* clientImage = L"::look tile.png")
{
    auto look = VX::RCPtr<VX::LLookDescriptor>::New(VX::String(L"button"));
    look->AddNonClientPart(Docked(ColourPart(L"ghost", 0x00123456u, 10, 1), 2 | 4 | 8, 0, 0, 0, 0, 10));
    look->AddNonClientPart(Docked(ColourPart(L"left", kRed, 1, 1), 1 | 2 | 8, 0, 1, 0, -1, 1));
    look->AddNonClientPart(Docked(ColourPart(L"top", kGreen, 1, 1), 1 | 2 | 4, 0, 0, 0, 0, 0, 1));
    look->AddNonClientPart(Docked(ColourPart(L"cap", kBlue, 10, 4), 0, 0, 0, 0, 0));
    look->SetClientPart(Docked(ImagePart(L"tile", clientImage, 1), VX::LDockedPart::DockAll, 1, 1, -1, -1));
    VX::LookTextProperties text;
    text.TextLeftAbs = 4;
    text.TextRightRel = 1.0f;
    text.TextRightAbs = -4;
    text.TextTopAbs = 2;
    text.TextBottomRel = 1.0f;
    text.TextBottomAbs = -2;
    text.TextHAlign = 0.5f;
    text.TextVAlign = 0.5f;
    look->SetTextProperties(text, ColourPart(L"label", 0xFF000000u, 1, 1));
    return look;
}

} // namespace LookParts
