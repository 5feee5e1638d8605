// The G: statement: turtle graphics in the CGA and EGA graphics modes.
// The operand is a list of one-letter commands with integer arguments; the
// pen keeps its place, heading, colour and size from one G: to the next.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void graphics_statement(Interpreter& in);

// Draws forward n units from the pen (used by arcs and by tests).
void pen_forward(Interpreter& in, int n);
void pen_line_to(Interpreter& in, int target_x, int target_y);

}  // namespace lectern
