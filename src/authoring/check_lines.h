// --check: a program text cut into lines exactly as the statement loop's
// line fetch cuts it, each with its line number in an editor (1 + the line
// feeds before it), and the line ends that make the fetch lose a character
// or cut a line short.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lectern {

struct ProgramLine {
    uint32_t offset = 0;        // in the program text
    uint32_t number = 0;        // 1-based line number in an editor
    std::vector<uint8_t> text;  // as the LineBuffer holds it, followed by zero bytes
};

struct LineNote {
    uint32_t number = 0;
    std::string message;
};

struct ProgramLines {
    std::vector<ProgramLine> lines;
    std::vector<LineNote> notes;
};

ProgramLines split_lines(const uint8_t* text, uint32_t length);

}  // namespace lectern
