/*
 * Builds the terminal cells for a text-mode lesson screen. Characters go through code page 437 and
 * colours through the adapter's 16-entry palette. When the terminal is smaller than the screen, a
 * window of it is shown with a notice row below it. origin_row_ and origin_column_ persist between
 * calls, so the window moves only when the cursor leaves it.
 */
#include "host/terminal_picture.h"

#include <algorithm>
#include <string>

#include "host/cp437.h"
#include "platform/bios_data.h"

namespace lectern {

namespace {

constexpr uint8_t kCursorHidden = 0x20;  // bit 5 of the start line turns the cursor off

// Keeps `origin` so that `position` lies in [origin, origin + span).
int follow(int origin, int position, int span, int total) {
    // Example: origin 0, position 30, span 23, total 50 moves the origin to 8, which lies within
    // the clamp range 0..27.
    if (position < origin) origin = position;
    if (position >= origin + span) origin = position - span + 1;
    return std::clamp(origin, 0, std::max(0, total - span));
}

}  // namespace

TermPicture TerminalView::text(const VideoAdapter& video, TerminalSize size, bool notice) {
    const int rows = video.rows(), columns = video.columns();
    const bool clipped = size.rows < rows || size.columns < columns;
    const bool noticed = clipped && notice;
    // With a notice, one terminal row is given to it.
    const int view_rows = std::max(0, noticed ? std::min(rows, size.rows - 1) : std::min(rows, size.rows));
    const int view_columns = std::max(1, std::min(columns, size.columns));
    const CursorInfo cursor = video.cursor(video.display_page());
    // Passing a span of at least 1 keeps follow valid when no rows fit at all.
    origin_row_ = clipped ? follow(origin_row_, cursor.row, std::max(1, view_rows), rows) : 0;
    origin_column_ = clipped ? follow(origin_column_, cursor.column, view_columns, columns) : 0;

    TermPicture picture;
    picture.width = view_columns;
    picture.height = view_rows + (noticed ? 1 : 0);
    // The shown columns are centred horizontally in the terminal.
    picture.left = (size.columns - view_columns) / 2;
    picture.cells.resize(size_t(picture.width) * size_t(picture.height));
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = video.colour_rgb(uint8_t(i));
    for (int row = 0; row < view_rows; ++row) {
        for (int column = 0; column < view_columns; ++column) {
            const int r = origin_row_ + row, c = origin_column_ + column;
            const uint8_t attribute = video.cell_attr(r, c);
            TermCell& cell = picture.at(row, column);
            cell.glyph = cp437_to_unicode(video.cell_char(r, c));
            cell.fg = palette[attribute & 0x0F];
            // The high nibble is taken whole as a background of 16 colours.
            cell.bg = palette[attribute >> 4];
        }
    }
    if (noticed) {
        const std::string screen = std::to_string(columns) + "x" + std::to_string(rows);
        const std::string terminal = std::to_string(size.columns) + "x" + std::to_string(size.rows);
        std::string notice = " Lesson screen " + screen + " > terminal " + terminal + ": enlarge it ";
        // Shorter wordings are tried in turn until one fits the shown width.
        if (int(notice.size()) > view_columns) notice = " Screen " + screen + " > terminal " + terminal + " ";
        if (int(notice.size()) > view_columns) notice = " " + screen + ">" + terminal + " ";
        for (int column = 0; column < view_columns; ++column) {
            TermCell& cell = picture.at(view_rows, column);
            // Any part of the notice past the shown width is dropped, and its cells are black on
            // yellow.
            cell.glyph = column < int(notice.size()) ? char32_t(notice[size_t(column)]) : U' ';
            cell.fg = 0x000000;
            cell.bg = 0xFFFF55;
        }
    }

    const int cursor_row = cursor.row - origin_row_, cursor_column = cursor.column - origin_column_;
    picture.cursor.visible = (cursor.start_line & kCursorHidden) == 0 && cursor_row >= 0 &&
                             cursor_row < view_rows && cursor_column >= 0 && cursor_column < view_columns;
    picture.cursor.row = cursor_row;
    picture.cursor.column = cursor_column;
    // A cursor that fills at least half the cell shows as a block.
    picture.cursor.block = (cursor.start_line & 0x1F) * 2 < 8 && (cursor.end_line & 0x1F) >= 4;
    return picture;
}

}  // namespace lectern
