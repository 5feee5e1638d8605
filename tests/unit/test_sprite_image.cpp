/*
 * Checks draw_sprite against a sprite sheet placed in the data segment. The fixture fills the
 * sheet with varied bytes, builds a SpriteDraw for a shape and position, draws it, and compares
 * video memory with the sheet. In CGA modes a cell is 8 bytes by 32 lines, stored as 16 line
 * pairs, and is always drawn by exclusive or. In EGA modes the whole picture is copied plane by
 * plane whatever the shape, and two EGA registers are checked afterwards.
 */
#include <gtest/gtest.h>

#include "graphics/sprite_image.h"
#include "graphics_fixture.h"

namespace lectern {
namespace {

constexpr uint16_t kSheetAt = 0x8000;

class SpriteImageTest : public GraphicsTest {
  protected:
    // Every byte of the sheet tells which cell, line pair and byte it is.
    void fill_sheet() {
        // i * 7 + 1 makes neighbouring bytes differ, so a byte drawn in the wrong place is caught.
        for (int i = 0; i < kSpriteImageBytes; ++i) in.ds[kSheetAt + i] = uint8_t(i * 7 + 1);
    }
    uint8_t sheet(int i) const { return in.ds[kSheetAt + i]; }
    SpriteDraw sprite(int shape, int x, int y, int xor_mode = 0) const {
        SpriteDraw s;
        s.source_segment = kDataSegment;
        s.source_offset = kSheetAt;
        s.shape = shape;
        s.x = int16_t(x);
        s.y = int16_t(y);
        // The mode is read when the SpriteDraw is built, so every test calls set_mode before
        // sprite().
        s.video_mode = in.screen.video_mode;
        s.xor_mode = xor_mode;
        return s;
    }
    // Byte `byte` of the even (or odd) line of line pair `pair` of cell `cell`.
    uint8_t cell_byte(int cell, int pair, bool odd, int byte) const {
        // A cell is 256 bytes and a line pair 16, with the odd line's 8 bytes after the even
        // line's; e.g. cell 2, pair 1, odd, byte 3 is 512 + 16 + 8 + 3 = 539.
        return sheet(cell * 256 + pair * 16 + (odd ? 8 : 0) + byte);
    }
};

// On a cleared screen the sprite's bytes appear as they are; the sprite
// starts on an even line and a whole byte (x = 5, y = 11 draw at 4, 10).
TEST_F(SpriteImageTest, CgaCellLandsOnByteAndLinePairBoundaries) {
    set_mode(4);
    fill_sheet();
    draw_sprite(machine, sprite(3, 5, 11));
    for (int pair = 0; pair < 16; ++pair) {
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(cga_line_byte(10 + 2 * pair, 1 + b), cell_byte(2, pair, false, b));
            EXPECT_EQ(cga_line_byte(11 + 2 * pair, 1 + b), cell_byte(2, pair, true, b));
        }
    }
    // Bytes 0 and 9 stay zero, so the cell covers exactly bytes 1 to 8.
    EXPECT_EQ(cga_line_byte(10, 0), 0);
    EXPECT_EQ(cga_line_byte(10, 9), 0);
}

TEST_F(SpriteImageTest, ShapeCodesPlaceTheCellsOfTheSheet) {
    struct Case {
        int shape;
        int cell, dx, dy;  // one cell the shape draws, and where
    };
    // dx and dy are pixel offsets, and at four pixels per byte dx / 4 is the byte column; e.g.
    // cell 7 of shape 17 at dx 96 starts at byte 24.
    for (const Case& c : {Case{1, 0, 0, 0}, Case{8, 7, 0, 0}, Case{9, 4, 0, 32}, Case{10, 5, 0, 32},
                          Case{11, 3, 32, 0}, Case{12, 7, 32, 0}, Case{13, 5, 32, 32}, Case{14, 6, 0, 32},
                          Case{15, 3, 96, 0}, Case{16, 6, 64, 0}, Case{17, 7, 96, 32}, Case{17, 0, 0, 0}}) {
        set_mode(4);
        fill_sheet();
        draw_sprite(machine, sprite(c.shape, 0, 0));
        EXPECT_EQ(cga_line_byte(c.dy, c.dx / 4), cell_byte(c.cell, 0, false, 0)) << c.shape;
        // A cell's last byte is byte 7 of pair 15's odd line, which is 31 lines down.
        EXPECT_EQ(cga_line_byte(c.dy + 31, c.dx / 4 + 7), cell_byte(c.cell, 15, true, 7)) << c.shape;
    }
}

TEST_F(SpriteImageTest, CgaSpriteRunsOffTheBottomIntoTheTop) {
    set_mode(4);
    fill_sheet();
    draw_sprite(machine, sprite(9, 0, 160));  // 64 lines high: the last 24 wrap
    EXPECT_EQ(cga_line_byte(160, 0), cell_byte(0, 0, false, 0));
    EXPECT_EQ(cga_line_byte(199, 0), cell_byte(4, 3, true, 0));
    EXPECT_EQ(cga_line_byte(0, 0), cell_byte(4, 4, false, 0));
    EXPECT_EQ(cga_line_byte(23, 7), cell_byte(4, 15, true, 7));
}

TEST_F(SpriteImageTest, CgaDrawsByExclusiveOrWhateverTheXorSetting) {
    for (int mode : {4, 6}) {
        set_mode(mode);
        scribble();
        fill_sheet();
        const auto before = video();
        draw_sprite(machine, sprite(17, 100, 37, 0));
        EXPECT_NE(video(), before);
        // A second identical draw undoes the first, which shows exclusive or even though xor_mode
        // is 0 in both modes.
        draw_sprite(machine, sprite(17, 100, 37, 0));
        EXPECT_EQ(video(), before) << mode;
    }
}

TEST_F(SpriteImageTest, EgaDrawsTheWholePictureByPlanes) {
    fill_sheet();
    for (int mode : {0x0D, 0x10}) {
        set_mode(mode);
        // Bytes per line: 40 in mode 0x0D and 80 in mode 0x10, at eight pixels per byte.
        const int line = mode == 0x0D ? 40 : 80;
        draw_sprite(machine, sprite(1, 19, 3));  // x rounds down to byte 2
        for (int plane = 0; plane < 4; ++plane) {
            EXPECT_EQ(plane_byte(plane, uint16_t(3 * line + 2)), sheet(plane * 512)) << mode;
            EXPECT_EQ(plane_byte(plane, uint16_t(66 * line + 9)), sheet(plane * 512 + 63 * 8 + 7)) << mode;
        }
        const auto first = machine.video.dump_memory();
        // Setting the mode again starts the second draw from the same screen, so equal memory
        // shows that shape 17 draws what shape 1 drew.
        set_mode(mode);
        draw_sprite(machine, sprite(17, 19, 3));  // the shape code does not matter
        EXPECT_EQ(machine.video.dump_memory(), first);
        // Sequencer register 2 (map mask) must end enabling all four planes, and graphics register
        // 3 must end with no rotation and plain replace.
        EXPECT_EQ(machine.video.ega().sequencer(2), 0x0F);
        EXPECT_EQ(machine.video.ega().graphics(3), 0x00);
    }
}

TEST_F(SpriteImageTest, EgaExclusiveOrTwiceRestoresAndLeavesReplace) {
    set_mode(0x10);
    scribble();
    fill_sheet();
    const auto before = machine.video.dump_memory();
    // 0x80 selects exclusive or on EGA, so drawing the same sprite twice must restore the screen.
    draw_sprite(machine, sprite(1, 200, 100, 0x80));
    EXPECT_NE(machine.video.dump_memory(), before);
    draw_sprite(machine, sprite(1, 200, 100, 0x80));
    EXPECT_EQ(machine.video.dump_memory(), before);
    EXPECT_EQ(machine.video.ega().sequencer(2), 0x0F);
    EXPECT_EQ(machine.video.ega().graphics(3), 0x00);
}

}  // namespace
}  // namespace lectern
