// CGA graphics memory: pixels, characters and scrolling in the interleaved
// B800 layout.
#include "platform/cga.h"

#include <cstring>

#include "platform/bit_rows.h"

namespace lectern::cga {

namespace {
// shift is how far the pixel's bits lie above bit 0 of their byte. offset is counted from the
// start of B800 memory.
struct PixelPlace {
    uint16_t offset;
    int shift;
    uint8_t mask;  // the pixel's bits, unshifted
};

// At 2 bits per pixel x = 5 gives byte 1 and shift 2 * (3 - 1) = 4, which is bits 5-4. At 1 bit
// per pixel x = 10 gives byte 1 and shift 5. Any bits_per_pixel other than 2 takes the 1-bit path.
PixelPlace place(int bits_per_pixel, int x, int y) {
    if (bits_per_pixel == 2)
        return {uint16_t(line_offset(y) + x / 4), 2 * (3 - (x & 3)), 0x03};
    return {uint16_t(line_offset(y) + x / 8), 7 - (x & 7), 0x01};
}

// An 8-pixel-wide cell is 16 bits at 2 bits per pixel and 8 bits at 1.
int bytes_per_cell(int bits_per_pixel) { return bits_per_pixel == 2 ? 2 : 1; }

// The 16 bits of one pattern row at 2 bits per pixel: every set bit becomes
// the 2-bit colour, every clear bit 00; leftmost pixel in bits 15-14.
uint16_t expand_row(uint8_t pattern, uint8_t colour) {
    uint16_t row = 0;
    // Pattern 0x81 with colour 2 gives 10 00 00 00 00 00 00 10, which is 0x8002.
    for (int bit = 7; bit >= 0; --bit) row = uint16_t(row << 2 | ((pattern >> bit & 1) ? (colour & 3) : 0));
    return row;
}
}  // namespace

uint8_t read_pixel(const uint8_t* memory, int bits_per_pixel, int x, int y) {
    const PixelPlace at = place(bits_per_pixel, x, y);
    return uint8_t((memory[at.offset] >> at.shift) & at.mask);
}

void write_pixel(uint8_t* memory, int bits_per_pixel, int x, int y, uint8_t colour) {
    const PixelPlace at = place(bits_per_pixel, x, y);
    // The mask drops colour bit 7 along with every other bit outside the pixel.
    const uint8_t bits = uint8_t((colour & at.mask) << at.shift);
    uint8_t& byte = memory[at.offset];
    if (colour & 0x80) {
        byte ^= bits;
    } else {
        byte = uint8_t((byte & ~(at.mask << at.shift)) | bits);
    }
}

void write_row(uint8_t* memory, int bits_per_pixel, int x_first, int x_end, int y, uint8_t colour) {
    // The colour is repeated across a byte: at 2 bits per pixel colour 1 gives 0x55 and colour 3
    // gives 0xFF. Pixel x starts at bit x * bits_per_pixel, so pixels 4 to 8 at 2 bits per pixel
    // cover bits 8 to 16, all of byte 1.
    const uint8_t pattern = bits_per_pixel == 2 ? uint8_t((colour & 3) * 0x55) : uint8_t((colour & 1) * 0xFF);
    write_bit_run(memory + line_offset(y), x_first * bits_per_pixel, x_end * bits_per_pixel, pattern,
                  (colour & 0x80) != 0);
}

void draw_char(uint8_t* memory, int bits_per_pixel, int column, int row, const uint8_t* pattern,
               uint8_t colour) {
    const bool use_xor = colour & 0x80;
    for (int i = 0; i < kCellLines; ++i) {
        // Each of the cell's 8 scan lines gets its own line_offset, because the even and odd lines
        // lie in different banks.
        uint8_t* at = memory + line_offset(row * kCellLines + i) + column * bytes_per_cell(bits_per_pixel);
        if (bits_per_pixel == 2) {
            const uint16_t bits = expand_row(pattern[i], colour);
            const uint8_t high = uint8_t(bits >> 8), low = uint8_t(bits);
            at[0] = use_xor ? uint8_t(at[0] ^ high) : high;
            at[1] = use_xor ? uint8_t(at[1] ^ low) : low;
        } else {
            at[0] = use_xor ? uint8_t(at[0] ^ pattern[i]) : pattern[i];
        }
    }
}

void read_cell_pattern(const uint8_t* memory, int bits_per_pixel, int column, int row, uint8_t* pattern) {
    for (int i = 0; i < kCellLines; ++i) {
        const int y = row * kCellLines + i;
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x)
            bits = uint8_t(bits << 1 | (read_pixel(memory, bits_per_pixel, column * 8 + x, y) != 0));
        pattern[i] = bits;
    }
}

void scroll(uint8_t* memory, int bits_per_pixel, bool up, int lines, uint8_t fill, int top, int left, int bottom,
            int right) {
    const int height = bottom - top + 1;
    const int shift = (lines == 0 || lines >= height) ? height : lines;
    const int cell_bytes = bytes_per_cell(bits_per_pixel);
    const size_t width = size_t(right - left + 1) * size_t(cell_bytes);
    auto line_at = [&](int text_row, int i) {
        return memory + line_offset(text_row * kCellLines + i) + left * cell_bytes;
    };
    // Scrolling up copies rows from the top down, and scrolling down copies from the bottom up, so
    // each source row is read before anything is written over it. Each row is moved one scan line
    // at a time, since its 8 lines are not next to each other in memory.
    for (int k = 0; k < height - shift; ++k) {
        const int dest = up ? top + k : bottom - k;
        const int src = up ? dest + shift : dest - shift;
        for (int i = 0; i < kCellLines; ++i) std::memmove(line_at(dest, i), line_at(src, i), width);
    }
    for (int k = 0; k < shift; ++k) {
        // The rows that are left free are at the bottom after scrolling up and at the top after
        // scrolling down.
        const int row = up ? bottom - k : top + k;
        for (int i = 0; i < kCellLines; ++i) std::memset(line_at(row, i), fill, width);
    }
}

}  // namespace lectern::cga
