#include "graphics/turtle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/statement_loop.h"
#include "graphics/fill.h"
#include "graphics/pen_motion.h"
#include "graphics/pictures.h"
#include "graphics/pixels.h"
#include "graphics/sprites.h"
#include "values/evaluator.h"

namespace lectern {

namespace {

constexpr int kDelayUnitMs = 10;
// Slanted lines step in 639ths of a pixel, starting half way.
constexpr int kLineFractionOne = 639;
constexpr int kLineFractionStart = 320;
constexpr double kChordPerUnit = 0.157;  // 2 pi / 40: a 9-degree chord per unit of radius
constexpr int kArcStep = 9;

inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

void write_pen_block(Interpreter& in) {
    const GraphicsState& g = in.graphics;
    write_pixels(in, g.pen_x, g.pen_y, uint8_t(g.pen_colour), g.pen_size, uint8_t(in.screen.xor_mode));
}

// An error inside an argument's expression ends the statement; the command
// it belonged to does not run.
bool argument_failed(const Interpreter& in) { return in.reported_line == int32_t(in.current_line); }

int16_t second_argument(Interpreter& in) {
    skip_blanks(in);
    if (*in.scan == ',') ++in.scan;
    return read_int_argument(in);
}

void set_pen(Interpreter& in, int x, int y) {
    GraphicsState& g = in.graphics;
    g.pen_x = int16_t(x);
    g.pen_y = int16_t(y);
    g.pen_x_fraction = g.pen_y_fraction = kPenFractionHalf;
}

// Straight lines write every pixel from the pen to the target once, both
// ends included, so drawing one twice by exclusive-or restores the screen.
void straight_line(Interpreter& in, int target_x, int target_y) {
    GraphicsState& g = in.graphics;
    const bool vertical = target_x == g.pen_x;
    const int end = vertical ? target_y : target_x;
    const int start = vertical ? g.pen_y : g.pen_x;
    const int step = end >= start ? 1 : -1;
    for (int p = start;; p += step) {
        if (vertical) {
            g.pen_y = int16_t(p);
        } else {
            g.pen_x = int16_t(p);
        }
        write_pen_block(in);
        if (p == end) break;
    }
}

void box(Interpreter& in, int width, int height) {
    GraphicsState& g = in.graphics;
    const uint8_t xor_bit = uint8_t(in.screen.xor_mode);
    // Only the part on the screen is visited: every pixel beyond it would be
    // dropped, and a box of 32767 by 32767 holds a billion of them. No pixel
    // of the box wraps round onto the screen (at most 32767 + 32766).
    const int left = g.pen_x, top = g.pen_y;
    const int first_x = std::max(left, 0), end_x = std::min(left + width, int(in.screen.screen_width));
    const int first_y = std::max(top, 0), end_y = std::min(top + height, int(in.screen.screen_height));
    const uint8_t colour = uint8_t(uint8_t(g.pen_colour) | xor_bit);
    for (int y = first_y; y < end_y; ++y) write_row(in, first_x, end_x, y, colour);
    if (width > 0) g.pen_x = int16_t(left + width);
    g.pen_y = int16_t(top + height);
}

// An arc of radius r units through `degrees`, clockwise around the pen, as
// 9-degree chords; the pen comes back to the centre, turned by the arc.
void arc(Interpreter& in, int radius, int degrees) {
    GraphicsState& g = in.graphics;
    const int16_t x = g.pen_x, y = g.pen_y, x_fraction = g.pen_x_fraction, y_fraction = g.pen_y_fraction;
    const int16_t size = g.pen_size;
    g.pen_size = 0;
    pen_forward(in, radius);
    g.pen_size = size;
    turn_by(in, 90);
    const int chord = int(std::trunc(radius * kChordPerUnit));
    const int steps = degrees / kArcStep;
    const int rest = degrees - kArcStep * steps;
    const int first = chord - (chord >> 1);
    pen_forward(in, first);
    for (int i = 0; i < steps - 1; ++i) {
        turn_by(in, kArcStep);
        pen_forward(in, chord);
    }
    turn_by(in, kArcStep);
    pen_forward(in, first);
    turn_by(in, rest);
    pen_forward(in, rest * chord / kArcStep);
    turn_by(in, 270);
    g.pen_x = x;
    g.pen_y = y;
    g.pen_x_fraction = x_fraction;
    g.pen_y_fraction = y_fraction;
}

void wait_units(Interpreter& in, int units) {
    if (units <= 0) return;
    Machine& m = in.machine;
    m.sleep_until(m.clock.now_ms() + uint64_t(units) * kDelayUnitMs);
}

// The BIOS clears the character grid of 40 columns, so in the 640-pixel
// modes only the left half goes.
void erase(Interpreter& in) { in.machine.video.scroll_up(0, 0, 0, 0, 24, 39); }

// The count is a 16-bit word: a count of -32768 steps down to 32767.
struct Repeat {
    int16_t count = 0;
    uint8_t* restart = nullptr;
};

// Runs one command; false when it reported an error.
bool run_command(Interpreter& in, uint8_t command, Repeat& repeat) {
    GraphicsState& g = in.graphics;
    switch (command) {
        case 'a':
        case 'b':
        case 'd': {
            const int16_t n = read_int_argument(in);
            const int16_t m = second_argument(in);
            if (argument_failed(in)) return false;
            if (command == 'a') {
                arc(in, n, m);
            } else if (command == 'b') {
                box(in, n, m);
            } else if (g.current_sprite != 0) {
                sprite_to(in, n, m);
            } else {
                pen_line_to(in, n, m);
            }
            return true;
        }
        case 'c': {
            const int16_t colour = read_int_argument(in);
            skip_blanks(in);
            int16_t size = g.pen_size;
            if (*in.scan == ',') {
                ++in.scan;
                size = read_int_argument(in);
            }
            if (argument_failed(in)) return false;
            g.pen_colour = colour;
            g.pen_size = size;
            return true;
        }
        case 'e':
            erase(in);
            return true;
        case 'g': {
            const int16_t n = read_int_argument(in);
            const int16_t m = second_argument(in);
            if (argument_failed(in)) return false;
            store_pen_record(in);
            set_pen(in, n, m);
            return true;
        }
        case 'j':
            jump_to_sprite(in);
            return !argument_failed(in);
        case 's':
            sprite_command(in);
            return !argument_failed(in);
        case '*': {
            repeat.count = read_int_argument(in);
            skip_blanks(in);
            if (*in.scan == '(') ++in.scan;
            repeat.restart = in.scan;
            return !argument_failed(in);
        }
        case ')':
            repeat.count = int16_t(repeat.count - 1);
            if (repeat.count > 0 && repeat.restart != nullptr) {
                count_repeat_turn(in);
                in.scan = repeat.restart;
            }
            return true;
        default:
            break;
    }
    // The rest take one number; any other character is no command.
    if (std::strchr("fhloprwxy", command) == nullptr) {
        report_error(in, ErrorCode::syntax);
        return false;
    }
    const int16_t n = read_int_argument(in);
    if (argument_failed(in)) return false;
    switch (command) {
        case 'f':
            if (g.current_sprite != 0) {
                sprite_forward(in, n);
            } else {
                pen_forward(in, n);
            }
            break;
        case 'h':
            g.heading = n;
            break;
        // The heading is a 16-bit word: a turn past 32767 wraps before the
        // statement brings the heading back into 0-359.
        case 'l':
            g.heading = int16_t(g.heading - n);
            break;
        case 'r':
            g.heading = int16_t(g.heading + n);
            break;
        case 'o':
            in.screen.xor_mode = n != 0 ? kXorBit : 0;
            break;
        case 'p':
            flood_fill(in, n);
            break;
        case 'w':
            wait_units(in, n);
            break;
        case 'x':
            g.x_steps = n;
            break;
        case 'y':
            g.y_steps = n;
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

// Pen steps that count as one statement against the budget: more than any
// ordinary drawing statement takes, few enough that a statement drawing
// with step sizes of 32767 meets the budget within moments.
constexpr uint32_t kPenStepsPerStatement = 1024;

void pen_forward(Interpreter& in, int n) {
    GraphicsState& g = in.graphics;
    write_pen_block(in);
    const int dx = table_sine(g.heading);
    const int dy = -table_sine(g.heading + 90);
    int16_t last_x = g.pen_x, last_y = g.pen_y;
    const uint32_t steps_per_unit = uint32_t(std::max({1, int(g.x_steps), int(g.y_steps)}));
    for (int unit = 0; unit < n; ++unit) {
        g.pen_steps_uncounted += steps_per_unit;
        while (g.pen_steps_uncounted >= kPenStepsPerStatement) {
            g.pen_steps_uncounted -= kPenStepsPerStatement;
            count_statement(in);
        }
        for (int i = g.x_steps, j = g.y_steps; i > 0 || j > 0; --i, --j) {
            if (i > 0) advance_pen_x(in, dx);
            if (j > 0) advance_pen_y(in, dy);
            if (g.pen_x != last_x || g.pen_y != last_y) {
                write_pen_block(in);
                last_x = g.pen_x;
                last_y = g.pen_y;
            }
        }
    }
}

void pen_line_to(Interpreter& in, int target_x, int target_y) {
    GraphicsState& g = in.graphics;
    if (target_x == g.pen_x || target_y == g.pen_y) {
        straight_line(in, target_x, target_y);
        return;
    }
    // The target may lie one pixel past the last column or row.
    target_x = std::clamp<int>(target_x, 0, in.screen.screen_width);
    target_y = std::clamp<int>(target_y, 0, in.screen.screen_height);
    int x = g.pen_x, y = g.pen_y;
    int last_x = x, last_y = y;
    int fraction_x = kLineFractionStart, fraction_y = kLineFractionStart;
    const int dx = target_x - x, dy = target_y - y;
    write_pen_block(in);
    // Each axis moves at most one pixel a step and only toward its target,
    // so the loop ends after at most max(|dx|, |dy|, 639) steps.
    while (x != target_x || y != target_y) {
        if (x != target_x) {
            fraction_x += dx;
            if (fraction_x >= kLineFractionOne) {
                fraction_x -= kLineFractionOne;
                ++x;
            } else if (fraction_x < 0) {
                fraction_x += kLineFractionOne;
                --x;
            }
        }
        if (y != target_y) {
            fraction_y += dy;
            if (fraction_y >= kLineFractionOne) {
                fraction_y -= kLineFractionOne;
                ++y;
            } else if (fraction_y < 0) {
                fraction_y += kLineFractionOne;
                --y;
            }
        }
        if (x != last_x || y != last_y) {
            g.pen_x = int16_t(x);
            g.pen_y = int16_t(y);
            write_pen_block(in);
            last_x = x;
            last_y = y;
        }
    }
    set_pen(in, x, y);
}

// G: command {[;] command}     GX[S]: [file name]
void graphics_statement(Interpreter& in) {
    if (in.head.x_flag) {
        picture_command(in);
        return;
    }
    if (in.screen.video_mode < 4) {
        report_error(in, ErrorCode::mode);
        return;
    }
    Repeat repeat;
    while (*in.scan) {
        const uint8_t command = lower(*in.scan++);
        if (!run_command(in, command, repeat)) return;
        normalise_heading(in);
        skip_blanks(in);
        if (*in.scan == ';') {
            ++in.scan;
            skip_blanks(in);
        }
    }
}

}  // namespace lectern
