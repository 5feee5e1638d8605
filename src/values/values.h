// The value model: variables, the number store, the string space, the
// operand stack, in-text variable references and the conversions between
// numbers and text.
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/interpreter.h"

namespace lectern {

struct StringRef {
    uint16_t text = 0;  // data-segment offset
    uint16_t length = 0;
};

void create_system_variables(Interpreter& in);

bool find_variable(Interpreter& in, bool with_subscript);
// False when it reported an error.
bool parse_subscript(Interpreter& in);
bool read_number_literal(Interpreter& in);
// Reads an unsigned decimal literal (digits, an optional point and digits)
// at p, rounding to single precision after every digit; advances p.
float scan_number(const uint8_t*& p);

bool push_number(Interpreter& in, double value);
bool push_string(Interpreter& in, uint16_t text, uint16_t length);
bool push_reference(Interpreter& in, int variable_index);
float pop_number(Interpreter& in);
StringRef pop_string(Interpreter& in);
void reset_temporaries(Interpreter& in);

// A number as a 16-bit integer: truncated toward zero, then its low 16
// bits (NaN gives 0).
int16_t wide_to_int(double value);
inline int16_t to_int(double value) {
    // Within 32 bits the processor's truncation is the same, and cheaper.
    if (value > -2147483648.0 && value < 2147483648.0) return int16_t(uint16_t(uint32_t(int32_t(value))));
    return wide_to_int(value);
}
// Converts text to a number; sets ErrorFlag when it holds no digit.
float text_to_number(Interpreter& in, const uint8_t* text, uint32_t length);
// "%g" with a three-digit exponent; writes into `out` (at least 16 bytes),
// returns the length.
int format_number(float value, char* out);
// "%e" with a three-digit exponent.
int format_exponent(float value, char* out, size_t size);

// Gives up the storage of an array, string or far block; the variable is
// numeric, with the number store's spare cell (which nothing else holds) as
// its number until the statement that called this gives it storage again.
void release_variable_storage(Interpreter& in, VariableEntry& v);

// Length of the text of a string variable (up to its NUL, within capacity).
uint16_t string_variable_length(Interpreter& in, const VariableEntry& v);
// Room left in the string space.
inline uint32_t string_room(const Interpreter& in) {
    return in.temp_string_next < in.string_space_end ? uint32_t(in.string_space_end - in.temp_string_next) : 0;
}

}  // namespace lectern
