// EGA BIOS drawing on the four planes.
#include "platform/ega_bios.h"

#include <array>
#include <cstring>

#include "platform/bit_rows.h"

namespace lectern::ega_bios {

namespace {
// Adds the page start, y times the bytes per line and x / 8: for x = 13, y = 2 at 80 bytes per
// line on page 0 that is 161. The uint16_t cast keeps the offset inside the 64 KiB plane.
uint16_t byte_offset(const Layout& layout, int x, int y) {
    return uint16_t(layout.page_start + y * layout.bytes_per_line + x / 8);
}

// 0xFF when the colour has bit `plane` set, else 0x00: colour 5 gives 0xFF for planes 0 and 2.
uint8_t plane_bits(uint8_t colour, int plane) { return (colour >> plane) & 1 ? 0xFF : 0x00; }
}  // namespace

uint8_t read_pixel(const Ega& ega, const Layout& layout, int x, int y) {
    // Bit 7 of a plane byte is the leftmost pixel, so x & 7 counts down from it.
    return ega.pixel(byte_offset(layout, x, y), 7 - (x & 7));
}

void write_pixel(Ega& ega, const Layout& layout, int x, int y, uint8_t colour) {
    const uint16_t offset = byte_offset(layout, x, y);
    // The one pixel's bit in the byte: x = 13 gives 0x80 >> 5 = 0x04.
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    for (int p = 0; p < Ega::kPlanes; ++p) {
        uint8_t& byte = ega.plane(p)[offset];
        const uint8_t bits = plane_bits(colour, p) & bit;
        // With XOR only the planes whose colour bit is set flip; otherwise the pixel's bit is
        // cleared and then set from the colour, leaving the other seven pixels alone.
        byte = (colour & 0x80) ? uint8_t(byte ^ bits) : uint8_t((byte & ~bit) | bits);
    }
    // The planes were written directly, so the registers go back to the BIOS defaults afterwards.
    ega.reset_registers();
}

void write_row(Ega& ega, const Layout& layout, int x_first, int x_end, int y, uint8_t colour) {
    // An empty or reversed run writes nothing and leaves the registers as they were.
    if (x_first >= x_end) return;
    const uint16_t line = byte_offset(layout, 0, y);
    for (int p = 0; p < Ega::kPlanes; ++p)
        write_bit_run(ega.plane(p) + line, x_first, x_end, plane_bits(colour, p), (colour & 0x80) != 0);
    ega.reset_registers();
}

namespace {
// Byte k of entry b is bit 7 - k of b: the eight pixels of one plane byte,
// leftmost first, one byte each, so that the four planes combine by shifts
// that never carry from one pixel into the next.
const std::array<uint64_t, 256>& spread_bits() {
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            uint8_t bytes[8];
            for (int k = 0; k < 8; ++k) bytes[k] = uint8_t((b >> (7 - k)) & 1);
            std::memcpy(&t[size_t(b)], bytes, 8);
        }
        return t;
    }();
    return table;
}
}  // namespace

void read_row(const Ega& ega, const Layout& layout, int y, int count, uint8_t* colours) {
    const auto& spread = spread_bits();
    const uint16_t line = byte_offset(layout, 0, y);
    const uint8_t* planes[Ega::kPlanes] = {ega.plane(0) + line, ega.plane(1) + line, ega.plane(2) + line,
                                           ega.plane(3) + line};
    int x = 0;
    // i counts plane bytes and x pixels; only whole bytes that fit in count go through the table.
    for (int i = 0; x + 8 <= count; ++i, x += 8) {
        // Each spread byte is 0 or 1, so shifting plane p left by p puts its bit at bit p of the
        // same pixel's byte, giving one 4-bit colour per byte. The memcpy here and the one that
        // built the table use the same byte order, so the result holds on any endianness.
        const uint64_t eight = spread[planes[0][i]] | spread[planes[1][i]] << 1 | spread[planes[2][i]] << 2 |
                               spread[planes[3][i]] << 3;
        std::memcpy(colours + x, &eight, 8);
    }
    // The remaining pixels, when count is not a multiple of 8, are read one at a time.
    for (; x < count; ++x) colours[x] = read_pixel(ega, layout, x, y);
}

void draw_char(Ega& ega, const Layout& layout, int column, int row, const uint8_t* pattern, uint8_t colour) {
    const bool use_xor = colour & 0x80;
    for (int i = 0; i < layout.cell_lines; ++i) {
        const uint16_t offset = byte_offset(layout, column * 8, row * layout.cell_lines + i);
        for (int p = 0; p < Ega::kPlanes; ++p) {
            uint8_t& byte = ega.plane(p)[offset];
            const uint8_t bits = plane_bits(colour, p) & pattern[i];
            // Replace writes the whole byte, so pixels outside the pattern become 0 in every
            // plane, which is colour 0.
            byte = use_xor ? uint8_t(byte ^ bits) : bits;
        }
    }
    ega.reset_registers();
}

void read_cell_pattern(const Ega& ega, const Layout& layout, int column, int row, uint8_t* pattern) {
    for (int i = 0; i < layout.cell_lines; ++i) {
        const uint16_t offset = byte_offset(layout, column * 8, row * layout.cell_lines + i);
        uint8_t bits = 0;
        // A bit set in any plane means a colour other than 0.
        for (int p = 0; p < Ega::kPlanes; ++p) bits |= ega.plane(p)[offset];
        pattern[i] = bits;
    }
}

void scroll(Ega& ega, const Layout& layout, bool up, int lines, uint8_t fill, int top, int left, int bottom,
            int right) {
    const int height = bottom - top + 1;
    const int shift = (lines == 0 || lines >= height) ? height : lines;
    // One byte per character column, since a cell is eight pixels wide.
    const size_t width = size_t(right - left + 1);
    for (int p = 0; p < Ega::kPlanes; ++p) {
        uint8_t* plane = ega.plane(p);
        auto line_at = [&](int text_row, int i) {
            return plane + byte_offset(layout, left * 8, text_row * layout.cell_lines + i);
        };
        for (int k = 0; k < height - shift; ++k) {
            // Upward scrolls copy from the top and downward ones from the bottom, so each source
            // row is read before it is overwritten.
            const int dest = up ? top + k : bottom - k;
            const int src = up ? dest + shift : dest - shift;
            for (int i = 0; i < layout.cell_lines; ++i) std::memmove(line_at(dest, i), line_at(src, i), width);
        }
        for (int k = 0; k < shift; ++k) {
            // The freed rows are at the bottom after an upward scroll and at the top after a
            // downward one.
            const int row = up ? bottom - k : top + k;
            for (int i = 0; i < layout.cell_lines; ++i) std::memset(line_at(row, i), plane_bits(fill, p), width);
        }
    }
    ega.reset_registers();
}

}  // namespace lectern::ega_bios
