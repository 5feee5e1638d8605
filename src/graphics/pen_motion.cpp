/*
 * Turns headings into signed sines through a quarter-wave table and moves pen coordinates in fixed
 * point, with 4000 fraction units per pixel and wrapping at the screen edges. Callers add a
 * sine-scaled delta to each axis per step. turn_by can leave the heading negative, and
 * normalise_heading brings it back into 0-359.
 */
#include "graphics/pen_motion.h"

namespace lectern {

namespace {

// 1000 x sin(a) for a = 0-90, rounded, except entries 1, 28, 34 and 42,
// which are one higher; drawings depend on these exact values.
constexpr int16_t kSineTable[91] = {
    0,   18,  35,  52,  70,  87,  105, 122, 139, 156, 174, 191, 208, 225,  242, 259, 276, 292, 309,
    326, 342, 358, 375, 391, 407, 423, 438, 454, 470, 485, 500, 515, 530,  545, 560, 574, 588, 602,
    616, 629, 643, 656, 670, 682, 695, 707, 719, 731, 743, 755, 766, 777,  788, 799, 809, 819, 829,
    839, 848, 857, 866, 875, 883, 891, 899, 906, 914, 921, 927, 934, 940,  946, 951, 956, 961, 966,
    970, 974, 978, 982, 985, 988, 990, 993, 995, 996, 998, 999, 999, 1000, 1000};

// Carries at most one pixel per call, so a delta must stay within one pixel's 4000 units. Example:
// fraction 3500 plus 700 gives fraction 200 and one pixel right. Stepping right from width-1 comes
// back in at 0.
void advance(int delta, int16_t& position, int16_t& fraction, int16_t extent) {
    int f = fraction + delta;
    int p = position;
    if (f >= kPenFractionOne) {
        f -= kPenFractionOne;
        ++p;
        if (p >= extent && extent > 0) p -= extent;
    } else if (f < 0) {
        f += kPenFractionOne;
        --p;
        if (p < 0) p += extent;
    }
    fraction = int16_t(f);
    position = int16_t(p);
}

}  // namespace

// Folds any angle into 0-90. Example: 250 becomes 70 with the sign flipped, giving -940. -30
// becomes 330, then 150, then 30, giving -500.
int table_sine(int angle) {
    // Headings can leave 0-359 for a moment inside an arc.
    angle %= 360;
    if (angle < 0) angle += 360;
    bool negative = false;
    if (angle >= 180) {
        angle -= 180;
        negative = true;
    }
    if (angle > 90) angle = 180 - angle;
    return negative ? -kSineTable[angle] : kSineTable[angle];
}

void advance_pen_x(Interpreter& in, int delta) {
    advance(delta, in.graphics.pen_x, in.graphics.pen_x_fraction, in.screen.screen_width);
}

void advance_pen_y(Interpreter& in, int delta) {
    advance(delta, in.graphics.pen_y, in.graphics.pen_y_fraction, in.screen.screen_height);
}

// C++ % keeps the sign. 350 turned by 20 gives 10, and 10 turned by -20 gives -10.
void turn_by(Interpreter& in, int degrees) {
    in.graphics.heading = int16_t((in.graphics.heading + degrees) % 360);
}

void normalise_heading(Interpreter& in) {
    int heading = in.graphics.heading % 360;
    if (heading < 0) heading += 360;
    in.graphics.heading = int16_t(heading);
}

}  // namespace lectern
