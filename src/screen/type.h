// T: type statement.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void type_statement(Interpreter& in);

}  // namespace lectern
