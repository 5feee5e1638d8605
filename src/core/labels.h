// Labels, jumps, calls and returns.
#pragma once
#include "core/interpreter.h"

namespace lectern {

bool parse_label(Interpreter& in);
// Line offset of the label in label_name, or -1.
int32_t find_label(Interpreter& in);
// The first label of the running program's table named `name` (as
// parse_label leaves label_name), and whether find_label, finding it for a
// name at `name_at` in the program text, writes the reference marker there.
struct FoundLabel {
    int32_t line = -1;  // -1: not in the table
    int number = 0;
    bool writes_marker = false;
};
FoundLabel look_up_label(Interpreter& in, const uint8_t* name, uint32_t name_at);
void define_label(Interpreter& in);
void jump_to(Interpreter& in, bool by_use);
void jump_statement(Interpreter& in);
void use_statement(Interpreter& in);
void end_statement(Interpreter& in);
void end_of_text_reached(Interpreter& in);
void label_not_found(Interpreter& in);

}  // namespace lectern
