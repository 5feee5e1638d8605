#include "graphics/glyphs.h"

#include <algorithm>

#include "graphics/ega_registers.h"
#include "graphics/sprite_image.h"

namespace lectern {

namespace {

constexpr uint16_t kCgaLineBytes = 80;
constexpr uint16_t kCgaOddBank = 0x2000;
// Display memory at B800 ends here; a glyph far below the screen must not
// spill into whatever follows it.
constexpr uint16_t kCgaMemoryBytes = 0x4000;

// CGA plotting, 2 bits a pixel (modes 4, 5) or 1 bit (mode 6). The pixel's
// bits sit at `shift`; `mask` clears them and keeps the rest of the byte.
template <int kBits>
class CgaPlotter {
  public:
    CgaPlotter(Machine& m, const GlyphDraw& g) : m_(m), with_xor_((g.style & kGlyphXor) != 0) {
        constexpr int pixels_per_byte = 8 / kBits;
        const uint16_t x = uint16_t(g.x), y = uint16_t(g.y);
        odd_ = (y & 1) != 0;
        line_ = uint16_t((y >> 1) * kCgaLineBytes + x / pixels_per_byte + (odd_ ? kCgaOddBank : 0));
        line_shift_ = uint8_t(kBits * (pixels_per_byte - 1 - x % pixels_per_byte));
        start_line();
    }
    void plot(uint8_t colour) {
        const uint8_t bits = uint8_t((colour << shift_) & pixel_bits());
        if (address_ < kCgaMemoryBytes) {
            const uint8_t old = m_.memory.read8(kCgaSegment, address_);
            m_.memory.write8(kCgaSegment, address_,
                             with_xor_ ? uint8_t(old ^ bits) : uint8_t((old & ~pixel_bits()) | bits));
        }
        advance();
    }
    void advance() {
        if (shift_ > 0) {
            shift_ = uint8_t(shift_ - kBits);
        } else {
            ++address_;
            shift_ = uint8_t(8 - kBits);
        }
    }
    // Even lines are in the first bank, odd lines 0x2000 on in the second.
    void next_line() {
        line_ = odd_ ? uint16_t(line_ - kCgaOddBank + kCgaLineBytes) : uint16_t(line_ + kCgaOddBank);
        odd_ = !odd_;
        start_line();
    }
    void finish() {}

  private:
    uint8_t pixel_bits() const { return uint8_t(((1 << kBits) - 1) << shift_); }
    void start_line() {
        address_ = line_;
        shift_ = line_shift_;
    }
    Machine& m_;
    bool with_xor_;
    bool odd_ = false;
    uint16_t line_ = 0, address_ = 0;
    uint8_t line_shift_ = 0, shift_ = 0;
};

// EGA plotting through the bit mask and map mask: the pixel is cleared in
// all planes (unless combining by exclusive-or), then set or flipped in the
// planes of its colour. Reading first loads the latches, so the other seven
// pixels of the byte keep their colours.
class EgaPlotter {
  public:
    EgaPlotter(Machine& m, const GlyphDraw& g)
        : m_(m), with_xor_((g.style & kGlyphXor) != 0), line_bytes_(ega::bytes_per_line(g.video_mode)) {
        const uint16_t x = uint16_t(g.x), y = uint16_t(g.y);
        line_ = uint16_t(y * line_bytes_ + (x >> 3));
        line_shift_ = uint8_t(7 - (x & 7));
        start_line();
        ega::graphics(m_, ega::kMode, 0);
        ega::graphics(m_, ega::kEnableSetReset, 0);
        ega::graphics(m_, ega::kFunctionSelect, with_xor_ ? ega::kFunctionXor : ega::kFunctionReplace);
        m_.ports.out(ega::kGraphicsIndex, ega::kBitMask);
        m_.ports.out(ega::kSequencerIndex, ega::kMapMask);
    }
    void plot(uint8_t colour) {
        m_.ports.out(ega::kGraphicsData, uint8_t(1 << shift_));
        if (!with_xor_) {
            m_.ports.out(ega::kSequencerData, 0x0F);
            m_.memory.read8(ega::kSegment, address_);
            m_.memory.write8(ega::kSegment, address_, 0x00);
        }
        m_.ports.out(ega::kSequencerData, uint8_t(colour & 0x0F));
        m_.memory.read8(ega::kSegment, address_);
        m_.memory.write8(ega::kSegment, address_, 0xFF);
        advance();
    }
    void advance() {
        if (shift_ > 0) {
            --shift_;
        } else {
            ++address_;
            shift_ = 7;
        }
    }
    void next_line() {
        line_ = uint16_t(line_ + line_bytes_);
        start_line();
    }
    void finish() { finish_ega(m_); }
    static void finish_ega(Machine& m) {
        ega::graphics(m, ega::kBitMask, 0xFF);
        ega::sequencer(m, ega::kMapMask, 0x0F);
        ega::graphics(m, ega::kFunctionSelect, ega::kFunctionReplace);
    }

  private:
    void start_line() {
        address_ = line_;
        shift_ = line_shift_;
    }
    Machine& m_;
    bool with_xor_;
    uint16_t line_bytes_;
    uint16_t line_ = 0, address_ = 0;
    uint8_t line_shift_ = 0, shift_ = 0;
};

template <typename Plotter>
void render(Machine& m, const GlyphDraw& g, int width) {
    Plotter plotter(m, g);
    const uint16_t row_bytes = g.row_bytes;
    uint16_t row_start = uint16_t(g.glyph_offset + 1);
    for (int row = 0; row < g.rows; ++row) {
        for (int pixel = 0; pixel < width; ++pixel) {
            const uint8_t byte = m.memory.read8(g.glyph_segment, uint16_t(row_start + pixel / 4));
            const int value = (byte >> (6 - 2 * (pixel % 4))) & 3;
            if (value == 0) {
                plotter.advance();
            } else {
                plotter.plot(g.colour_map[value]);
            }
        }
        row_start = uint16_t(row_start + row_bytes);
        plotter.next_line();
    }
    plotter.finish();
}

}  // namespace

void draw_glyph(Machine& machine, const GlyphDraw& glyph) {
    const int mode = glyph.video_mode;
    const bool cga = mode == 4 || mode == 5 || mode == 6;
    if (!cga && !ega::is_ega_mode(mode)) return;
    // A width beyond what a row holds would read the next row's bytes as
    // this row's pixels; a row never shows more than it stores.
    const int width =
        std::min<int>(machine.memory.read8(glyph.glyph_segment, glyph.glyph_offset), 4 * glyph.row_bytes);
    if (width == 0) {
        if (ega::is_ega_mode(mode)) EgaPlotter::finish_ega(machine);
        return;
    }
    if (mode == 6) {
        render<CgaPlotter<1>>(machine, glyph, width);
    } else if (cga) {
        render<CgaPlotter<2>>(machine, glyph, width);
    } else {
        render<EgaPlotter>(machine, glyph, width);
    }
}

}  // namespace lectern
