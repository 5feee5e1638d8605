// The F: statement: one data file read and written at byte positions, one
// far buffer in DOS memory, and whole files loaded into variables.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void file_statement(Interpreter& in);

}  // namespace lectern
