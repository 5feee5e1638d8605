// A: accept an answer; M: match it.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void accept_statement(Interpreter& in);
void match_statement(Interpreter& in);

// An alternative of M: that every character of must match itself: no
// wildcard, no & or @.
struct MatchTerm {
    const uint8_t* text;
    int length;  // at least 1
};
// What M: does with a pattern of such alternatives, "!" between them, when
// it neither inverts ("^") nor tolerates a mistake (S) nor skips (J).
void match_terms(Interpreter& in, const MatchTerm* terms, int count);

}  // namespace lectern
