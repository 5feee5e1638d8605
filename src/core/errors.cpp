/*
 * Reports run-time errors of the interpreted program. report_error always sets error_flag and,
 * with tracing on, hands the code to the trace. It then prints only if errors are not quiet and
 * nothing has yet been reported for the current line. The printout is the message without its
 * padding, followed by the LineBuffer, and then ask_to_go_on's prompt, where Ctrl-C ends the
 * program through the machine's exit.
 */
#include "core/errors.h"

#include "authoring/trace.h"
#include "screen/keyboard.h"
#include "screen/output.h"

namespace lectern {

namespace {
// Stored blank-padded to 17 characters, as programs may print them.
constexpr char kMessages[23][18] = {
    "vspace error     ", "rspace error     ", "expression error ", "parenthesis error", "subscript error  ",
    "quote error      ", "sspace error     ", "syntax error     ", "label error      ", "uspace error     ",
    "mspace error     ", "file error       ", "variable error   ", "xspace error     ", "op code error    ",
    "lspace error     ", "link error       ", "program too long ", "font error       ", "open error       ",
    "mode error       ", "sprite error     ", "conflict error   ",
};
}  // namespace

// Codes start at 1 and the table at 0, so vspace (1) picks the first entry.
const char* error_text(ErrorCode code) { return kMessages[int(code) - 1]; }

void report_error(Interpreter& in, ErrorCode code) {
    in.error_flag = true;
    if (in.trace) trace_error(in, code);
    if (in.quiet_errors) return;
    if (in.reported_line == int32_t(in.current_line)) return;
    in.reported_line = in.current_line;
    ReportOutput output(in);
    const char* text = error_text(code);
    int length = 17;
    while (length > 0 && text[length - 1] == ' ') --length;
    put_char(in, 13);
    put_text(in, reinterpret_cast<const uint8_t*>(text), uint32_t(length));
    put_char(in, ' ');
    put_string(in, " in following line:  ");
    put_char(in, 13);
    put_string(in, reinterpret_cast<const char*>(in.line_buffer()));
    ask_to_go_on(in);
    *in.scan = 0;
}

void ask_to_go_on(Interpreter& in) {
    put_char(in, 13);
    put_string(in, "Press Ctrl-C to stop program,");
    put_char(in, 13);
    put_string(in, "or press any other key to go on.");
    // Key code 3 is Ctrl-C.
    if (read_key(in) == 3) stop_program(in);
    put_char(in, 13);
}

void stop_program(Interpreter& in) { in.machine.exit(0); }

}  // namespace lectern
