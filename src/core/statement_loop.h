// The program text, line fetch and the statement loop.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void fetch_line(Interpreter& in);
inline void skip_blanks(Interpreter& in) {
    while (*in.scan == ' ') ++in.scan;
}
[[noreturn]] void statement_loop(Interpreter& in);

}  // namespace lectern
