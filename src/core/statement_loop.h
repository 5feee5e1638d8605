// The program text, line fetch and the statement loop.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void fetch_line(Interpreter& in);
inline void skip_blanks(Interpreter& in) {
    while (*in.scan == ' ') ++in.scan;
}
[[noreturn]] void statement_loop(Interpreter& in);

// One modifier letter of a statement head (lower case): a test that passes
// or fails (Y N C E and the digits), a flag it sets, or no modifier at all.
enum class Modifier { passes, fails, none };
Modifier apply_modifier(Interpreter& in, uint8_t letter);

// Counts one statement against the --max-statements budget and keeps the
// --speed pace; nothing at all when neither is set.
[[noreturn]] void statement_budget_used_up(Interpreter& in);
void keep_pace(Interpreter& in);
inline void count_statement(Interpreter& in) {
    if (!in.counting_statements) [[likely]]
        return;
    ++in.statements_run;
    if (in.max_statements && in.statements_run > in.max_statements) statement_budget_used_up(in);
    if (in.statements_per_second) keep_pace(in);
}
// Each turn of a repeat within one statement (T:S, G: and S: "*n(...)")
// counts as a statement, so that the budget reaches work that one
// statement repeats tens of thousands of times.
inline void count_repeat_turn(Interpreter& in) { count_statement(in); }

}  // namespace lectern
