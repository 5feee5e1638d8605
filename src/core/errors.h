// Run-time errors of the interpreted program and the one way out.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void report_error(Interpreter& in, ErrorCode code);
[[noreturn]] void stop_program(Interpreter& in);
// The prompt after an error or a label not found: waits for a key and stops
// the program on Ctrl-C.
void ask_to_go_on(Interpreter& in);
// While it lives, output scrolls the window as ordinary output does, even
// under a statement that holds the cursor on the bottom row (H modifier):
// a report written there would overwrite itself line by line and could not
// be read.
class ReportOutput {
  public:
    explicit ReportOutput(Interpreter& in) : in_(in), hold_(in.head.hold_flag) { in.head.hold_flag = false; }
    ~ReportOutput() { in_.head.hold_flag = hold_; }
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

  private:
    Interpreter& in_;
    bool hold_;
};
// The message as the user sees it (no trailing blanks).
const char* error_text(ErrorCode code);

}  // namespace lectern
