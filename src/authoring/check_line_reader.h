// --check, inside: the reader of one program line. Its methods live where
// the statements they mirror are alike: check_statement.cpp reads the head
// and the operands of the flow, value and dialogue statements,
// check_command_lists.cpp the command lists of G:, TS: and S:, and
// check_file_operands.cpp the operands of F: and V:.
#pragma once
#include <cstdint>
#include <string>

#include "authoring/check_expression.h"
#include "authoring/check_statement.h"
#include "core/errors.h"

namespace lectern::checking {

inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }
inline bool is_alnum(uint8_t c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z'); }

// `c` in quotes when it shows as itself, else `otherwise`.
std::string quoted(uint8_t c, const std::string& otherwise = "a character");
// The error's text as the interpreter shows it, with the note in parentheses.
std::string message(ErrorCode code, const std::string& note = "");

struct Head {
    uint8_t op = 0;
    bool j_flag = false, h_flag = false, s_flag = false, x_flag = false;
    uint8_t direction = 0;  // 'i' or 'o' when a modifier sets the F: direction, else 0
};

class LineReader {
  public:
    LineReader(const uint8_t* line, const CheckedNames& names) : r_(line, names) {}

    LineReading read(bool continuing);
    LineReading read_pattern(int wanted) {
        p_ = r_.position();
        out_.pattern_left = wanted;
        continue_pattern();
        return out_;
    }

  private:
    void sync_in() { r_.set_position(p_); }
    void sync_out() { p_ = r_.position(); }
    void skip_blanks() {
        while (*p_ == ' ') ++p_;
    }
    // Records the evaluator's first error; true when there was one.
    bool take_fault() {
        sync_out();
        if (!r_.fault() || !out_.fault.empty()) return r_.fault().has_value();
        out_.fault = message(*r_.fault(), r_.fault_note());
        return true;
    }
    void fault(ErrorCode code, const std::string& note = "") {
        if (out_.fault.empty()) out_.fault = message(code, note);
    }
    bool failed() const { return !out_.fault.empty(); }
    // read_int_argument at the scan: true when it read something; false with
    // a fault recorded when the evaluator reports one, else false alone.
    bool int_argument() {
        skip_blanks();
        const bool digits = is_digit(*p_);
        sync_in();
        bool read = r_.int_argument();
        bool ok = !take_fault() && read;
        if (digits) digit_run_end_ = p_;
        return ok;
    }
    // evaluate at the scan, with the same result.
    bool expression() {
        sync_in();
        bool read = r_.expression();
        return !take_fault() && read;
    }

    void head_fault(uint8_t written, bool label_cut);
    void operand(const Head& head);
    void type_text();
    void type_marker();
    void compute();
    void dimension();
    void accept();
    void problem(const Head& head);
    void jump(TargetKind kind, const Head& head);
    void link(const Head& head);
    void pattern();
    void continue_pattern();
    void expression_or(ErrorCode otherwise);

    // check_command_lists.cpp
    void graphics(const Head& head);
    bool graphics_command(uint8_t command);
    void sprite_operand();
    void screen_commands();
    bool screen_command(uint8_t letter, uint8_t written, bool lone_v);
    void text_block();
    void cursor_walk();
    void sound();

    // check_file_operands.cpp
    void file(const Head& head);
    void load_file();
    void file_transfer(const Head& head);
    void machine_code(const Head& head);

    const uint8_t* p_ = nullptr;
    const uint8_t* digit_run_end_ = nullptr;  // where the last argument read as plain digits ended
    ExpressionReader r_;
    LineReading out_;
};

}  // namespace lectern::checking
