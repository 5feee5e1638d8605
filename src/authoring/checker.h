// --check: reads a program without running it, together with the modules its
// U: statements load and the programs its L: statements link to (found as a
// run finds them: in the current directory or through PIPATH), and lists
// what would fail at run time whatever the answers, one line each:
//
//   FILE:LINE: message      LINE counted from 1, as an editor counts
//   FILE: message           about the file as a whole
//
// The messages are the interpreter's own ("op code error", "quote error",
// "parenthesis error", "This label is not found: name", "name.PIX not
// found", ...), with a short note on the cause where that helps.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/interpreter.h"

namespace lectern {

struct CheckOptions {
    std::vector<std::string> arguments;  // as for a run: NAME [SIZE], or SEGMENT OFFSET LENGTH
    std::FILE* handover_input = stdin;   // the program text of the handover form
};

// Exit status: 0 when nothing was found, 1 when something was listed, 2 when
// no program is named.
int check_program(Interpreter& in, const CheckOptions& options, std::FILE* out);

}  // namespace lectern
