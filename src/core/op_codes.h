// The op-code table: one letter per statement, written once here and used
// by the statement loop for dispatch.
#pragma once
#include "core/interpreter.h"

namespace lectern {

using StatementHandler = void (*)(Interpreter&);

// The handler of a lowercase op-code letter, or nullptr for a letter that
// is no statement ("op code error").
StatementHandler statement_handler(uint8_t op_code);

}  // namespace lectern
