/*
 * Runs the A: statement, which waits for a reply and counts attempts in variable 1. The reply is
 * either a single key or a line edited with backspace, bounded by an optional time limit. Escape
 * keys, and a reply starting with '@', take the attempt back and call the label sysx through
 * use_statement. Otherwise the reply is case-folded and stripped as the options say. It is then
 * assigned to every variable named after A:, and with goto_answers a reply starting with "goto"
 * jumps to the label that follows.
 */
#include "screen/accept.h"

#include <cstring>
#include <optional>

#include "core/errors.h"
#include "core/labels.h"
#include "core/statement_loop.h"
#include "screen/font_output.h"
#include "screen/keyboard.h"
#include "screen/output.h"
#include "values/compute.h"
#include "values/values.h"

namespace lectern {

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kCtrlC = 3;

// Folds only the ASCII capitals and leaves every other byte unchanged; it is used for the
// case-blind "goto" test.
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

// Variable 1 holds the attempt count as a float.
float attempts(Interpreter& in) { return in.number_at(in.variable(1).var_cell); }
void set_attempts(Interpreter& in, float value) { in.set_number_at(in.variable(1).var_cell, value); }

// A key code, or Enter when the deadline passes first.
uint8_t wait_key_or_timeout(Interpreter& in, std::optional<uint64_t> deadline_ms) {
    // The cursor is toggled once before the wait and once on each way out, so it ends in the state
    // it started in.
    toggle_cursor(in);
    for (;;) {
        // A false return means the deadline passed, and that is reported as Enter; a wake-up
        // without a ready key goes round the loop and waits again.
        if (!in.machine.wait_key_until(deadline_ms)) {
            toggle_cursor(in);
            return kEnter;
        }
        if (key_ready(in)) {
            toggle_cursor(in);
            return read_key(in);
        }
    }
}

bool is_escape_key(const Interpreter& in, uint8_t k) {
    // Esc counts only when esc_calls_sysx is set, and codes 187-221 only when keys_call_sysx is
    // set.
    return (k == kEsc && in.options.esc_calls_sysx) || (k >= 187 && k <= 221 && in.options.keys_call_sysx);
}

// The escapes call the label sysx as a U: statement would.
void call_sysx(Interpreter& in) {
    // The five copied bytes include the terminator, so scan reads exactly "sysx" as the label.
    uint8_t* line = in.line_buffer();
    std::memcpy(line, "sysx", 5);
    line[5] = 0;
    in.scan = line;
    in.no_write_back = true;
    use_statement(in);
}

// Undoes the increment made at the start of accept_statement, so an escaped answer does not count
// as an attempt.
void take_back_attempt(Interpreter& in) { set_attempts(in, float(double(attempts(in)) - 1.0)); }

void fold_answer(Interpreter& in, uint8_t* answer) {
    const Options& o = in.options;
    // Works in place. When both case options are set, letters are lowered and then raised again,
    // so they end up in capitals; with lowercasing and strip_blanks, "Go To" becomes "goto".
    if (!o.lowercase_answers && !o.uppercase_answers && !o.strip_blanks) return;
    int out = 0;
    for (int i = 0; answer[i]; ++i) {
        uint8_t c = answer[i];
        if (o.lowercase_answers && c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
        if (o.uppercase_answers && c >= 'a' && c <= 'z') c = uint8_t(c - 32);
        if (o.strip_blanks && c == ' ') continue;
        answer[out++] = c;
    }
    answer[out] = 0;
}

// Line mode: returns false when an escape key ended the statement.
bool read_answer_line(Interpreter& in, uint8_t* answer, uint32_t start, std::optional<uint64_t> deadline_ms) {
    // Each stored character uses up room, and a limit of 0 skips the loop and leaves the answer
    // empty.
    int room = in.options.answer_limit;
    int length = 0;
    uint8_t k = 0;
    while (room != 0 && k != kEnter) {
        k = wait_key_or_timeout(in, deadline_ms);
        if (is_escape_key(in, k)) {
            take_back_attempt(in);
            in.response_ticks = in.machine.read_ticks() - start;
            // The escape key is stored just after the typed text before sysx runs.
            answer[length] = k;
            call_sysx(in);
            return false;
        }
        if (k == kCtrlC) stop_program(in);
        if (k == kBackspace) {
            // A backspace on an empty answer is ignored.
            if (length > 0) {
                --length;
                if (in.screen.font.font_offset != 0) {
                    font_erase_char(in, answer[length]);
                } else {
                    put_string(in, "\b \b");  // crosses a wrapped line through put_char
                }
                answer[length] = 0;
                ++room;
            }
        } else if (k >= 32) {
            answer[length++] = k;
            put_char(in, k);
            --room;
        }
    }
    in.response_ticks = in.machine.read_ticks() - start;
    // With hold_flag set, Enter is not echoed and the cursor stays after the answer.
    if (!in.head.hold_flag) put_char(in, kEnter);
    return true;
}

}  // namespace

// A: [#|$]variable { [#|$]variable }
void accept_statement(Interpreter& in) {
    Machine& m = in.machine;
    uint32_t start = m.read_ticks();
    // Without a limit the answer waits for keys alone, so that a headless
    // run whose key script is used up ends instead of taking an empty
    // answer fifteen virtual hours later and going round again.
    std::optional<uint64_t> deadline_ms;
    if (in.options.time_limit < kNoTimeLimit) deadline_ms = m.deadline_after_ticks(start, in.options.time_limit);
    // Keys typed ahead are discarded unless j_flag is set.
    if (!in.head.j_flag) flush_keys(in);
    // Running the same A: line again, for example after a jump back on a wrong answer, adds an
    // attempt; any other line restarts the count at 1.
    if (in.last_accept_line == in.current_line) {
        set_attempts(in, float(double(attempts(in)) + 1.0));
    } else {
        set_attempts(in, 1.0f);
    }
    in.last_accept_line = in.current_line;
    uint8_t* answer = in.at(ds::kAnswerBuffer);
    // Clears room for 256 characters and a terminator.
    std::memset(answer, 0, 257);

    if (in.head.s_flag) {
        uint8_t k = wait_key_or_timeout(in, deadline_ms);
        answer[0] = k;
        in.response_ticks = m.read_ticks() - start;
        if (k == kCtrlC) stop_program(in);
        if (is_escape_key(in, k)) {
            take_back_attempt(in);
            call_sysx(in);
            return;
        }
        // In single-key mode no Enter is needed; key 255 is stored but not echoed.
        if (k != 255) put_char(in, k);
    } else if (!read_answer_line(in, answer, start, deadline_ms)) {
        return;
    }

    fold_answer(in, answer);
    uint16_t length = uint16_t(std::strlen(reinterpret_cast<char*>(answer)));
    in.len_value = int16_t(length);
    skip_blanks(in);
    in.error_flag = false;
    // Each named variable gets the same answer, with an optional # or $ prefix skipped. An unknown
    // name reports ErrorCode::variable and returns, skipping the '@' and goto handling.
    while (*in.scan) {
        in.operand_top = 0;
        if (*in.scan == '#' || *in.scan == '$') ++in.scan;
        if (!find_variable(in, true)) {
            report_error(in, ErrorCode::variable);
            return;
        }
        push_string(in, ds::kAnswerBuffer, length);
        assign(in);
        skip_blanks(in);
    }
    // This test runs after the assignments, so the variables already hold the '@' answer when sysx
    // is called.
    if (in.options.esc_calls_sysx && answer[0] == '@') {
        take_back_attempt(in);
        call_sysx(in);
        return;
    }
    if (in.options.goto_answers && lower(answer[0]) == 'g' && lower(answer[1]) == 'o' && lower(answer[2]) == 't' &&
        lower(answer[3]) == 'o') {
        uint8_t* line = in.line_buffer();
        // The text after "goto" is copied with its terminator, so "GoTo end" (length 8) copies "
        // end" plus the terminator, 5 bytes; the four matched letters ensure that length is at
        // least 4.
        std::memmove(line, answer + 4, length - 4 + 1u);
        in.scan = line;
        skip_blanks(in);
        in.no_write_back = true;
        jump_to(in, false);
        in.no_write_back = false;
    }
}

}  // namespace lectern
