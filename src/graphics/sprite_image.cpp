#include "graphics/sprite_image.h"

#include "graphics/ega_registers.h"

namespace lectern {

namespace {

// CGA display memory: two banks of 100 lines, 80 bytes a line.
constexpr uint16_t kCgaBankBytes = 8000;
constexpr uint16_t kCgaOddBank = 0x2000;
constexpr uint16_t kCgaLineBytes = 80;
constexpr int kCellBytes = 256;
constexpr int kCellLinePairs = 16;
constexpr int kLinePairBytes = 16;
constexpr int kCellPixels = 32;
// A cell 32 pixels to the right starts 8 bytes on; 32 pixels down, 16 line
// pairs on.
constexpr uint16_t kCellStepRight = 8;
constexpr uint16_t kCellStepDown = kCellLinePairs * kCgaLineBytes;

constexpr int kEgaRows = 64;
constexpr int kEgaRowBytes = 8;
constexpr int kEgaPlaneBytes = kEgaRows * kEgaRowBytes;

struct Cell {
    int index, dx, dy;
};

struct Shape {
    int count;
    Cell cells[8];
};

// Which cells of the 128 x 64 sheet a shape code draws, and where.
Shape cga_shape(int code) {
    if (code >= 1 && code <= 8) return {1, {{code - 1, 0, 0}}};
    switch (code) {
        case 9:
            return {2, {{0, 0, 0}, {4, 0, 32}}};
        case 10:
            return {2, {{1, 0, 0}, {5, 0, 32}}};
        case 11:
            return {2, {{2, 0, 0}, {3, 32, 0}}};
        case 12:
            return {2, {{6, 0, 0}, {7, 32, 0}}};
        case 13:
            return {4, {{0, 0, 0}, {1, 32, 0}, {4, 0, 32}, {5, 32, 32}}};
        case 14:
            return {4, {{2, 0, 0}, {3, 32, 0}, {6, 0, 32}, {7, 32, 32}}};
        case 15:
            return {4, {{0, 0, 0}, {1, 32, 0}, {2, 64, 0}, {3, 96, 0}}};
        case 16:
            return {4, {{4, 0, 0}, {5, 32, 0}, {6, 64, 0}, {7, 96, 0}}};
        default:
            return {8,
                    {{0, 0, 0},
                     {1, 32, 0},
                     {2, 64, 0},
                     {3, 96, 0},
                     {4, 0, 32},
                     {5, 32, 32},
                     {6, 64, 32},
                     {7, 96, 32}}};
    }
}

// One 32 x 32 cell, 16 line pairs, into both banks. A sprite that runs off
// the bottom of the bank continues at its top.
void xor_cga_cell(Machine& m, uint16_t destination, uint16_t source_segment, uint16_t source) {
    for (int pair = 0; pair < kCellLinePairs; ++pair) {
        destination = uint16_t(destination % kCgaBankBytes);
        for (int i = 0; i < 8; ++i) {
            const uint16_t even = uint16_t(destination + i);
            const uint16_t odd = uint16_t(kCgaOddBank + destination + i);
            m.memory.write8(kCgaSegment, even,
                            uint8_t(m.memory.read8(kCgaSegment, even) ^
                                    m.memory.read8(source_segment, uint16_t(source + i))));
            m.memory.write8(kCgaSegment, odd,
                            uint8_t(m.memory.read8(kCgaSegment, odd) ^
                                    m.memory.read8(source_segment, uint16_t(source + 8 + i))));
        }
        destination = uint16_t(destination + kCgaLineBytes);
        source = uint16_t(source + kLinePairBytes);
    }
}

// The CGA path addresses bytes, not pixels: the sprite starts on an even
// line and a whole byte, in mode 6 as much as in modes 4 and 5.
void draw_sprite_cga(Machine& m, const SpriteDraw& s) {
    const uint16_t origin = uint16_t((uint16_t(s.y) >> 1) * kCgaLineBytes + (uint16_t(s.x) >> 2));
    const Shape shape = cga_shape(s.shape);
    for (int i = 0; i < shape.count; ++i) {
        const Cell& cell = shape.cells[i];
        const uint16_t destination =
            uint16_t(origin + cell.dx / kCellPixels * kCellStepRight + cell.dy / kCellPixels * kCellStepDown);
        xor_cga_cell(m, destination, s.source_segment, uint16_t(s.source_offset + cell.index * kCellBytes));
    }
}

// One plane of the 64 x 64 picture. Under exclusive-or the read loads the
// latches so that the write lands as source XOR old.
void plane_rows(Machine& m, uint16_t destination, uint16_t line_bytes, uint16_t source_segment,
                uint16_t source, bool with_xor) {
    for (int row = 0; row < kEgaRows; ++row) {
        for (int i = 0; i < kEgaRowBytes; ++i) {
            const uint16_t at = uint16_t(destination + i);
            if (with_xor) m.memory.read8(ega::kSegment, at);
            m.memory.write8(ega::kSegment, at, m.memory.read8(source_segment, uint16_t(source + i)));
        }
        destination = uint16_t(destination + line_bytes);
        source = uint16_t(source + kEgaRowBytes);
    }
}

// Whether any of `count` bytes from segment:offset lies in the display
// memory window, where reading it would load the latches.
bool in_display_window(uint16_t segment, uint16_t offset, uint32_t count) {
    constexpr uint32_t kWindowFirst = uint32_t(ega::kSegment) << 4, kWindowLast = kWindowFirst + 0xFFFF;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = linear(segment, uint16_t(offset + i));
        if (at >= kWindowFirst && at <= kWindowLast) return true;
    }
    return false;
}

// plane_rows for a source in RAM, with the registers draw_sprite_ega sets
// (one plane enabled, no set/reset, rotation or masking): each byte lands
// in the plane as the source byte, or as the source byte exclusive-or the
// old one, so it is written there directly. The last byte still takes the
// write path, which leaves the latches and the memory's write count moved
// as the byte-by-byte path leaves them.
void plane_rows_direct(Machine& m, int plane, uint16_t destination, uint16_t line_bytes,
                       uint16_t source_segment, uint16_t source, bool with_xor) {
    uint8_t* bytes = m.video.ega().plane(plane);
    for (int row = 0; row < kEgaRows; ++row) {
        for (int i = 0; i < kEgaRowBytes; ++i) {
            const uint16_t at = uint16_t(destination + i);
            if (row == kEgaRows - 1 && i == kEgaRowBytes - 1) {
                if (with_xor) m.memory.read8(ega::kSegment, at);
                m.memory.write8(ega::kSegment, at, m.memory.read8(source_segment, uint16_t(source + i)));
                return;
            }
            const uint8_t value = m.memory.read8(source_segment, uint16_t(source + i));
            bytes[at] = with_xor ? uint8_t(bytes[at] ^ value) : value;
        }
        destination = uint16_t(destination + line_bytes);
        source = uint16_t(source + kEgaRowBytes);
    }
}

void reset_ega_write(Machine& m) {
    ega::sequencer(m, ega::kMapMask, 0x0F);
    ega::graphics(m, ega::kFunctionSelect, ega::kFunctionReplace);
}

void draw_sprite_ega(Machine& m, const SpriteDraw& s) {
    const uint16_t line_bytes = ega::bytes_per_line(s.video_mode);
    const uint16_t destination = uint16_t(uint16_t(s.y) * line_bytes + (uint16_t(s.x) >> 3));
    const bool with_xor = (s.xor_mode & 0xFF) != 0;
    ega::graphics(m, ega::kMode, 0);
    ega::graphics(m, ega::kFunctionSelect, with_xor ? ega::kFunctionXor : ega::kFunctionReplace);
    ega::graphics(m, ega::kBitMask, 0xFF);
    // Set/reset would replace the sprite's bytes by a fixed colour; the BIOS
    // leaves it off, and so must anything before us.
    ega::graphics(m, ega::kEnableSetReset, 0);
    m.ports.out(ega::kSequencerIndex, ega::kMapMask);
    const bool direct =
        !s.byte_by_byte && !in_display_window(s.source_segment, s.source_offset, 4 * kEgaPlaneBytes);
    for (int plane = 0; plane < 4; ++plane) {
        m.ports.out(ega::kSequencerData, uint8_t(1 << plane));
        const uint16_t source = uint16_t(s.source_offset + plane * kEgaPlaneBytes);
        if (direct) {
            plane_rows_direct(m, plane, destination, line_bytes, s.source_segment, source, with_xor);
        } else {
            plane_rows(m, destination, line_bytes, s.source_segment, source, with_xor);
        }
    }
    reset_ega_write(m);
}

}  // namespace

void draw_sprite(Machine& machine, const SpriteDraw& sprite) {
    if (ega::is_ega_mode(sprite.video_mode)) {
        draw_sprite_ega(machine, sprite);
    } else {
        draw_sprite_cga(machine, sprite);
    }
}

}  // namespace lectern
