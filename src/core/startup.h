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
    uint64_t statements_per_second = 0;  // 0: no pace
};

// A number of the command line: decimal as a 16-bit unsigned value, read up
// to the first non-digit, wrapping.
uint16_t command_number(const std::string& text);
// The handover form: three arguments or more, the first a decimal number.
bool is_handover(const std::vector<std::string>& args);
// Paragraphs of the program block the arguments ask for (the size digit).
uint16_t program_block_paragraphs(const std::vector<std::string>& args);

[[noreturn]] void start_interpreter(Interpreter& in, const StartOptions& options);
// Takes the fixed tables from the heap and gives every state its start
// value (in.ds, in.pool and the program block must be set up); false when
// the heap cannot hold the tables.
bool initialise_state(Interpreter& in);

}  // namespace lectern
