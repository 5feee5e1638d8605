// Start-up: the command line, the program block, loading, the fixed tables
// and the initial state; then the statement loop, which never returns.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "core/interpreter.h"

namespace lectern {

struct StartOptions {
    std::vector<std::string> arguments;  // the positional arguments
    std::FILE* handover_input = stdin;   // where a handed-over program text comes from
    uint64_t max_statements = 0;
};

[[noreturn]] void start_interpreter(Interpreter& in, const StartOptions& options);

}  // namespace lectern
