// Keyboard input as key codes: the character, or the scan code plus 128 for
// keys without one. Code 3 is Ctrl-C.
#pragma once
#include <cstdint>
#include "core/interpreter.h"

namespace lectern {

uint8_t read_key(Interpreter& in);
uint8_t read_key_no_cursor(Interpreter& in);
bool key_ready(Interpreter& in);
void flush_keys(Interpreter& in);
void unread_key(Interpreter& in);
void toggle_cursor(Interpreter& in);

}  // namespace lectern
