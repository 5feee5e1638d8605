// The op-code table: one letter per statement, written once here and used
// by the statement loop for dispatch.
#pragma once
#include "core/interpreter.h"

namespace lectern {

using StatementHandler = void (*)(Interpreter&);

// The handler of a lowercase op-code letter, or nullptr for a letter that
// is no statement ("op code error").
StatementHandler statement_handler(uint8_t op_code);

// Whether a character may stand among the modifiers after an op code (in
// either case): Y N C E H J S X P V I O R and the digits.
bool is_modifier(uint8_t c);

}  // namespace lectern
