// BIOS video services in the graphics modes: pixels, characters and
// scrolling on the CGA's B800 memory (modes 4-6) and on the EGA planes
// (modes 0x0D-0x10).
#include <algorithm>

#include "platform/bios_data.h"
#include "platform/cga.h"
#include "platform/rom_font.h"
#include "platform/video.h"

namespace lectern {

namespace {
constexpr uint16_t kHighPatternVector = 0x1F * 4;  // 0000:007C, offset then segment
constexpr int kMaxCellLines = 14;
}  // namespace

int VideoAdapter::cga_bits_per_pixel() const {
    switch (mode()) {
        case 4:
        case 5:
            return 2;
        case 6:
            return 1;
        default:
            return 0;
    }
}

int VideoAdapter::width_pixels() const {
    switch (mode()) {
        case 4:
        case 5:
        case 0x0D:
            return 320;
        case 6:
        case 0x0E:
        case 0x0F:
        case 0x10:
            return 640;
        default:
            return columns() * 8;
    }
}

int VideoAdapter::height_pixels() const { return mode() == 0x0F || mode() == 0x10 ? 350 : 200; }

ega_bios::Layout VideoAdapter::ega_layout(uint8_t page) const {
    ega_bios::Layout layout;
    layout.page_start = uint16_t(uint32_t(page) * page_size());
    layout.bytes_per_line = mode() == 0x0D ? 40 : 80;
    layout.width = width_pixels();
    layout.height = height_pixels();
    layout.cell_lines = mode() == 0x0F || mode() == 0x10 ? 14 : 8;
    return layout;
}

void VideoAdapter::write_pixel(uint16_t x, uint16_t y, uint8_t colour) {
    if (is_text_mode() || x >= width_pixels() || y >= height_pixels()) return;
    if (const int bits = cga_bits_per_pixel()) {
        cga::write_pixel(cga_memory(), bits, x, y, colour);
    } else if (is_ega_mode()) {
        ega_bios::write_pixel(ega_, ega_layout(0), x, y, colour);
    }
}

uint8_t VideoAdapter::read_pixel(uint16_t x, uint16_t y) const {
    if (is_text_mode() || x >= width_pixels() || y >= height_pixels()) return 0;
    if (const int bits = cga_bits_per_pixel()) return cga::read_pixel(cga_memory(), bits, x, y);
    if (is_ega_mode()) return ega_bios::read_pixel(ega_, ega_layout(0), x, y);
    return 0;
}

void VideoAdapter::write_pixel_row(int x_first, int x_end, int y, uint8_t colour) {
    if (is_text_mode() || y < 0 || y >= height_pixels()) return;
    x_first = std::max(x_first, 0);
    x_end = std::min(x_end, width_pixels());
    if (x_first >= x_end) return;
    if (const int bits = cga_bits_per_pixel()) {
        cga::write_row(cga_memory(), bits, x_first, x_end, y, colour);
    } else if (is_ega_mode()) {
        ega_bios::write_row(ega_, ega_layout(0), x_first, x_end, y, colour);
    }
}

void VideoAdapter::read_pixel_row(int y, int count, uint8_t* colours) const {
    int x = 0;
    if (!is_text_mode() && y >= 0 && y < height_pixels()) {
        const int on_screen = std::min(count, width_pixels());
        if (const int bits = cga_bits_per_pixel()) {
            for (; x < on_screen; ++x) colours[x] = cga::read_pixel(cga_memory(), bits, x, y);
        } else if (is_ega_mode()) {
            ega_bios::read_row(ega_, ega_layout(0), y, on_screen, colours);
            x = on_screen;
        }
    }
    for (; x < count; ++x) colours[x] = 0;
}

bool VideoAdapter::graphics_cursor(uint8_t page, int* column, int* row, ega_bios::Layout* layout) const {
    if (cga_bits_per_pixel() != 0) {
        // The CGA has a single graphics page; its BIOS draws at the first
        // page's cursor whatever page the call names.
        page = 0;
    } else if (!is_ega_mode() || page >= page_count()) {
        return false;
    }
    const CursorInfo at = cursor(page);
    *column = at.column;
    *row = at.row;
    *layout = ega_layout(page);
    return true;
}

// The pattern of `code` as the BIOS of the current mode finds it: the CGA
// BIOS reads codes 0-127 from its ROM table and codes 128-255 from wherever
// vector 0x1F points (a program installs its own table there); the EGA uses
// its own full font.
void VideoAdapter::graphics_pattern(uint8_t code, uint8_t* pattern) const {
    if (is_ega_mode()) {
        const int height = ega_layout(0).cell_lines;
        std::copy_n(card_font(height) + code * height, height, pattern);
        return;
    }
    if (code < 128) {
        memory_.read_block(kRomFontSegment, uint16_t(kRomFontTableOffset + code * 8), pattern, 8);
        return;
    }
    const uint16_t offset = memory_.read16(0, kHighPatternVector);
    const uint16_t segment = memory_.read16(0, kHighPatternVector + 2);
    memory_.read_block(segment, uint16_t(offset + (code - 128) * 8), pattern, 8);
}

void VideoAdapter::write_graphics_chars(uint8_t code, uint8_t colour, uint8_t page, uint16_t count) {
    int column = 0, row = 0;
    ega_bios::Layout layout;
    if (!graphics_cursor(page, &column, &row, &layout)) return;
    uint8_t pattern[kMaxCellLines];
    graphics_pattern(code, pattern);
    // `count` cells from the cursor on through the following rows, stopping
    // at the end of the screen.
    const int cols = columns();
    const uint32_t first = uint32_t(row) * cols + column;
    const uint32_t cells = uint32_t(cols) * rows();
    if (first >= cells) return;
    const uint32_t n = std::min<uint32_t>(count, cells - first);
    const int bits = cga_bits_per_pixel();
    for (uint32_t i = 0; i < n; ++i) {
        const int c = int((first + i) % cols), r = int((first + i) / cols);
        if (bits != 0) {
            cga::draw_char(cga_memory(), bits, c, r, pattern, colour);
        } else {
            ega_bios::draw_char(ega_, layout, c, r, pattern, colour);
        }
    }
}

// Function 0x08 in graphics modes: the BIOS compares the cell's pixels (set
// where not colour 0) with its patterns and returns the first code that
// matches, or 0.
uint16_t VideoAdapter::read_graphics_char(uint8_t page) const {
    int column = 0, row = 0;
    ega_bios::Layout layout;
    if (!graphics_cursor(page, &column, &row, &layout)) return 0;
    if (column >= columns() || row >= rows()) return 0;
    uint8_t cell[kMaxCellLines];
    uint8_t pattern[kMaxCellLines];
    const int bits = cga_bits_per_pixel();
    const int height = bits != 0 ? cga::kCellLines : layout.cell_lines;
    if (bits != 0) {
        cga::read_cell_pattern(cga_memory(), bits, column, row, cell);
    } else {
        ega_bios::read_cell_pattern(ega_, layout, column, row, cell);
    }
    for (int code = 0; code < 256; ++code) {
        graphics_pattern(uint8_t(code), pattern);
        if (std::equal(cell, cell + height, pattern)) return uint16_t(code);
    }
    return 0;
}

void VideoAdapter::scroll_graphics(bool up, uint8_t lines, uint8_t fill, int top, int left, int bottom, int right) {
    if (const int bits = cga_bits_per_pixel()) {
        cga::scroll(cga_memory(), bits, up, lines, fill, top, left, bottom, right);
    } else if (is_ega_mode()) {
        ega_bios::scroll(ega_, ega_layout(display_page()), up, lines, fill, top, left, bottom, right);
    }
}

}  // namespace lectern
