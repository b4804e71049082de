// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// A design colour: a fixed #RRGGBB value or a desktop colour named by its role, turned into the
// engine's form (red + 256 * green + 65536 * blue) at the moment it is sent.
enum class TSysColor {
    None,
    WindowBackground,
    ButtonFace,
    ButtonShadow,
    SelectionBackground,
    SelectionText
};

struct TSciColor {
    uint32_t Rgb = 0; // 0xRRGGBB, used when Role is None
    TSysColor Role = TSysColor::None;
};

constexpr TSciColor Rgb(uint32_t rrggbb)
{
    return TSciColor{rrggbb, TSysColor::None};
}
constexpr TSciColor Sys(TSysColor role)
{
    return TSciColor{0, role};
}

// The engine's integer for a colour, reading system colours from the application palette now.
long SciColorValue(const TSciColor &color);
