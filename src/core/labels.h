// Labels, jumps, calls and returns.
#pragma once
#include "core/interpreter.h"

namespace lectern {

bool parse_label(Interpreter& in);
// Line offset of the label in label_name, or -1.
int32_t find_label(Interpreter& in);
void define_label(Interpreter& in);
void jump_to(Interpreter& in, bool by_use);
void jump_statement(Interpreter& in);
void use_statement(Interpreter& in);
void end_statement(Interpreter& in);
void end_of_text_reached(Interpreter& in);
void label_not_found(Interpreter& in);

}  // namespace lectern
