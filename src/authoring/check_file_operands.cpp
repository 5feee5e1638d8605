// --check: the operands of F: (files/file_statement.cpp, files/load_file.cpp)
// and V: (files/machine_call.cpp, files/dos_command.cpp). What a file holds,
// whether it opens, whether a data file or the far buffer is there and what
// kind a variable has by then are matters of the run; the two system
// variables are the exception, as %a is always a number and %b always the
// answer's string.
#include "authoring/check_line_reader.h"

namespace lectern::checking {

// FJ: variable, name | FXH: size | FX: name | F:, FI:, FO: position, data
void LineReader::file(const Head& head) {
    if (head.j_flag) {
        load_file();
    } else if (!head.x_flag) {
        file_transfer(head);
    }
    // FXH: reads its size only while no far buffer exists, and FX: takes
    // the rest of the line as a file name: neither fails by its text alone.
}

// FJ: variable, one separator character, name expression
void LineReader::load_file() {
    sync_in();
    bool named = r_.variable(false);
    if (take_fault()) return;
    if (!named) return fault(ErrorCode::variable, "no variable to load the file into");
    if (r_.last_name() == "%a" || r_.last_name() == "%b")
        return fault(ErrorCode::variable, r_.last_name() + " cannot hold a file");
    skip_blanks();
    if (*p_) ++p_;
    if (!expression() && !failed()) fault(ErrorCode::open, "no file name after the variable");
}

// The transfer reads its position, then what its direction wants. Without an
// I or O modifier the direction is whatever an earlier statement left.
void LineReader::file_transfer(const Head& head) {
    if (!expression()) {
        if (!failed()) fault(ErrorCode::syntax, "the position does not read as an expression");
        return;
    }
    skip_blanks();
    if (*p_ == ',') ++p_;
    if (head.direction == 'o') {
        if (!expression()) {
            if (!failed()) fault(ErrorCode::syntax, "the data does not read as an expression");
            return;
        }
        if (!head.h_flag) return;
        skip_blanks();
        if (*p_ == ',') {
            ++p_;
            int_argument();
        }
    } else if (head.direction == 'i') {
        sync_in();
        bool named = r_.variable(false);
        if (take_fault()) return;
        if (!named) return fault(ErrorCode::variable, "the data goes only into a string variable");
        if (r_.last_name() == "%a") fault(ErrorCode::variable, "%a is a number, not a string variable");
    }
}

// V: variable | VX: command line
void LineReader::machine_code(const Head& head) {
    if (head.x_flag) {
        if (!expression() && !failed())
            fault(ErrorCode::syntax, "the command does not read as an expression");
        return;
    }
    sync_in();
    bool named = r_.variable(false);
    if (take_fault()) return;
    if (!named) return fault(ErrorCode::variable, "the machine code is held in a string variable");
    if (r_.last_name() == "%a") fault(ErrorCode::variable, "%a is a number, not a string variable");
}

}  // namespace lectern::checking
