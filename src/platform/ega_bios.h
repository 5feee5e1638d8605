// The EGA BIOS's drawing services in the planar graphics modes 0x0D-0x10:
// pixels, characters in 8 x 8 or 8 x 14 cells, and scrolling by whole text
// lines. They work on the planes directly, whatever the sequencer and
// graphics controller hold, and afterwards leave those registers as the BIOS
// does: in their default write state.
#pragma once
#include <cstdint>

#include "platform/ega.h"

namespace lectern::ega_bios {

struct Layout {
    uint16_t page_start = 0;  // byte offset of the page within each plane
    int bytes_per_line = 80;  // 40 in mode 0x0D
    int width = 640, height = 200;
    int cell_lines = 8;       // 14 in modes 0x0F and 0x10
};

// Coordinates must lie on the screen. Colour bit 7 set: exclusive-or.
uint8_t read_pixel(const Ega& ega, const Layout& layout, int x, int y);
void write_pixel(Ega& ega, const Layout& layout, int x, int y, uint8_t colour);
// write_pixel at every x of [x_first, x_end) on line y, the whole run on
// the screen; read_pixel for x of [0, count) into `colours`, count at most
// the width.
void write_row(Ega& ega, const Layout& layout, int x_first, int x_end, int y, uint8_t colour);
void read_row(const Ega& ega, const Layout& layout, int y, int count, uint8_t* colours);

// One character at cell (column, row): pattern pixels take the colour (low
// 4 bits), the others colour 0; with colour bit 7 the pattern pixels flip
// the planes of the colour and the rest stays.
void draw_char(Ega& ega, const Layout& layout, int column, int row, const uint8_t* pattern, uint8_t colour);
// The cell's pattern bytes (cell_lines of them): a bit is set where the
// pixel is not colour 0.
void read_cell_pattern(const Ega& ega, const Layout& layout, int column, int row, uint8_t* pattern);

// Scroll of the character window (limited to the screen by the caller);
// freed lines get the fill colour (low 4 bits of `fill`).
void scroll(Ega& ega, const Layout& layout, bool up, int lines, uint8_t fill, int top, int left, int bottom,
            int right);

}  // namespace lectern::ega_bios
