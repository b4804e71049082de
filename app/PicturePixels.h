// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The program's pictures and window icon as pixels, drawn once at build time
// (app/generate/PicturePixels.cpp) so that start-up neither loads an SVG renderer nor decodes an
// image file. Each image is square: Size × Size premultiplied 0xAARRGGBB values, row by row.
struct TPixels {
    int Size;
    const std::uint32_t *Argb;
};

struct TPixelSet {
    const char *Name; // a picture's file name without ".svg"; "window" for the window icon
    int Count;        // sizes, smallest first
    const TPixels *Sizes;
};

// Generated: every picture and the window icon.
extern const TPixelSet PixelSets[];
extern const int PixelSetCount;

// The set of that name, or nullptr.
const TPixelSet *FindPixelSet(const char *name);
