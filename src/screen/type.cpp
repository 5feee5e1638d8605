#include "screen/type.h"

#include "screen/output.h"
#include "screen/screen_commands.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {

inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

void type_value(Interpreter& in) {
    StringRef s = pop_string(in);
    put_text(in, in.at(s.text), s.length);
    if (*in.scan == ' ') ++in.scan;  // one blank behind a value is part of the marker
}

// The marker is at in.scan; returns with in.scan after what it consumed.
void type_marker(Interpreter& in) {
    uint8_t marker = *in.scan;
    uint8_t next = in.scan[1];
    if (next == '#' || next == '$') {
        put_char(in, next);
        in.scan += 2;
        return;
    }
    if (is_digit(next)) {
        in.scan += 2;
        int colour = next - '0';
        if (is_digit(*in.scan)) colour = colour * 10 + (*in.scan++ - '0');
        if (marker == '#') {
            set_foreground(in, colour);
        } else {
            set_background(in, colour);
        }
        return;
    }
    if (next == '\\') {
        in.scan += 2;
        return;
    }
    uint8_t* after_marker = in.scan + 1;
    in.scan = after_marker;
    if (next == '(') {
        ++in.scan;
        if (evaluate(in)) {
            if (*in.scan == ')') ++in.scan;
            type_value(in);
            return;
        }
    } else if (find_variable(in, true)) {
        type_value(in);
        return;
    }
    // Not a value after all: the marker is ordinary text.
    put_char(in, marker);
    in.scan = after_marker;
}

}  // namespace

// T: text with #n/$n colours, $name / $(expression) values, ## and $$
void type_statement(Interpreter& in) {
    if (in.head.s_flag) {
        screen_commands(in);
        return;
    }
    if (in.head.x_flag) put_char(in, 12);
    in.type_continues = true;
    while (*in.scan) {
        uint8_t c = *in.scan;
        if (c == '#' || c == '$') {
            type_marker(in);
            continue;
        }
        // The plain text up to the next marker, at once.
        uint8_t* start = in.scan;
        uint8_t* end = start;
        while (*end && *end != '#' && *end != '$') ++end;
        in.scan = end;
        put_text(in, start, uint32_t(end - start));
    }
    if (!in.head.hold_flag) put_char(in, 13);
    in.head.hold_flag = false;
    in.head.x_flag = false;
}

}  // namespace lectern
