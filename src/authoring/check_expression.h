// Reading expressions for --check: the evaluator's grammar (values/evaluator)
// walked over a line without evaluating it, to find what the evaluator would
// report whatever the values: an unterminated string literal ("quote
// error"), a parenthesis that is not closed ("parenthesis error"), a
// parenthesised expression that does not read ("expression error").
//
// The one thing that depends on values is whether a "(" after a variable is
// a subscript: it is for string variables and arrays. A name that ends in
// "$" or that a D: of the course dimensions is taken to have one.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/interpreter.h"

namespace lectern {

struct CheckedNames {
    std::set<std::string> dimensioned;  // names given bounds by some D:, as stored (six characters)
};

class ExpressionReader {
  public:
    ExpressionReader(const uint8_t* at, const CheckedNames& names) : p_(at), names_(names) {}

    // Each returns whether the form was read. On false with no fault(), the
    // evaluator fails silently and its caller decides what to report.
    bool expression();
    bool int_argument();
    bool variable(bool with_subscript);
    bool subscript();

    const uint8_t* position() const { return p_; }
    void set_position(const uint8_t* at) { p_ = at; }
    void skip_blanks() {
        while (*p_ == ' ') ++p_;
    }
    // The first error the evaluator would report; later ones are never shown.
    std::optional<ErrorCode> fault() const { return fault_; }
    // What causes it, in a few words.
    const char* fault_note() const { return fault_note_; }
    // The name of the last variable read, as the variable table keeps it.
    const std::string& last_name() const { return last_name_; }

  private:
    bool fail(ErrorCode code, const char* note);
    bool primary();
    bool prefix();
    bool product();
    bool sum();
    bool comparison();
    bool function_arguments(const uint8_t* name);
    bool string_literal();
    bool system_value();

    const uint8_t* p_;
    const CheckedNames& names_;
    std::optional<ErrorCode> fault_;
    const char* fault_note_ = "";
    std::string last_name_;
};

}  // namespace lectern
