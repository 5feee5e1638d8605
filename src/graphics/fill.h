// The G: fill command: the region of one colour around the pen, column by
// column, with an explicit stack of spans.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void flood_fill(Interpreter& in, int colour);

}  // namespace lectern
