/*
 * Reads one program line for --check: an optional *label, the op code, its modifier letters, an
 * optional parenthesised condition and the colon, and then the operand, through the reader for
 * that op code. LineReader keeps its own cursor p_ apart from the ExpressionReader's; sync_in
 * copies it before each expression call, and take_fault copies it back after, so the two must stay
 * in step. Results gather in one LineReading: the first fault, the label, any jump or link target,
 * dimensioned names and how much of a T: text or N: pattern runs on. read_line and
 * read_pattern_line build a fresh reader for each line.
 */
#include "authoring/check_statement.h"

#include <cstring>

#include "authoring/check_line_reader.h"
#include "core/op_codes.h"

namespace lectern {

namespace checking {

namespace {

constexpr int kLabelMax = 8;
constexpr int kEntryMax = 10;     // bytes of a U: operand kept for the module's entry label
constexpr int kPatternSize = 64;  // characters of an N: pattern, 8 rows of 8

// Reads a label name as parse_label does: up to eight letters and digits.
std::string read_label(const uint8_t*& p) {
    // Stops after eight characters; read marks the label as cut when a further letter or digit
    // follows.
    std::string name;
    while (name.size() < size_t(kLabelMax) && is_alnum(*p)) name += char(lower(*p++));
    return name;
}


}  // namespace

std::string quoted(uint8_t c, const std::string& otherwise) {
    // Only printable characters other than the blank are quoted.
    return c >= 33 && c < 127 ? std::string("\"") + char(c) + "\"" : otherwise;
}

std::string message(ErrorCode code, const std::string& note) {
    std::string text = error_text(code);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return note.empty() ? text : text + " (" + note + ")";
}

LineReading LineReader::read(bool continuing) {
    p_ = r_.position();
    skip_blanks();
    bool label_cut = false;
    if (*p_ == '*') {
        ++p_;
        // A "*" with no name after it leaves the label empty.
        if (*p_ > ' ' && is_alnum(*p_)) {
            out_.label = read_label(p_);
            label_cut = is_alnum(*p_);
        }
    }
    skip_blanks();
    // A blank line, or a label alone, is no statement and reads without a fault.
    if (*p_ == 0) return out_;
    uint8_t written = *p_;
    uint8_t op = lower(*p_++);
    if (op == ':') {
        // A continuation line runs as T: text while one is open, else not at all.
        out_.continues_type = continuing;
        if (continuing) type_text();
        return out_;
    }
    out_.has_statement = true;
    Head head;
    head.op = op;
    // Each modifier letter sets a flag; i and o both set the F: direction, and the later one wins.
    for (; is_modifier(*p_); ++p_) {
        switch (lower(*p_)) {
            case 'j':
                head.j_flag = true;
                break;
            case 'h':
                head.h_flag = true;
                break;
            case 's':
                head.s_flag = true;
                break;
            case 'x':
                head.x_flag = true;
                break;
            case 'i':
            case 'o':
                head.direction = lower(*p_);
                break;
            default:
                break;
        }
    }
    // The condition is checked only for its syntax.
    if (*p_ == '(') {
        sync_in();
        bool ok = r_.expression();
        if (take_fault()) return out_;
        if (!ok) {
            fault(ErrorCode::expression, "the condition does not read as an expression");
            return out_;
        }
    }
    // No blanks are skipped before the colon, so a blank there fails through head_fault.
    if (*p_ != ':' || !statement_handler(op)) {
        head_fault(written, label_cut);
        return out_;
    }
    ++p_;
    // T: keeps its leading blanks as text; every other operand starts after them.
    if (op != 't') skip_blanks();
    // Only a T: without S leaves text that a following ":" line continues.
    out_.continues_type = op == 't' && !head.s_flag;
    operand(head);
    return out_;
}

void LineReader::head_fault(uint8_t written, bool label_cut) {
    std::string note;
    if (!statement_handler(lower(written))) {
        note = written >= 33 && written < 127 ? quoted(written) + " is not an op code" : "not an op code";
        if (label_cut) note += "; a label name ends after eight characters";
    } else if (*p_ == ' ') {
        note = "a blank before the colon";
    } else if (*p_ == 0) {
        note = "no colon after the statement head";
    } else {
        note = quoted(*p_) + " where the colon belongs";
    }
    fault(ErrorCode::op_code, note);
}

void LineReader::operand(const Head& head) {
    switch (head.op) {
        case 't':
            if (head.s_flag) {
                screen_commands();
            } else {
                type_text();
            }
            break;
        case 'c':
            compute();
            break;
        case 'd':
            dimension();
            break;
        case 'a':
            accept();
            break;
        case 'x':
            expression_or(ErrorCode::expression);
            break;
        case 'k':
            // K: and W: report only faults the evaluator records; an operand that fails silently
            // passes.
            sync_in();
            r_.expression();
            take_fault();
            break;
        case 'w':
            sync_in();
            r_.int_argument();
            take_fault();
            break;
        case 'p':
            problem(head);
            break;
        case 'j':
            jump(TargetKind::jump, head);
            break;
        case 'u':
            jump(TargetKind::use, head);
            break;
        case 'e':
            // E: alone is complete; a target is read only when one follows.
            if (*p_) jump(TargetKind::end, head);
            break;
        case 'l':
            link(head);
            break;
        case 'n':
            // Only a plain N: gives a pattern; with X, H or S nothing is checked.
            if (!head.x_flag && !head.h_flag && !head.s_flag) pattern();
            break;
        case 'g':
            graphics(head);
            break;
        case 's':
            sound();
            break;
        case 'f':
            file(head);
            break;
        case 'v':
            machine_code(head);
            break;
        default:
            break;
    }
}

void LineReader::expression_or(ErrorCode otherwise) {
    sync_in();
    bool ok = r_.expression();
    if (!take_fault() && !ok) fault(otherwise);
}

// T: text with #n/$n colours, $name / $(expression) values, ## and $$
void LineReader::type_text() {
    while (*p_ && out_.fault.empty()) {
        if (*p_ == '#' || *p_ == '$') {
            type_marker();
        } else {
            ++p_;
        }
    }
}

void LineReader::type_marker() {
    uint8_t next = p_[1];
    // "##", "$$" and a marker before "\" are two-character escapes.
    if (next == '#' || next == '$' || next == '\\') {
        p_ += 2;
        return;
    }
    // One or two digits make a colour, as in "#12"; a third digit is ordinary text.
    if (is_digit(next)) {
        p_ += 2;
        if (is_digit(*p_)) ++p_;
        return;
    }
    const uint8_t* after_marker = p_ + 1;
    // "$(" reads an expression after the "(", a marker before a name reads a variable with its
    // subscript, and "#" goes the same way as "$".
    r_.set_position(after_marker + (next == '(' ? 1 : 0));
    bool value = next == '(' ? r_.expression() : r_.variable(true);
    if (take_fault()) return;
    if (!value) {
        p_ = after_marker;  // not a value: the marker is ordinary text
        return;
    }
    // The ")" of "$(...)" is stepped over, and one blank after a value is swallowed as its
    // separator.
    if (next == '(' && *p_ == ')') ++p_;
    if (*p_ == ' ') ++p_;
}

// C: target = expression { ; target = expression }
void LineReader::compute() {
    for (;;) {
        skip_blanks();
        sync_in();
        bool target = r_.variable(true);
        if (take_fault()) return;
        if (!target) return fault(ErrorCode::variable, "no variable to assign to");
        skip_blanks();
        // A "(" left here follows a name that variable() took without a subscript, such as an
        // undimensioned array; it is read as the target's subscript.
        if (*p_ == '(') {
            sync_in();
            r_.subscript();
            if (take_fault()) return;
        }
        skip_blanks();
        if (*p_ != '=') return fault(ErrorCode::syntax, "no \"=\" after the variable");
        ++p_;
        sync_in();
        bool ok = r_.expression();
        if (take_fault()) return;
        if (!ok) return fault(ErrorCode::syntax, "the value does not read as an expression");
        skip_blanks();
        // Assignments chain with ";"; anything else after a value ends the statement unchecked.
        if (*p_ != ';') return;
        ++p_;
    }
}

// D: name (bound) { [,] [;] name (bound) }
void LineReader::dimension() {
    while (*p_) {
        skip_blanks();
        sync_in();
        // The marker form leaves the name empty and system variables start with "%", so neither
        // can be dimensioned.
        if (!r_.variable(false) || r_.last_name().empty() || r_.last_name()[0] == '%') {
            return fault(ErrorCode::variable, "no variable to dimension");
        }
        sync_out();
        // Each name is recorded as the variable table stores it, six characters at most.
        out_.dimensioned.push_back(r_.last_name());
        skip_blanks();
        uint8_t c = *p_;
        if (c) ++p_;
        if (c != '(') return fault(ErrorCode::parenthesis, "no \"(\" before the bound");
        sync_in();
        bool ok = r_.expression();
        if (take_fault()) return;
        if (!ok) return fault(ErrorCode::syntax, "the bound does not read as an expression");
        c = *p_;
        if (c) ++p_;
        if (c != ')') return fault(ErrorCode::parenthesis, "no \")\" after the bound");
        skip_blanks();
        // A comma and then a semicolon may each follow an entry, both optional and in that order.
        if (*p_ == ',') ++p_;
        if (*p_ == ';') ++p_;
        skip_blanks();
    }
}

// A: [#|$]variable { [#|$]variable }
void LineReader::accept() {
    while (*p_) {
        // Each variable may be preceded by "#" or "$"; the loop runs to the end of the line.
        if (*p_ == '#' || *p_ == '$') ++p_;
        sync_in();
        bool ok = r_.variable(true);
        if (take_fault()) return;
        if (!ok) return fault(ErrorCode::variable, "the answer goes only into variables");
        skip_blanks();
    }
}

// P: options | PX: offset, value | PJ: port, value
void LineReader::problem(const Head& head) {
    if (head.x_flag || head.j_flag) {
        expression_or(ErrorCode::syntax);
        if (!out_.fault.empty()) return;
        if (*p_ == ',') ++p_;
        expression_or(ErrorCode::syntax);
        return;
    }
    // Plain P: options are letters: only a and t read a number, k skips to the next blank or
    // control byte, and any other character is passed over.
    while (*p_ && out_.fault.empty()) {
        uint8_t letter = lower(*p_++);
        if (letter == 'a' || letter == 't') {
            sync_in();
            r_.int_argument();
            take_fault();
        } else if (letter == 'k') {
            while (*p_ > ' ') ++p_;
        }
    }
}

// J:, U:, E: target: @A @P @M @- | #offset | * | [*]label [, entry]
void LineReader::jump(TargetKind kind, const Head& head) {
    uint8_t c = *p_;
    // "@" targets are fixed and need no reading.
    if (c == '@') return;
    if (c == '#') {
        ++p_;
        sync_in();
        r_.int_argument();
        take_fault();
        return;
    }
    if (c == '*') {
        // A lone "*" followed by a blank or the end is a target by itself, with no label.
        if (p_[1] <= ' ') return;
        ++p_;
    }
    if (!is_alnum(*p_)) return fault(ErrorCode::label, "no label name");
    out_.target = kind;
    out_.target_name = read_label(p_);
    // Only U: reads an entry label after the module name.
    if (kind != TargetKind::use) return;
    out_.plain_file = head.j_flag && head.h_flag;
    skip_blanks();
    if (*p_ == ',') ++p_;
    skip_blanks();
    // Only ten bytes after the comma are copied, zero-terminated: "*abcdefghij" copies
    // "*abcdefghi" and yields "abcdefgh".
    uint8_t entry[kEntryMax + 1] = {};
    for (int i = 0; i < kEntryMax && p_[i]; ++i) entry[i] = p_[i];
    const uint8_t* e = entry;
    if (*e == '*' && e[1] > ' ') ++e;
    out_.entry = read_label(e);
}

// L: name [, label]
void LineReader::link(const Head& head) {
    out_.target = TargetKind::link;
    out_.plain_file = head.j_flag && head.h_flag;
    while (*p_ > ' ' && *p_ != ',') out_.target_name += char(*p_++);
    skip_blanks();
    if (*p_ != ',') return;
    ++p_;
    skip_blanks();
    if (*p_ == '*' && p_[1] > ' ') ++p_;
    out_.entry = read_label(p_);
}

// N: c pattern: a character from 128 up, then 64 of "/" and "." that may
// run on over the following lines.
void LineReader::pattern() {
    // The character being defined must be a byte from 128 up, and it is consumed before the
    // pattern.
    if (*p_ < 128)
        return fault(ErrorCode::syntax, "a plain N: gives the pattern of a character from 128 to 255");
    ++p_;
    out_.pattern_left = kPatternSize;
    continue_pattern();
}

void LineReader::continue_pattern() {
    // Blanks between pattern characters don't count; when the line ends early, pattern_left keeps
    // how many are still wanted.
    for (; out_.pattern_left > 0; --out_.pattern_left) {
        skip_blanks();
        if (*p_ == 0) return;
        if (*p_ != '/' && *p_ != '.') {
            // Zeroing pattern_left stops later lines from being read as the rest of the pattern.
            out_.pattern_left = 0;
            return fault(ErrorCode::syntax, "a pattern holds only \"/\" and \".\"");
        }
        ++p_;
    }
}

}  // namespace checking

LineReading read_pattern_line(const uint8_t* line, int wanted) {
    // A pattern line reads no variables, so an empty name set serves.
    CheckedNames none;
    checking::LineReader reader(line, none);
    return reader.read_pattern(wanted);
}

LineReading read_line(const uint8_t* line, const CheckedNames& names, bool continuing) {
    return checking::LineReader(line, names).read(continuing);
}

}  // namespace lectern
