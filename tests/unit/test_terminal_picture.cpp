#include <gtest/gtest.h>

#include <string>

#include "host/terminal_picture.h"
#include "platform/memory.h"
#include "platform/video.h"

namespace lectern {
namespace {

class TerminalPictureTest : public ::testing::Test {
  protected:
    void SetUp() override { video.set_mode(3); }
    void put(int row, int column, uint8_t code, uint8_t attribute) {
        video.set_cursor(0, uint8_t(row), uint8_t(column));
        video.write_char_attr(code, attribute, 0, 1);
    }
    static std::string row_text(const TermPicture& picture, int row) {
        std::string text;
        for (int column = 0; column < picture.width; ++column) {
            const char32_t glyph = picture.at(row, column).glyph;
            text += glyph < 0x80 ? char(glyph) : '?';
        }
        return text;
    }
    Memory memory;
    VideoAdapter video{memory};
    TerminalView view;
};

TEST_F(TerminalPictureTest, TextCellsInPcColoursWithBlinkAsBrightBackground) {
    put(0, 0, 'A', 0x1E);  // yellow on blue
    put(0, 1, 0xB0, 0x9E); // blinking: shown on bright blue
    put(24, 79, 0x01, 0x4F);
    const TermPicture picture = view.text(video, TerminalSize{30, 100});
    ASSERT_EQ(picture.width, 80);
    ASSERT_EQ(picture.height, 25);
    EXPECT_EQ(picture.at(0, 0), (TermCell{U'A', 0xFFFF55, 0x0000AA}));
    EXPECT_EQ(picture.at(0, 1), (TermCell{U'\u2591', 0xFFFF55, 0x5555FF}));
    EXPECT_EQ(picture.at(24, 79), (TermCell{U'\u263A', 0xFFFFFF, 0xAA0000}));
    EXPECT_EQ(picture.at(3, 3), (TermCell{U' ', 0xAAAAAA, 0x000000}));
}

TEST_F(TerminalPictureTest, PaletteRegistersRecolourText) {
    video.set_palette_register(1, 0x3E);  // colour 1 shows as yellow
    put(2, 2, 'x', 0x01);
    EXPECT_EQ(view.text(video, TerminalSize{25, 80}).at(2, 2).fg, 0xFFFF55u);
}

TEST_F(TerminalPictureTest, CursorOfTheDisplayedPageWithItsShape) {
    video.set_cursor(0, 5, 7);
    TermPicture picture = view.text(video, TerminalSize{25, 80});
    EXPECT_EQ(picture.cursor, (TermCursor{true, 5, 7, false}));  // BIOS default: lines 6-7
    video.set_cursor_type(0, 7);
    EXPECT_TRUE(view.text(video, TerminalSize{25, 80}).cursor.block);
    video.set_cursor_type(0x20, 0);
    EXPECT_FALSE(view.text(video, TerminalSize{25, 80}).cursor.visible);
}

TEST_F(TerminalPictureTest, SmallTerminalShowsThePartAroundTheCursorAndSaysSo) {
    for (int row = 0; row < 25; ++row) {
        put(row, 0, uint8_t('A' + row), 0x07);
        put(row, 40, uint8_t('a' + row), 0x07);
    }
    video.set_cursor(0, 2, 0);
    TermPicture picture = view.text(video, TerminalSize{10, 60});
    ASSERT_EQ(picture.width, 60);
    ASSERT_EQ(picture.height, 10);
    EXPECT_EQ(picture.at(0, 0).glyph, U'A');
    EXPECT_NE(row_text(picture, 9).find("Lesson screen 80x25 > terminal 60x10: enlarge it"), std::string::npos)
        << row_text(picture, 9);
    // Narrower terminals get a shorter notice that still names both sizes.
    EXPECT_EQ(row_text(view.text(video, TerminalSize{10, 31}), 9), " Screen 80x25 > terminal 31x10 ");

    video.set_cursor(0, 20, 70);  // the view moves to keep the cursor in sight
    picture = view.text(video, TerminalSize{10, 60});
    EXPECT_EQ(picture.at(0, 29).glyph, U'a' + 12);  // row 12, column 40
    EXPECT_EQ(picture.cursor, (TermCursor{true, 8, 59, false}));
}

TEST(TerminalGraphicsTest, HalfBlocksInTheLargest43Box) {
    Frame frame;
    frame.width = 320;
    frame.height = 200;
    frame.rgb.assign(size_t(320 * 200 * 3), 0);
    // White above row 104, red below it on the left half.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = &frame.rgb[size_t(y * 320 + x) * 3];
            if (y < 104) p[0] = p[1] = p[2] = 0xFF;
            else if (x < 160) p[0] = 0xAA;
        }
    const TermPicture picture = TerminalView::graphics(frame, TerminalSize{24, 100});
    EXPECT_EQ(picture.width, 64);   // 48 half-cells high, so 64 wide
    EXPECT_EQ(picture.height, 24);
    EXPECT_EQ(picture.at(0, 0), (TermCell{U' ', 0xFFFFFF, 0xFFFFFF}));
    EXPECT_EQ(picture.at(23, 0), (TermCell{U' ', 0xAA0000, 0xAA0000}));
    EXPECT_EQ(picture.at(23, 63), (TermCell{U' ', 0x000000, 0x000000}));
    // Terminal pixel 24 covers frame rows 100-103 and pixel 25 rows
    // 104-107: cell row 12 shows both halves.
    EXPECT_EQ(picture.at(12, 0), (TermCell{U'\u2580', 0xFFFFFF, 0xAA0000}));
    EXPECT_EQ(picture.at(12, 63), (TermCell{U'\u2580', 0xFFFFFF, 0x000000}));
    EXPECT_EQ(picture.at(11, 0), (TermCell{U' ', 0xFFFFFF, 0xFFFFFF}));
}

TEST(TerminalGraphicsTest, ThinLinesSurviveScalingDown) {
    Frame frame;
    frame.width = 640;
    frame.height = 200;
    frame.rgb.assign(size_t(640 * 200 * 3), 0);
    for (int y = 0; y < 200; ++y) frame.rgb[size_t(y * 640 + 333) * 3 + 1] = 0xAA;  // one green column
    const TermPicture picture = TerminalView::graphics(frame, TerminalSize{30, 80});
    ASSERT_EQ(picture.width, 80);
    const int column = 333 * 80 / 640;
    for (int row = 0; row < picture.height; ++row) {
        EXPECT_EQ(picture.at(row, column), (TermCell{U' ', 0x00AA00, 0x00AA00})) << row;
        EXPECT_EQ(picture.at(row, column + 1), (TermCell{U' ', 0, 0})) << row;
    }
}

}  // namespace
}  // namespace lectern
