// The expression evaluator: recursive descent over the LineBuffer that
// evaluates as it parses and leaves one operand on the operand stack.
#pragma once
#include "core/interpreter.h"

namespace lectern {

constexpr int16_t kNoArgument = -9999;

bool evaluate(Interpreter& in);
int16_t read_int_argument(Interpreter& in);

}  // namespace lectern
