/*
 * Tests the emulated CGA graphics modes 4 (two bits per pixel, 320 wide) and 6 (one bit, 640
 * wide). Each test writes through VideoAdapter's BIOS-style calls and reads back either raw bytes
 * of segment 0xB800 or pixels. The constructor installs the ROM font, so card_font gives the
 * glyphs to expect. draw and expect_cell work on whole 8 by 8 text cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/cga.h"
#include "platform/rom_font.h"
#include "platform/video.h"

namespace lectern {
namespace {

class CgaTest : public ::testing::Test {
  protected:
    CgaTest() { install_rom_font(memory); }
    uint8_t* b800() { return memory.at(0xB800); }
    // Covers 0x4000 bytes, both interleaved banks (even lines from 0, odd lines from 0x2000), so a
    // stray write anywhere on the screen is counted.
    size_t nonzero_bytes() { return size_t(std::count_if(b800(), b800() + 0x4000, [](uint8_t b) { return b != 0; })); }
    // Draws `code` with `attribute` at cell (row, column) through BIOS 0x09.
    void draw(int row, int column, uint8_t code, uint8_t attribute) {
        video.set_cursor(0, uint8_t(row), uint8_t(column));
        video.write_char_attr(code, attribute, 0, 1);
    }
    // The cell's pixels compared with `pattern`: set bits must read `on`,
    // clear bits `off`.
    void expect_cell(int row, int column, const uint8_t* pattern, uint8_t on, uint8_t off) {
        for (int line = 0; line < 8; ++line)
            for (int bit = 0; bit < 8; ++bit) {
                // Bit 7 of a pattern row is the leftmost pixel, so shifting left by `bit` brings
                // pixel `bit` to the top; ASSERT stops at the first mismatch.
                const uint8_t want = (pattern[line] << bit) & 0x80 ? on : off;
                ASSERT_EQ(video.read_pixel(uint16_t(column * 8 + bit), uint16_t(row * 8 + line)), want)
                    << "line " << line << " bit " << bit;
            }
    }
    Memory memory;
    VideoAdapter video{memory};
};

TEST_F(CgaTest, PixelsLandInTheInterleavedBanks) {
    struct Case {
        uint8_t mode;
        uint16_t x, y;
        uint8_t colour;
        uint16_t offset;
        uint8_t byte;
    };
    // Example, mode 4 at (7, 2): y is even, so bank 0, and the row starts at 2/2*80 = 0x50; four
    // pixels share a byte, so x 7 is the low two bits of byte 0x51, giving 0x01 for colour 1.
    const Case cases[] = {
        {4, 0, 0, 3, 0x0000, 0xC0},           {4, 1, 1, 2, 0x2000, 0x20},
        {4, 7, 2, 1, 0x0051, 0x01},           {4, 319, 199, 3, 0x2000 + 99 * 80 + 79, 0x03},
        {4, 5, 0, 0x0B, 0x0001, 0x30},        // only the low 2 bits of the colour count
        {6, 0, 0, 1, 0x0000, 0x80},           {6, 9, 3, 1, 0x2000 + 80 + 1, 0x40},
        {6, 639, 199, 1, 0x2000 + 99 * 80 + 79, 0x01},
    };
    for (const Case& c : cases) {
        video.set_mode(c.mode);
        video.write_pixel(c.x, c.y, c.colour);
        EXPECT_EQ(b800()[c.offset], c.byte) << int(c.mode) << " " << c.x << "," << c.y;
        // One nonzero byte per case relies on set_mode clearing what the previous case wrote.
        EXPECT_EQ(nonzero_bytes(), 1u);
        EXPECT_EQ(video.read_pixel(c.x, c.y), c.colour & (c.mode == 6 ? 1 : 3));
        EXPECT_EQ(cga::line_offset(c.y) + c.x / (c.mode == 6 ? 8 : 4), c.offset);
    }
}

TEST_F(CgaTest, ColourBit7CombinesByExclusiveOrAndLeavesNeighbours) {
    video.set_mode(4);
    for (uint16_t x = 4; x <= 6; ++x) video.write_pixel(x, 9, 3);
    // Bit 7 makes the write XOR: 3 ^ 1 = 2, the same write again restores 3, and a plain 0x01
    // overwrites with 1, leaving pixels 4 and 6 in the same byte alone.
    video.write_pixel(5, 9, 0x81);
    EXPECT_EQ(video.read_pixel(5, 9), 2);
    video.write_pixel(5, 9, 0x81);
    EXPECT_EQ(video.read_pixel(5, 9), 3);
    video.write_pixel(5, 9, 0x01);
    EXPECT_EQ(video.read_pixel(5, 9), 1);
    EXPECT_EQ(video.read_pixel(4, 9), 3);
    EXPECT_EQ(video.read_pixel(6, 9), 3);

    video.set_mode(6);
    video.write_pixel(100, 100, 0x81);
    video.write_pixel(100, 100, 0x81);
    EXPECT_EQ(nonzero_bytes(), 0u);
}

TEST_F(CgaTest, PointsOffTheScreenAndTextModesWriteNothing) {
    // Mode 1 is a text mode, so even (0, 0) must write nothing; the byte snapshot catches any
    // change.
    for (uint8_t mode : {4, 6, 1}) {
        video.set_mode(mode);
        const std::vector<uint8_t> before(b800(), b800() + 0x4000);
        const uint16_t width = mode == 6 ? 640 : 320;
        video.write_pixel(width, 0, 3);
        video.write_pixel(0, 200, 3);
        video.write_pixel(65535, 65535, 3);
        if (mode == 1) video.write_pixel(0, 0, 3);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), b800())) << int(mode);
        EXPECT_EQ(video.read_pixel(width, 0), 0);
        EXPECT_EQ(video.read_pixel(0, 200), 0);
    }
}

TEST_F(CgaTest, CharactersSetTheColourOnACleanedCellOrFlipWithBit7) {
    const uint8_t* a = card_font(8) + 'A' * 8;
    video.set_mode(4);
    std::fill(b800(), b800() + 0x4000, uint8_t(0xFF));  // every pixel colour 3
    // Without bit 7 the cell is cleared first, so the glyph pixels become 2 and the rest 0, though
    // every pixel was 3.
    draw(3, 5, 'A', 0x02);
    expect_cell(3, 5, a, 2, 0);
    EXPECT_EQ(video.read_pixel(6 * 8, 3 * 8), 3);  // the next cell is untouched
    EXPECT_EQ(video.cursor(0).column, 5);          // the cursor does not move
    // With bit 7 the glyph is XORed in: its pixels go 2 ^ 3 = 1, then back to 2; pixels outside
    // the glyph stay 0.
    draw(3, 5, 'A', 0x83);
    expect_cell(3, 5, a, 1, 0);
    draw(3, 5, 'A', 0x83);
    expect_cell(3, 5, a, 2, 0);

    // Mode 6 stores the pattern as it is: the colour only picks XOR.
    video.set_mode(6);
    draw(24, 79, 'A', 0x00);
    expect_cell(24, 79, a, 1, 0);
    draw(24, 79, 'A', 0x80);
    EXPECT_EQ(nonzero_bytes(), 0u);
}

TEST_F(CgaTest, LowCodesComeFromTheRomTableAndHighCodesThroughVector1F) {
    const uint8_t rom_a[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    // Codes below 128 use the ROM table at code * 8; higher codes use the far pointer of vector
    // 0x1F, kept at 0:0x7C (offset) and 0:0x7E (segment), at (code - 128) * 8, so code 200 is at
    // 0x3000:0x0010 + 72 * 8.
    memory.write_block(kRomFontSegment, uint16_t(kRomFontTableOffset + 'A' * 8), rom_a, 8);
    const uint8_t high[8] = {0xF0, 0x0F, 0xF0, 0x0F, 0xAA, 0x55, 0xAA, 0x55};
    memory.write_block(0x3000, uint16_t(0x0010 + (200 - 128) * 8), high, 8);
    memory.write16(0, 0x7C, 0x0010);
    memory.write16(0, 0x7E, 0x3000);

    video.set_mode(4);
    draw(0, 0, 'A', 3);
    draw(0, 1, 200, 1);
    video.write_char(200, 0, 2, 0x02);  // 0x0A at the cursor (0, 1), two cells
    expect_cell(0, 0, rom_a, 3, 0);
    expect_cell(0, 1, high, 2, 0);
    expect_cell(0, 2, high, 2, 0);

    // Function 0x08 finds the codes by their patterns; a cell that matches
    // none reads as 0.
    video.set_cursor(0, 0, 0);
    EXPECT_EQ(video.read_char_attr(0), 'A');
    video.set_cursor(0, 0, 2);
    EXPECT_EQ(video.read_char_attr(0), 200);
    // Pixel 20 is bit 4 of cell 2's first line, clear in 0xF0; setting it leaves the cell matching
    // no glyph.
    video.write_pixel(20, 0, 0x81);  // a pixel the pattern leaves clear
    EXPECT_EQ(video.read_char_attr(0), 0);
}

TEST_F(CgaTest, CountRunsOnToTheNextRowAndStopsAtTheEndOfTheScreen) {
    video.set_mode(4);
    const uint8_t* w = card_font(8) + 'W' * 8;
    video.set_cursor(0, 0, 39);
    video.write_char_attr('W', 1, 0, 2);
    expect_cell(0, 39, w, 1, 0);
    expect_cell(1, 0, w, 1, 0);
    video.set_cursor(0, 24, 38);
    // Mode 4 has 40 columns. From (24, 38), a count of 500 writes two cells and then stops; byte 0
    // staying zero shows it did not wrap to the top.
    video.write_char_attr('W', 1, 0, 500);
    expect_cell(24, 39, w, 1, 0);
    EXPECT_EQ(b800()[0], 0);
}

TEST_F(CgaTest, ScrollingMovesWholeTextLinesInsideTheWindow) {
    const uint8_t* x = card_font(8) + 'X' * 8;
    const uint8_t blank[8] = {};
    video.set_mode(4);
    draw(1, 0, 'X', 3);
    draw(1, 10, 'X', 3);
    // The window is rows 0 to 24 and columns 0 to 9, so only the X in column 0 moves up.
    video.scroll_up(1, 0, 0, 0, 24, 9);
    expect_cell(0, 0, x, 3, 0);
    expect_cell(1, 0, blank, 0, 0);
    expect_cell(1, 10, x, 3, 0);  // outside the window
    video.scroll_down(2, 0, 0, 0, 24, 9);
    expect_cell(2, 0, x, 3, 0);
    expect_cell(0, 0, blank, 0, 0);

    // The fill byte is stored as it is, as the BIOS does in graphics modes;
    // a line count of 0 clears the window.
    video.scroll_up(0, 0x55, 0, 0, 24, 39);
    // 0x55 puts 01 in every two-bit pair, so each mode 4 pixel reads 1.
    EXPECT_EQ(video.read_pixel(0, 0), 1);
    EXPECT_EQ(video.read_pixel(319, 199), 1);

    video.set_mode(6);
    draw(5, 79, 'X', 1);
    // Rows and columns past the screen are cut off, so the X at (5, 79) still moves up three rows.
    video.scroll_up(3, 0, 0, 70, 30, 90);  // window limited to the screen
    expect_cell(2, 79, x, 1, 0);
}

}  // namespace
}  // namespace lectern
