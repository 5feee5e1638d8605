// Run-time errors of the interpreted program and the one way out.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void report_error(Interpreter& in, ErrorCode code);
[[noreturn]] void stop_program(Interpreter& in);
// The prompt after an error or a label not found: waits for a key and stops
// the program on Ctrl-C.
void ask_to_go_on(Interpreter& in);
// The message as the user sees it (no trailing blanks).
const char* error_text(ErrorCode code);

}  // namespace lectern
