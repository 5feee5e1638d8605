// The program named on the command line. NAME alone is NAME.PIX, as on DOS,
// looked for in the working directory and then through PIPATH; a name with
// an extension (quiz.pil, QUIZ.PIX, ~/lessons/fract.pil) is that very file.
// Either way the bytes decide how the file is read: a scrambled file is
// unscrambled with the key in force, a plain text runs as it is, and a
// plain text whose lines end in LF alone gets CR LF line ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/interpreter.h"

namespace lectern {

struct NamedProgram {
    enum class Verdict {
        runs,       // text holds the program
        not_found,  // no such file, here or through PIPATH
        empty,      // a file of no bytes
        too_long,   // not shorter than the program block
        plain_pix,  // NAME.PIX holds plain text
        twice,      // scrambled twice with the key in force
        wrong_key,  // neither plain text nor scrambled with the key in force
    };
    Verdict verdict = Verdict::not_found;
    std::string wanted;         // the file name looked for
    std::string path;           // the name it was opened by
    std::vector<uint8_t> text;  // the program text, when it runs
    bool scrambled = false;     // the file was scrambled
    uint64_t file_size = 0;
};

NamedProgram find_named_program(Interpreter& in, const std::string& argument, uint32_t capacity);

// The line for standard error that says what failed and what to try; the
// argument and size digit are the command line's.
std::string named_program_advice(Interpreter& in, const NamedProgram& program, const std::string& argument,
                                 uint32_t capacity);

// Whether a file name's last component has an extension.
bool names_extension(const std::string& argument);

}  // namespace lectern
