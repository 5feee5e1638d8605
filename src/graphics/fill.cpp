#include "graphics/fill.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "graphics/pixels.h"

namespace lectern {

namespace {

// The colour as the mode stores it, so that a filled pixel reads back as
// what was written (and bit 7 never turns the write into exclusive-or).
int colour_in_mode(int colour, int video_mode) {
    if (video_mode == 6) return colour & 1;
    if (video_mode == 4 || video_mode == 5) return colour & 3;
    return colour & 15;
}

// The definition of the fill, pixel by pixel through the BIOS services.
class PixelFill {
  public:
    PixelFill(Interpreter& in, int colour, int target)
        : in_(in),
          width_(in.screen.screen_width),
          height_(in.screen.screen_height),
          colour_(uint8_t(colour)),
          target_(target),
          filled_(size_t(width_) * size_t(height_), false) {}

    // Fills the vertical run through each seed, then seeds every run of the
    // region in the columns either side of it. A pixel belongs to the region
    // while it reads back in the target colour and has not been filled, so
    // the fill ends even where a mode cannot show the colour written.
    void run(int x, int y) {
        // Each filled span seeds at most one more run than it has pixels.
        const size_t bound = 2 * filled_.size() + 1;
        std::vector<std::pair<int16_t, int16_t>> seeds;
        seeds.emplace_back(int16_t(x), int16_t(y));
        while (!seeds.empty()) {
            const auto [sx, sy] = seeds.back();
            seeds.pop_back();
            if (!member(sx, sy)) continue;
            int top = sy, bottom = sy;
            while (top > 0 && member(sx, top - 1)) --top;
            while (bottom < height_ - 1 && member(sx, bottom + 1)) ++bottom;
            for (int row = top; row <= bottom; ++row) fill(sx, row);
            for (int nx : {sx - 1, sx + 1}) {
                if (nx < 0 || nx >= width_) continue;
                bool in_run = false;
                for (int row = top; row <= bottom; ++row) {
                    const bool inside = member(nx, row);
                    if (inside && !in_run && seeds.size() < bound)
                        seeds.emplace_back(int16_t(nx), int16_t(row));
                    in_run = inside;
                }
            }
        }
    }

  private:
    size_t index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }
    bool member(int x, int y) {
        return !filled_[index(x, y)] && read_pixel(in_, int16_t(x), int16_t(y)) == target_;
    }
    void fill(int x, int y) {
        filled_[index(x, y)] = true;
        write_pixels(in_, int16_t(x), int16_t(y), colour_, 1, 0);
    }

    Interpreter& in_;
    int width_, height_;
    uint8_t colour_;
    int target_;
    std::vector<bool> filled_;
};

// The same region (every pixel of the target colour that a chain of
// horizontal and vertical steps through such pixels joins to the seed: a
// pixel written reads back in the fill colour, never the target, and writes
// no other pixel), found in a copy of the screen read a line at a time and
// written a run at a time.
class RowFill {
  public:
    RowFill(Interpreter& in, int colour, int target)
        : in_(in),
          width_(in.screen.screen_width),
          height_(in.screen.screen_height),
          colour_(uint8_t(colour)),
          target_(uint8_t(target)),
          screen_(size_t(width_) * size_t(height_)) {}

    void run(int x, int y) {
        for (int row = 0; row < height_; ++row) read_row(in_, row, &screen_[index(0, row)]);
        std::vector<std::pair<int16_t, int16_t>> seeds;
        seeds.emplace_back(int16_t(x), int16_t(y));
        while (!seeds.empty()) {
            const auto [sx, sy] = seeds.back();
            seeds.pop_back();
            if (screen_[index(sx, sy)] != target_) continue;
            int left = sx, right = sx;
            while (left > 0 && screen_[index(left - 1, sy)] == target_) --left;
            while (right < width_ - 1 && screen_[index(right + 1, sy)] == target_) ++right;
            std::fill(&screen_[index(left, sy)], &screen_[index(right, sy)] + 1, kFilled);
            for (int ny : {sy - 1, sy + 1}) {
                if (ny < 0 || ny >= height_) continue;
                bool in_run = false;
                for (int column = left; column <= right; ++column) {
                    const bool inside = screen_[index(column, ny)] == target_;
                    if (inside && !in_run) seeds.emplace_back(int16_t(column), int16_t(ny));
                    in_run = inside;
                }
            }
        }
        for (int row = 0; row < height_; ++row) {
            const uint8_t* line = &screen_[index(0, row)];
            for (int column = 0; column < width_;) {
                if (line[column] != kFilled) {
                    ++column;
                    continue;
                }
                const int start = column;
                while (column < width_ && line[column] == kFilled) ++column;
                write_row(in_, start, column, row, colour_);
            }
        }
    }

  private:
    // No colour a mode reads back: pixels read are 0-15.
    static constexpr uint8_t kFilled = 0xFF;
    size_t index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }

    Interpreter& in_;
    int width_, height_;
    uint8_t colour_, target_;
    std::vector<uint8_t> screen_;
};

}  // namespace

void flood_fill(Interpreter& in, int colour) {
    GraphicsState& g = in.graphics;
    colour = colour_in_mode(colour, in.screen.video_mode);
    g.fill_target = read_pixel(in, g.pen_x, g.pen_y);
    if (g.fill_target == colour) return;
    if (g.pen_x < 0 || g.pen_y < 0 || g.pen_x >= in.screen.screen_width || g.pen_y >= in.screen.screen_height)
        return;
    if (in.pixel_by_pixel) {
        PixelFill(in, colour, g.fill_target).run(g.pen_x, g.pen_y);
    } else {
        RowFill(in, colour, g.fill_target).run(g.pen_x, g.pen_y);
    }
}

}  // namespace lectern
