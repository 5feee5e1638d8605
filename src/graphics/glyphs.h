// The glyph renderer: one glyph of a graphics font (2 bits a pixel, value 0
// transparent, 1-3 through a colour map) at any pixel of a CGA or EGA
// graphics screen, written straight into display memory.
#pragma once
#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace lectern {

constexpr uint8_t kGlyphReplace = 0;
constexpr uint8_t kGlyphXor = 4;

// A glyph record is its width in pixels, then `rows` rows of `row_bytes`
// bytes, four pixels a byte with the leftmost in bits 7-6.
struct GlyphDraw {
    uint16_t glyph_segment = 0, glyph_offset = 0;
    std::array<uint8_t, 4> colour_map = {0, 1, 2, 3};
    uint8_t row_bytes = 1, rows = 0;
    uint8_t style = kGlyphReplace;  // kGlyphXor: every write combines by exclusive-or
    uint8_t video_mode = 4;
    int16_t x = 0, y = 0;  // top-left pixel
};

// Draws nothing in the text modes or for a glyph of width 0. Never clips
// against the screen: pixels past the right edge run into the next line.
void draw_glyph(Machine& machine, const GlyphDraw& glyph);

}  // namespace lectern
