#include <gtest/gtest.h>

#include <string>

#include "host/terminal_image.h"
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

TEST_F(TerminalPictureTest, NarrowScreensAreCentredAndTheLastScreenHasNoNotice) {
    video.set_mode(1);  // 40 columns
    put(0, 0, 'Q', 0x0E);
    TermPicture picture = view.text(video, TerminalSize{30, 100});
    EXPECT_EQ(picture.width, 40);
    EXPECT_EQ(picture.left, 30);
    EXPECT_EQ(picture.at(0, 0).glyph, U'Q');
    // Too small: the notice while the lesson runs, none on the last screen,
    // whose every row is the lesson's.
    picture = view.text(video, TerminalSize{12, 36}, false);
    EXPECT_EQ(picture.height, 12);
    EXPECT_EQ(picture.left, 0);
    EXPECT_EQ(row_text(picture, 11), std::string(36, ' '));
}

// The 4:3 box of a graphics picture: whole cells, centred, above the
// bottom row, for cells of known and of unknown pixel size.
TEST(TerminalGraphicsTest, PictureCellsKeepTheShapeAndTheBottomRowFree) {
    struct Case {
        TerminalSize size;
        CellBox box;
    };
    for (const Case& c : {
             Case{{25, 80}, {0, 8, 24, 64}},            // 1:2 cells: 64 x 24 cells is 64 x 48 squares
             Case{{41, 80}, {5, 0, 30, 80}},            // as wide as the terminal, centred down
             Case{{25, 200}, {0, 68, 24, 64}},          // centred across
             Case{{49, 160, 8, 16}, {0, 16, 48, 128}},  // 1024 x 768 pixels
             Case{{24, 80, 10, 20}, {0, 9, 23, 61}},    // 613 x 460 pixels, rounded to cells
             Case{{1, 1}, {0, 0, 1, 1}},
         }) {
        const CellBox box = picture_cells(c.size);
        EXPECT_EQ(box.row, c.box.row) << c.size.rows << "x" << c.size.columns;
        EXPECT_EQ(box.column, c.box.column) << c.size.rows << "x" << c.size.columns;
        EXPECT_EQ(box.rows, c.box.rows) << c.size.rows << "x" << c.size.columns;
        EXPECT_EQ(box.columns, c.box.columns) << c.size.rows << "x" << c.size.columns;
    }
}

// Symbols: every row of the mosaic placed in the box (no line feeds that
// would start it at the left edge), in the colours of the picture.
TEST(TerminalGraphicsTest, SymbolsArePlacedRowByRowInTheBox) {
    Frame frame;
    frame.width = 320;
    frame.height = 200;
    frame.rgb.assign(size_t(320 * 200 * 3), 0);
    for (size_t i = 0; i < frame.rgb.size(); i += 3) frame.rgb[i] = frame.rgb[i + 1] = 0xFF;  // yellow
    TerminalImage image(TerminalGraphics::symbols, false);
    ASSERT_EQ(image.kind(), TerminalGraphics::symbols);
    const std::string out = image.draw(frame, TerminalSize{25, 200});
    EXPECT_EQ(out.find('\n'), std::string::npos);
    for (int row = 1; row <= 24; ++row)
        EXPECT_NE(out.find("\x1b[" + std::to_string(row) + ";69H"), std::string::npos) << row;
    EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);
    EXPECT_NE(out.find("103m"), std::string::npos);  // bright yellow, of the 16 colours
}

TEST(TerminalGraphicsTest, KindsByName) {
    for (const char* name : {"auto", "sixel", "kitty", "iterm", "symbols"})
        EXPECT_STREQ(terminal_graphics_name(*terminal_graphics_named(name)), name);
    EXPECT_FALSE(terminal_graphics_named("blocks"));
    EXPECT_FALSE(terminal_graphics_named(""));
}

}  // namespace
}  // namespace lectern
