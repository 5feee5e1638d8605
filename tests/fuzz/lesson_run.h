// One fuzz input run as a lesson: headless, in this process, with virtual
// time, a statement budget and the files it writes kept in the working
// directory (which the caller has made a fresh temporary directory).
//
// Input layout:  PROGRAM TEXT  0x00  KEY SCRIPT  [0x00  MEMORY  FILE...]
//
// The program text is handed over as `lectern 0 0 LENGTH` hands it over. The
// key script has the syntax of --keys; a script that does not parse types its
// bytes one by one. The memory byte, when there is one, lowers the memory
// size from 640 KB towards 64 KB. Each FILE is a name length byte, the name,
// a 16-bit little-endian content length and the content: a file put into the
// working directory before the run (a name with an unsafe character or
// component is skipped; a .PIX file is scrambled on the way, so the input
// holds its plain text). Every run ends: the statement budget and the key
// script running out both end it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lectern::fuzz {

struct LessonFile {
    std::string name, content;
};

struct LessonInput {
    std::string program, keys;
    unsigned memory_kb = 640;
    std::vector<LessonFile> files;
};

LessonInput split_input(const uint8_t* data, size_t size);

// What a run leaves behind, for comparing two runs of the same lesson.
struct Outcome {
    int exit_code = 0;
    // The address space with the interpreter's scratch areas blanked (the
    // LineBuffer, the operand stack, temporary numbers and strings), the
    // display memory, and the interpreter's own state that programs see.
    std::vector<uint8_t> memory, video;
    std::string state;
};

// Runs the lesson; with `fast_paths` false every line takes the ordinary
// path of the statement loop, and drawing and text go to the screen a pixel
// and a character at a time. Set LECTERN_FUZZ_SHOW=1 to see the final
// screen and the exit status on standard error.
Outcome run_lesson(const LessonInput& input, bool fast_paths);

// Makes a fresh temporary directory the working directory for the rest of
// the process (removed at exit), and empties it after each run. Called from
// LLVMFuzzerInitialize with its arguments, which it rewrites so that paths
// keep naming what they named where the fuzzer was started.
void enter_work_directory(int* argc, char*** argv);
void empty_work_directory();
// The files in the working directory, by path, with their contents.
std::map<std::string, std::string> work_directory_files();

}  // namespace lectern::fuzz
