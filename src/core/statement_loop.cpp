#include "core/statement_loop.h"

#include <cstdio>
#include <cstring>

#include "core/compiled_lines.h"
#include "core/errors.h"
#include "core/labels.h"
#include "core/op_codes.h"
#include "authoring/trace.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {

constexpr int kLineMax = 257;

inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

bool names_match(const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 6; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

enum class Head { run, skip };

// Modifier letters after the op code; the first failing test skips the line.
Head read_modifiers(Interpreter& in) {
    for (;; ++in.scan) {
        switch (apply_modifier(in, lower(*in.scan))) {
            case Modifier::passes: break;
            case Modifier::fails: return Head::skip;
            case Modifier::none: return Head::run;
        }
    }
}

// Steps from the label check to the dispatch, for the line in the LineBuffer.
void run_line(Interpreter& in) {
    for (;;) {
        skip_blanks(in);
        if (*in.scan == '*') {
            define_label(in);
        } else {
            in.label_name[0] = 0;
        }
        if (in.current_line >= in.scanned_to) in.scanned_to = uint16_t(in.current_line + 1);
        if (in.search_mode == SearchMode::label) {
            if (in.label_name[0] == 0 || in.label_name[0] == 0xFD || !names_match(in.label_name, in.search_label))
                return;
            in.search_mode = SearchMode::none;
        } else if (in.search_mode == SearchMode::offset) {
            if (in.current_line < in.search_target) return;
            in.search_mode = SearchMode::none;
        }
        skip_blanks(in);
        if (*in.scan == 0) return;
        uint8_t op = lower(*in.scan++);
        if (op == ':') {
            if (!in.type_continues) return;
            in.type_continues = false;
            op = 't';
            --in.scan;
        } else {
            in.type_continues = false;
            if (in.skip_to_problem) {
                if (op != 'p') return;
                in.skip_to_problem = false;
            }
            if (in.skip_to_match) {
                if (op != 'm') return;
                in.skip_to_match = false;
            }
            in.head = StatementHead{};
            if (read_modifiers(in) == Head::skip) return;
        }
        in.head.op_code = op;
        reset_temporaries(in);
        if (*in.scan == '(') {
            if (!evaluate(in)) {
                report_error(in, ErrorCode::expression);
                return;
            }
            in.condition_flag = pop_number(in) != 0.0f;
            if (!in.condition_flag) return;
        }
        if (*in.scan != ':') {
            report_error(in, ErrorCode::op_code);
            return;
        }
        ++in.scan;
        if (op != 't') skip_blanks(in);
        StatementHandler handler = statement_handler(op);
        if (!handler) {
            report_error(in, ErrorCode::op_code);
            return;
        }
        if (in.trace) [[unlikely]] trace_statement(in);
        if (op != 'x') {
            handler(in);
            return;
        }
        in.no_write_back = true;
        handler(in);
        if (!in.x_line_ready) return;
        in.x_line_ready = false;
        // The executed string is now the line; run it without a fetch. It
        // is a statement of its own for the budget: a string that executes
        // itself never comes back to the loop.
        count_statement(in);
    }
}

}  // namespace

Modifier apply_modifier(Interpreter& in, uint8_t letter) {
    switch (letter) {
        case 'y': return in.match_flag ? Modifier::passes : Modifier::fails;
        case 'n': return in.match_flag ? Modifier::fails : Modifier::passes;
        case 'c': return in.condition_flag ? Modifier::passes : Modifier::fails;
        case 'e': return in.error_flag ? Modifier::passes : Modifier::fails;
        case 'h': in.head.hold_flag = true; break;
        case 'j': in.head.j_flag = true; break;
        case 's': in.head.s_flag = true; break;
        case 'x': in.head.x_flag = true; break;
        case 'p': in.head.p_flag = true; break;
        case 'v': in.head.v_flag = true; break;
        case 'i': in.file_direction = 'i'; break;
        case 'o': in.file_direction = 'o'; break;
        case 'r': break;
        default:
            if (letter < '0' || letter > '9') return Modifier::none;
            // A digit compares %a, the attempt count.
            return to_int(in.number_at(in.variable(1).var_cell)) == letter - '0' ? Modifier::passes : Modifier::fails;
    }
    return Modifier::passes;
}

void fetch_line(Interpreter& in) {
    if (in.next_line >= in.program_length) {
        in.end_of_text = true;
        return;
    }
    in.current_line = in.next_line;
    const uint8_t* text = in.program_text();
    uint32_t length = in.program_length;
    uint32_t at = in.current_line;
    uint32_t end = at;
    while (end < length && text[end] >= 32) ++end;
    uint32_t n = end - at < uint32_t(kLineMax) ? end - at : uint32_t(kLineMax);
    uint8_t* out = in.line_buffer();
    std::memcpy(out, text + at, n);
    out[n] = 0;
    out[n + 1] = 0;
    at = end;
    in.scan = out;
    // The line end is the control byte and the byte after it; further
    // control bytes (blank lines, an end-of-file mark) are skipped.
    at += 2;
    while (at < length && text[at] < 32) ++at;
    in.next_line = uint16_t(at > length ? length : at);
}

void statement_budget_used_up(Interpreter& in) {
    std::fputs("lectern: statement budget used up\n", stderr);
    in.machine.exit(4);
}

// A pace that fell this far behind (the lesson waited for a key, or the
// machine was busy) starts afresh instead of racing to catch up.
constexpr uint64_t kPaceSlackMs = 100;

// Statement n of a pace runs no earlier than n / speed seconds after it
// began. The wait is the machine's, so a run in real time sleeps (the host
// keeps drawing) and a headless run moves its virtual clock.
void keep_pace(Interpreter& in) {
    Machine& machine = in.machine;
    const uint64_t now_ms = machine.clock.now_ms();
    const uint64_t due_ms =
        in.pace_start_ms + (in.statements_run - in.pace_start_count) * 1000 / in.statements_per_second;
    if (due_ms > now_ms) {
        machine.sleep_until(due_ms);
    } else if (now_ms > due_ms + kPaceSlackMs) {
        in.pace_start_ms = now_ms;
        in.pace_start_count = in.statements_run;
    }
}

#ifdef __EMSCRIPTEN__
// Called through a pointer the optimiser cannot see through, so that the
// browser build keeps the cached run a function of its own (whose name the
// build leaves out of Asyncify's instrumentation) instead of folding it in.
void (*volatile const run_cached_lines)(Interpreter&) = run_compiled_lines;
#else
constexpr auto run_cached_lines = run_compiled_lines;
#endif

void statement_loop(Interpreter& in) {
    for (;;) {
        run_cached_lines(in);
        if (in.machine.pump_owed()) [[unlikely]]
            in.machine.give_owed_pump();
        count_statement(in);
        ++in.ordinary_turns;
        in.reported_line = -1;
        in.no_write_back = false;
        fill_line_buffer(in);
        fetch_line(in);
        if (in.end_of_text) {
            end_of_text_reached(in);
            continue;
        }
        uint16_t segment = in.program_segment;
        uint16_t line = in.current_line;
        run_line(in);
        if (in.program_segment == segment) compile_line(in, line);
    }
}

}  // namespace lectern
