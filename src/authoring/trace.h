// --trace: one line for every statement the program runs, so that a course
// author can follow the path a lesson takes.
//
//   FILE OFFSET TEXT             a statement that runs
//   FILE OFFSET ! MESSAGE: TEXT  an error (the first of its statement)
//   FILE OFFSET ! MESSAGE        a label or module that the statement at
//                                OFFSET looked for and did not find
//
// FILE is the file of the running program (the main program's, or the
// module's), OFFSET the line's offset in it (what J:# and %e count in), TEXT
// the line as it runs: after X:, the executed string. Names that the
// interpreter has replaced by reference markers in the program text are
// shown as the names the markers stand for.
//
// When tracing is off, Interpreter::trace is null and each hook costs one
// test of that pointer.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/interpreter.h"

namespace lectern {

// Appends the text for one character code (code page 437) to a trace line.
using AppendCharacter = void (*)(std::string& out, uint8_t code);

class Trace {
  public:
    // Writes to `out`, which the caller opens and keeps open; without
    // `append`, character codes are written as they are.
    explicit Trace(std::FILE* out, AppendCharacter append = nullptr) : out_(out), append_(append) {}

    void statement(Interpreter& in, const uint8_t* text, uint32_t length, bool from_program);
    void error(Interpreter& in, ErrorCode code);
    void note(Interpreter& in, const std::string& message);
    void program_loaded(Interpreter& in);

  private:
    void begin(const Interpreter& in, uint32_t offset);
    void add_text(Interpreter& in, const uint8_t* text, uint32_t length, bool from_program);
    void add_code(uint8_t code);
    void finish();
    // Whether the byte at `offset` of the running program differs from the
    // text as loaded: only then can it be a marker the interpreter wrote.
    bool written(const Interpreter& in, uint32_t offset, uint8_t byte) const;

    std::FILE* out_;
    AppendCharacter append_;
    std::map<uint16_t, std::vector<uint8_t>> loaded_;  // text as loaded, by program segment
    std::string line_;
    uint64_t statements_ = 0;
    uint64_t error_statement_ = UINT64_MAX;  // statement count at the last error traced
    int32_t error_line_ = -1;
    uint32_t statement_line_ = 0;  // offset of the last statement traced
};

// The hooks. The statement in the LineBuffer is about to run.
void trace_statement(Interpreter& in);
// A statement run from the decoded-line cache: `text` is its line in the
// program text at current_line.
void trace_statement(Interpreter& in, const uint8_t* text, uint32_t length);
void trace_error(Interpreter& in, ErrorCode code);
void trace_note(Interpreter& in, const std::string& message);
// The running program's text has just been loaded (start-up, L:, a module).
void trace_program_loaded(Interpreter& in);

}  // namespace lectern
