// --check: one program line read as the statement loop reads it: the label
// it defines, the statement head (op code, modifiers, condition, colon) and
// the operand of each statement as its handler reads it (expressions,
// labels, file names, command lists, variables). Nothing runs; what is
// found is what the line would report whenever it runs, whatever the
// answers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/check_expression.h"

namespace lectern {

enum class TargetKind : uint8_t { none, jump, use, end, link };

struct LineReading {
    std::string fault;            // the first error the line would report, with a note; empty when none
    std::string label;            // the label the line defines (lowercased, up to eight characters)
    bool has_statement = false;   // an op code was read (not a blank, label-only or ":" line)
    bool continues_type = false;  // a following ":" line runs as the text of a T:
    TargetKind target = TargetKind::none;
    std::string target_name;               // J:, U:, E: label (lowercased); L: file name as written
    std::string entry;                     // U:NAME,ENTRY and L:NAME,ENTRY: the entry label (lowercased)
    bool plain_file = false;               // U: and L: with both the J and the H modifier: a .PIL file
    std::vector<std::string> dimensioned;  // names a D: gives bounds
    int pattern_left = 0;                  // characters of an N: pattern still to come on the following lines
};

// `continuing`: the line before (blank and label-only lines aside) left a T:
// text open, so a line that begins with ":" runs as T: text.
LineReading read_line(const uint8_t* line, const CheckedNames& names, bool continuing);
// A line that a plain N: reads as the rest of its pattern (`wanted`
// characters still to come) rather than as a statement.
LineReading read_pattern_line(const uint8_t* line, int wanted);

}  // namespace lectern
