// EGA BIOS drawing on the four planes.
#include "platform/ega_bios.h"

#include <cstring>

namespace lectern::ega_bios {

namespace {
uint16_t byte_offset(const Layout& layout, int x, int y) {
    return uint16_t(layout.page_start + y * layout.bytes_per_line + x / 8);
}

uint8_t plane_bits(uint8_t colour, int plane) { return (colour >> plane) & 1 ? 0xFF : 0x00; }
}  // namespace

uint8_t read_pixel(const Ega& ega, const Layout& layout, int x, int y) {
    return ega.pixel(byte_offset(layout, x, y), 7 - (x & 7));
}

void write_pixel(Ega& ega, const Layout& layout, int x, int y, uint8_t colour) {
    const uint16_t offset = byte_offset(layout, x, y);
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    for (int p = 0; p < Ega::kPlanes; ++p) {
        uint8_t& byte = ega.plane(p)[offset];
        const uint8_t bits = plane_bits(colour, p) & bit;
        byte = (colour & 0x80) ? uint8_t(byte ^ bits) : uint8_t((byte & ~bit) | bits);
    }
    ega.reset_registers();
}

void draw_char(Ega& ega, const Layout& layout, int column, int row, const uint8_t* pattern, uint8_t colour) {
    const bool use_xor = colour & 0x80;
    for (int i = 0; i < layout.cell_lines; ++i) {
        const uint16_t offset = byte_offset(layout, column * 8, row * layout.cell_lines + i);
        for (int p = 0; p < Ega::kPlanes; ++p) {
            uint8_t& byte = ega.plane(p)[offset];
            const uint8_t bits = plane_bits(colour, p) & pattern[i];
            byte = use_xor ? uint8_t(byte ^ bits) : bits;
        }
    }
    ega.reset_registers();
}

void read_cell_pattern(const Ega& ega, const Layout& layout, int column, int row, uint8_t* pattern) {
    for (int i = 0; i < layout.cell_lines; ++i) {
        const uint16_t offset = byte_offset(layout, column * 8, row * layout.cell_lines + i);
        uint8_t bits = 0;
        for (int p = 0; p < Ega::kPlanes; ++p) bits |= ega.plane(p)[offset];
        pattern[i] = bits;
    }
}

void scroll(Ega& ega, const Layout& layout, bool up, int lines, uint8_t fill, int top, int left, int bottom,
            int right) {
    const int height = bottom - top + 1;
    const int shift = (lines == 0 || lines >= height) ? height : lines;
    const size_t width = size_t(right - left + 1);
    for (int p = 0; p < Ega::kPlanes; ++p) {
        uint8_t* plane = ega.plane(p);
        auto line_at = [&](int text_row, int i) {
            return plane + byte_offset(layout, left * 8, text_row * layout.cell_lines + i);
        };
        for (int k = 0; k < height - shift; ++k) {
            const int dest = up ? top + k : bottom - k;
            const int src = up ? dest + shift : dest - shift;
            for (int i = 0; i < layout.cell_lines; ++i) std::memmove(line_at(dest, i), line_at(src, i), width);
        }
        for (int k = 0; k < shift; ++k) {
            const int row = up ? bottom - k : top + k;
            for (int i = 0; i < layout.cell_lines; ++i) std::memset(line_at(row, i), plane_bits(fill, p), width);
        }
    }
    ega.reset_registers();
}

}  // namespace lectern::ega_bios
