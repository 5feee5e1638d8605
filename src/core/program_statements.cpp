/*
 * Carries out the L, P, W and X statements on the interpreter's shared state: the scan pointer,
 * the statement head's flags, the program segment, the options and the line buffer. link_statement
 * loads another program into the main block and resets labels, line markers and the use stack.
 * problem_statement either writes a byte to memory or a port, or sets the answer options.
 * wait_statement waits for a time or a key, and execute_statement puts a computed string in the
 * line buffer for the statement loop to run next.
 */
#include "core/program_statements.h"

#include <cstring>
#include <set>
#include <string>

#include "core/errors.h"
#include "core/labels.h"
#include "core/loading.h"
#include "core/running_program.h"
#include "core/statement_loop.h"
#include "screen/keyboard.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }
}  // namespace

// L: name [, label]
void link_statement(Interpreter& in) {
    std::string name;
    uint16_t running_segment = in.program_segment;
    while (*in.scan > ' ' && *in.scan != ',') name += char(*in.scan++);
    // Only the J and hold modifiers together load a plain .PIL as it is; otherwise a .PIX is
    // unscrambled.
    bool plain = in.head.j_flag && in.head.hold_flag;
    name += plain ? ".PIL" : ".PIX";
    in.program_segment = in.main_segment;
    in.program_length = load_program_file(in, in.main_segment, name, !plain, in.program_capacity);
    // The PIPATH retry happens only when the first load gave 0 bytes, which is also the result for
    // an empty file.
    if (in.program_length == 0) {
        name = find_on_path(in, name, "PIPATH");
        in.program_length = load_program_file(in, in.main_segment, name, !plain, in.program_capacity);
    }
    if (in.program_length == 0) {
        report_error(in, ErrorCode::link);
        stop_program(in);
    }
    // A length equal to the capacity counts as too long, because a read that reaches max_bytes may
    // have cut the file short.
    if (in.program_length >= in.program_capacity) {
        report_error(in, ErrorCode::program_too_long);
        stop_program(in);
    }
    enter_program(in, name, !plain);
    // The old program's labels are discarded by emptying the table at its start.
    in.label_base = in.label_end = in.table_start;
    in.last_accept_line = in.scanned_to = in.next_line = in.last_problem_line = 0;
    // Release every module block once: the running one and those of the
    // callers still on the use stack (calls within a module repeat its block).
    std::set<uint16_t> blocks{running_segment};
    for (int i = 0; i < in.use_depth; ++i) blocks.insert(in.use_entry(i).program_segment);
    blocks.erase(in.main_segment);
    for (uint16_t segment : blocks) in.machine.dos.free_paragraphs(segment);
    in.use_depth = 0;
    skip_blanks(in);
    if (*in.scan == ',') {
        ++in.scan;
        skip_blanks(in);
        in.no_write_back = true;  // the line is text of the old program
        jump_to(in, false);
    }
}

// P: options | PX: offset, value | PJ: port, value
void problem_statement(Interpreter& in) {
    in.last_problem_line = in.current_line;
    // Address comes first, then an optional comma, then the value. PX writes at that offset in the
    // segment held by variable 1; PJ sends the value to that port.
    if (in.head.x_flag || in.head.j_flag) {
        bool ok = evaluate(in);
        int address = ok ? to_int(pop_number(in)) : 0;
        if (ok) {
            if (*in.scan == ',') ++in.scan;
            ok = evaluate(in);
        }
        if (!ok) {
            report_error(in, ErrorCode::syntax);
            return;
        }
        uint8_t value = uint8_t(to_int(pop_number(in)));
        if (in.head.x_flag) {
            uint16_t segment = uint16_t(to_int(in.number_at(in.variable(1).var_cell)));
            in.machine.memory.write8(segment, uint16_t(address), value);
        } else {
            in.machine.ports.out(uint16_t(address), value);
        }
        return;
    }
    // P with nothing after it changes no option.
    if (*in.scan == 0) return;
    Options& o = in.options;
    // Without the S modifier every flag is reset before the letters apply; with S, the letters add
    // to the current settings.
    if (!in.head.s_flag) {
        o.esc_calls_sysx = o.keys_call_sysx = o.goto_answers = o.lowercase_answers = false;
        o.uppercase_answers = o.strip_blanks = false;
        in.quiet_errors = false;
        in.screen.printer_echo = false;
    }
    while (*in.scan) {
        uint8_t letter = lower(*in.scan++);
        switch (letter) {
            case 'a': {
                int n = read_int_argument(in);
                // A values below 1 mean 80, and values above 256 are capped at 256.
                o.answer_limit = int16_t(n < 1 ? 80 : n > 256 ? 256 : n);
                break;
            }
            case 'e': o.esc_calls_sysx = true; break;
            case 'f': o.keys_call_sysx = true; break;
            case 'g': o.goto_answers = true; break;
            case 'i': in.quiet_errors = true; break;
            // K copies up to 31 characters and a NUL into the keep file name, then skips the rest
            // of the word.
            case 'k': {
                char* name = reinterpret_cast<char*>(in.at(ds::kKeepFileName));
                int n = 0;
                while (*in.scan > ' ' && n < 31) name[n++] = char(*in.scan++);
                name[n] = 0;
                while (*in.scan > ' ') ++in.scan;
                break;
            }
            case 'l': o.lowercase_answers = true; break;
            case 'p': in.screen.printer_echo = true; break;
            case 's': o.strip_blanks = true; break;
            case 't': {
                int n = read_int_argument(in);
                // Seconds become ticks at 18.2 per second: T10 gives 182 ticks, and T0 means no
                // limit.
                o.time_limit = n < 1 ? kNoTimeLimit : uint32_t(n) * 182u / 10u;
                break;
            }
            case 'u': o.uppercase_answers = true; break;
            // W empties the label table by moving its end back to its base.
            case 'w': in.label_end = in.label_base; break;
            default: break;
        }
    }
}

// W: tenths of a second
void wait_statement(Interpreter& in) {
    // The start is read before the flush, so the flush's time counts toward the wait.
    uint32_t start = in.machine.read_ticks();
    flush_keys(in);
    int n = read_int_argument(in);
    if (n < 0) n = 0;
    // Tenths become ticks as n*182/100; 5 tenths give 9 ticks.
    uint64_t deadline = in.machine.deadline_after_ticks(start, uint64_t(n) * 182 / 100);
    if (!in.machine.wait_key_until(deadline) || !key_ready(in)) return;
    // With the hold modifier the key stays buffered for a later statement to read.
    if (!in.head.hold_flag) read_key_no_cursor(in);
}

// X: expression
void execute_statement(Interpreter& in) {
    key_ready(in);
    if (!evaluate(in)) {
        report_error(in, ErrorCode::expression);
        return;
    }
    StringRef s = pop_string(in);
    // The string is cut to 256 bytes; two NULs follow it, so the buffer must hold length plus 2
    // bytes.
    uint16_t length = s.length > 256 ? 256 : s.length;
    uint8_t* line = in.line_buffer();
    std::memmove(line, in.at(s.text), length);
    line[length] = 0;
    line[length + 1] = 0;
    // The scan moves to the buffer, and x_line_ready tells the statement loop that a line is
    // waiting.
    in.scan = line;
    in.x_line_ready = true;
}

}  // namespace lectern
