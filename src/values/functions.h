// The 46 built-in functions.
#pragma once
#include "core/interpreter.h"

namespace lectern {

// Index of the function whose name starts at `text`, or -1. Requires the
// three-letter form followed by a blank or "(".
int function_index(const uint8_t* text);
// Parses the arguments (the name has been consumed) and runs the function.
bool call_function(Interpreter& in, int index);

}  // namespace lectern
