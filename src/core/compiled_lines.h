// A cache of decoded lines for the statement loop's hot path. The loop
// re-reads every line from the program text, as the language requires; for
// the short C:, J:, U:, E: and M: lines that make up most loops, this cache
// keeps the decoded form next to a copy of the line's bytes. A cached line
// runs only while the program text still holds exactly those bytes and every
// variable it names is still of the kind it was; anything else takes the
// ordinary path, which stays the single source of the language's behaviour.
// Without the cache (in.compiled reset to null) every line takes that path;
// the fuzz target compares the two.
#pragma once
#include <cstdint>
#include "core/interpreter.h"

namespace lectern {

// Runs lines from next_line on from the cache, as long as they are there;
// the ordinary path fetches and runs the line it stops at.
void run_compiled_lines(Interpreter& in);
// Copies the line that a cached run left in the program text only into the
// LineBuffer; called before the ordinary path runs.
void fill_line_buffer(Interpreter& in);
// Decodes the line at `line` of the running program (which the ordinary path
// has just run) into the cache, when it is of a kind the cache can hold.
void compile_line(Interpreter& in, uint16_t line);

}  // namespace lectern
