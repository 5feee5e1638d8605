/*
 * Exercises the text side of VideoAdapter against a Memory it shares. Results are read both
 * through the adapter and straight from the BIOS data area and the buffer at segment 0xB800. Each
 * test starts with set_mode, because it fixes the column count, page size and page count that the
 * cursor, write and scroll calls work within. cell_char and cell_attr read the displayed page, so
 * select_page changes what they see.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/bios_data.h"
#include "platform/video.h"

namespace lectern {
namespace {

class VideoTextTest : public ::testing::Test {
  protected:
    // Fill the displayed page with distinct cells: row r, column c holds
    // character 'A' + r and attribute c.
    void fill_pattern() {
        // Rows are fixed at 25 while the column count comes from the mode. The character marks the
        // row and the attribute the column, so a moved cell shows where it came from.
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < video.columns(); ++c) {
                video.set_cursor(video.display_page(), uint8_t(r), uint8_t(c));
                video.write_char_attr(uint8_t('A' + r), uint8_t(c), video.display_page(), 1);
            }
        }
    }
    // Both ends are inclusive: row_text(0, 37, 39) reads three cells.
    std::string row_text(int row, int from, int to) const {
        std::string text;
        for (int c = from; c <= to; ++c) text += char(video.cell_char(row, c));
        return text;
    }
    Memory memory;
    VideoAdapter video{memory};
};

TEST_F(VideoTextTest, SetModeRecordsTheModeAndClearsTheScreen) {
    struct Case {
        uint8_t mode, columns;
        uint16_t page_size;
        uint8_t pages;
    };
    // 8 × 2048 and 4 × 4096 are both 16384, so in every mode the pages fill the same 16 KiB.
    // Offset 16383 is the attribute byte of the last cell, cleared to 0x07 while character bytes
    // become spaces.
    for (const Case& c :
         {Case{0, 40, 2048, 8}, Case{1, 40, 2048, 8}, Case{2, 80, 4096, 4}, Case{3, 80, 4096, 4}}) {
        memory.at(0xB800)[100] = 'x';
        // A cursor on page 1 and a stray byte make the reset visible, since set_mode must put both
        // back.
        video.set_cursor(1, 5, 6);
        video.set_mode(c.mode);
        EXPECT_EQ(memory.read8(bda::kSegment, bda::kVideoMode), c.mode);
        EXPECT_EQ(video.columns(), c.columns);
        EXPECT_EQ(video.page_size(), c.page_size);
        EXPECT_EQ(video.page_count(), c.pages);
        EXPECT_EQ(memory.read16(bda::kSegment, bda::kPageStart), 0);
        EXPECT_EQ(video.display_page(), 0);
        EXPECT_EQ(video.cursor(1).row, 0);
        EXPECT_EQ(memory.at(0xB800)[100], ' ');
        EXPECT_EQ(memory.at(0xB800)[16383], 0x07);
        EXPECT_TRUE(video.is_text_mode());
    }
}

TEST_F(VideoTextTest, GraphicsModesAreRecordedAndClearedToZero) {
    for (uint8_t mode : {4, 5, 6, 0x0D, 0x0E, 0x0F, 0x10}) {
        // Returning to mode 3 first leaves spaces and 0x07 in memory, so zeros at offsets 0 and
        // 16383 show that the graphics clear ran.
        video.set_mode(3);
        video.set_mode(mode);
        EXPECT_EQ(video.mode(), mode);
        EXPECT_FALSE(video.is_text_mode());
        EXPECT_EQ(memory.at(0xB800)[0], 0);
        EXPECT_EQ(memory.at(0xB800)[16383], 0);
    }
}

TEST_F(VideoTextTest, EachPageKeepsItsOwnCursorAndSharesTheCursorType) {
    video.set_mode(0);
    video.set_cursor(0, 3, 4);
    video.set_cursor(7, 24, 39);
    video.set_cursor_type(9, 0);
    EXPECT_EQ(video.cursor(0).row, 3);
    EXPECT_EQ(video.cursor(0).column, 4);
    EXPECT_EQ(video.cursor(7).row, 24);
    EXPECT_EQ(video.cursor(7).column, 39);
    // Each page has a two-byte slot, so page 7 is at offset 14. Row 24 (0x18) is the high byte and
    // column 39 (0x27) the low byte.
    EXPECT_EQ(memory.read16(bda::kSegment, bda::kCursorPositions + 14), 0x1827);
    EXPECT_EQ(video.cursor(3).start_line, 9);
    EXPECT_EQ(video.cursor(3).end_line, 0);
    EXPECT_EQ(memory.read16(bda::kSegment, bda::kCursorType), 0x0900);
}

TEST_F(VideoTextTest, SelectPageMovesTheDisplayedPage) {
    video.set_mode(3);
    video.set_cursor(2, 0, 0);
    video.write_char_attr('P', 0x1E, 2, 1);
    // Writing to page 2 while page 0 is shown leaves the displayed cell blank.
    EXPECT_EQ(video.cell_char(0, 0), ' ');
    video.select_page(2);
    EXPECT_EQ(video.display_page(), 2);
    // The page start is page × page size: 2 × 4096 = 8192.
    EXPECT_EQ(memory.read16(bda::kSegment, bda::kPageStart), 2 * 4096);
    EXPECT_EQ(video.cell_char(0, 0), 'P');
    EXPECT_EQ(video.cell_attr(0, 0), 0x1E);
    video.select_page(4);  // 80-column text has only four pages
    EXPECT_EQ(video.display_page(), 2);
}

TEST_F(VideoTextTest, WriteWithCountFillsOnAcrossRowsAndLeavesTheCursor) {
    video.set_mode(0);
    video.set_cursor(0, 0, 38);
    // In 40 columns, four cells from column 38 are columns 38 and 39 of row 0, then 0 and 1 of row
    // 1.
    video.write_char_attr('*', 0x4F, 0, 4);
    EXPECT_EQ(row_text(0, 37, 39), " **");
    EXPECT_EQ(row_text(1, 0, 2), "** ");
    EXPECT_EQ(video.cell_attr(1, 1), 0x4F);
    EXPECT_EQ(video.cursor(0).column, 38);

    video.write_char('#', 0, 2);  // keeps the attributes there
    EXPECT_EQ(row_text(0, 38, 39), "##");
    EXPECT_EQ(video.cell_attr(0, 38), 0x4F);
    // read_char_attr puts the attribute in the high byte and the character in the low one.
    EXPECT_EQ(video.read_char_attr(0), 0x4F00 | '#');

    video.set_cursor(0, 24, 38);  // a count past the page end stops there
    video.write_char_attr('z', 0x07, 0, 100);
    EXPECT_EQ(row_text(24, 38, 39), "zz");
    // Offset 2048 is the first character of page 1 in 40-column text, so the count that ran past
    // row 24, column 39 never reached it.
    EXPECT_EQ(memory.at(0xB800)[2048], ' ');
}

TEST_F(VideoTextTest, ScrollsWindowsWithTheFillAttribute) {
    struct Case {
        bool up;
        uint8_t lines;
        const char* column_5;  // rows 0..6 at column 5 afterwards
    };
    // The window is rows 1-5, columns 2-8; cells outside it never change.
    for (const Case& c : {Case{true, 1, "ACDEF.G"}, Case{true, 2, "ADEF..G"}, Case{true, 0, "A.....G"},
                          Case{true, 5, "A.....G"}, Case{true, 9, "A.....G"}, Case{false, 1, "A.BCDEG"},
                          Case{false, 3, "A...BCG"}, Case{false, 0, "A.....G"}}) {
        // The screen is rebuilt for every case. For example, up by 1 moves C–F into rows 1–4 and
        // blanks row 5, giving ACDEF.G. A count of 0, or of 5 or more (the window's height),
        // blanks the whole window.
        video.set_mode(1);
        fill_pattern();
        if (c.up)
            video.scroll_up(c.lines, 0x1F, 1, 2, 5, 8);
        else
            video.scroll_down(c.lines, 0x1F, 1, 2, 5, 8);
        std::string got;
        for (int r = 0; r < 7; ++r) {
            const uint8_t code = video.cell_char(r, 5);
            got += code == ' ' ? '.' : char(code);
            if (code == ' ') {
                EXPECT_EQ(video.cell_attr(r, 5), 0x1F);
            }
        }
        EXPECT_EQ(got, c.column_5) << c.up << int(c.lines);
        EXPECT_EQ(video.cell_char(3, 1), 'D');
        EXPECT_EQ(video.cell_char(3, 9), 'D');
        // Cells move only up or down, so column 8 keeps attribute 8 from fill_pattern unless its
        // row was blanked with 0x1F.
        EXPECT_EQ(video.cell_attr(3, 8),
                  video.cell_char(3, 5) == ' ' ? 0x1F : 8);  // moved cells keep attributes
    }
}

TEST_F(VideoTextTest, ScrollActsOnTheDisplayedPageAndClipsToTheScreen) {
    video.set_mode(1);
    video.select_page(1);
    fill_pattern();
    // Bounds past the screen clip to row 24 and column 39, so the whole page scrolls.
    video.scroll_up(1, 0x70, 0, 0, 200, 200);
    EXPECT_EQ(video.cell_char(0, 39), 'B');
    EXPECT_EQ(video.cell_char(24, 0), ' ');
    EXPECT_EQ(video.cell_attr(24, 39), 0x70);
    // fill_pattern wrote page 1, the displayed one, so page 0 still holds set_mode's space and
    // 0x07.
    EXPECT_EQ(memory.at(0xB800)[0], ' ');  // page 0 untouched
    EXPECT_EQ(memory.at(0xB800)[1], 0x07);
}

}  // namespace
}  // namespace lectern
