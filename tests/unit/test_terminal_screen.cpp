/*
 * Checks TerminalScreen, which turns a TermPicture into the escape sequences that bring the
 * terminal up to date. The first update, and the first one after invalidate, clears the screen and
 * draws every cell. Later updates move the cursor only to cells that differ from the last picture,
 * and return an empty string when nothing differs. Colours go out as the 16 ANSI colours or as
 * 24-bit values. The screen also tracks how many rows show anything, so that leave can hand the
 * cursor back below them.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/terminal_screen.h"

namespace lectern {
namespace {

// Cells keep TermCell's default value, which counts as blank for shown_height.
TermPicture blank_picture(int width, int height) {
    TermPicture picture;
    picture.width = width;
    picture.height = height;
    picture.cells.resize(size_t(width * height));
    return picture;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one past each match, so overlapping matches are counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(TerminalScreenTest, RedrawsOnlyTheCellsThatChanged) {
    TerminalScreen screen(ColourDepth::Ansi16);
    TermPicture picture = blank_picture(10, 3);
    const std::string first = screen.update(picture);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    // Each of the 30 cells is written as a space, and no escape sequence in the output contains
    // one.
    EXPECT_EQ(count(first, " "), 30u);
    // An unchanged picture produces no output at all.
    EXPECT_EQ(screen.update(picture), "");

    picture.at(1, 4).glyph = U'X';
    picture.at(1, 5).glyph = U'Y';
    picture.at(2, 9).glyph = U'\u2591';
    const std::string second = screen.update(picture);
    EXPECT_EQ(second.find("\x1b[2J"), std::string::npos);
    // One move for the pair, one for the last cell; nothing else drawn.
    EXPECT_NE(second.find("\x1b[2;5HXY"), std::string::npos) << second;
    EXPECT_NE(second.find("\x1b[3;10H\u2591"), std::string::npos) << second;
    // Only two cursor moves are sent: Y follows X directly, and row 1 column 4 becomes 2;5 because
    // the sequence counts from 1.
    EXPECT_EQ(count(second, "H"), 2u);
    EXPECT_EQ(count(second, " "), 0u);

    // invalidate forgets what the terminal shows, so the next update clears and redraws
    // everything.
    screen.invalidate();
    EXPECT_NE(screen.update(picture).find("\x1b[2J"), std::string::npos);
}

TEST(TerminalScreenTest, ColoursAsSixteenAnsiColoursOrTrueColour) {
    TermPicture picture = blank_picture(1, 1);
    picture.at(0, 0) = TermCell{U'A', 0xFFFF55, 0x0000AA};  // yellow on blue
    TerminalScreen ansi(ColourDepth::Ansi16);
    // 0xFFFF55 is bright yellow, which is foreground 93, and 0x0000AA is blue, which is background
    // 44.
    EXPECT_NE(ansi.update(picture).find("\x1b[93;44mA"), std::string::npos);
    picture.at(0, 0) = TermCell{U'A', 0xAA5500, 0x555555};  // brown on dark grey
    // Dark grey counts as bright black, so its background code is 100 rather than 40.
    EXPECT_NE(ansi.update(picture).find("\x1b[33;100mA"), std::string::npos);
    TerminalScreen rgb(ColourDepth::TrueColour);
    // 0xAA5500 is sent as 170;85;0 and 0x555555 as 85;85;85.
    EXPECT_NE(rgb.update(picture).find("\x1b[38;2;170;85;0;48;2;85;85;85mA"), std::string::npos);
}

TEST(TerminalScreenTest, NeverCountsOnTheWidthOfSymbols) {
    TerminalScreen screen(ColourDepth::Ansi16);
    TermPicture picture = blank_picture(4, 1);
    picture.at(0, 0).glyph = U'\u263A';  // wide in some terminals
    picture.at(0, 1).glyph = U'a';
    const std::string out = screen.update(picture);
    // After the symbol the cursor is placed at 1;2 again, so a terminal that draws the symbol two
    // columns wide cannot shift the next cell.
    EXPECT_NE(out.find("\u263A\x1b[1;2Ha"), std::string::npos) << out;
}

TEST(TerminalScreenTest, CursorFollowsThePictureAndIsHandedBackBelowIt) {
    TerminalScreen screen(ColourDepth::Ansi16);
    TermPicture picture = blank_picture(5, 2);
    picture.cursor = TermCursor{true, 1, 3, false};
    std::string out = screen.update(picture);
    // Row 1 column 3 becomes 2;4, and "3 q" sets the non-block cursor shape before the cursor is
    // shown.
    EXPECT_NE(out.find("\x1b[2;4H\x1b[3 q\x1b[?25h"), std::string::npos);
    picture.cursor.visible = false;
    out = screen.update(picture);
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
    // Hiding the cursor redraws no cells.
    EXPECT_EQ(count(out, " "), 0u);

    // The prompt goes under the last row that shows anything: a blank
    // picture leaves the first row for it.
    EXPECT_EQ(screen.shown_height(), 0);
    picture.at(0, 2).glyph = U'x';
    screen.update(picture);
    // A glyph in row 0 makes one row shown.
    EXPECT_EQ(screen.shown_height(), 1);
    picture.at(0, 2).glyph = U' ';
    picture.at(1, 0).bg = 0x0000AA;
    screen.update(picture);
    // A coloured background counts even under a space, so row 1 now shows and the height is 2.
    EXPECT_EQ(screen.shown_height(), 2);
    // leave takes the shown height and the terminal's rows; with 2 of 24 rows in use, the cursor
    // goes to row 3 and is shown again.
    const std::string below = screen.leave(screen.shown_height(), 24);
    EXPECT_NE(below.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(below.find("\x1b[3;1H"), std::string::npos);  // the line under the picture
    // A picture that fills the terminal: a new line scrolls it up by one.
    EXPECT_NE(screen.leave(2, 2).find("\x1b[2;1H\r\n"), std::string::npos);
}

TEST(TerminalScreenTest, NearestPcColour) {
    // Each of the 16 PC colours maps back to its own index, and near black and near white map to 0
    // and 15.
    for (int index = 0; index < 16; ++index) EXPECT_EQ(nearest_pc_colour(pc_colour_rgb(index)), index);
    EXPECT_EQ(nearest_pc_colour(0x101010), 0);
    EXPECT_EQ(nearest_pc_colour(0xF0F0F0), 15);
}

}  // namespace
}  // namespace lectern
