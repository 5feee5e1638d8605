#include <gtest/gtest.h>

#include "graphics/fill.h"
#include "graphics/pixels.h"
#include "graphics_fixture.h"

namespace lectern {
namespace {

class FillTest : public GraphicsTest {
  protected:
    void pen_at(int x, int y) {
        in.graphics.pen_x = int16_t(x);
        in.graphics.pen_y = int16_t(y);
    }
    int count(int colour) {
        int n = 0;
        for (int y = 0; y < in.screen.screen_height; ++y)
            for (int x = 0; x < in.screen.screen_width; ++x)
                n += read_pixel(in, int16_t(x), int16_t(y)) == colour;
        return n;
    }
};

// A square with a wall standing free inside it: the fill goes round the
// wall, up, down, left and right of where it started, and stops at the
// square's sides.
TEST_F(FillTest, FillsTheWholeRegionAndNothingBeyond) {
    set_mode(4);
    for (int x = 10; x <= 50; ++x) {
        write_pixels(in, int16_t(x), 10, 1, 1, 0);
        write_pixels(in, int16_t(x), 50, 1, 1, 0);
    }
    for (int y = 10; y <= 50; ++y) {
        write_pixels(in, 10, int16_t(y), 1, 1, 0);
        write_pixels(in, 50, int16_t(y), 1, 1, 0);
    }
    for (int y = 20; y <= 40; ++y) write_pixels(in, 30, int16_t(y), 1, 1, 0);  // a wall from the middle
    pen_at(45, 45);
    flood_fill(in, 2);
    EXPECT_EQ(count(2), 39 * 39 - 21);
    EXPECT_EQ(read_pixel(in, 5, 5), 0);
    EXPECT_EQ(in.graphics.fill_target, 0);
}

TEST_F(FillTest, ColoursTheModeCannotShowStillEnd) {
    set_mode(4);
    pen_at(100, 100);
    flood_fill(in, 7);  // shown as 3
    EXPECT_EQ(count(3), 320 * 200);
    flood_fill(in, 7);  // already that colour: nothing to do
    EXPECT_EQ(count(3), 320 * 200);
    flood_fill(in, 0x82);  // bit 7 is no exclusive-or here
    EXPECT_EQ(count(2), 320 * 200);

    // The BIOS is in a text mode: nothing written ever reads back.
    in.machine.video.set_mode(1);
    const auto text = video();
    flood_fill(in, 1);
    EXPECT_EQ(video(), text);
}

TEST_F(FillTest, PenOffTheScreenFillsNothing) {
    set_mode(4);
    pen_at(400, 50);
    flood_fill(in, 3);
    pen_at(10, -1);
    flood_fill(in, 3);
    EXPECT_EQ(count(0), 320 * 200);
}

}  // namespace
}  // namespace lectern
