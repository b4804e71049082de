// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SciColor.h"

#include <QApplication>
#include <QPalette>

namespace {
QPalette::ColorRole PaletteRole(TSysColor role)
{
    switch (role) {
    case TSysColor::WindowBackground:
        return QPalette::Base;
    case TSysColor::ButtonFace:
        return QPalette::Button;
    case TSysColor::ButtonShadow:
        return QPalette::Dark;
    case TSysColor::SelectionBackground:
        return QPalette::Highlight;
    case TSysColor::SelectionText:
        return QPalette::HighlightedText;
    // Not reached from SciColorValue, which handles None itself.
    case TSysColor::None:
        break;
    }
    return QPalette::Base;
}
} // namespace

long SciColorValue(const TSciColor &color)
{
    uint32_t rgb = color.Rgb;
    // A role other than None wins, and color.Rgb is then ignored.
    if (color.Role != TSysColor::None) {
        const QColor c = QApplication::palette().color(PaletteRole(color.Role));
        // Packed as 0xRRGGBB like a fixed colour, so both kinds share the swap below; alpha is
        // dropped.
        rgb = (static_cast<uint32_t>(c.red()) << 16) | (static_cast<uint32_t>(c.green()) << 8) |
              static_cast<uint32_t>(c.blue());
    }
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Red and blue trade places: 0x112233 becomes 0x332211, and bits above the low 24 are gone.
    return static_cast<long>(r | (g << 8) | (b << 16));
}
