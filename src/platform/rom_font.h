// The character patterns of the virtual PC: the video card's own code page
// 437 fonts (8 x 8, 8 x 14 and, for text shown in a window, 8 x 16) and the
// system ROM's 8 x 8 patterns of codes 0-127 at F000:FA6E, which the CGA
// graphics character service and programs that copy the table read, and the
// card's 8 x 8 patterns of codes 128-255, which an EGA-class BIOS points
// vector 0x1F at until a program installs a table of its own.
//
// The tables are converted at build time (tools/make_fonts) from the
// public-domain VGA fonts that Debian's seabios package ships.
#pragma once
#include <cstdint>

#include "platform/memory.h"

namespace lectern {

namespace font_data {
extern const uint8_t kCardFont8x8[256 * 8];
extern const uint8_t kCardFont8x14[256 * 14];
extern const uint8_t kCardFont8x16[256 * 16];
}  // namespace font_data

constexpr uint16_t kRomFontSegment = 0xF000;
constexpr uint16_t kRomFontTableOffset = 0xFA6E;
constexpr uint32_t kRomFontBytes = 128 * 8;
// Codes 128-255, in a free stretch of the ROM below the table of 0-127.
constexpr uint16_t kRomHighFontOffset = 0xF000;

// The card's font with `cell_height` rows per glyph (8, 14 or 16; any other
// height gets the 8 x 8 font): 256 glyphs, one byte per row, top row first,
// leftmost pixel in bit 7.
const uint8_t* card_font(int cell_height);
// Rows per glyph of the font card_font(cell_height) returns.
int card_font_height(int cell_height);

// Writes the 8 x 8 patterns of codes 0-127 to F000:FA6E, as the BIOS ROM of
// a PC holds them, and those of codes 128-255 to F000:kRomHighFontOffset.
void install_rom_font(Memory& memory);

}  // namespace lectern
