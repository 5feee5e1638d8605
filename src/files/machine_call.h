// V: calls machine code that a program holds in a string variable.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void machine_call_statement(Interpreter& in);

}  // namespace lectern
