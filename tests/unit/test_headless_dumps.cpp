/*
 * Checks the code page 437 mapping and the text dumps of the screen: each byte code becomes one
 * UTF-8 glyph and maps back, and screen_text, screen_cells and video_memory read the page the
 * adapter shows rather than page 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/cp437.h"
#include "host/dumps.h"
#include "platform/video.h"

namespace lectern {
namespace {

TEST(Cp437Test, ShowsThePcGlyphsAsUnicode) {
    struct Case {
        uint8_t code;
        const char* utf8;
    };
    for (const Case& c :
         {Case{0, " "}, Case{1, "☺"}, Case{3, "♥"}, Case{13, "♪"}, Case{31, "▼"}, Case{'A', "A"},
          Case{127, "⌂"}, Case{0x80, "Ç"}, Case{0x9E, "₧"}, Case{0xB0, "░"}, Case{0xC9, "╔"}, Case{0xDB, "█"},
          Case{0xE1, "ß"}, Case{0xE6, "µ"}, Case{0xFE, "■"}, Case{0xFF, "\u00A0"}}) {
        std::string out;
        append_cp437_utf8(out, c.code);
        EXPECT_EQ(out, c.utf8) << int(c.code);
    }
}

// Code 0 is left out because it shows as the same blank as the space, so it cannot map back to
// itself.
TEST(Cp437Test, EveryCodeButZeroHasItsOwnGlyph) {
    for (int code = 1; code < 256; ++code) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(code))), code);
}

TEST(DumpTest, ScreenTextAndCellsShowTheDisplayedPage) {
    Memory memory;
    VideoAdapter video(memory);
    video.set_mode(1);
    video.select_page(1);
    video.set_cursor(1, 0, 0);
    video.write_char_attr(0xC9, 0x1E, 1, 1);
    video.set_cursor(1, 0, 1);
    video.write_char_attr(0, 0x07, 1, 1);  // code 0 shows as a blank inside the line
    video.set_cursor(1, 0, 2);
    video.write_char_attr('x', 0x70, 1, 1);
    video.set_cursor(1, 24, 39);
    video.write_char_attr(0, 0x07, 1, 1);  // and is dropped at its end

    const std::string text = screen_text(video);
    EXPECT_EQ(text.substr(0, text.find('\n')), "╔ x");
    // One line of text and then 25 line ends: every row ends in a newline, and the 24 empty rows
    // add nothing more.
    EXPECT_EQ(text.size(), std::string("╔ x").size() + 25);

    const std::string cells = screen_cells(video);
    // Each cell is four hex digits, character then attribute, and a space, so a 40-column row
    // takes 200 characters with its newline in the last place.
    EXPECT_EQ(cells.substr(0, 20), "c91e 0007 7870 2007 ");
    EXPECT_EQ(cells.find('\n'), 40u * 5 - 1);
    EXPECT_EQ(cells.size(), 25u * 40 * 5);
    EXPECT_EQ(video_memory(video).size(), 16384u);

    video.set_mode(4);
    EXPECT_EQ(screen_text(video), "");
}

}  // namespace
}  // namespace lectern
