// F:J loads a whole file into a variable: a string variable in the
// interpreter's heap, or (with X) a far block in DOS memory.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void load_file_variable(Interpreter& in);

}  // namespace lectern
