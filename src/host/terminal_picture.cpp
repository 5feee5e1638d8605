#include "host/terminal_picture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/cp437.h"
#include "platform/bios_data.h"

namespace lectern {

namespace {

constexpr char32_t kUpperHalfBlock = U'\u2580';
constexpr uint8_t kCursorHidden = 0x20;  // bit 5 of the start line turns the cursor off

// Keeps `origin` so that `position` lies in [origin, origin + span).
int follow(int origin, int position, int span, int total) {
    if (position < origin) origin = position;
    if (position >= origin + span) origin = position - span + 1;
    return std::clamp(origin, 0, std::max(0, total - span));
}

// The colour of most of the frame: what the picture is drawn on.
uint32_t most_common_colour(const Frame& frame) {
    std::vector<std::pair<uint32_t, int>> counts;
    const size_t pixels = size_t(frame.width) * size_t(frame.height);
    const size_t step = std::max<size_t>(1, pixels / 4096);  // a sample is plenty
    for (size_t i = 0; i < pixels; i += step) {
        const uint8_t* p = &frame.rgb[i * 3];
        const uint32_t colour = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        auto found = std::find_if(counts.begin(), counts.end(), [colour](const auto& e) { return e.first == colour; });
        if (found == counts.end()) {
            counts.emplace_back(colour, 1);
        } else {
            ++found->second;
        }
    }
    if (counts.empty()) return 0;
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}

}  // namespace

TermPicture TerminalView::text(const VideoAdapter& video, TerminalSize size) {
    const int rows = video.rows(), columns = video.columns();
    const bool clipped = size.rows < rows || size.columns < columns;
    const int view_rows = std::max(0, clipped ? std::min(rows, size.rows - 1) : rows);
    const int view_columns = std::max(1, std::min(columns, size.columns));
    const CursorInfo cursor = video.cursor(video.display_page());
    origin_row_ = clipped ? follow(origin_row_, cursor.row, std::max(1, view_rows), rows) : 0;
    origin_column_ = clipped ? follow(origin_column_, cursor.column, view_columns, columns) : 0;

    TermPicture picture;
    picture.width = view_columns;
    picture.height = view_rows + (clipped ? 1 : 0);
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
            cell.bg = palette[attribute >> 4];
        }
    }
    if (clipped) {
        const std::string screen = std::to_string(columns) + "x" + std::to_string(rows);
        const std::string terminal = std::to_string(size.columns) + "x" + std::to_string(size.rows);
        std::string notice = " Lesson screen " + screen + " > terminal " + terminal + ": enlarge it ";
        if (int(notice.size()) > view_columns) notice = " Screen " + screen + " > terminal " + terminal + " ";
        if (int(notice.size()) > view_columns) notice = " " + screen + ">" + terminal + " ";
        for (int column = 0; column < view_columns; ++column) {
            TermCell& cell = picture.at(view_rows, column);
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

TermPicture TerminalView::graphics(const Frame& frame, TerminalSize size) {
    TermPicture picture;
    if (frame.width <= 0 || frame.height <= 0 || size.rows <= 0 || size.columns <= 0) return picture;
    // A terminal cell is about twice as high as it is wide, so each half
    // cell is close to square and a 4:3 box of them has the PC's shape.
    const int width = std::max(1, std::min(size.columns, size.rows * 2 * 4 / 3));
    const int height = std::max(1, std::min(size.rows * 2, width * 3 / 4));
    picture.width = width;
    picture.height = (height + 1) / 2;
    picture.cells.resize(size_t(picture.width) * size_t(picture.height));

    // A terminal pixel covers several frame pixels. A mean would fade thin
    // lines and letters into the background, so the colour that most of the
    // covered non-background pixels have wins, and the background shows only
    // where nothing else is.
    auto pixel = [&frame](int x, int y) {
        const uint8_t* p = &frame.rgb[(size_t(y) * size_t(frame.width) + size_t(x)) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    const uint32_t background = most_common_colour(frame);
    std::vector<std::pair<uint32_t, int>> counts;
    auto sample = [&](int x, int y) -> uint32_t {
        const int x0 = x * frame.width / width, x1 = std::max(x0 + 1, (x + 1) * frame.width / width);
        const int y0 = y * frame.height / height, y1 = std::max(y0 + 1, (y + 1) * frame.height / height);
        counts.clear();
        for (int sy = y0; sy < y1; ++sy) {
            for (int sx = x0; sx < x1; ++sx) {
                const uint32_t colour = pixel(sx, sy);
                if (colour == background) continue;
                auto found = std::find_if(counts.begin(), counts.end(),
                                          [colour](const auto& entry) { return entry.first == colour; });
                if (found == counts.end()) {
                    counts.emplace_back(colour, 1);
                } else {
                    ++found->second;
                }
            }
        }
        if (counts.empty()) return background;
        return std::max_element(counts.begin(), counts.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    };
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < width; ++column) {
            TermCell& cell = picture.at(row, column);
            cell.fg = sample(column, row * 2);
            cell.bg = row * 2 + 1 < height ? sample(column, row * 2 + 1) : background;
            cell.glyph = cell.fg == cell.bg ? U' ' : kUpperHalfBlock;
        }
    }
    return picture;
}

}  // namespace lectern
