#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "graphics/glyphs.h"
#include "graphics_fixture.h"

namespace lectern {
namespace {

constexpr uint16_t kGlyphAt = 0x8000;

class GlyphTest : public GraphicsTest {
  protected:
    void put_glyph(uint8_t width, std::initializer_list<uint8_t> bytes) {
        in.ds[kGlyphAt] = width;
        int i = 1;
        for (uint8_t b : bytes) in.ds[kGlyphAt + i++] = b;
    }
    GlyphDraw glyph(int x, int y, uint8_t row_bytes, uint8_t rows, uint8_t style = kGlyphReplace) {
        GlyphDraw g;
        g.glyph_segment = kDataSegment;
        g.glyph_offset = kGlyphAt;
        g.colour_map = {0, 1, 2, 3};
        g.row_bytes = row_bytes;
        g.rows = rows;
        g.style = style;
        g.video_mode = uint8_t(in.screen.video_mode);
        g.x = int16_t(x);
        g.y = int16_t(y);
        return g;
    }
    // The colour of pixel (x, y) in mode 4.
    int cga_pixel(int x, int y) { return (cga_line_byte(y, x / 4) >> (6 - 2 * (x % 4))) & 3; }
};

// Width 5 with 2 bytes a row: pixels from bits 7-6 ... 1-0 of the first
// byte and bits 7-6 of the second; the bits after them are not drawn and
// the next row starts 2 bytes on.
TEST_F(GlyphTest, RowsRunOnAcrossBytesAndStopAtTheWidth) {
    set_mode(4);
    put_glyph(5, {0b11100100, 0b10111111, /* row 2 */ 0b01000000, 0b01000000});
    draw_glyph(machine, glyph(0, 0, 2, 2));
    const int row0[8] = {3, 2, 1, 0, 2, 0, 0, 0};
    const int row1[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(cga_pixel(x, 0), row0[x]) << x;
        EXPECT_EQ(cga_pixel(x, 1), row1[x]) << x;
    }
}

TEST_F(GlyphTest, ValueZeroLeavesTheScreenAndTheMapGivesColours) {
    set_mode(4);
    scribble();
    const uint8_t before = cga_line_byte(3, 1);
    put_glyph(4, {0b00010000});
    GlyphDraw g = glyph(5, 3, 1, 1);
    g.colour_map = {0, 7, 0, 0};  // mode 4 keeps the low two bits: colour 3
    draw_glyph(machine, g);
    // Only pixel x = 6 (bits 3-2 of byte 1) changes.
    EXPECT_EQ(cga_line_byte(3, 1), uint8_t((before & ~0x0C) | 0x0C));

    set_mode(6);
    scribble();
    const uint8_t mono_before = cga_line_byte(0, 0);
    draw_glyph(machine, glyph(0, 0, 1, 1));  // map entry 1 = colour 1
    EXPECT_EQ(cga_line_byte(0, 0), uint8_t((mono_before & ~0x40) | 0x40));
}

TEST_F(GlyphTest, OddRowsStartInTheOddBankAndAlternate) {
    set_mode(4);
    put_glyph(4, {0xFF, 0xFF, 0xFF});
    draw_glyph(machine, glyph(8, 5, 1, 3));
    EXPECT_EQ(cga_byte(0x2000 + 2 * 80 + 2), 0xFF);  // line 5
    EXPECT_EQ(cga_byte(3 * 80 + 2), 0xFF);           // line 6
    EXPECT_EQ(cga_byte(0x2000 + 3 * 80 + 2), 0xFF);  // line 7
    EXPECT_EQ(cga_byte(2 * 80 + 2), 0x00);           // line 4 untouched
}

TEST_F(GlyphTest, DrawingTwiceByExclusiveOrRestoresEveryMode) {
    put_glyph(11, {0x1B, 0xE4, 0x93, 0x6C, 0xFF, 0x00, 0x55, 0xAA, 0x39, 0xC6});
    for (int mode : {4, 5, 6, 0x0D, 0x0E, 0x0F, 0x10}) {
        set_mode(mode);
        scribble();
        const auto before = video();
        std::vector<uint8_t> planes_before;
        for (int p = 0; p < 4; ++p)
            planes_before.insert(planes_before.end(), &machine.video.ega().plane(p)[0],
                                 &machine.video.ega().plane(p)[0x10000]);
        GlyphDraw g = glyph(13, 27, 3, 3, kGlyphXor);
        g.colour_map = {0, 5, 10, 15};
        draw_glyph(machine, g);
        EXPECT_NE(video(), before) << mode;
        draw_glyph(machine, g);
        EXPECT_EQ(video(), before) << mode;
        std::vector<uint8_t> planes_after;
        for (int p = 0; p < 4; ++p)
            planes_after.insert(planes_after.end(), &machine.video.ega().plane(p)[0],
                                &machine.video.ega().plane(p)[0x10000]);
        EXPECT_EQ(planes_after, planes_before) << mode;
    }
}

// On the EGA the glyph lands in the planes of its colour, one screen line a
// row (40 bytes in mode 0x0D, 80 otherwise), and the registers end as the
// BIOS expects them.
TEST_F(GlyphTest, EgaRowsAndColoursAndRegistersAfterwards) {
    put_glyph(2, {0b11010000, 0b01000000});
    for (int mode : {0x0D, 0x10}) {
        set_mode(mode);
        const int line = mode == 0x0D ? 40 : 80;
        GlyphDraw g = glyph(16, 10, 1, 2);
        g.colour_map = {0, 0x0C, 0, 0x05};
        draw_glyph(machine, g);
        const uint16_t first = uint16_t(10 * line + 2), second = uint16_t(11 * line + 2);
        // Row 0: colour 5 (planes 0, 2) at bit 7, colour 12 (planes 2, 3) at bit 6.
        EXPECT_EQ(plane_byte(0, first), 0x80) << mode;
        EXPECT_EQ(plane_byte(1, first), 0x00) << mode;
        EXPECT_EQ(plane_byte(2, first), 0xC0) << mode;
        EXPECT_EQ(plane_byte(3, first), 0x40) << mode;
        // Row 1: colour 12 at bit 7.
        EXPECT_EQ(plane_byte(2, second), 0x80) << mode;
        EXPECT_EQ(plane_byte(3, second), 0x80) << mode;
        EXPECT_EQ(machine.video.ega().graphics(8), 0xFF);
        EXPECT_EQ(machine.video.ega().sequencer(2), 0x0F);
        EXPECT_EQ(machine.video.ega().graphics(3), 0x00);
    }
}

TEST_F(GlyphTest, ReplaceOverwritesAColouredEgaPixel) {
    set_mode(0x10);
    for (int p = 0; p < 4; ++p) machine.video.ega().plane(p)[0] = 0xFF;  // colour 15 everywhere
    put_glyph(1, {0b01000000});
    GlyphDraw g = glyph(0, 0, 1, 1);
    g.colour_map = {0, 2, 0, 0};
    draw_glyph(machine, g);
    EXPECT_EQ(machine.video.read_pixel(0, 0), 2);
    EXPECT_EQ(machine.video.read_pixel(1, 0), 15);
}

// Two edges the glyph data can reach: a width byte beyond the row's bytes
// (clipped to what the row stores, so the next row's byte is not drawn as
// this row's pixels), and a glyph far below the screen (nothing lands past
// the 16 KiB of CGA display memory).
TEST_F(GlyphTest, WideWidthByteAndLowGlyphStayInsideTheirBytes) {
    set_mode(4);
    put_glyph(200, {0b11111111, /* row 2 */ 0b01010101});
    draw_glyph(machine, glyph(0, 0, 1, 2));
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(cga_pixel(x, 0), x < 4 ? 3 : 0) << x;
        EXPECT_EQ(cga_pixel(x, 1), x < 4 ? 1 : 0) << x;
    }
    const std::vector<uint8_t> after(machine.memory.at(0xB800) + 0x4000, machine.memory.at(0xB800) + 0x8000);
    put_glyph(8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    for (int y : {196, 390, 32000}) draw_glyph(machine, glyph(0, y, 2, 8));
    EXPECT_EQ(std::vector<uint8_t>(machine.memory.at(0xB800) + 0x4000, machine.memory.at(0xB800) + 0x8000), after);
}

TEST_F(GlyphTest, NothingForWidthZeroOrATextMode) {
    put_glyph(0, {0xFF});
    set_mode(4);
    const auto blank = video();
    draw_glyph(machine, glyph(0, 0, 1, 1));
    EXPECT_EQ(video(), blank);
    put_glyph(4, {0xFF});
    set_mode(1);
    const auto text = video();
    draw_glyph(machine, glyph(0, 0, 1, 1));
    EXPECT_EQ(video(), text);
}

}  // namespace
}  // namespace lectern
