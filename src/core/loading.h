// Loading program files into DOS blocks, and the search path.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/interpreter.h"

namespace lectern {

// Reads up to max_bytes of the file into segment:0 and unscrambles a .PIX
// file; 0 when the file cannot be opened (or is empty).
uint16_t load_program_file(Interpreter& in, uint16_t segment, const std::string& name, bool unscramble,
                           uint32_t max_bytes);
// The name itself when such a file exists, else the first candidate formed
// from an entry of the variable that exists, else the name. Entries with a
// drive letter (and empty ones) are folders of the lesson's disk; the others
// are the user's host folders, whose files the lesson may then open by the
// name returned.
std::string find_on_path(Interpreter& in, const std::string& name, const char* variable);
// The entries of the search path, as find_on_path reads them (for messages).
std::vector<std::string> path_folders(Interpreter& in, const char* variable);
// Size of the file, or -1 when it cannot be opened; with `search`, PIPATH is
// tried when the name itself is not found.
int32_t file_size_query(Interpreter& in, const std::string& name, bool search);

}  // namespace lectern
