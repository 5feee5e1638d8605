// --check: the command lists of G: (graphics/turtle.cpp), TS:
// (screen/screen_commands.cpp) and S: (graphics/sound.cpp), read letter by
// letter and argument by argument as those read them, for what the text
// alone decides. Such a line fails on every run, though on some runs by
// another error first: G: in a text mode reports "mode error" before it
// reads a command, and an "s" that names an unfit variable "sprite error".
// Whether the mode is a graphics mode, whether a variable is fit to be a
// sprite source and whether a number comes to -9999 are the run's.
//
// A repeat only goes back over text already read once without an error,
// so one pass over the text meets every error the list can reach.
#include <cstring>

#include "authoring/check_line_reader.h"

namespace lectern::checking {

namespace {

// Characters that would have gone on with an expression: after a plain run
// of digits, which is read as digits alone, they start the next command.
bool continues_expression(uint8_t c) { return c != 0 && std::strchr(".+-/%=<>&!", c) != nullptr; }

bool system_variable(const std::string& name) { return name == "%a" || name == "%b"; }

}  // namespace

// G: command {[;] command}; GX: only names a picture file or a snapshot,
// and what becomes of those depends on the run.
void LineReader::graphics(const Head& head) {
    if (head.x_flag) return;
    while (*p_ && !failed()) {
        const uint8_t written = *p_++;
        if (!graphics_command(lower(written))) {
            if (failed()) return;
            std::string note = quoted(written) + " is not a G: command";
            if (digit_run_end_ == p_ - 1 && continues_expression(written))
                note += "; an argument that starts with a digit ends at its last digit";
            return fault(ErrorCode::syntax, note);
        }
        skip_blanks();
        if (*p_ == ';') {
            ++p_;
            skip_blanks();
        }
    }
}

// False when `command` is none, or when its arguments hold a fault.
bool LineReader::graphics_command(uint8_t command) {
    switch (command) {
        case 'a':
        case 'b':
        case 'd':
        case 'g':
            int_argument();
            if (failed()) return false;
            skip_blanks();
            if (*p_ == ',') ++p_;
            int_argument();
            return !failed();
        case 'c':
            int_argument();
            if (failed()) return false;
            skip_blanks();
            if (*p_ == ',') {
                ++p_;
                int_argument();
            }
            return !failed();
        case 'e':
        case ')':
            return true;
        case 'j':
            skip_blanks();
            int_argument();
            return !failed();
        case 's':
            sprite_operand();
            return !failed();
        case '*':
            int_argument();
            if (failed()) return false;
            skip_blanks();
            if (*p_ == '(') ++p_;
            return true;
        default:
            break;
    }
    if (!std::strchr("fhloprwxy", command) || command == 0) return false;
    int_argument();
    return !failed();
}

// s n selects a sprite; s variable names the sprite source: a string of
// 2218 characters or more, or a far block. %a is a number and %b holds 256
// characters, so neither ever will.
void LineReader::sprite_operand() {
    skip_blanks();
    if (is_digit(*p_) || *p_ == '(') {
        int_argument();
        return;
    }
    sync_in();
    bool named = r_.variable(false);
    if (take_fault()) return;
    if (!named) return fault(ErrorCode::sprite, "no sprite number or variable after \"s\"");
    if (system_variable(r_.last_name())) fault(ErrorCode::sprite, r_.last_name() + " is no sprite source");
}

// TS: command {[;] command}: a letter, and unless it is "a" or "w" a first
// number, which must read (a lone "v" before ";" or the end aside). The
// number is read before the letter is looked at.
void LineReader::screen_commands() {
    skip_blanks();
    while (*p_ && !failed()) {
        const uint8_t written = *p_++;
        const uint8_t letter = lower(written);
        const bool lone_v = letter == 'v' && (*p_ == ';' || *p_ == 0);
        if (lone_v) {
            if (*p_ == ';') ++p_;
        } else if (letter != 'a' && letter != 'w') {
            skip_blanks();
            if (!int_argument()) {
                if (failed()) return;
                if (!std::strchr("*bcdefglmoprvx", letter) || letter == 0)
                    return fault(ErrorCode::syntax, quoted(written) + " is not a TS: command");
                std::string note = "no number after " + quoted(written);
                if (letter == 'v') note += "; a \"v\" without numbers comes right before \";\" or the end";
                return fault(ErrorCode::syntax, note);
            }
        }
        if (!screen_command(letter, written, lone_v)) return;
        skip_blanks();
        if (*p_ == ')') ++p_;
        skip_blanks();
        if (*p_ == ';') ++p_;
        skip_blanks();
    }
}

// The rest of one command after its first number; false after a fault.
bool LineReader::screen_command(uint8_t letter, uint8_t written, bool lone_v) {
    auto next_argument = [this] {
        skip_blanks();
        if (*p_ == ',') ++p_;
        int_argument();
    };
    switch (letter) {
        case '*':
            if (*p_ == '(') ++p_;
            break;
        case 'a':
            text_block();
            break;
        case 'b':
        case 'c':
        case 'd':
        case 'e':
        case 'l':
        case 'o':
        case 'x':
            break;
        case 'f':
        case 'p':
            if (*p_ == ',') {
                ++p_;
                int_argument();
            }
            break;
        case 'g':
            next_argument();
            break;
        case 'm':
            if (*p_ && std::strchr("cm?", lower(*p_))) ++p_;
            break;
        case 'r':
            next_argument();
            if (!failed()) next_argument();
            break;
        case 'v':
            for (int i = 0; i < 3 && !lone_v && !failed(); ++i) next_argument();
            break;
        case 'w':
            cursor_walk();
            break;
        default:
            fault(ErrorCode::syntax, quoted(written) + " is not a TS: command");
            break;
    }
    return !failed();
}

// a text | a $variable: the text runs to the end, ";" or ")".
void LineReader::text_block() {
    if (*p_ == '$') {
        r_.set_position(p_ + 1);
        bool from_variable = r_.variable(false);
        if (r_.fault() || from_variable) {
            take_fault();
            return;
        }
    }
    while (*p_ && *p_ != ';' && *p_ != ')') ++p_;
}

// w moves: u d l r, with blanks and commas between them.
void LineReader::cursor_walk() {
    while (*p_ && *p_ != ';' && *p_ != ')') {
        const uint8_t c = *p_++;
        if (!std::strchr(" ,udlr", lower(c)))
            return fault(ErrorCode::syntax, quoted(c) + " is not a cursor move (u, d, l or r)");
    }
}

// S: item {[;] item}    item: "*" n ["("] | ")" | n ["," d]
// S: reports nothing of its own; its numbers' expressions can. An item that
// no number starts ends the statement without a word.
void LineReader::sound() {
    while (*p_ && !failed()) {
        const uint8_t* item = p_;
        if (*p_ == '*') {
            ++p_;
            int_argument();
            if (*p_ == '(') ++p_;
        } else if (*p_ == ')') {
            ++p_;
        } else {
            int_argument();
            if (failed()) return;
            if (*p_ == ',') {
                ++p_;
                int_argument();
            }
            if (p_ == item && *p_ != ';' && *p_) return;
        }
        if (failed()) return;
        if (*p_ == ';') ++p_;
    }
}

}  // namespace lectern::checking
