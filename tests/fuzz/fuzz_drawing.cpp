// libFuzzer target: the input chooses a graphics mode, the screen's first
// contents, the EGA registers a program left set and a list of G: commands
// (tests/fuzz/drawing_case.h); boxes and fills written a line at a time must
// leave the same display memory, registers and pen as the same drawing done
// pixel by pixel through the BIOS services.
#include <cstdio>
#include <cstdlib>

#include "drawing_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lectern::drawing_case::Choices choices(data, size);
    const lectern::drawing_case::Case k = lectern::drawing_case::make_case(choices);
    const std::string difference = lectern::drawing_case::compare(k);
    if (!difference.empty()) {
        std::fprintf(stderr, "drawing: the row writes and the pixel writes differ: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
