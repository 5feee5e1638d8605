// The V: statement: a machine-code call, or with X a DOS command.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void v_statement(Interpreter& in);

}  // namespace lectern
