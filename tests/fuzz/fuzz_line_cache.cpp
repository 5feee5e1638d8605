// libFuzzer target: a lesson (tests/fuzz/lesson_run.h gives the layout) runs
// twice, with the fast paths (the line cache, drawing by rows and bytes,
// runs of plain text) and with every line on the ordinary path of the
// statement loop and every pixel and character written one by one; the two
// runs must leave the same memory, screen, state and files.
//
// The cache keeps its temporaries to itself, so a program that reads the
// interpreter's scratch areas (pek, machine code) could tell the runs apart
// without any fault: such lessons run once only.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lesson_run.h"

namespace {

// Lines whose op code is V, and any use of pek.
bool reads_scratch(const std::string& program) {
    std::string lower = program;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("pek") != std::string::npos) return true;
    size_t at = 0;
    while (at < lower.size()) {
        while (at < lower.size() && lower[at] == ' ') ++at;
        if (at < lower.size() && lower[at] == '*') {
            ++at;
            while (at < lower.size() && std::isalnum(static_cast<unsigned char>(lower[at]))) ++at;
            while (at < lower.size() && lower[at] == ' ') ++at;
        }
        if (at < lower.size() && lower[at] == 'v') return true;
        while (at < lower.size() && static_cast<unsigned char>(lower[at]) >= 32) ++at;
        while (at < lower.size() && static_cast<unsigned char>(lower[at]) < 32) ++at;
    }
    return false;
}

[[noreturn]] void differ(const char* what, const std::string& detail) {
    std::fprintf(stderr, "line cache: the runs differ in %s%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    lectern::fuzz::enter_work_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using lectern::fuzz::Outcome;
    const lectern::fuzz::LessonInput input = lectern::fuzz::split_input(data, size);
    const Outcome cached = lectern::fuzz::run_lesson(input, true);
    const auto cached_files = lectern::fuzz::work_directory_files();
    lectern::fuzz::empty_work_directory();
    if (reads_scratch(input.program)) return 0;
    const Outcome plain = lectern::fuzz::run_lesson(input, false);
    const auto plain_files = lectern::fuzz::work_directory_files();
    lectern::fuzz::empty_work_directory();

    if (cached.exit_code != plain.exit_code)
        differ("exit status", ": " + std::to_string(cached.exit_code) + " cached, " + std::to_string(plain.exit_code));
    if (cached.state != plain.state) differ("state", ":\n  cached: " + cached.state + "\n  plain:  " + plain.state);
    if (cached.video != plain.video) differ("display memory", "");
    if (cached_files != plain_files) differ("the files written", "");
    for (size_t i = 0; i < cached.memory.size(); ++i) {
        if (cached.memory[i] == plain.memory[i]) continue;
        char detail[96];
        std::snprintf(detail, sizeof detail, " at linear %05zX: %02X cached, %02X plain", i, cached.memory[i],
                      plain.memory[i]);
        differ("memory", detail);
    }
    return 0;
}
