// libFuzzer target: one input is a lesson with its keys (tests/fuzz/
// lesson_run.h gives the layout), run headless inside this process under the
// sanitizers.
#include <cstddef>
#include <cstdint>

#include "lesson_run.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    lectern::fuzz::enter_work_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lectern::fuzz::run_lesson(lectern::fuzz::split_input(data, size), true);
    lectern::fuzz::empty_work_directory();
    return 0;
}
