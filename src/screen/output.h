// The screen output engine: every character the interpreter shows passes
// through put_char, which keeps the cursor in the text window, interprets
// the control codes, wraps, scrolls and echoes to the printer.
#pragma once
#include <cstdint>
#include "core/interpreter.h"

namespace lectern {

void put_char(Interpreter& in, uint8_t code);
void put_string(Interpreter& in, const char* text);
void put_text(Interpreter& in, const uint8_t* text, uint32_t length);
void move_cursor(Interpreter& in, int column, int row);
void set_foreground(Interpreter& in, int colour);
void set_background(Interpreter& in, int colour);
void echo_to_printer(Interpreter& in, uint8_t code);

}  // namespace lectern
