// Pen motion in fixed point: the 91-entry sine table and the sub-pixel
// steps shared by the drawing pen and by sprites, wrapping at the edges.
#pragma once
#include <cstdint>

#include "core/interpreter.h"

namespace lectern {

// 1000 x sin(angle degrees) from the table, for any angle.
int table_sine(int angle);
// One sub-step along x or y by `delta` of the 4000 units a pixel has; the
// pen leaves one edge of the screen and comes in at the other.
void advance_pen_x(Interpreter& in, int delta);
void advance_pen_y(Interpreter& in, int delta);
// Turning as an arc does: the heading stays within -359..359.
void turn_by(Interpreter& in, int degrees);
// Brings the heading into 0-359, as every G: command leaves it.
void normalise_heading(Interpreter& in);

}  // namespace lectern
