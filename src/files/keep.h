// The K: statement: appends one record to the record file.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void keep_statement(Interpreter& in);

}  // namespace lectern
