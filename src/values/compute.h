// C: compute and D: dimension, and the assignment they share with A:.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void compute_statement(Interpreter& in);
void dimension_statement(Interpreter& in);
// Stores the top operand into the target at the bottom of the stack.
void assign(Interpreter& in);

}  // namespace lectern
