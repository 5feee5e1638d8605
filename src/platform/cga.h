// The graphics modes of the CGA: 320 x 200 with 2 bits per pixel (modes 4 and
// 5) and 640 x 200 with 1 bit per pixel (mode 6) in the 16 KiB at B800,
// 80 bytes per scan line, even lines in the first 8 KiB bank and odd lines in
// the second at 0x2000, leftmost pixel in the high bits of a byte. These are
// the BIOS's drawing services on that memory: pixels, characters in 8 x 8
// cells, and scrolling by whole text lines.
#pragma once
#include <cstdint>

namespace lectern::cga {

constexpr int kBytesPerLine = 80;
constexpr int kLines = 200;
constexpr uint16_t kOddBank = 0x2000;
constexpr int kBankBytes = 8000;  // 100 lines
constexpr int kCellLines = 8;
constexpr int kRows = 25;

// Offset of the first byte of scan line `line` (0-199).
inline uint16_t line_offset(int line) { return uint16_t((line & 1) * kOddBank + (line >> 1) * kBytesPerLine); }

// Pixels per line: 320 at 2 bits per pixel, 640 at 1.
inline int width(int bits_per_pixel) { return bits_per_pixel == 2 ? 320 : 640; }
// Character columns per line: 40 or 80.
inline int columns(int bits_per_pixel) { return bits_per_pixel == 2 ? 40 : 80; }

// `memory` is the 16 KiB at B800. Coordinates must lie on the screen.
uint8_t read_pixel(const uint8_t* memory, int bits_per_pixel, int x, int y);
// Colour bit 7 set: exclusive-or with the pixel; else replace it.
void write_pixel(uint8_t* memory, int bits_per_pixel, int x, int y, uint8_t colour);
// write_pixel at every x of [x_first, x_end) on line y, the whole run on
// the screen.
void write_row(uint8_t* memory, int bits_per_pixel, int x_first, int x_end, int y, uint8_t colour);

// One 8 x 8 character at cell (column, row) as the PC BIOS draws it: at
// 2 bits per pixel each set pattern bit takes the low 2 bits of `colour` and
// each clear bit becomes 0; at 1 bit per pixel the pattern byte itself is
// stored (the BIOS's high-resolution path does not use the colour). Colour
// bit 7 combines the result with the screen by exclusive-or instead.
void draw_char(uint8_t* memory, int bits_per_pixel, int column, int row, const uint8_t* pattern,
               uint8_t colour);
// The 8 pattern bytes of cell (column, row): a bit is set where the pixel is
// not colour 0.
void read_cell_pattern(const uint8_t* memory, int bits_per_pixel, int column, int row, uint8_t* pattern);

// BIOS scroll of the character window top..bottom x left..right (already
// limited to the screen) by `lines` text lines (0 or more than the window:
// clear it). The lines left free are filled with the byte `fill`, as the
// BIOS stores the attribute byte in graphics modes.
void scroll(uint8_t* memory, int bits_per_pixel, bool up, int lines, uint8_t fill, int top, int left, int bottom,
            int right);

}  // namespace lectern::cga
