// The program text, line fetch and the statement loop.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void fetch_line(Interpreter& in);
inline void skip_blanks(Interpreter& in) {
    while (*in.scan == ' ') ++in.scan;
}
[[noreturn]] void statement_loop(Interpreter& in);
// Counts one statement against the --max-statements budget.
[[noreturn]] void statement_budget_used_up(Interpreter& in);
inline void count_statement(Interpreter& in) {
    if (in.max_statements && ++in.statements_run > in.max_statements) statement_budget_used_up(in);
}

}  // namespace lectern
