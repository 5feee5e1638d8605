/*
 * Checks write_pixels, which draws a square pen of a given size and mode at a point, by reading
 * pixels back with read_pixel in mode 4. The fixture's lit gathers the lit points within three
 * pixels of a centre, enough to hold the largest block any pen size draws.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "graphics/pixels.h"
#include "graphics_fixture.h"

namespace lectern {
namespace {

class PixelTest : public GraphicsTest {
  protected:
    std::set<std::pair<int, int>> lit(int x0, int y0) {
        std::set<std::pair<int, int>> points;
        for (int y = y0 - 3; y <= y0 + 3; ++y)
            for (int x = x0 - 3; x <= x0 + 3; ++x)
                if (read_pixel(in, int16_t(x), int16_t(y)) != 0) points.insert({x, y});
        return points;
    }
};

TEST_F(PixelTest, PenSizesWriteTheirBlocks) {
    using Points = std::set<std::pair<int, int>>;
    const Points block2 = {{10, 10}, {11, 10}, {10, 11}, {11, 11}};
    Points block3;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) block3.insert({10 + dx, 10 + dy});
    struct Case {
        int size;
        Points points;
    };
    // Sizes 0 and 256 draw nothing; size 2 grows right and down from the point; 3 and every larger
    // size up to 255 draw the same 3 × 3 block centred on it.
    for (const Case& c : {Case{0, {}}, Case{256, {}}, Case{1, {{10, 10}}}, Case{2, block2}, Case{3, block3},
                          Case{4, block3}, Case{255, block3}}) {
        set_mode(4);
        write_pixels(in, 10, 10, 2, int16_t(c.size), 0);
        EXPECT_EQ(lit(10, 10), c.points) << c.size;
    }
}

TEST_F(PixelTest, ExclusiveOrFlipsEachPixelOfTheBlockOnce) {
    set_mode(4);
    scribble();
    const auto before = video();
    // Each pixel is flipped, so drawing the same block twice gives back the memory exactly; that
    // only holds if no pixel of the block is written twice in one call.
    write_pixels(in, 50, 60, 3, 3, kXorBit);
    EXPECT_NE(video(), before);
    write_pixels(in, 50, 60, 3, 3, kXorBit);
    EXPECT_EQ(video(), before);
}

TEST_F(PixelTest, PointsOffTheScreenAreDropped) {
    set_mode(4);
    const auto blank = video();
    // A centre off the 320 × 200 screen draws nothing, even where its 3 × 3 block would reach
    // column 0, column 319 or row 199.
    write_pixels(in, -1, 5, 3, 1, 0);
    write_pixels(in, 320, 5, 3, 1, 0);
    write_pixels(in, 5, 200, 3, 1, 0);
    EXPECT_EQ(video(), blank);
    write_pixels(in, 0, 0, 3, 3, 0);  // the block's corner shows
    EXPECT_EQ(lit(0, 0), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

}  // namespace
}  // namespace lectern
