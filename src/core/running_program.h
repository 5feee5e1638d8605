// Which file the running program came from. Start-up and L: enter a program,
// U: enters a module and its return leaves it; the name goes into the trace
// and into the refusal of a file that the key in force does not unscramble.
#pragma once
#include <string>

#include "core/interpreter.h"

namespace lectern {

// The main program or an L: target has been loaded from `dos_name` (for a
// handed-over text, kHandedOverName); a scrambled file that does not
// unscramble into program text ends the run with status 1.
void enter_program(Interpreter& in, const std::string& dos_name, bool scrambled);
// A U: has loaded a module into program_segment.
void enter_module(Interpreter& in, const std::string& dos_name, bool scrambled);
// The running module has returned to its caller.
void leave_module(Interpreter& in);

inline constexpr const char* kHandedOverName = "(stdin)";

}  // namespace lectern
